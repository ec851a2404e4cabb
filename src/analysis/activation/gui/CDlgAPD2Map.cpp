#include "analysis/activation/gui/CDlgAPD2Map.h"

#include "analysis/activation/MapCursorMark.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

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
    o.keyFilter = false;
    return o;
}

// WAVE_COLORS of the canvas waves, as Qt colours (0x00BBGGRR values).
QColor WaveColor(int i)
{
    static const std::uint32_t colors[7] = {0x000000, 0x0000FF, 0xFF0000, 0x008000,
                                            0x0080FF, 0x808080, 0x3C3C80};
    const std::uint32_t c = colors[std::clamp(i, 0, 6)];
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

}  // namespace

CDlgAPD2Map::CDlgAPD2Map(CTarqoDoc& doc, Owner* owner)
    : CModelessWindow(doc, nullptr, MapOptions()), m_owner(owner)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setMouseTracking(true);
    const int ids[4] = {1721, 1722, 1723, 1724};
    for (int k = 0; k < 4; ++k)
        for (int which = 0; which < 2; ++which) {
            auto* b = new QToolButton(this);
            b->setArrowType(which == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setObjectName(QString::number(ids[k]) + (which == 0 ? "up" : "down"));
            b->resize(14, 10);
            const int delta = which == 0 ? 1 : -1;
            connect(b, &QToolButton::clicked, this, [this, k, delta] {
                if (!m_owner)
                    return;
                switch (k) {
                    case 0: m_owner->AdjustMeanMax(delta); break;
                    case 1: m_owner->AdjustMeanMin(delta); break;
                    case 2: m_owner->AdjustSdMax(delta); break;
                    default: m_owner->AdjustSdMin(delta); break;
                }
                update();
            });
            m_arrows[std::size_t(k)][std::size_t(which)] = b;
        }
}

CDlgAPD2Map::~CDlgAPD2Map() = default;

QToolButton* CDlgAPD2Map::Arrow(int id, int which) const
{
    return m_arrows[std::size_t(std::clamp(id - 1721, 0, 3))][std::size_t(which)];
}

int CDlgAPD2Map::W() const { return GetData() ? GetData()->m_geometry.roiWidth : 0; }
int CDlgAPD2Map::H() const { return GetData() ? GetData()->m_geometry.roiHeight : 0; }

void CDlgAPD2Map::OnInitDialog()
{
    m_readout = "About Box";
    m_dragIndex = -1;
    PlaceRangeSpinners();
}

void CDlgAPD2Map::PlaceRangeSpinners()
{
    const std::array<QPoint, 4> at{QPoint(m_bar1.x(), m_bar1.y() - 5), QPoint(m_bar1.x(), m_bar1.y() + 195),
                                   QPoint(m_bar2.x(), m_bar2.y() - 5), QPoint(m_bar2.x(), m_bar2.y() + 195)};
    for (int k = 0; k < 4; ++k) {
        m_arrows[std::size_t(k)][0]->move(at[std::size_t(k)]);
        m_arrows[std::size_t(k)][1]->move(at[std::size_t(k)] + QPoint(0, 10));
    }
    update();
}

QString CDlgAPD2Map::Title() const
{
    const std::string name = GetData() ? GetData()->GetName() : std::string();
    if (m_owner && m_owner->IsMultiBeat())
        return QString::fromStdString(text::FormatC("APD Multi Map(%s) :%d%%", name.c_str(), m_percent));
    return QString::fromStdString(text::FormatC("TRise Map(%s)", name.c_str()));
}

void CDlgAPD2Map::DrawCursorMark(QPainter& p, int index) const
{
    const CRmData* d = GetData();
    if (!d)
        return;
    const RmInfoBlock& info = d->m_info;
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(WaveColor(index));
    for (QPoint o : {m_origin1, m_origin2}) {
        const MapCursorMark m =
            CursorMarkShape(o, m_cursor, m_zoom, info.spatialRadius, info.circle != 0, info.softCubic != 0);
        const QRect r(m.left, m.top, m.right - m.left - 1, m.bottom - m.top - 1);
        if (m.ellipse)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
}

void CDlgAPD2Map::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawImage(QPoint(0, 0), m_picture);
    setWindowTitle(Title());
    if (m_cursorOn)
        DrawCursorMark(p, 0);
}

bool CDlgAPD2Map::InMap(QPoint c, QPoint o) const
{
    const int z = std::max(m_zoom, 1);
    return c.x() >= o.x() && c.y() >= o.y() && c.x() < o.x() + z * W() && c.y() < o.y() + z * H();
}

QPoint CDlgAPD2Map::MapPixel(QPoint c, QPoint o) const
{
    const double z = std::max(m_zoom, 1);
    return QPoint(int(std::trunc((c.x() - o.x()) / z + 0.5)), int(std::trunc((c.y() - o.y()) / z + 0.5)));
}

std::optional<QString> CDlgAPD2Map::ReadOut(QPoint c) const
{
    const CRmData* d = GetData();
    const int w = W(), h = H();
    for (int map = 0; map < 2; ++map) {
        const QPoint o = map == 0 ? m_origin1 : m_origin2;
        if (!InMap(c, o))
            continue;
        const QPoint uv = MapPixel(c, o);
        if (uv.x() < 0 || uv.x() >= w - 1 || uv.y() < 0 || uv.y() >= h - 1)
            return std::nullopt;  // the last row and column keep the tip
        const std::size_t i = std::size_t(uv.y()) * w + uv.x();
        if (!m_valid || !m_valid[i])
            return QString();
        if (map == 0)
            return m_values1 ? QString::fromStdString(text::FormatC(
                                   "(%d,%d)=%g msec", uv.x(), uv.y(),
                                   m_values1[i] * double(d->m_geometry.samplingTime)))
                             : QString();
        return m_values2 ? QString::fromStdString(text::FormatC("(%d,%d)=%g", uv.x(), uv.y(), m_values2[i]))
                         : QString();
    }
    return QString();
}

void CDlgAPD2Map::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    if (m_cursorOn && m_dragIndex >= 0 && InMap(c, m_origin1)) {
        // A cursor dragged past the map stays on its last pixel.
        const QPoint uv = MapPixel(c, m_origin1);
        m_cursor = QPoint(std::clamp(uv.x(), 0, std::max(W() - 1, 0)),
                          std::clamp(uv.y(), 0, std::max(H() - 1, 0)));
        if (m_owner)
            m_owner->ShowWaveAtCursor(m_dragIndex);
        update();
    }
    const std::optional<QString> text = ReadOut(c);
    if (!text)
        return;
    m_readout = *text;
    if (m_readout.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), m_readout, this);
}

void CDlgAPD2Map::mousePressEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const int z = std::max(m_zoom, 1);
    if (!m_cursorOn || !(c.x() >= 10 && c.y() >= 20 && c.x() < z * W() + 10 && c.y() < z * H() + 20))
        return;
    const int r = GetData() ? GetData()->m_info.spatialRadius : 0;
    const QPoint k = m_cursor;
    if (c.x() >= z * (k.x() - r) + 5 && c.x() < z * (k.x() + r) + 15 && c.y() >= z * (k.y() - r) + 15 &&
        c.y() < z * (k.y() + r) + 25)
        m_dragIndex = 0;
}

void CDlgAPD2Map::mouseReleaseEvent(QMouseEvent*)
{
    if (m_cursorOn && m_dragIndex >= 0)
        m_dragIndex = -1;
}
