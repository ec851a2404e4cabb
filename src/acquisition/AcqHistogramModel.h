// The model of "Monitor Brightness/Gain": the display histogram of the live
// image (bin = raw value / 64) with the red offset marker (the lowest level
// shown black) and the green gain marker (the level shown white), the grey
// ramp under them, and the display offset and gain (tenths) they give.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct AcqHistogramModel {
    // The picture's plot area: bins 0 .. 255 at x = 50 + bin, bars up from y = 250.
    static constexpr int kPlotLeft = 50;
    static constexpr int kPlotBottom = 250;

    std::array<std::int32_t, 256> histogram{};
    int displayOffset = 0;
    int gain = 10;  // tenths, at least 10
    int camera = 0;  // 0 camera 1, 1 camera 2
    int offsetMarker = 0;
    int gainMarker = 0;
    bool draggingOffset = false;
    bool draggingGain = false;
    int selectedBar = 0;  // 1 gain bar, 0 offset bar (the arrow keys move it)

    // The ramp of the picture: its left end is kPlotLeft - x0, its width w
    // (0 .. 256); w > 3 draws grey steps (k x 255) / w.
    struct Ramp {
        int x0 = 0;
        int width = 0;
    };
    // Recomputes the ramp from the gain and the offset and puts the markers
    // where they show them.
    Ramp Redraw();
    Ramp ramp;

    // Offset and gain from the markers: offset = -(offset marker) x 64,
    // gain = 10 x max(256 / (gain marker - offset marker + 1), 1).
    void ValuesFromMarkers();

    // Mouse in picture coordinates; true when the picture is to be repainted.
    bool Press(int x, int y);
    bool Move(int x, int y);
    bool Release(int x, int y);

    enum class Key { Left, Right, Up, Down };
    void MoveByKey(Key key);

    // "Set Value": the gain text as a decimal number (below 1 taken as 1),
    // then the offset text as a whole number; false (and, when the gain text
    // is no number, nothing changed) unless both read.
    bool SetValues(const std::string& gainText, const std::string& offsetText);
    std::string GainText() const;  // "%.1f" of gain / 10

private:
    void MoveOffsetMarker(int a);
    void MoveGainMarker(int a);
    static bool InPlot(int x, int y);
};
