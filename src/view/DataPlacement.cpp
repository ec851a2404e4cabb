/*
 * Finds a free place for the measurement last appended to a canvas document, then prepares it for
 * display there and makes it current.
 */
#include "view/DataPlacement.h"

#include "data/CRmData.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasLayout.h"
#include "view/DefaultView.h"

#include <QRect>

#include <vector>

namespace view {

QPoint FindPlaceForNewData(const CTarqoDoc& doc, int canvasWidth, int canvasHeight)
{
    const auto& list = doc.GetDataList();
    if (list.empty())
        return QPoint(20, 50);
    std::vector<QRect> others;
    others.reserve(list.size() - 1);
    // Leaves out the last entry, which is the one being placed and must not block itself.
    for (std::size_t i = 0; i + 1 < list.size(); ++i) others.push_back(list[i]->GetImageRect());
    const CRmData& last = *list.back();
    const QSize size =
        ZoomedImageSize(last.m_geometry.roiWidth, last.m_geometry.roiHeight, last.m_info.zoom);
    return FindPlaceForData(others, size, canvasWidth, canvasHeight);
}

void SetUpNewData(CTarqoDoc& doc, CRmData& data, CTarqoApp& app, int canvasWidth, int canvasHeight)
{
    // The repair comes first because the place depends on the zoom. The data must already be last
    // in the document's list, since FindPlaceForNewData measures that entry.
    data.ValidateDisplaySettings();
    data.SetPosition(FindPlaceForNewData(doc, canvasWidth, canvasHeight), false);
    data.AddImage();
    ApplyDefaultView(data, app);
    doc.SetCurrentData(&data);
}

}  // namespace view
