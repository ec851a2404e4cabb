/*
 * Shows a picture composed by the owner and lays cursor marks and colour-range arrows over it. The
 * owner fills the public fields and opens the window; painting then draws the picture first and
 * the marks on top, so moving a cursor needs a repaint but no new picture. Derived windows supply
 * the map sizes, origins, bar anchors and cursor points, and receive range steps through
 * OnRangeStep. A press records the cursor under the pointer in m_dragIndex, which the derived
 * windows' own drag rules can use.
 */
#include "analysis/activation/gui/CCursorMapWindow.h"

#include "analysis/activation/CursorMark.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>

namespace {

CModelessWindow::Options MapOptions(std::uint32_t closedMessage,
                                    CModelessWindow::Options::CloseRequest closeRequest)
{
    CModelessWindow::Options o;
    o.closedMessage = closedMessage;
    o.keyFilter = false;
    o.closeRequest = closeRequest;
    return o;
}

}  // namespace

CCursorMapWindow::CCursorMapWindow(CTarqoDoc& doc, std::uint32_t closedMessage, int firstSpinnerId,
                                   int barCount, Options::CloseRequest closeRequest)
    : CModelessWindow(doc, nullptr, MapOptions(closedMessage, closeRequest)),
      m_firstSpinnerId(firstSpinnerId)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setMouseTracking(true);
    // Two up-down controls per colour bar, the even index for the upper limit and the odd one for
    // the lower; a negative bar count gives none.
    m_arrows.resize(std::size_t(std::max(barCount, 0)) * 2);
    for (int k = 0; k < int(m_arrows.size()); ++k)
        for (int which = 0; which < 2; ++which) {
            auto* b = new QToolButton(this);
            b->setArrowType(which == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setObjectName(QString::number(firstSpinnerId + k) + (which == 0 ? "up" : "down"));
            b->resize(14, 10);
            const int delta = which == 0 ? 1 : -1;
            connect(b, &QToolButton::clicked, this, [this, k, delta] {
                OnRangeStep(k, delta);
                update();
            });
            m_arrows[std::size_t(k)][std::size_t(which)] = b;
            // An up-down control reached by Tab takes the arrow keys.
            b->installEventFilter(this);
        }
}

bool CCursorMapWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The key is consumed once it has stepped the control. Passed on, an arrow key would make Qt
    // move the focus to a neighbouring button.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            for (int k = 0; k < int(m_arrows.size()); ++k)
                for (QToolButton* b : m_arrows[std::size_t(k)])
                    if (b == watched) {
                        // The keys step as the control's arrows do: Up as its
                        // upper arrow (+1), Down as its lower one (-1).
                        OnRangeStep(k, key == Qt::Key_Up ? 1 : -1);
                        update();
                        return true;
                    }
    }
    return CModelessWindow::eventFilter(watched, event);
}

CCursorMapWindow::~CCursorMapWindow() = default;

QToolButton* CCursorMapWindow::Arrow(int id, int which) const
{
    // An id outside the range is clamped to the first or last control; nullptr comes back only
    // when the window has no bars.
    const int k = std::clamp(id - m_firstSpinnerId, 0, std::max(int(m_arrows.size()) - 1, 0));
    return m_arrows.empty() ? nullptr : m_arrows[std::size_t(k)][std::size_t(which != 0)];
}

void CCursorMapWindow::OnInitDialog()
{
    m_readout = "About Box";
    m_dragIndex = -1;
    PlaceRangeSpinners();
}

void CCursorMapWindow::ShowCursors(bool on)
{
    // A closed window ignores the switch, so its owner must set m_cursorOn again when it next
    // opens it.
    if (!IsOpen())
        return;
    m_cursorOn = on;
    PlaceRangeSpinners();
}

void CCursorMapWindow::PlaceRangeSpinners()
{
    const std::vector<QPoint> bars = BarAnchors();
    // Bar 1 uses controls 2 and 3, for example. Anchors beyond the controls made in the
    // constructor are skipped.
    for (std::size_t b = 0; b < bars.size() && 2 * b + 1 < m_arrows.size(); ++b) {
        const QPoint a = bars[b];
        m_arrows[2 * b][0]->move(a + QPoint(0, -5));
        m_arrows[2 * b][1]->move(a + QPoint(0, 5));
        // The lower limit's arrows stand 200 pixels under the upper limit's.
        m_arrows[2 * b + 1][0]->move(a + QPoint(0, 195));
        m_arrows[2 * b + 1][1]->move(a + QPoint(0, 205));
    }
    update();
}

void CCursorMapWindow::DrawCursorMark(QPainter& p, int index) const
{
    const CRmData* d = GetData();
    if (!d || index < 0 || index >= int(WAVE_COLORS.size()))
        return;
    ::DrawCursorMark(p, MarkOrigins(), CursorAt(index), std::max(m_zoom, 1), d->m_info,
                     WAVE_COLORS[std::size_t(index)]);
}

void CCursorMapWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    // The title is asked for at each paint, so update() is enough to bring it up to date.
    setWindowTitle(Title());
    if (m_cursorOn)
        for (int i = 0; i < std::clamp(CursorCount(), 0, 4); ++i)
            DrawCursorMark(p, i);
}

bool CCursorMapWindow::InMap(QPoint c, QPoint o) const
{
    const int z = std::max(m_zoom, 1);
    return c.x() >= o.x() && c.y() >= o.y() && c.x() < o.x() + z * MapWidth() && c.y() < o.y() + z * MapHeight();
}

void CCursorMapWindow::ShowReadOut(const std::optional<QString>& text, QPoint global)
{
    if (!text)
        return;
    m_readout = *text;
    if (m_readout.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(global, m_readout, this);
}

void CCursorMapWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const int z = std::max(m_zoom, 1);
    // The first map starts at (10, 20) in the window; its right and bottom edges are exclusive.
    if (!m_cursorOn ||
        !(c.x() >= 10 && c.y() >= 20 && c.x() < z * MapWidth() + 10 && c.y() < z * MapHeight() + 20))
        return;
    const int r = GetData() ? GetData()->m_info.spatialRadius : 0;
    for (int i = 0; i < std::clamp(CursorCount(), 0, 4); ++i) {
        const QPoint k = CursorAt(i);
        // The box covers the cursor's radius in zoomed pixels plus 5 on each side. With zoom 2,
        // radius 1 and a cursor at x 30 it runs from 2*29+5 = 63 up to, but not including, 2*31+15
        // = 77.
        if (c.x() >= z * (k.x() - r) + 5 && c.x() < z * (k.x() + r) + 15 && c.y() >= z * (k.y() - r) + 15 &&
            c.y() < z * (k.y() + r) + 25) {
            // Where boxes overlap, the lowest index wins.
            m_dragIndex = i;
            return;
        }
    }
}
