// Every window readable at its default size on the screen the test runs on
// (CTest runs the program once on a 1366 x 768 and once on a 1920 x 1080
// virtual X screen, run-on-screen.sh): Falvora's main window with each side-panel page, every
// window of the window set and every dialog a command of the menus opens (on a
// measurement), and the main windows of Tovrelle, Glimsett and Pexmora; and
// windows that one command opens together (a control window and its map
// window) stand beside each other where the screen has room. A failure names
// the window and the control (or the other window).
#include "WindowGeometryCheck.h"
#include "falvora/gui/CanvasMeasurement.h"
#include "falvora/gui/StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "platform/gui/QtMessagePresenter.h"
#include "thumbnails/gui/CPexmoraFrame.h"
#include "tilepanel/gui/CMainFrame.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using geometrycheck::Failure;

namespace {

// Windows whose hand-placed content is taller than a 768-pixel screen and
// does not scroll: the window is shrunk to the screen and its lowest controls
// are cut off. Their cut-offs on such a screen are listed apart, and a window
// of the list that no longer loses anything there fails the test, so the list
// only shrinks. Every such window scrolls now: the list is empty.
const std::set<std::string> kTallerThanLowScreens = {};

// The class name a failure's window starts with.
std::string ClassOf(const Failure& f)
{
    return f.window.substr(0, f.window.find(' '));
}

// Commands that leave the session, start other programs or printers, or
// switch a mode without opening anything.
const std::set<CommandId> kNotRun = {
    ID_APP_EXIT,       ID_FILE_CLOSE,       ID_FILE_NEW,          ID_FILE_PRINT,      ID_FILE_PRINT_PREVIEW,
    ID_FILE_PRINT_SETUP, ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE2,    ID_FILE_MRU_FILE3,  ID_FILE_MRU_FILE4,
    ID_HELP,           ID_HELP_FINDER,      ID_CONTEXT_HELP,      ID_DEFAULT_HELP,    ID_SEND_TO_TILE_PANEL,
    ID_SEND_TO_SPECIAL_USER, ID_MOVIE_START, ID_MOVIE_STOP,       ID_ENG_MODE,        ID_OFF_LINE_MODE,
    ID_DATA_ERASE_MODE, ID_LINE_INSERT_MODE, ID_TEXT_INSERT_MODE, ID_DATA_FULL_MODE,  ID_VIEW_TOOLBAR,
    ID_VIEW_STATUS_BAR, ID_PLOQ,            ID_EDIT_PASTE,        ID_DELETE_IMAGE,    ID_DELETE_WAVE,
    ID_DELETE_LINE_TEXT, ID_LINE_DELETE,    ID_TEXT_DELETE,
};

// Our own windows, not the toolkit's standard dialogs.
bool IsOurs(const QWidget& w)
{
    for (const char* standard : {"QFileDialog", "QMessageBox", "QColorDialog", "QFontDialog", "QInputDialog",
                                 "QProgressDialog", "QErrorMessage", "QAbstractPrintDialog", "QPageSetupDialog"})
        if (w.inherits(standard))
            return false;
    return true;
}

std::vector<QPointer<QWidget>> VisibleWindows()
{
    std::vector<QPointer<QWidget>> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            out.emplace_back(w);
    return out;
}

// Lets the X server map, place and paint what changed.
void Settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class WindowGeometryTest : public StartedAppTest {
protected:
    void TearDown() override
    {
        // On a screen lower than 800 pixels the known tall windows lose their
        // lowest controls; each of them that was shown must still do so.
        std::vector<Failure> failures, tall;
        const bool low = QApplication::primaryScreen()->availableGeometry().height() < 800;
        for (Failure& f : m_failures)
            (low && kTallerThanLowScreens.count(ClassOf(f)) && f.what.rfind("cut off", 0) == 0 ? tall : failures)
                .push_back(std::move(f));
        for (const std::string& name : kTallerThanLowScreens) {
            const bool cut = std::any_of(tall.begin(), tall.end(), [&](const Failure& f) { return ClassOf(f) == name; });
            EXPECT_EQ(cut, low && m_checked.count(name) > 0)
                << name << (cut ? " is cut off" : " is no longer cut off: take it off kTallerThanLowScreens");
        }
        if (!tall.empty())
            std::cout << "Known: windows taller than this screen, cut off:\n" << geometrycheck::Describe(tall);
        EXPECT_TRUE(failures.empty()) << m_checked.size() << " windows checked on " << Screen() << ":\n"
                                      << geometrycheck::Describe(failures);
        EXPECT_GT(m_checked.size(), 0u);
        StartedAppTest::TearDown();
    }

    static std::string Screen()
    {
        const QRect r = QApplication::primaryScreen()->geometry();
        return std::to_string(r.width()) + "x" + std::to_string(r.height());
    }

    void Check(const QWidget& window)
    {
        Settle();
        if (!window.isVisible())
            return;
        m_checked.insert(window.metaObject()->className());
        Record(geometrycheck::CheckWindow(window));
    }

    // Checks the windows that came up since `before` and closes them.
    void CheckNewWindows(const std::vector<QPointer<QWidget>>& before)
    {
        Settle();
        std::vector<QPointer<QWidget>> opened;
        for (const QPointer<QWidget>& w : VisibleWindows())
            if (w && std::find(before.begin(), before.end(), w) == before.end() && IsOurs(*w) &&
                (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog || w->windowType() == Qt::Tool))
                opened.push_back(w);
        std::vector<const QWidget*> together;
        for (const QPointer<QWidget>& w : opened)
            if (w)
                together.push_back(w);
        Record(geometrycheck::CheckSideBySide(together));
        for (const QPointer<QWidget>& w : VisibleWindows()) {
            if (!w || std::find(before.begin(), before.end(), w) != before.end())
                continue;
            if (IsOurs(*w))
                Check(*w);
            if (w)
                w->close();
        }
        Settle();
    }

    void Record(std::vector<Failure> failures)
    {
        for (Failure& f : failures)
            if (m_seen.insert(f.window + f.control + f.what).second)
                m_failures.push_back(std::move(f));
    }

    // A 64 x 48 x 40 measurement on the canvas, current: a wave front that
    // crosses the picture from left to right.
    CRmData* Measurement(CTarqoView& view)
    {
        if (CRmData* d = view.GetCurrentData())
            return d;
        return apptest::AddMeasurement(view, "geom", std::to_string(m_added++), 64, 48, 40, [](int k, int p) {
            const int x = p % 64;
            const double t = k - 5 - x / 8.0;
            return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
        });
    }

    std::vector<Failure> m_failures;
    std::set<std::string> m_seen;
    std::set<std::string> m_checked;
    int m_added = 0;
};

}  // namespace

