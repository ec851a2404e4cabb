// The base of the map windows with cursor read-out (CDlgAPD2Map with two
// maps, CDlgApdMap with three): the owner's picture drawn unscaled under the
// window's title, the cursor marks on every map (DrawCursorMark), the
// read-out tip, a press in a cursor's hit box that starts its drag, and two
// up-down controls at each colour bar that hand the owner a step of +1 (up)
// or -1 (down), by a click or, with the control focused, by the Up and Down
// keys. Each window has its own read-out, drag and title rules. The
// windows keep the dialog keys (no Enter/Esc filter).
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QToolButton;

class CCursorMapWindow : public CModelessWindow {
    Q_OBJECT
public:
    ~CCursorMapWindow() override;

    // Filled by the owner before it shows the window.
    QImage m_picture;
    bool m_cursorOn = false;
    int m_zoom = 1;

    // Moves the up-down controls to the colour bars and repaints.
    void PlaceRangeSpinners();
    // The owner's cursor switch: an open window takes it and repaints.
    void ShowCursors(bool on);
    // Draws the mark of cursor `index` on every map.
    void DrawCursorMark(QPainter& p, int index) const;
    // The read-out text for a client position (nullopt: the tip keeps its text).
    virtual std::optional<QString> ReadOut(QPoint client) const = 0;
    virtual QString Title() const = 0;
    const QString& ReadOutText() const { return m_readout; }
    int DragIndex() const { return m_dragIndex; }
    // The up-down control `id` (which 0 up, 1 down).
    QToolButton* Arrow(int id, int which) const;

protected:
    // Up-down controls firstSpinnerId .. firstSpinnerId + 2 barCount - 1: the
    // upper and the lower limit of each colour bar in turn. `closeRequest`:
    // what its close box does (CModelessWindow::Options).
    CCursorMapWindow(CTarqoDoc& doc, std::uint32_t closedMessage, int firstSpinnerId, int barCount,
                     Options::CloseRequest closeRequest = Options::CloseRequest::Closes);

    // The size of one map in map pixels.
    virtual int MapWidth() const = 0;
    virtual int MapHeight() const = 0;
    // The colour bars' anchors (x and top), one per pair of up-down controls.
    virtual std::vector<QPoint> BarAnchors() const = 0;
    // The places of the maps in the picture, where the marks are drawn.
    virtual std::vector<QPoint> MarkOrigins() const = 0;
    virtual int CursorCount() const = 0;
    virtual QPoint CursorAt(int index) const = 0;
    // Up-down control k (2 b: upper limit of bar b, 2 b + 1 its lower limit) stepped by delta.
    virtual void OnRangeStep(int k, int delta) = 0;

    // Inside the map of that origin (W' x H' pixels, right and bottom exclusive).
    bool InMap(QPoint client, QPoint origin) const;
    // Shows the read-out (an empty text hides the tip); nullopt keeps the tip as it is.
    void ShowReadOut(const std::optional<QString>& text, QPoint global);

    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    // With the cursors on and the pointer over the first map, a press in a
    // cursor's hit box (in index order) starts dragging it.
    void mousePressEvent(QMouseEvent* event) override;
    // Up and Down on a focused up-down control step it.
    bool eventFilter(QObject* watched, QEvent* event) override;

    int m_dragIndex = -1;
    QString m_readout;

private:
    int m_firstSpinnerId = 0;
    std::vector<std::array<QToolButton*, 2>> m_arrows;
};
