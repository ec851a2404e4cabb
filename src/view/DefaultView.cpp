/*
 * Turns the switches of the stored default view into calls on one measurement: analog waves first,
 * then point waves, then frame cursors. Switches and remembered positions are both read from the
 * application object.
 */
#include "view/DefaultView.h"

#include "app/CTarqoApp.h"
#include "data/CRmData.h"

namespace view {

void ApplyDefaultView(CRmData& data, CTarqoApp& app)
{
    const DefaultViewSetup& v = app.m_defaultView;

    if (v.analogWaveCh1 == 1)
        data.AddAnalogWave(1);
    if (v.analogWaveCh2 == 1 && data.m_analogLayout.channelCount > 1)
        data.AddAnalogWave(2);

    if (v.dataPoint1 == 1 || v.dataPoint2 == 1) {
        QPoint p1, p2;
        app.GetDefaultDataPoints(p1, p2);
        const int w = data.m_geometry.roiWidth, h = data.m_geometry.roiHeight;
        // A point of (-1, -1) stands for none remembered: in a 100 x 80 region the first wave then
        // goes to (40, 40) and the second to (60, 40).
        data.AddPointWave(p1 == QPoint(-1, -1) ? QPoint(w / 2 - 10, h / 2) : p1);
        if (v.dataPoint2 == 1)
            data.AddPointWave(p2 == QPoint(-1, -1) ? QPoint(w / 2 + 10, h / 2) : p2);
    }

    if (v.defaultFrame1 == 1 || v.defaultFrame2 == 1) {
        std::int32_t f1 = -1, f2 = -1;
        app.GetDefaultFrames(f1, f2);
        const std::int32_t last = std::int32_t(data.m_geometry.frameCount) - 1;
        if (f1 != -1) {
            data.m_info.frameCursors[0] = f1 < last ? f1 : 1;
            data.SyncImagesToCursors();
        }
        if (v.defaultFrame2 == 1) {
            data.m_info.cursorCount = 2;
            data.m_info.frameCursors[1] = f2 == -1 ? 2 : (f2 < last ? f2 : 2);
            data.SyncImagesToCursors();
        }
    }
}

}  // namespace view
