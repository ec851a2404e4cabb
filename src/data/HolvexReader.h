// Decoding of HX01 (.dml/.dmh) and older HX02 (.dmm) recordings, and the
// header texts of HX01, older HX02 and HX02 recordings acquired by this
// program (.dmn).
//
// HX01 and .dmm files are a run of int16 images from byte 0: the background
// (whose first values carry the header) and then the frames. The reader knows
// nothing of a measurement: it fills the plain records RmGeometry and
// RmAnalogLayout and puts the background and the frames where a
// CameraFrameTarget says. Shows its messages ("Error[RM 02xx]...").
#pragma once

#include "data/CameraFrameTarget.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RmGeometry;
struct RmAnalogLayout;
struct AqsSetup;
struct AqsPulseInfo;

namespace holvex {

struct HolvexReadOptions {
    bool fullMode = false;  // the region is the whole frame, else an inset
};

// Reads an HX01 recording (path as it is opened): sets the size, region,
// frame count, value scale, averaging and sampling time of `geometry` (other
// fields stay), then the images; frames become differences from the first.
// True when read; `comment` is the header's comment.
bool ReadHolvex01(const std::string& path, const HolvexReadOptions& options,
                  RmGeometry& geometry, CameraFrameTarget& target, std::string& comment);
// Reads an older HX02 recording likewise; also sets its analog layout.
bool ReadHolvex02Prev(const std::string& path, const HolvexReadOptions& options,
                      RmGeometry& geometry, RmAnalogLayout& layout, CameraFrameTarget& target,
                      std::string& comment);

// The one analog channel of both: element (0, 1) of frame k minus that of
// frame 0, for the frames in the store (`frames`, storeBytes long; null:
// none). False when the buffer cannot be allocated (message shown, `analog`
// emptied). HX01 sets its layout first; older HX02 uses the one of its read.
bool ExtractHolvex01Analog(const RmGeometry& geometry, const std::int16_t* frames,
                           std::size_t storeBytes, RmAnalogLayout& layout,
                           std::vector<std::int16_t>& analog);
bool ExtractHolvex02PrevAnalog(const RmGeometry& geometry, const std::int16_t* frames,
                               std::size_t storeBytes, const RmAnalogLayout& layout,
                               std::vector<std::int16_t>& analog);

// Header texts of the files (path as messages name it; a Windows path is
// mapped): false when it cannot be opened or read (message shown).
bool Holvex01HeaderText(const std::string& path, std::vector<std::string>& lines);
bool Holvex02PrevHeaderText(const std::string& path, std::vector<std::string>& lines);
// The header text of an HX02 recording acquired by this program, from its
// acquisition and pulse records.
void Holvex02AcquiredHeaderText(const AqsSetup& setup, const AqsPulseInfo& pulses,
                                std::vector<std::string>& lines);

}  // namespace holvex
