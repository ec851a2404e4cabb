// The main window's side panels reach the canvas: the Control page's movie
// button plays the canvas movie.
#include "StartedAppTest.h"

#include "falvora/gui/CMainFrame.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"

using SidePanelLinksTest = StartedAppTest;

TEST_F(SidePanelLinksTest, TheControlPagesMovieLinksPlayTheCanvasMovie)
{
    CMainFrame frame;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_NE(sheet, nullptr);
    const CControlView::Links& links = sheet->Control().GetLinks();
    ASSERT_TRUE(links.startMovie && links.stopMovie && links.movieRunning && links.passToMapWindows);
    CCanvasMovie& movie = CCanvasMovie::Of(*frame.View());
    links.startMovie(true);
    EXPECT_EQ(links.movieRunning(), movie.IsRunning());
    EXPECT_TRUE(movie.AllData());
    links.stopMovie();
    EXPECT_FALSE(movie.IsRunning());
    EXPECT_FALSE(links.movieRunning());
    // A user switch reaches the File List.
    EXPECT_TRUE(bool(app.m_hooks.showUserFolder));
}
