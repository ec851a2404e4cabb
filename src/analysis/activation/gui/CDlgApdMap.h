// The APD map window: the composed picture of the single-beat activation,
// repolarisation and APD maps (made by the owner), the four wave cursors
// drawn over the three maps and dragged over the activation map, a read-out
// tooltip (the pixel under the pointer, in msec) and six up-down controls
// beside the colour bars that move the owner's colour limits.
#pragma once

#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/gui/CCursorMapWindow.h"

#include <QPoint>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class CDlgApdMap : public CCursorMapWindow {
    Q_OBJECT
public:
    // What the window calls on its owner.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void AdjustColorRange(ApdRangeEnd which, int delta) = 0;
        // Cursor `index` was dragged (the window's cursor holds the point).
        virtual void ShowWaveAtCursor(int index) = 0;
        virtual void OnMapCursorReleased() = 0;
    };

    CDlgApdMap(CTarqoDoc& doc, Owner& owner, view::ReceiverId notify);
    ~CDlgApdMap() override;

    // Filled by the owner before each show (with the base's picture, cursor
    // switch and zoom).
    int m_percent = 90;
    std::array<QPoint, 4> m_cursor{};
    int m_cursorCount = 4;
    std::array<QPoint, 3> m_bar{};     // activation, repolarisation, APD
    std::array<QPoint, 3> m_origin{};  // map origins in the picture
    bool m_vertical = false;
    const ApdSingleTables* m_tables = nullptr;

    std::optional<QString> ReadOut(QPoint client) const override;
    QString Title() const override;

protected:
    int MapWidth() const override;
    int MapHeight() const override;
    std::vector<QPoint> BarAnchors() const override { return {m_bar.begin(), m_bar.end()}; }
    // The places where the owner's picture puts the three maps.
    std::vector<QPoint> MarkOrigins() const override;
    int CursorCount() const override { return m_cursorCount; }
    QPoint CursorAt(int index) const override { return m_cursor[std::size_t(std::clamp(index, 0, 3))]; }
    void OnRangeStep(int k, int delta) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Owner& m_owner;
};
