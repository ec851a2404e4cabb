// "FFT for external analog wave": the modal choice of the analog channels
// (1 to 4, or "All") an FFT window in analog mode transforms.
#pragma once

#include <array>
#include <optional>

class QWidget;

// The chosen channels on OK ("All" chooses every channel the measurement
// has); none on Cancel. CH1 is ticked when the dialog opens; channels
// beyond channelCount cannot be chosen.
std::optional<std::array<bool, 4>> AskAnalogChannels(QWidget* parent, int channelCount);

// Tests answer instead of the dialog while a handler is installed.
using AnalogChannelsHandler = std::optional<std::array<bool, 4>> (*)(int channelCount);
void SetAnalogChannelsHandler(AnalogChannelsHandler handler);
