// The main window's side panels reach the canvas: the Control page's movie
// button plays the canvas movie, the menu's movie commands reach the page.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "acquisition/AcqSettingsFiles.h"
#include "acquisition/gui/CAcquisView.h"
#include "app/CommandRegistry.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "view/gui/CCanvasMovie.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "falvora/gui/CommandActions.h"
#include "data/CRmData.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QAction>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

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
    auto* page = sheet->findChild<CAcquisView*>();  // inside the page's scroll area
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

TEST_F(SidePanelLinksTest, MenuMovieShowsTheControlPageAndAllDataIsOneFlag)
{
    CMainFrame frame;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_NE(sheet, nullptr);
    CControlView& control = sheet->Control();
    CCanvasMovie& movie = CCanvasMovie::Of(*frame.View());
    ASSERT_TRUE(apptest::AddMeasurement(*frame.View(), "spl", "movie", 8, 6, 5,
                                        [](int k, int p) { return std::int16_t(k * 10 + p); }));

    // "Movie Start" from the menu: the Control page comes forward and its
    // button reads "stop" while the movie runs, "movie" once it stopped.
    sheet->ShowPage(CInfoSheet::FileListPage);
    ASSERT_TRUE(frame.OnCommand(ID_MOVIE_START));
    ASSERT_TRUE(movie.IsRunning());
    EXPECT_EQ(sheet->currentWidget(), sheet->GetPage(CInfoSheet::ControlPage));
    EXPECT_EQ(control.movieButton->text(), "stop");
    ASSERT_TRUE(frame.OnCommand(ID_MOVIE_STOP));
    EXPECT_FALSE(movie.IsRunning());
    EXPECT_EQ(control.movieButton->text(), "movie");

    // The menu's "Movie All data" and the page's box are the same flag.
    EXPECT_FALSE(control.movieAllData->isChecked());
    ASSERT_TRUE(frame.OnCommand(ID_MOVIE_ALL_DATA));
    EXPECT_TRUE(movie.AllData());
    EXPECT_TRUE(control.movieAllData->isChecked());
    control.movieAllData->click();
    EXPECT_FALSE(movie.AllData());
    EXPECT_FALSE(frame.View()->Doc().Commands().Query(ID_MOVIE_ALL_DATA).checked);
    control.movieAllData->click();
    EXPECT_TRUE(frame.View()->Doc().Commands().Query(ID_MOVIE_ALL_DATA).checked);
}

// The active pane is the one the user clicked last: a click on the
// measurement's image makes the canvas active even though showing the
// measurement puts the focus on the Control page's movie button; "Movie
// Start" from the menu or the toolbar then leaves the side panel on its page.
// A click in the memory list or on a side-panel tab makes that pane active,
// and "Movie Start" brings the Control page forward.
TEST_F(SidePanelLinksTest, MovieStartKeepsThePageOnlyAfterAClickOnTheCanvas)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_NE(sheet, nullptr);
    CTarqoView& view = *frame.View();
    CCanvasMovie& movie = CCanvasMovie::Of(view);
    CRmData* data = apptest::AddMeasurement(view, "spc", "movie", 8, 6, 5,
                                            [](int k, int p) { return std::int16_t(k * 10 + p); });
    ASSERT_TRUE(data);
    // The canvas map, which the first update opens, would keep the
    // activation from the main window on a desktop without a window manager.
    if (frame.QueryCommand(ID_CANVAS_MAP).checked)
        ASSERT_TRUE(frame.OnCommand(ID_CANVAS_MAP));
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.isVisible() && view.viewport()->isVisible(); }));

    QTabBar* tabs = sheet->tabBar();
    QTreeWidget* list = frame.MemListView()->findChild<QTreeWidget*>();
    ASSERT_TRUE(tabs && list);
    QAction* start = frame.Actions().Action(ID_MOVIE_START);
    ASSERT_TRUE(start);
    QWidget* startButton = nullptr;
    for (QToolBar* bar : frame.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (!a->isSeparator() && a->data().toUInt() == ID_MOVIE_START)
                startButton = bar->widgetForAction(a);
    ASSERT_TRUE(startButton);

    const auto clickCalculationTab = [&] {
        guitest::ClickAt(tabs, tabs->tabRect(CInfoSheet::CalculationPage).center());
    };
    const auto clickImage = [&] {
        const QPoint at = data->GetImageRect().center() - view.ToCanvas(QPoint(0, 0));
        guitest::ClickAt(view.viewport(), at);
    };
    const auto clickList = [&] {
        guitest::ClickAt(list->viewport(), QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4));
    };
    const auto menu = [&] { start->trigger(); };
    const auto toolbar = [&] { guitest::ClickAt(startButton, startButton->rect().center()); };
    QWidget* calculation = sheet->GetPage(CInfoSheet::CalculationPage);
    QWidget* control = sheet->GetPage(CInfoSheet::ControlPage);
    const struct {
        const char* clicks;
        std::vector<std::function<void()>> before;
        std::function<void()> run;
        QWidget* pageAfter;
    } cases[] = {
        {"Calculation tab, the image, the menu", {clickCalculationTab, clickImage}, menu, calculation},
        {"Calculation tab, the image, the toolbar", {clickCalculationTab, clickImage}, toolbar, calculation},
        {"the image, Calculation tab, the menu", {clickImage, clickCalculationTab}, menu, control},
        {"the image, memory list, Calculation tab (in code), the menu",
         {clickImage, clickList, [&] { sheet->ShowPage(CInfoSheet::CalculationPage); }},
         menu,
         control},
        {"memory list, Calculation tab (in code), the image, the toolbar",
         {clickList, [&] { sheet->ShowPage(CInfoSheet::CalculationPage); }, clickImage},
         toolbar,
         calculation},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        for (const auto& step : c.before) step();
        ASSERT_EQ(sheet->currentWidget(), calculation);
        ASSERT_TRUE(guitest::WaitFor([&] { return start->isEnabled(); }));
        c.run();
        ASSERT_TRUE(guitest::WaitFor([&] { return movie.IsRunning(); }));
        EXPECT_EQ(sheet->currentWidget(), c.pageAfter);
        ASSERT_TRUE(frame.OnCommand(ID_MOVIE_STOP));
        EXPECT_FALSE(movie.IsRunning());
    }
}

TEST_F(SidePanelLinksTest, TabParameterAppliesAtNewAndOpen)
{
    CMainFrame frame;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_NE(sheet, nullptr);
    QWidget* page = sheet->GetPage(CInfoSheet::ControlPage);
    const int atStart = page->minimumWidth();
    // A divisor equal to the font's character width keeps the base width,
    // half of it doubles that.
    const double charWidth = QFontMetricsF(sheet->font()).averageCharWidth();
    app.GetProfile().WriteString("Tarqo", "TabPrm", QString::number(charWidth, 'f', 6).toStdString());
    ASSERT_TRUE(frame.OnCommand(ID_FILE_NEW));
    const int base = page->minimumWidth();
    EXPECT_NE(base, atStart);
    // Open (a canvas file) applies it again.
    app.GetProfile().WriteString("Tarqo", "TabPrm", QString::number(charWidth / 2, 'f', 6).toStdString());
    const std::filesystem::path canvas = root.Root() / "empty.rmg";
    testenv::WriteFile(canvas, "RMG");
    frame.OpenCanvasFile(canvas.string());
    EXPECT_NEAR(page->minimumWidth(), 2 * base, 2);
}
