/*
 * Turns mouse positions over two colour maps into map pixels, moves a cursor on the first map, and
 * passes cursor moves and colour limit steps to the owner. The owner fills the public origins,
 * value pointers and validity mask; the read-out looks values up through those pointers, so the
 * arrays must outlive their use here. A drag stores the new pixel first and then calls the owner,
 * which gets only the cursor's index.
 */
#include "analysis/activation/gui/CDlgAPD2Map.h"

#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/PrivateMessages.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

// Its close box only tells the owner, which has no handler for it: the
// window stays until the owner closes.
CDlgAPD2Map::CDlgAPD2Map(CTarqoDoc& doc, Owner* owner, view::ReceiverId notify)
    : CCursorMapWindow(doc, WM_APD2_MAP_CLOSED, 1721, 2, Options::CloseRequest::NotifiesOnly),
      m_owner(owner)
{
    // The class's own SetOwner(Owner*) hides the base method, so the qualified name is needed to
    // reach the one that takes a receiver id.
    CModelessWindow::SetOwner(notify);
}

CDlgAPD2Map::~CDlgAPD2Map() = default;

int CDlgAPD2Map::MapWidth() const { return GetData() ? GetData()->m_geometry.roiWidth : 0; }
int CDlgAPD2Map::MapHeight() const { return GetData() ? GetData()->m_geometry.roiHeight : 0; }

void CDlgAPD2Map::OnRangeStep(int k, int delta)
{
    if (!m_owner)
        return;
    switch (k) {
        case 0: m_owner->AdjustMeanMax(delta); break;
        case 1: m_owner->AdjustMeanMin(delta); break;
        case 2: m_owner->AdjustSdMax(delta); break;
        default: m_owner->AdjustSdMin(delta); break;
    }
}

QString CDlgAPD2Map::Title() const
{
    const std::string name = GetData() ? GetData()->GetName() : std::string();
    if (m_owner && m_owner->IsMultiBeat())
        return QString::fromStdString(text::FormatC("APD Multi Map(%s) :%d%%", name.c_str(), m_percent));
    return QString::fromStdString(text::FormatC("TRise Map(%s)", name.c_str()));
}

QPoint CDlgAPD2Map::MapPixel(QPoint c, QPoint o) const
{
    // Dividing by a double keeps the fraction that the rounding needs. At zoom 4 an offset of 5
    // gives 1.75 and pixel 1, while 6 gives 2.0 and pixel 2.
    const double z = std::max(m_zoom, 1);
    return QPoint(int(std::trunc((c.x() - o.x()) / z + 0.5)), int(std::trunc((c.y() - o.y()) / z + 0.5)));
}

std::optional<QString> CDlgAPD2Map::ReadOut(QPoint c) const
{
    const CRmData* d = GetData();
    const int w = MapWidth(), h = MapHeight();
    for (int map = 0; map < 2; ++map) {
        const QPoint o = map == 0 ? m_origin1 : m_origin2;
        if (!InMap(c, o))
            continue;
        const QPoint uv = MapPixel(c, o);
        // Without data both sizes are 0, so this test also returns before d is used below.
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
        // Rounding can give a pixel one past the edge: at width 100 and zoom 4, offset 398 gives
        // 100, which becomes 99. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        m_cursor = QPoint(std::clamp(uv.x(), 0, std::max(MapWidth() - 1, 0)),
                          std::clamp(uv.y(), 0, std::max(MapHeight() - 1, 0)));
        if (m_owner)
            m_owner->ShowWaveAtCursor(m_dragIndex);
        update();
    }
    ShowReadOut(ReadOut(c), e->globalPosition().toPoint());
}

void CDlgAPD2Map::mouseReleaseEvent(QMouseEvent*)
{
    if (m_cursorOn && m_dragIndex >= 0)
        m_dragIndex = -1;
}
