/*
 * Draws a reduced picture of the view's canvas and turns clicks on it into scroll positions. The
 * view's signals drive it: a refresh repaints a visible map, and a size change goes through Place,
 * which sets the scale and window size. Painting and clicking both use m_mapScale, so Place must
 * run before the map is shown. m_canvasMapOpen holds the wanted state, and ShowCanvasMap makes the
 * window follow it.
 */
#include "view/gui/CDlgCanvasMap.h"

#include "data/CRmData.h"
#include "view/CanvasMapLayout.h"
#include "view/gui/CTarqoView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

// The attribute stays set, so the window's paintEvent must cover every pixel; the map does this by
// filling its whole rectangle first.
void InvalidateWithoutErase(QWidget& window)
{
    window.setAttribute(Qt::WA_OpaquePaintEvent, true);
    window.update();
}

// The constructor makes the view the parent, so a later call finds the same map, and Qt deletes it
// together with the view.
CDlgCanvasMap& CDlgCanvasMap::Of(CTarqoView& view)
{
    if (auto* map = view.findChild<CDlgCanvasMap*>(QString(), Qt::FindDirectChildrenOnly))
        return *map;
    return *new CDlgCanvasMap(view);
}

CDlgCanvasMap::CDlgCanvasMap(CTarqoView& view) : QWidget(&view, Qt::Tool), m_view(view)
{
    setObjectName("CanvasMap");
    setWindowTitle("Canvas Map");
    hide();
    connect(&view, &CTarqoView::canvasMapRefreshNeeded, this, [this] {
        if (isVisible())
            InvalidateWithoutErase(*this);
    });
    connect(&view, &CTarqoView::canvasSizeChanged, this, [this] { ResizeCanvasMap(); });
}

QSize CDlgCanvasMap::ScreenSize() const
{
    // A QSize that was never set is invalid, which selects the primary screen, or 1920 x 1080 if
    // there is none.
    if (m_screen.isValid())
        return m_screen;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1920, 1080);
}

// With move false the window keeps the position the user gave it and takes only the new scale and
// size.
void CDlgCanvasMap::Place(bool move)
{
    const QSize screen = ScreenSize();
    const view::CanvasMapGeometry g = view::ComputeCanvasMap(
        m_view.CanvasWidth(), m_view.CanvasHeight(), screen.width(), screen.height());
    m_mapScale = g.scale;
    // The client area: the window less its title bar and frame.
    resize(g.width, g.height - view::kCanvasMapTitleHeight);
    if (move)
        this->move(g.left, g.top);
}

void CDlgCanvasMap::ShowCanvasMap()
{
    if (m_canvasMapOpen) {
        Place(true);
        show();
    } else {
        hide();
    }
    m_view.setFocus();
}

void CDlgCanvasMap::Toggle()
{
    m_canvasMapOpen = m_canvasMapOpen ? 0 : 1;
    ShowCanvasMap();
}

void CDlgCanvasMap::ResizeCanvasMap()
{
    if (!m_canvasMapOpen)
        return;
    Place(false);
    update();
    m_view.setFocus();
}

void CDlgCanvasMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int s = m_mapScale;
    p.fillRect(rect(), Qt::white);
    const int w = m_view.CanvasWidth(), h = m_view.CanvasHeight();
    // At least one page, since the height is divided by this number.
    const int pages = std::max(1, m_view.CanvasPages());
    if (h > 800) {
        p.setPen(QPen(QColor(127, 127, 127), 1, Qt::DashLine));
        for (int i = 1; i < pages; ++i) {
            // With a height of 2400, 3 pages and scale 10, the lines fall at y = 80 and 160.
            const int y = i * (h / pages) / s;
            p.drawLine(0, y, w / s, y);
        }
    }
    for (const auto& d : m_view.GetDataList()) {
        const QColor c = d.get() == m_view.GetCurrentData() ? QColor(255, 0, 0) : QColor(0, 0, 255);
        const QRect r = d->GetImageRect();
        p.setPen(QPen(c, 1));
        p.setBrush(QBrush(c, Qt::BDiagPattern));
        p.drawRect(QRect(r.left() / s, r.top() / s, r.width() / s, r.height() / s));
    }
    const QPoint scroll = m_view.ScrollPosition();
    const QSize client = m_view.viewport()->size();
    // Colours are combined bit by bit with AND, so the map shows through the grey: white becomes
    // 192, and pure red becomes (192, 0, 0). This must be drawn last.
    p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(QColor(100, 100, 100), 1));
    p.setBrush(QColor(192, 192, 192));
    p.drawRect(QRect(scroll.x() / s, scroll.y() / s, client.width() / s, client.height() / s));
}

void CDlgCanvasMap::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint to = view::CanvasMapScroll(event->position().toPoint(), m_mapScale,
                                            m_view.viewport()->size(), m_view.CanvasWidth(),
                                            m_view.CanvasHeight());
    m_view.horizontalScrollBar()->setValue(to.x());
    m_view.verticalScrollBar()->setValue(to.y());
    m_view.Repaint();
    update();
}

void CDlgCanvasMap::closeEvent(QCloseEvent* event)
{
    // The close box only switches the map off; the window stays the view's.
    event->ignore();
    // Clearing the flag keeps it in step with the window, so the next Toggle opens the map instead
    // of hiding it again.
    if (m_canvasMapOpen) {
        m_canvasMapOpen = 0;
        hide();
    }
}
