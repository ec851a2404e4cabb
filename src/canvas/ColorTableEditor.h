// The table algorithms of the colour-table editor ("Color Table Edit"),
// without widgets: control points of the three colour curves, dragging a
// point ("The detailed setting"), the elastic stretch by a drag on the colour
// bar ("The elastic movement") and the level shift by the scroll bar ("The
// level movement").
//
// Coordinates are editor pixels: a control point (x, y) stands for level
// x - 50 and value 2 x (600 - y). The colour bar lies at x 50..305,
// y 400..419; the curve area at x 45..309, y 395..604.
#pragma once

#include "data/ColorTable.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <vector>

struct RmInfoBlock;

class ColorTableEditor {
public:
    // Channels: the byte index in a ColorTable entry.
    enum Channel { kBlue = 0, kGreen = 1, kRed = 2 };
    // Kinds of control points.
    enum PointKind { kBend = 1, kMidRun = 2 };
    static constexpr int kMaxPoints = 300;
    static constexpr int kScrollMin = -60;
    static constexpr int kScrollMax = 60;

    // Scroll actions of the level scroll bar.
    enum class ScrollAction {
        LineLeft,
        LineRight,
        PageLeft,
        PageRight,
        ThumbPosition,
        ThumbTrack,
        Other
    };

    ColorTableEditor() = default;

    // Starts editing `table`: channel red, scroll position 0, no drag, saved
    // table := table, control points built.
    void Start(const ColorTable& table);

    const ColorTable& Table() const { return m_table; }
    void SetTable(const ColorTable& table) { m_table = table; }
    const ColorTable& SavedTable() const { return m_saved; }

    int GetChannel() const { return m_channel; }
    // Red, green or blue radio: channel := 2, 1, 0, then the points are rebuilt.
    void SetChannel(int channel);

    // Control points of every channel from the table (channels 2, 1, 0).
    void BuildAllControlPoints();
    void BuildControlPoints(int channel);
    const std::vector<QPoint>& Points(int channel) const { return m_points[std::size_t(channel)]; }
    const std::vector<int>& Kinds(int channel) const { return m_kinds[std::size_t(channel)]; }

    // ---- mouse ----
    // Button down at p: a bar drag (inside the bar) or a point drag (on a
    // control point of the edited channel). Returns true when a drag began.
    bool Press(QPoint p);
    // Mouse moved to p while a drag is on. Returns true when the table
    // changed (the picture must be redrawn).
    bool Move(QPoint p);
    // Button up: both drags end and the points are rebuilt from the table.
    void Release();

    bool PointDragOn() const { return m_pointDrag; }
    bool BarDragOn() const { return m_barDrag; }
    int HeldPoint() const { return m_held; }
    int StretchStart() const { return m_stretchStart; }
    int StretchCurrent() const { return m_stretchCurrent; }

    // ---- the three edits ----
    // Recomputes the table around the held point of the edited channel after
    // it moved (the detailed setting).
    void DragControlPoint();
    // The colour that stood at level s moves to level c in every channel;
    // uses the saved table and the points of kind 1.
    void StretchAllChannels(int s, int c);
    void StretchChannel(int channel, int s, int c);
    // Shifts all three channels by d levels (the ends continue the first or
    // last segment of each curve), then rebuilds the points.
    void ShiftLevels(int d);

    // ---- scroll bar ----
    int ScrollPosition() const { return m_scroll; }
    // The new position for an action at the current position (thumb actions
    // take `thumbPosition`), clamped to -60..60; shifts the levels by the
    // difference. Returns the new position.
    int Scroll(ScrollAction action, int thumbPosition = 0);

    // ---- helpers shared with the windows ----
    // The editor point of (level, value).
    static QPoint PointFor(int level, int value) { return QPoint(50 + level, 600 - value / 2); }
    // The frame of the BMP's default name: frameCursors[cursorCount - 1],
    // with the cursor count held to 1..8 (a count of 0 names cursor 1).
    static std::int32_t BmpFrameOf(const RmInfoBlock& info);

private:
    std::uint8_t& At(int level, int channel)
    {
        return m_table.bytes[std::size_t(level) * 3 + std::size_t(channel)];
    }
    void Line(int channel, int p, int w, int n, int z);

    ColorTable m_table{};
    ColorTable m_saved{};
    int m_channel = kRed;
    std::array<std::vector<QPoint>, 3> m_points;
    std::array<std::vector<int>, 3> m_kinds;
    bool m_pointDrag = false;
    bool m_barDrag = false;
    int m_held = 0;
    int m_stretchStart = 0;
    int m_stretchCurrent = 0;
    int m_scroll = 0;
};
