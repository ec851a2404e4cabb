// The map window with cursor read-out: two colour maps of one measurement
// (a mean map and a standard-deviation map) prepared by the owner, a cursor
// over map 1 that the user drags, a read-out tooltip (rounded to the nearest
// map pixel) and four up-down controls beside the colour bars that shift the
// owner's colour limits. Owners: the multi-beat APD window and the rise-time
// map window, through the owner interface below.
#pragma once

#include "analysis/activation/gui/CCursorMapWindow.h"

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CDlgAPD2Map : public CCursorMapWindow {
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

    // `notify`: the owner window that hears WM_APD2_MAP_CLOSED when the user
    // closes the map (the map stays open).
    CDlgAPD2Map(CTarqoDoc& doc, Owner* owner, view::ReceiverId notify = view::kNoReceiver);
    ~CDlgAPD2Map() override;

    // Filled by the owner before it shows the window (with the base's
    // picture, cursor switch and zoom).
    int m_percent = 0;
    QPoint m_cursor;
    QPoint m_origin1{10, 20}, m_origin2{90, 20};
    const std::int16_t* m_valid = nullptr;
    const double* m_values1 = nullptr;
    const double* m_values2 = nullptr;
    QPoint m_bar1, m_bar2;

    void SetOwner(Owner* owner) { m_owner = owner; }
    std::optional<QString> ReadOut(QPoint client) const override;
    QString Title() const override;

protected:
    int MapWidth() const override;
    int MapHeight() const override;
    std::vector<QPoint> BarAnchors() const override { return {m_bar1, m_bar2}; }
    std::vector<QPoint> MarkOrigins() const override { return {m_origin1, m_origin2}; }
    int CursorCount() const override { return 1; }
    QPoint CursorAt(int) const override { return m_cursor; }
    void OnRangeStep(int k, int delta) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPoint MapPixel(QPoint client, QPoint origin) const;

    Owner* m_owner = nullptr;
};
