/*
 * Handles the mouse and titles for a window with three maps side by side in one picture:
 * activation, repolarisation and APD. The map under the mouse is found from its origin, and the
 * offset divided by the zoom gives the map pixel used to look up the tables. Cursors are dragged
 * in the first map, and the owner is told of each move and of the release. The tables may be
 * absent, which leaves a map size of 0 and no read-out.
 */
#include "analysis/activation/gui/CDlgApdMap.h"

#include "data/CRmData.h"
#include "platform/TextFile.h"
#include "view/PrivateMessages.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace {

// The order matters, as OnRangeStep uses its k as the index: maximum before minimum for each map,
// so k 3 is RepolMin.
const ApdRangeEnd kEnds[6] = {ApdRangeEnd::ActivationMax, ApdRangeEnd::ActivationMin,
                              ApdRangeEnd::RepolMax,      ApdRangeEnd::RepolMin,
                              ApdRangeEnd::ApdMax,        ApdRangeEnd::ApdMin};

}  // namespace

CDlgApdMap::CDlgApdMap(CTarqoDoc& doc, Owner& owner, view::ReceiverId notify)
    : CCursorMapWindow(doc, WM_APD_MAP_CLOSED, 1490, 3), m_owner(owner)
{
    SetOwner(notify);
}

CDlgApdMap::~CDlgApdMap() = default;

int CDlgApdMap::MapWidth() const { return m_tables ? m_tables->W : 0; }
int CDlgApdMap::MapHeight() const { return m_tables ? m_tables->H : 0; }

// The clamp keeps the index inside the table; a k above 5 would act on ApdMin.
void CDlgApdMap::OnRangeStep(int k, int delta) { m_owner.AdjustColorRange(kEnds[std::clamp(k, 0, 5)], delta); }

QString CDlgApdMap::Title() const
{
    const std::string name = GetData() ? GetData()->GetName() : std::string();
    return QString::fromStdString(text::FormatC("APD Map(%s) :%d%%", name.c_str(), m_percent));
}

std::vector<QPoint> CDlgApdMap::MarkOrigins() const
{
    // The picture's map origins (the owner's layout).
    return std::vector<QPoint>(m_origin.begin(), m_origin.end());
}

// An empty text means there is nothing to read here, while no value at all leaves the present tip
// alone.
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
        if (k < 2 && (u < 0 || u >= MapWidth() - 1 || v < 0 || v >= MapHeight() - 1))
            return std::nullopt;
        const std::size_t i = m_tables->Index(u, v);
        // One mask serves all three maps, so a pixel left out of it gives no value in any of them.
        if (!m_tables->validMask[i])
            return QString();
        // The tables hold times in samples: 120 samples at 0.5 ms read as 60 msec.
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
        if (u >= MapWidth() - 1 || v >= MapHeight() - 1)
            return;  // the last row and column end the handler, drag included
    }
    ShowReadOut(ReadOut(c), e->globalPosition().toPoint());
    // A drag moves the cursor only within the first map; elsewhere it keeps its last position. The
    // position is stored in map pixels, so it does not depend on the zoom.
    if (m_cursorOn && inFirst && m_dragIndex >= 0 && m_dragIndex < m_cursorCount) {
        const int z = std::max(m_zoom, 1);
        m_cursor[std::size_t(m_dragIndex)] =
            QPoint((c.x() - m_origin[0].x()) / z, (c.y() - m_origin[0].y()) / z);
        m_owner.ShowWaveAtCursor(m_dragIndex);
    }
}

// Ends the drag wherever the button is released, also outside the maps. The index is cleared
// first, so no drag is active when the owner is told.
void CDlgApdMap::mouseReleaseEvent(QMouseEvent*)
{
    if (m_cursorOn && m_dragIndex >= 0 && m_dragIndex < m_cursorCount) {
        m_dragIndex = -1;
        m_owner.OnMapCursorReleased();
    }
}
