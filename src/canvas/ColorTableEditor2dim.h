// The table algorithms of the two-dimensional colour-table editor ("Color
// Table Edit for 2 Dimemsion"), without widgets: a shift and a gain remap the
// 256 colours of a base table through a straight line.
//
// The square field lies at 50 <= x < 306, 450 <= y < 650 of the editor's
// picture; a point in it sets shift = x - 178 and gain index = 650 - y.
#pragma once

#include "data/ColorTable.h"

#include <QPoint>

#include <string_view>

class ColorTableEditor2dim {
public:
    static constexpr int kGainIndexMax = 200;
    static constexpr int kDefaultGainIndex = 100;

    // Gain steps: 0..19 -> 0.1, 20..39 -> 0.2, 40..59 -> 0.4, 60..79 -> 0.6,
    // 80..99 -> 0.8, 100..119 -> 1.0, 120..139 -> 1.5, 140..159 -> 2.0,
    // 160..179 -> 4.0, 180..199 -> 5.0, 200 -> 6.0 (indices outside 0..200
    // are held to that range).
    static double GainForIndex(int index);
    // The gain index of a typed gain (already limited to 0.1..6.0), compared
    // in double precision with each later rule overriding the earlier: a
    // typed value snaps to a step (3.5 -> 4.0, 2.5 -> 2.0).
    static int IndexForGain(float gain);
    // Entry i of the result is entry trunc(gain x (i - shift - 127) + 127),
    // held to 0..255, of the base table.
    static ColorTable Remap(const ColorTable& base, int shift, int gainIndex);

    // Starts on a base table: shift 0, gain index 100, no drag; the current
    // table is the base table.
    void Start(const ColorTable& base);

    const ColorTable& BaseTable() const { return m_base; }
    const ColorTable& Table() const { return m_table; }
    int Shift() const { return m_shift; }
    int GainIndex() const { return m_gainIndex; }
    double Gain() const { return GainForIndex(m_gainIndex); }
    bool Dragging() const { return m_dragging; }

    static bool InField(QPoint p);

    // Button down inside the field: dragging, shift and gain index from the
    // point; the table is not remapped yet. Returns true inside the field.
    bool Press(QPoint p);
    // Moved while dragging, inside the field: shift and gain index from the
    // point and the table remapped. Returns true when the table was remapped.
    bool Move(QPoint p);
    void Release() { m_dragging = false; }

    // "Set Value": shift from the text as a signed integer (0 when it is not
    // a number) held to -127..127; gain from the text as a number held to
    // 0.1..6.0 and snapped to a step (a text that is not a number keeps the
    // present gain); then the table is remapped.
    void SetValues(std::string_view shiftText, std::string_view gainText);

    // Remaps the current table from the base table.
    void ApplyShiftGain();

private:
    ColorTable m_base{};
    ColorTable m_table{};
    int m_shift = 0;
    int m_gainIndex = kDefaultGainIndex;
    bool m_dragging = false;
};
