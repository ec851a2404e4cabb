// The user's default view after loading: waves at the remembered points and
// channels, cursors at the remembered frames.
#include "view/DefaultView.h"

#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/CanvasDataFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using canvasdata::Make;
using canvasdata::ScopedApp;
using canvasdata::DataShape;

// Each row builds its own app and measurement, so no switch or point carries over to the next.
// (-1, -1) has two uses: as a remembered point it means none is stored, as an expected point it
// marks an analog wave.
TEST(DefaultView, SwitchesOfTheUsersDefaultView)
{
    struct Row {
        const char* name;
        DefaultViewSetup view;
        int channelCount;
        QPoint remembered1, remembered2;
        std::vector<QPoint> points;  // (-1, -1) for an analog wave
    };
    DefaultViewSetup ch1;
    ch1.analogWaveCh1 = 1;
    DefaultViewSetup ch2;
    ch2.analogWaveCh2 = 1;
    // Point 2 switched on alone must still give two point waves, with point 1 first in m_waves.
    DefaultViewSetup p2;
    p2.dataPoint2 = 1;
    DefaultViewSetup p1;
    p1.dataPoint1 = 1;
    // A switch is on only at exactly 1, so the value 2 must add no wave, even with two channels
    // and remembered points.
    DefaultViewSetup notOne;
    notOne.analogWaveCh1 = 2;
    notOne.dataPoint1 = 2;
    // With nothing remembered, the points on the 32 by 24 image are 10 pixels left and right of
    // its centre (16, 12).
    const Row rows[] = {
        // Without analog data channel 1 still gets its (empty) box.
        {"channel 1", ch1, 0, {-1, -1}, {-1, -1}, {{-1, -1}}},
        {"channel 2 of one channel", ch2, 1, {-1, -1}, {-1, -1}, {}},
        {"channel 2 of two", ch2, 2, {-1, -1}, {-1, -1}, {{-1, -1}}},
        {"point 2 alone gives both", p2, 0, {-1, -1}, {-1, -1}, {{6, 12}, {26, 12}}},
        {"remembered points", p2, 0, {3, 4}, {7, 8}, {{3, 4}, {7, 8}}},
        {"point 1", p1, 0, {-1, -1}, {7, 8}, {{6, 12}}},
        {"on only when 1", notOne, 2, {3, 4}, {7, 8}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ScopedApp app;
        app.app.m_defaultView = r.view;
        app.app.m_defaultPoint1 = r.remembered1;
        app.app.m_defaultPoint2 = r.remembered2;
        DataShape s;
        s.width = 32;
        s.height = 24;
        auto d = Make(s);
        d->m_analogLayout.channelCount = std::int16_t(r.channelCount);
        d->AddImage();
        view::ApplyDefaultView(*d, app.app);
        // The loop below indexes m_waves by the expected points, so a wrong count has to end the
        // test before it reads past the end.
        ASSERT_EQ(d->m_waves.size(), r.points.size());
        for (std::size_t i = 0; i < r.points.size(); ++i) {
            const bool analog = r.points[i] == QPoint(-1, -1);
            EXPECT_EQ(d->m_waves[i]->IsAnalog() != 0, analog) << i;
            if (!analog) {
                EXPECT_EQ(d->m_waves[i]->GetPoint(), r.points[i]) << i;
            }
        }
    }
}

TEST(DefaultView, DefaultFramesSetTheCursors)
{
    struct Row {
        std::int16_t frame1, frame2;
        std::int32_t f1, f2;
        std::int32_t cursor1, cursor2;  // -1: unchanged default
        std::size_t images;
    };
    // With 10 frames the limit is 9: a remembered 3 moves cursor 1, while 9 leaves it at 1. Frame
    // 2 follows the same limit: 7 is taken, and -1 or 20 leaves cursor 2 at 2.
    const Row rows[] = {
        {1, 0, 3, 5, 3, -1, 1},  {1, 0, 9, 5, 1, -1, 1},  // not below frameCount - 1 (10 frames)
        {1, 0, -1, 5, 1, -1, 1},                          // -1 keeps the cursor
        {0, 1, 4, -1, 4, 2, 2},                           // frame 2 alone also sets frame 1
        {0, 1, 4, 7, 4, 7, 2},   {0, 1, 4, 20, 4, 2, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.f1) + "/" + std::to_string(r.f2));
        ScopedApp app;
        app.app.m_defaultView.defaultFrame1 = r.frame1;
        app.app.m_defaultView.defaultFrame2 = r.frame2;
        app.app.m_defaultFrame1 = r.f1;
        app.app.m_defaultFrame2 = r.f2;
        DataShape s;
        s.frames = 10;
        auto d = Make(s);
        d->AddImage();
        view::ApplyDefaultView(*d, app.app);
        EXPECT_EQ(d->m_info.frameCursors[0], r.cursor1);
        if (r.cursor2 >= 0) {
            EXPECT_EQ(d->m_info.cursorCount, 2);
            EXPECT_EQ(d->m_info.frameCursors[1], r.cursor2);
        }
        // Frame 2 adds a second image to the one made above, and the first image must show the
        // frame of cursor 1.
        EXPECT_EQ(d->m_images.size(), r.images);
        EXPECT_EQ(d->m_images[0]->GetFrame(), r.cursor1);
    }
}

}  // namespace
