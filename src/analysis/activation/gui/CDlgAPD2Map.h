// The map window with cursor read-out: two colour maps of one measurement
// (a mean map and a standard-deviation map) prepared by the owner, a cursor
// over map 1 that the user drags, a read-out tooltip and four up-down
// controls beside the colour bars that shift the owner's colour limits.
// Owners: the multi-beat APD window and the rise-time map window, through
// the owner interface below. The window keeps the dialog keys (no
// Enter/Esc filter).
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QToolButton;

class CDlgAPD2Map : public CModelessWindow {
    Q_OBJECT
public:
    // What the window calls on its owner.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The multi-beat owner shows the percentage in the title.
        virtual bool IsMultiBeat() const = 0;
        // Cursor `index` was moved by a drag (the window's cursor holds the point).
        virtual void ShowWaveAtCursor(int index) = 0;
        virtual void AdjustMeanMax(int delta) = 0;
        virtual void AdjustMeanMin(int delta) = 0;
        virtual void AdjustSdMax(int delta) = 0;
        virtual void AdjustSdMin(int delta) = 0;
    };

    CDlgAPD2Map(CTarqoDoc& doc, Owner* owner);
    ~CDlgAPD2Map() override;

    // Filled by the owner before it shows the window.
    QImage m_picture;
    int m_percent = 0;
    bool m_cursorOn = false;
    int m_zoom = 1;
    QPoint m_cursor;
    QPoint m_origin1{10, 20}, m_origin2{90, 20};
    const std::int16_t* m_valid = nullptr;
    const double* m_values1 = nullptr;
    const double* m_values2 = nullptr;
    QPoint m_bar1, m_bar2;

    void SetOwner(Owner* owner) { m_owner = owner; }
    // Moves the up-down controls to the colour bars and repaints.
    void PlaceRangeSpinners();
    // Draws the mark of cursor `index` on both maps.
    void DrawCursorMark(class QPainter& p, int index) const;

    // The read-out text for a client position (nullopt: the tip keeps its text).
    std::optional<QString> ReadOut(QPoint client) const;
    const QString& ReadOutText() const { return m_readout; }
    int DragIndex() const { return m_dragIndex; }
    // The up-down control of id 1721 .. 1724 (0 up, 1 down).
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
    QPoint MapPixel(QPoint client, QPoint origin) const;
    bool InMap(QPoint client, QPoint origin) const;

    Owner* m_owner = nullptr;
    int m_dragIndex = -1;
    QString m_readout;
    std::array<std::array<QToolButton*, 2>, 4> m_arrows{};
};
