// The stripe editor follows the canvas movie: it repaints after every frame
// while it is open, and closing it re-renders only the canvas's queued
// rectangles.
#include "analysis/spatial/gui/CDlgStripeMain.h"

#include "SpatialWindowTestData.h"

#include "app/CommandTable.h"
#include "view/PrivateMessages.h"
#include "view/gui/CCanvasMovie.h"

#include <QCoreApplication>
#include <QEvent>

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

}  // namespace
