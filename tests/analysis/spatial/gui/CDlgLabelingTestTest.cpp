// The cell count window: opening on the current measurement's picture, the
// threshold drag that binarises and labels, the size range drag and "Set",
// and the threshold line that stays in its histogram.
#include "analysis/spatial/gui/CDlgLabelingTest.h"

#include "SpatialWindowTestData.h"

#include "app/CommandTable.h"
#include "support/GuiInput.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>

using spatialtest::WindowFixture;

class CDlgLabelingTestTest : public WindowFixture {};

TEST_F(CDlgLabelingTestTest, ThresholdDragLabelsAndRangeDragPaints)
{
    // Dark squares of several sizes on a bright field.
    auto dark = [](int x, int y) {
        return (x >= 4 && x < 7 && y >= 4 && y < 7) || (x >= 12 && x < 18 && y >= 10 && y < 16) ||
               (x == 25 && y >= 3 && y < 6);
    };
    CRmData* d = AddData("cells", 32, 24, 2, [&](int, int x, int y) { return dark(x, y) ? 0 : 3000; },
                         [&](int x, int y) { return dark(x, y) ? 100 : 3000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CELL_COUNT));
    auto* w = spatialtest::OpenWindow<CDlgLabelingTest>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "Cell Count (" + d->m_info.displayName + ") ");
    EXPECT_EQ(w->Counter().Width(), 32);
    EXPECT_EQ(w->Counter().Height(), 24);
    w->repaint();
    const QRect hist = w->IntensityRect();
    ASSERT_FALSE(hist.isEmpty());

    // The same picture counted directly at each threshold.
    auto expected = [&](int threshold) {
        CellCounter c;
        c.SetPicture(w->Counter().Original(), 32, 24);
        c.Binarize(threshold);
        return c.Label();
    };
    for (int threshold : {1, 128, 254}) {
        guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(hist.left() + 5, hist.top() + 20));
        guitest::Mouse(w, QEvent::MouseMove, QPoint(hist.left() + threshold, hist.top() + 20));
        guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(hist.left() + threshold, hist.top() + 20));
        EXPECT_EQ(w->Threshold(), threshold);
        EXPECT_EQ(w->CountText().toInt(), expected(threshold)) << threshold;
    }
    ASSERT_TRUE(w->Counter().Labelled());
    const int all = w->CountText().toInt();
    EXPECT_GT(all, 0);
    // A right-to-left drag over the size histogram: the full range, all counted.
    w->repaint();
    const QRect sizes = w->SizeRect();
    guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(sizes.left() + 200, sizes.top() + 10));
    guitest::Mouse(w, QEvent::MouseMove, QPoint(sizes.left() + 50, sizes.top() + 10));
    guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(sizes.left() + 50, sizes.top() + 10));
    EXPECT_EQ(w->Counter().Lower(), 0);
    EXPECT_EQ(w->Counter().Upper(), w->Counter().LargestSize());
    EXPECT_EQ(w->RangeCountText().toInt(), all);

    QPointer<CDlgLabelingTest> guard(w);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return guard.isNull() || !guard->IsOpen(); }));
}

// A threshold dragged past either end of the intensity histogram binarises
// the picture all white or all black and shows the number as it is, while
// its dotted line stays at the histogram's edge: nothing is drawn beside the
// histogram, over the window below the picture or right of the histogram.
// Likewise the band of a range drag stays in the size histogram.
struct PastEndCase {
    const char* name;
    int x;  // the pointer's column at the end of the drag
    int threshold;
};

TEST_F(CDlgLabelingTestTest, ThresholdLineStaysInItsHistogram)
{
    AddData("pastend", 32, 24, 2, [](int, int x, int y) { return (x + y) % 7 == 0 ? 0 : 3000; },
            [](int x, int y) { return (x + y) % 7 == 0 ? 100 : 3000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CELL_COUNT));
    auto* w = spatialtest::OpenWindow<CDlgLabelingTest>();
    ASSERT_TRUE(w);
    w->repaint();
    const QRect hist = w->IntensityRect();
    ASSERT_FALSE(hist.isEmpty());
    const PastEndCase cases[] = {
        {"left, over the picture", 12, 12 - hist.left()},
        {"left, beside the histogram", hist.left() - 6, -6},
        {"right of the histogram", hist.right() + 30, 256 + 30},
    };
    auto* edit = w->findChild<QLineEdit*>("1290");
    ASSERT_TRUE(edit);
    for (const PastEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(hist.left() + 100, hist.top() + 20));
        guitest::Mouse(w, QEvent::MouseMove, QPoint(c.x, hist.top() + 20));
        EXPECT_EQ(w->Threshold(), c.threshold);
        EXPECT_EQ(edit->text().toInt(), c.threshold);
        const QImage shown = w->grab().toImage();
        // Rows of the histogram below the 24-row picture at (10, 10).
        int stray = 0;
        for (int y = 10 + 24 + 2; y < hist.bottom(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((x < hist.left() || x > hist.right()) && qGray(shown.pixel(x, y)) < 80)
                    ++stray;
        EXPECT_EQ(stray, 0);
        guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(c.x, hist.top() + 20));
    }
    // Labelled now: a range drag over the size histogram that leaves it to
    // the left keeps its band (dotted frame, grey fill) in the histogram.
    ASSERT_TRUE(w->Counter().Labelled());
    const QRect sizes = w->SizeRect();
    guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(sizes.left() + 200, sizes.top() + 10));
    guitest::Mouse(w, QEvent::MouseMove, QPoint(4, sizes.top() + 10));
    const QImage shown = w->grab().toImage();
    int stray = 0;
    for (int y = sizes.top(); y <= sizes.bottom(); ++y)
        for (int x = 0; x < sizes.left() - 1; ++x)
            if (qGray(shown.pixel(x, y)) < 80)
                ++stray;
    EXPECT_EQ(stray, 0);
    guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(4, sizes.top() + 10));
    w->OnCloseButton();
}
