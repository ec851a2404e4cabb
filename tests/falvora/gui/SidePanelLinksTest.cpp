// The main window's side panels reach the canvas: the Control page's movie
// button plays the canvas movie.
#include "StartedAppTest.h"

#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/gui/CAcquisView.h"
#include "falvora/gui/CMainFrame.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"

#include <QLineEdit>

#include <fstream>
#include <iterator>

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

// With the camera online, a user switch saves the old user's acquisition
// settings and shows the new user's: his file when he has one, else his
// header and number 1 (and a new file).
TEST_F(SidePanelLinksTest, AUserSwitchSwitchesTheAcquisitionSettings)
{
    app.m_cameraOnline = 1;
    app.m_userListOk = 1;
    CMainFrame frame;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    auto* page = qobject_cast<CAcquisView*>(sheet->GetPage(CInfoSheet::AcquisitionPage));
    ASSERT_NE(page, nullptr);
    const std::string first = app.GetCurrentUser();
    page->samplingEdit->setText("4.00");
    std::ofstream(UserSettingsFile("CAROL", "_acqini.txt"), std::ios::binary)
        << "Sampling =3.00\r\r\nheader=CX\r\r\n";
    ASSERT_EQ(app.SelectUser("CAROL", nullptr), 1);
    EXPECT_EQ(page->headerEdit->text(), "CX");
    EXPECT_EQ(page->samplingEdit->text(), "3.00");
    std::ifstream old(UserSettingsFile(first, "_acqini.txt"), std::ios::binary);
    const std::string oldText((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    EXPECT_NE(oldText.find("Sampling =4.00\r\r\n"), std::string::npos);

    page->nextNoEdit->setText("7");
    ASSERT_EQ(app.SelectUser("BARNABY", nullptr), 1);
    EXPECT_EQ(page->headerEdit->text(), "BARN");
    EXPECT_EQ(page->nextNoEdit->text(), "1");
    EXPECT_TRUE(std::filesystem::exists(UserSettingsFile("BARNABY", "_acqini.txt")));
    AcqDataName name = page->GetDataName();
    EXPECT_EQ(name.header, "BARN");
}
