#include "analysis/activation/gui/CDlgApdMap.h"

#include "analysis/activation/CursorMark.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/PrivateMessages.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

CModelessWindow::Options MapOptions()
{
    CModelessWindow::Options o;
    o.closedMessage = WM_APD_MAP_CLOSED;
    o.keyFilter = false;
    return o;
}

const ApdRangeEnd kEnds[6] = {ApdRangeEnd::ActivationMax, ApdRangeEnd::ActivationMin,
                              ApdRangeEnd::RepolMax,      ApdRangeEnd::RepolMin,
                              ApdRangeEnd::ApdMax,        ApdRangeEnd::ApdMin};

}  // namespace

CDlgApdMap::CDlgApdMap(CTarqoDoc& doc, Owner& owner, view::ReceiverId notify)
    : CModelessWindow(doc, nullptr, MapOptions()), m_owner(owner)
{
    SetOwner(notify);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setMouseTracking(true);
    for (int k = 0; k < 6; ++k)
        for (int which = 0; which < 2; ++which) {
            auto* b = new QToolButton(this);
            b->setArrowType(which == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setObjectName(QString::number(1490 + k) + (which == 0 ? "up" : "down"));
            b->resize(14, 10);
            const int delta = which == 0 ? 1 : -1;
            connect(b, &QToolButton::clicked, this, [this, k, delta] {
                m_owner.AdjustColorRange(kEnds[k], delta);
                update();
            });
            m_arrows[std::size_t(k)][std::size_t(which)] = b;
        }
}

CDlgApdMap::~CDlgApdMap() = default;

QToolButton* CDlgApdMap::Arrow(int id, int which) const
{
    return m_arrows[std::size_t(std::clamp(id - 1490, 0, 5))][std::size_t(which)];
}

int CDlgApdMap::W() const { return m_tables ? m_tables->W : 0; }
int CDlgApdMap::H() const { return m_tables ? m_tables->H : 0; }

void CDlgApdMap::OnInitDialog()
{
    m_readout = "About Box";
    m_dragIndex = -1;
    PlaceRangeSpinners();
}

void CDlgApdMap::PlaceRangeSpinners()
{
    for (int k = 0; k < 3; ++k) {
        const QPoint a = m_bar[std::size_t(k)];
        m_arrows[std::size_t(2 * k)][0]->move(a + QPoint(0, -5));
        m_arrows[std::size_t(2 * k)][1]->move(a + QPoint(0, 5));
        m_arrows[std::size_t(2 * k + 1)][0]->move(a + QPoint(0, 195));
        m_arrows[std::size_t(2 * k + 1)][1]->move(a + QPoint(0, 205));
    }
    update();
}

QString CDlgApdMap::Title() const
{
    const std::string name = GetData() ? GetData()->GetName() : std::string();
    return QString::fromStdString(text::FormatC("APD Map(%s) :%d%%", name.c_str(), m_percent));
}

void CDlgApdMap::DrawCursorMark(QPainter& p, int index) const
{
    const CRmData* d = GetData();
    if (!d || index < 0 || index > 3)
        return;
    // The places where the owner's picture puts the three maps.
    const int z = std::max(m_zoom, 1), Wz = z * W(), Hz = z * H();
    std::vector<QPoint> origins{QPoint(10, 20)};
    if (!m_vertical) {
        origins.emplace_back(Wz + 80, 20);
        origins.emplace_back(2 * Wz + 150, 20);
    } else {
        const int s = std::max(Hz + 50, 300);
        origins.emplace_back(10, s + 20);
        origins.emplace_back(10, 2 * s + 20);
    }
    ::DrawCursorMark(p, origins, m_cursor[std::size_t(index)], z, d->m_info,
                     WAVE_COLORS[std::size_t(index)]);
}

void CDlgApdMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    setWindowTitle(Title());
    if (m_cursorOn)
        for (int i = 0; i < std::clamp(m_cursorCount, 0, 4); ++i)
            DrawCursorMark(p, i);
}

bool CDlgApdMap::InMap(QPoint c, QPoint o) const
{
    const int z = std::max(m_zoom, 1);
    return c.x() >= o.x() && c.y() >= o.y() && c.x() < o.x() + z * W() && c.y() < o.y() + z * H();
}

std::optional<QString> CDlgApdMap::ReadOut(QPoint c) const
{
    const CRmData* d = GetData();
    if (!d || !m_tables)
        return QString();
    const double z = std::max(m_zoom, 1);
    const std::vector<std::int32_t>* maps[3] = {&m_tables->activation, &m_tables->repol, &m_tables->apd};
    for (int k = 0; k < 3; ++k) {
        const QPoint o = m_origin[std::size_t(k)];
        if (!InMap(c, o))
            continue;
        const int u = int(std::trunc((c.x() - o.x()) / z)), v = int(std::trunc((c.y() - o.y()) / z));
        // The activation and repolarisation maps give no read-out in their
        // last row and column (the tip keeps its text there).
        if (k < 2 && (u < 0 || u >= W() - 1 || v < 0 || v >= H() - 1))
            return std::nullopt;
        const std::size_t i = m_tables->Index(u, v);
        if (!m_tables->validMask[i])
            return QString();
        const float ms = float((*maps[k])[i]) * d->m_geometry.samplingTime;
        return QString::fromStdString(text::FormatC("(%d,%d)=%g msec", u, v, double(ms)));
    }
    return QString();
}

void CDlgApdMap::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const bool inFirst = InMap(c, m_origin[0]);
    if (inFirst) {
        const int z = std::max(m_zoom, 1);
        const int u = (c.x() - m_origin[0].x()) / z, v = (c.y() - m_origin[0].y()) / z;
        if (u >= W() - 1 || v >= H() - 1)
            return;  // the last row and column end the handler, drag included
    }
    const std::optional<QString> text = ReadOut(c);
    if (text) {
        m_readout = *text;
        if (m_readout.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(e->globalPosition().toPoint(), m_readout, this);
    }
    if (m_cursorOn && inFirst && m_dragIndex >= 0 && m_dragIndex < m_cursorCount) {
        const int z = std::max(m_zoom, 1);
        m_cursor[std::size_t(m_dragIndex)] =
            QPoint((c.x() - m_origin[0].x()) / z, (c.y() - m_origin[0].y()) / z);
        m_owner.ShowWaveAtCursor(m_dragIndex);
    }
}

void CDlgApdMap::mousePressEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const int z = std::max(m_zoom, 1);
    if (!m_cursorOn || !(c.x() >= 10 && c.y() >= 20 && c.x() < z * W() + 10 && c.y() < z * H() + 20))
        return;
    const int r = GetData() ? GetData()->m_info.spatialRadius : 0;
    for (int i = 0; i < std::clamp(m_cursorCount, 0, 4); ++i) {
        const QPoint k = m_cursor[std::size_t(i)];
        if (c.x() >= z * (k.x() - r) + 5 && c.x() < z * (k.x() + r) + 15 && c.y() >= z * (k.y() - r) + 15 &&
            c.y() < z * (k.y() + r) + 25) {
            m_dragIndex = i;
            return;
        }
    }
}

void CDlgApdMap::mouseReleaseEvent(QMouseEvent*)
{
    if (m_cursorOn && m_dragIndex >= 0 && m_dragIndex < m_cursorCount) {
        m_dragIndex = -1;
        m_owner.OnMapCursorReleased();
    }
}
