// The uniformity window offscreen: the statistics of the centre row and
// column at opening, dragging the row line, and "Update" to the current
// measurement.
#include "derive/gui/CDlgUniformBackImg.h"

#include "../DeriveFixture.h"
#include "support/GuiInput.h"
#include "view/CTarqoDoc.h"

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
