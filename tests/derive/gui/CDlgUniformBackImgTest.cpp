// The uniformity window offscreen: the statistics of the centre row and
// column at opening, dragging the row line, "Update" to the current
// measurement, and the row's texts whole under a narrow image.
#include "derive/gui/CDlgUniformBackImg.h"

#include "../DeriveFixture.h"
#include "app/CommandTable.h"
#include "derive/gui/DeriveWindows.h"
#include "platform/TextFile.h"
#include "support/CanvasWindowFixture.h"
#include "support/GuiInput.h"
#include "support/PanelChecks.h"
#include "view/CTarqoDoc.h"

#include <QFont>

#include <gtest/gtest.h>

TEST(CDlgUniformBackImg, ProfilesFollowTheLinesAndTheCurrentMeasurement)
{
    CTarqoDoc doc;
    derivefx::DataShape s;
    s.width = 20;
    s.height = 10;
    s.value = [](int k, int x, int y) { return std::int16_t(k < 0 ? 1000 + 10 * y + x : 0); };
    CRmData* a = doc.AppendData(derivefx::Make(s));
    a->m_info.zoom = 2;
    CDlgUniformBackImg w(doc, nullptr);
    w.SetData(a);
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.m_w, 40);
    EXPECT_EQ(w.m_h, 20);
    EXPECT_EQ(w.m_profileRow, 5);
    EXPECT_EQ(w.m_profileColumn, 10);
    EXPECT_DOUBLE_EQ(w.RowStats().mean, 1050 + 9.5);
    EXPECT_DOUBLE_EQ(w.ColumnStats().mean, 1010 + 45);
    EXPECT_EQ(w.Bitmap().width(), 40 + 240);

    // Drag the row line (at y = 20 x 5 / 10 + 20 = 30) to the bottom of the image.
    guitest::Mouse(&w, QEvent::MouseButtonPress, QPoint(15, 31));
    EXPECT_EQ(w.m_drag, 1);
    guitest::Mouse(&w, QEvent::MouseMove, QPoint(15, 39));
    guitest::Mouse(&w, QEvent::MouseButtonRelease, QPoint(15, 39));
    EXPECT_EQ(w.m_profileRow, 10 * 19 / 20);
    EXPECT_DOUBLE_EQ(w.RowStats().mean, 1000 + 90 + 9.5);

    // "Update" switches to the current measurement.
    s.value = [](int, int, int) { return std::int16_t(500); };
    CRmData* b = doc.AppendData(derivefx::Make(s));
    b->m_info.zoom = -2;
    doc.SetCurrentData(b);
    w.OnUpdate();
    EXPECT_EQ(w.GetData(), b);
    EXPECT_EQ(w.m_w, 10);
    EXPECT_EQ(w.RowStats().sd, 0.0);
    w.OnCloseButton();
}

// Opened through its command on measurements whose shown image is narrower
// than the row's texts: "(y=%d)" and the row's "Ave=%.1f,SD=%.1f" stand
// right-aligned under the image's right edge, yet never begin left of the
// window's edge; the row's bars start at x = 10, so nothing else draws left
// of it. A wide image keeps them where they always stood.
namespace {

class UniformityTextsTest : public guitest::CanvasWindowFixture {
protected:
    UniformityTextsTest() : CanvasWindowFixture(&RegisterDeriveWindows) {}
};

struct NarrowCase {
    const char* name;
    int roiWidth;
    int zoom;
    int shownWidth;
};

const NarrowCase kNarrowCases[] = {
    {"32 pixels at x 1", 32, 1, 32},
    {"100 pixels at x 1", 100, 1, 100},
    {"64 pixels at 1 / 2", 64, -2, 32},
    {"64 pixels at x 2", 64, 2, 128},
    {"128 pixels at x 2", 128, 2, 256},
};

TEST_F(UniformityTextsTest, RowTextsStayWholeUnderANarrowImage)
{
    int n = 0;
    for (const NarrowCase& c : kNarrowCases) {
        SCOPED_TRACE(c.name);
        auto made = NewData(Title("uniform", "_" + std::to_string(n++)), c.roiWidth, 40, 3, 1.0f);
        // A background of thousands of counts with a gradient along the row,
        // so that the mean and the deviation are long numbers.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < c.roiWidth; ++x)
                made->m_background[std::size_t(y) * std::size_t(c.roiWidth) + std::size_t(x)] =
                    std::int16_t(6000 + 37 * x + y);
        made->m_info.zoom = std::int16_t(c.zoom);
        CRmData* d = Add(std::move(made));
        ASSERT_TRUE(Doc().Commands().Run(ID_CHECK_BACK_UNIFORMITY));
        auto* w = view->Windows().Find<CDlgUniformBackImg>();
        ASSERT_TRUE(w && w->IsOpen());
        ASSERT_EQ(w->GetData(), d);
        ASSERT_EQ(w->m_w, c.shownWidth);
        const QImage& picture = w->Bitmap();
        const int h = w->m_h;
        // The two row texts' band: from above "(y=%d)" to below the
        // "Ave=" line.
        const QRect leftOfBars(0, h + 190, 10, 48);
        EXPECT_EQ(panelcheck::InkIn(picture, leftOfBars), 0);
        // Both texts are there, under or right of the image's right edge.
        EXPECT_GT(panelcheck::InkIn(picture, QRect(10, h + 195, c.shownWidth + 200, 18)), 0);
        EXPECT_GT(panelcheck::InkIn(picture, QRect(10, h + 215, c.shownWidth + 200, 18)), 0);
        if (c.shownWidth >= 200) {
            // Room enough: they end at the image's right edge as before.
            EXPECT_EQ(panelcheck::InkIn(picture, QRect(c.shownWidth + 12, h + 195, 40, 40)), 0);
            EXPECT_GT(panelcheck::InkIn(picture, QRect(c.shownWidth - 20, h + 217, 30, 16)), 0);
        }
        w->OnCloseButton();
        EXPECT_FALSE(w->IsOpen());
    }
}

}  // namespace
