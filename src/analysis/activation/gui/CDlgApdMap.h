// The APD map window: the composed picture of the single-beat activation,
// repolarisation and APD maps (made by the owner), the four wave cursors
// drawn over the three maps and dragged over the activation map, a read-out
// tooltip (the pixel under the pointer, in msec) and six up-down controls
// beside the colour bars that move the owner's colour limits. The window
// keeps the dialog keys (no Enter/Esc filter).
#pragma once

#include "analysis/activation/ApdSingle.h"
#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class QToolButton;

class CDlgApdMap : public CModelessWindow {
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

    // Filled by the owner before each show.
    QImage m_picture;
    int m_percent = 90;
    std::array<QPoint, 4> m_cursor{};
    int m_cursorCount = 4;
    std::array<QPoint, 3> m_bar{};     // activation, repolarisation, APD
    std::array<QPoint, 3> m_origin{};  // map origins in the picture
    bool m_cursorOn = false;
    int m_zoom = 1;
    bool m_vertical = false;
    const ApdSingleTables* m_tables = nullptr;

    // Moves the up-down controls to the colour bars and repaints.
    void PlaceRangeSpinners();
    // Draws the mark of cursor `index` on the three maps.
    void DrawCursorMark(class QPainter& p, int index) const;
    // The read-out for a client position (nullopt: the tip keeps its text).
    std::optional<QString> ReadOut(QPoint client) const;
    const QString& ReadOutText() const { return m_readout; }
    int DragIndex() const { return m_dragIndex; }
    // The up-down control of id 1490 .. 1495 (which 0 up, 1 down).
    QToolButton* Arrow(int id, int which) const;
    QString Title() const;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int W() const;
    int H() const;
    bool InMap(QPoint client, QPoint origin) const;

    Owner& m_owner;
    int m_dragIndex = -1;
    QString m_readout;
    std::array<std::array<QToolButton*, 2>, 6> m_arrows{};
};
