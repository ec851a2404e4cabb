// The stripe editor follows the canvas movie: it repaints after every frame
// while it is open, and closing it re-renders only the canvas's queued
// rectangles. The image's frame label, wider than a small image, stays in
// the window at opening, after a zoom change and as the movie lengthens it.
#include "analysis/spatial/gui/CDlgStripeMain.h"

#include "SpatialWindowTestData.h"

#include "app/CommandTable.h"
#include "view/PrivateMessages.h"
#include "view/gui/CCanvasMovie.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPixmap>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

class StripeMovieTest : public spatialtest::WindowFixture {};

TEST_F(StripeMovieTest, EditorRepaintsAfterEachMovieFrameWhileOpen)
{
    CRmData* d = AddData("movie", 20, 10, 12, [](int k, int x, int) { return k * 10 + x; });
    d->m_info.frameCursors[0] = 0;
    d->m_info.movieStep = 1;
    d->m_info.movieSpeed = 0;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* editor = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(editor);
    PaintCounter counter;
    editor->installEventFilter(&counter);
    QCoreApplication::processEvents();

    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.Start();
    for (int pass = 0; pass < 3; ++pass) {
        counter.paints = 0;
        ASSERT_TRUE(movie.Step());
        QCoreApplication::processEvents();
        EXPECT_GE(counter.paints, 1) << "pass " << pass;
    }
    movie.Stop();

    // Closed: the canvas's queued rectangles are rendered (none left), and
    // later frames leave the editor alone.
    view->InvalidateData(d);
    ASSERT_FALSE(view->DirtyRects().IsEmpty());
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_TRUE(view->DirtyRects().IsEmpty());
}

// The dark (text) pixels of the editor's picture in the rows of the image's
// frame label (from the image's bottom edge down 24 rows) and in columns
// [left, right).
int LabelInk(CDlgStripeMain& editor, const CRmData& d, int left, int right)
{
    const QImage picture = editor.grab().toImage();
    const int top = d.GetImageRect().height();
    int n = 0;
    for (int y = top; y < std::min(top + 24, picture.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, picture.width()); ++x)
            n += qGray(picture.pixel(x, y)) < 110;
    return n;
}

struct LabelCase {
    const char* name;
    int roiWidth;
    int zoom;
    bool roomy;  // the image is wider than its label
};

const LabelCase kLabelCases[] = {
    {"32 pixels at x 1", 32, 1, false},
    {"100 pixels at x 1", 100, 1, false},
    {"32 pixels at x 2", 32, 2, false},
    {"128 pixels at x 2", 128, 2, true},
};

TEST_F(StripeMovieTest, FrameLabelStaysInTheEditorAtOpening)
{
    int n = 0;
    for (const LabelCase& c : kLabelCases) {
        SCOPED_TRACE(c.name);
        CRmData* d = AddData("label" + std::to_string(n++), c.roiWidth, 10, 1000,
                             [](int k, int x, int) { return (k + x) % 50; });
        d->m_info.zoom = std::int16_t(c.zoom);
        d->m_info.timeLine = 1;
        // The last frame: "999.00 ms".
        d->m_info.frameCursors[0] = 999;
        d->SyncImagesToCursors();
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
        auto* editor = spatialtest::OpenWindow<CDlgStripeMain>();
        ASSERT_TRUE(editor);
        QCoreApplication::processEvents();
        const int imageWidth = d->GetImageRect().width();
        if (c.roomy)
            EXPECT_EQ(editor->width(), imageWidth + 200);
        else
            EXPECT_GE(editor->width(), imageWidth + 200);
        EXPECT_GT(LabelInk(*editor, *d, 180, editor->width()), 0);
        EXPECT_EQ(LabelInk(*editor, *d, editor->width() - 3, editor->width()), 0);
        editor->close();
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor->IsOpen());
    }
}

TEST_F(StripeMovieTest, FrameLabelStaysInTheEditorAfterAZoomChangeAndAsTheMovieRuns)
{
    CRmData* d = AddData("labelmovie", 32, 10, 1300, [](int k, int x, int) { return (k + x) % 50; });
    d->m_info.zoom = 2;
    d->m_info.timeLine = 1;
    d->m_info.frameCursors[0] = 0;
    d->m_info.movieStep = 400;
    d->m_info.movieSpeed = 0;
    d->SyncImagesToCursors();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* editor = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(editor);
    QCoreApplication::processEvents();

    // "ImageZoom" x 1: the window takes the smaller image's size, the label
    // still in it.
    auto* zoom = editor->findChild<QComboBox*>("1120");
    ASSERT_TRUE(zoom);
    zoom->setCurrentIndex(0);
    emit zoom->activated(0);
    ASSERT_EQ(d->m_info.zoom, 1);
    QCoreApplication::processEvents();
    EXPECT_GT(LabelInk(*editor, *d, 180, editor->width()), 0);
    EXPECT_EQ(LabelInk(*editor, *d, editor->width() - 3, editor->width()), 0);

    // The movie lengthens the label ("400.00 ms", "800.00 ms").
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.Start();
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(movie.Step());
        QCoreApplication::processEvents();
        ASSERT_GT(d->m_info.frameCursors[0], 300) << "pass " << pass;
        EXPECT_GT(LabelInk(*editor, *d, 180, editor->width()), 0) << "pass " << pass;
        EXPECT_EQ(LabelInk(*editor, *d, editor->width() - 3, editor->width()), 0) << "pass " << pass;
    }
    movie.Stop();
    editor->close();
    QCoreApplication::processEvents();
}

}  // namespace