TEST_F(WindowGeometryTest, MainWindowAndItsSidePanelPages)
{
    // The Acquisition page exists while the camera is online.
    app.m_cameraOnline = 1;
    CMainFrame frame;
    frame.show();
    Measurement(*frame.View());
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->count(), 4);
    for (int i = 0; i < sheet->count(); ++i) {
        sheet->setCurrentIndex(i);
        Check(frame);
    }
}

TEST_F(WindowGeometryTest, EveryWindowOfTheWindowSet)
{
    CMainFrame frame;
    frame.show();
    CTarqoView& view = *frame.View();
    CWindowSet& windows = view.Windows();
    for (const auto& w : windows.Windows()) {
        Measurement(view);
        const auto before = VisibleWindows();
        if (!windows.OpenOnCurrent(*w))
            continue;
        CheckNewWindows(before);
        if (w->IsOpen())
            w->DestroyWindow();
    }
    EXPECT_GT(m_checked.size(), 20u);
}

TEST_F(WindowGeometryTest, EveryDialogOfTheCommands)
{
    CMainFrame frame;
    frame.show();
    CTarqoView& view = *frame.View();
    // Modal dialogs are checked as they come up and then cancelled.
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [this] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m)
            return;
        if (IsOurs(*m))
            Check(*m);
        if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    });
    modal.start(20);
    for (const CommandId id : frame.Actions().Ids()) {
        if (kNotRun.count(id))
            continue;
        Measurement(view);
        if (!frame.QueryCommand(id).enabled)
            continue;
        const auto before = VisibleWindows();
        frame.OnCommand(id);
        CheckNewWindows(before);
    }
    view.Windows().DestroyAll();
    EXPECT_GT(m_checked.size(), 20u);
}

TEST_F(WindowGeometryTest, MainWindowsOfTheOtherPrograms)
{
    tovrelle::CMainFrame tiles(0);
    tiles.show();
    Check(tiles);
    tiles.close();
    CGlimsettFrame viewer;
    viewer.show();
    Check(viewer);
    viewer.close();
    CPexmoraFrame thumbnails(root.Root().string());
    thumbnails.show();
    Check(thumbnails);
    thumbnails.close();
}

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    // The suite font and window rules of the programs.
    platform::InstallProgramServices("Falvora");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
