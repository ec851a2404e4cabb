// The main window: start-up and exit, placement, the left column's width,
// status text, open requests on the local socket and dropped files with the
// "gainInf.txt" rule.
#include "support/LinkTestSupport.h"
#include "OpenPaths.h"
#include "StartedAppTest.h"

#include "app/CTarqoApp.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"
#include "falvora/gui/CMainFrame.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/FifoReaderWatch.h"
#include "support/TestEnv.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDataLstView.h"
#include "view/gui/CInfoSheet.h"
#include "view/FileListRules.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QScreen>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using linktest::WaitFor;

namespace {

// A started application object on a temporary data root and profile.
class MainFrameTest : public StartedAppTest {
protected:
    // A small measurement file ("gsd" or "tif") written by the fixture script;
    // the title is unique per process.
    fs::path Fixture(const std::string& stem, const std::string& kind = "gsd")
    {
        const std::string title = "mf" + std::to_string(::getpid()) + "_" + stem;
        const fs::path path = root.Root() / (title + "." + kind);
        const fs::path python = testenv::SourceDir() / "tests" / "python";
        const std::string cmd = "PYTHONPATH='" + python.string() + "' /usr/bin/python3 '" +
                                (python / "view_canvas_fixtures.py").string() + "' " + kind + " '" +
                                path.string() + "' 24 16 4 2>&1";
        std::string out;
        EXPECT_EQ(testenv::RunCommand(cmd, &out), 0) << out;
        return path;
    }
};

// Records what the frame opens instead of opening it.
struct OpenLog {
    struct Call {
        std::string kind;  // "open", "gains", "canvas"
        std::string path;
        GainInfo gains;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;

    CMainFrame::DataOpener Opener()
    {
        return {[this](const std::string& p) {
                    calls.push_back({"open", p, {}});
                },
                [this](const std::string& p, const GainInfo& g) {
                    calls.push_back({"gains", p, g});
                },
                [this](const std::string& p) {
                    calls.push_back({"canvas", p, {}});
                }};
    }
};

void PrintTo(const OpenLog::Call& c, std::ostream* os)
{
    *os << c.kind << "(" << c.path << "; " << c.gains.monitorGain << "," << c.gains.imageGain << ","
        << c.gains.waveGain << "," << c.gains.frame << "," << c.gains.imageOffset << ","
        << c.gains.waveOffset << ")";
}

}  // namespace

TEST_F(MainFrameTest, StartsOnEmptyDataRootWithLayoutAndSavesPlacementAtExit)
{
    // The default user exists after the start on an empty data root.
    EXPECT_EQ(app.GetCurrentUser(), "ZQ");
    EXPECT_TRUE(fs::exists(CTarqoApp::UserSettingsFile("ZQ")));
    EXPECT_TRUE(fs::exists(CTarqoApp::UserListFile()));

    {
        CMainFrame frame;
        EXPECT_EQ(CMainFrame::MainFrame(), &frame);
        frame.ShowPlaced();
        EXPECT_EQ(frame.objectName(), "Falvora");
        // The document's title with the program and the user from the first show.
        EXPECT_EQ(frame.windowTitle(), "Untitled -Falvora(ZQ)");
        // First start: (0,0), 1200 x 900, shown normally; on a smaller screen
        // as much of it as the screen's free area holds.
        const QRect area = frame.screen()->availableGeometry();
        EXPECT_EQ(frame.frameGeometry(), QRect(area.topLeft(), QSize(1200, 900).boundedTo(area.size())));
        EXPECT_TRUE(frame.isVisible());

        // Memory list above the information panel, the canvas to the right.
        ASSERT_EQ(frame.OuterSplitter()->count(), 2);
        EXPECT_EQ(frame.OuterSplitter()->orientation(), Qt::Horizontal);
        EXPECT_EQ(frame.OuterSplitter()->widget(0), frame.InnerSplitter());
        EXPECT_EQ(frame.OuterSplitter()->widget(1), frame.View());
        ASSERT_EQ(frame.InnerSplitter()->count(), 2);
        EXPECT_EQ(frame.InnerSplitter()->orientation(), Qt::Vertical);
        EXPECT_EQ(frame.InnerSplitter()->widget(0)->objectName(), "CMemListView");
        EXPECT_EQ(frame.InnerSplitter()->widget(1), frame.InfoView());
        EXPECT_EQ(frame.InfoView()->objectName(), "CInfoView");
        EXPECT_GE(frame.OuterSplitter()->sizes()[0], 100);

        // Pane 1 of the status bar shows the result texts.
        CMainFrame::ShowStatusText("file saved : /tmp/x.gsd");
        EXPECT_EQ(frame.StatusText(), "file saved : /tmp/x.gsd");
        auto* pane1 = frame.statusBar()->findChild<QLabel*>("StatusPane1");
        ASSERT_NE(pane1, nullptr);
        EXPECT_EQ(pane1->text(), "file saved : /tmp/x.gsd");

        const QSize border = frame.frameGeometry().size() - frame.size();
        frame.move(30, 40);
        frame.resize(QSize(500, 400) - border);
        EXPECT_TRUE(frame.close());
    }
    EXPECT_EQ(CMainFrame::MainFrame(), nullptr);
    platform::Profile& profile = app.GetProfile();
    EXPECT_EQ(profile.GetInt("Settings", "left", -1), 30);
    EXPECT_EQ(profile.GetInt("Settings", "top", -1), 40);
    EXPECT_EQ(profile.GetInt("Settings", "right", -1), 530);
    EXPECT_EQ(profile.GetInt("Settings", "bottom", -1), 440);
    EXPECT_EQ(profile.GetInt("Settings", "showCmd", -1), 1);

    // The next start comes back at the saved place.
    CMainFrame again;
    again.ShowPlaced();
    EXPECT_EQ(again.frameGeometry(), QRect(30, 40, 500, 400));
    again.close();
    EXPECT_TRUE(messages.Messages().empty()) << ::testing::PrintToString(messages.Messages());
}

TEST_F(MainFrameTest, LeftColumnOpensWithTheControlPageWhole)
{
    CMainFrame frame;
    frame.ShowPlaced();
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_NE(sheet, nullptr);
    sheet->ShowPage(CInfoSheet::ControlPage);
    QApplication::processEvents();
    // The page's scroll area, as wide as "TabPrm" makes the pages, fits the
    // tab beside it (it is not cut at the tab's right edge), and inside it
    // the whole page shows: nothing to scroll sideways.
    auto* area = qobject_cast<QScrollArea*>(sheet->GetPage(CInfoSheet::ControlPage));
    ASSERT_NE(area, nullptr);
    ASSERT_NE(area->parentWidget(), nullptr);
    EXPECT_LE(area->width(), area->parentWidget()->width());
    EXPECT_GE(area->width(), area->minimumWidth());
    CControlView& page = sheet->Control();
    EXPECT_GE(area->viewport()->width(), page.minimumSizeHint().width());
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(frame.close());
}

TEST_F(MainFrameTest, OpenRequestOnLocalSocketOpensGsdInView)
{
    const fs::path gsd = Fixture("request");
    CMainFrame frame;
    CLocalRequestServer server("Falvora");
    frame.ConnectRequestServer(server);
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);


    EXPECT_EQ(apptest::AskOpen(gsd.string()), std::optional<bool>(true));
    ASSERT_TRUE(WaitFor([&] { return frame.View()->GetDataList().size() == 1; }))
        << ::testing::PrintToString(messages.Messages());
    EXPECT_EQ(frame.View()->GetCurrentData(), frame.View()->GetDataList()[0].get());

    // Not a data file: answered 0, nothing opens.
    EXPECT_EQ(apptest::AskOpen((root.Root() / "notes.txt").string()), std::optional<bool>(false));
    linktest::Spin(100);
    EXPECT_EQ(frame.View()->GetDataList().size(), 1u);
    server.Close();
}

// A FIFO (or any special file) named like a recording or a canvas, by a
// request, a drop or the command line: opening it for reading would wait for
// a writer and freeze the window. Each is refused with a message, the next
// request is answered, and a real file still opens. A watch plays the writer
// for a reader that waits, so a fault shows as a failure instead of a hang.
TEST_F(MainFrameTest, OpenRequestsAndDropsOfSpecialFilesNeverBlock)
{
    const fs::path gsd = Fixture("afterfifo");
    std::vector<fs::path> fifos;
    for (const char* name : {"x.rmg", "y.gsd", "z.tif", "w.rsh", "gainInf.txt"}) {
        fifos.push_back(root.Root() / name);
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
    }
    guitest::FifoReaderWatch watch(fifos);

    CMainFrame frame;
    CLocalRequestServer server("Falvora");
    frame.ConnectRequestServer(server);
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    for (std::size_t i = 0; i + 1 < fifos.size(); ++i) {
        SCOPED_TRACE(fifos[i].string());
        messages.Clear();
        EXPECT_TRUE(apptest::AskOpen(fifos[i].string()).has_value());
        linktest::Spin(100);
        EXPECT_FALSE(messages.Messages().empty());
        EXPECT_TRUE(frame.View()->GetDataList().empty());
    }
    // A drop of the same files, the gain file first as a drop carries it.
    messages.Clear();
    frame.OnDropFiles({fifos[4].string(), fifos[1].string(), fifos[0].string()});
    EXPECT_TRUE(frame.View()->GetDataList().empty());
    EXPECT_FALSE(messages.Messages().empty());

    EXPECT_EQ(apptest::AskOpen(gsd.string()), std::optional<bool>(true));
    EXPECT_TRUE(WaitFor([&] { return frame.View()->GetDataList().size() == 1; }));
    EXPECT_EQ(watch.Finish(), 0) << "a special file was opened for reading and blocked";
    server.Close();
}

// An open request of Glimsett or Pexmora brings a minimised Falvora to the
// front with the file; once the window has closed (the program is ending)
// "show" and "open" are refused, so that a second start neither hands its
// files to a program on its way out nor believes that a window was shown.
TEST_F(MainFrameTest, OpenRequestBringsTheWindowForwardAndAClosedWindowRefusesRequests)
{
    const fs::path gsd = Fixture("front");
    CMainFrame frame;
    CLocalRequestServer server("Falvora");
    frame.ConnectRequestServer(server);
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    std::vector<bool> closedSignals;
    QObject::connect(&frame, &CMainFrame::closed, [&] { closedSignals.push_back(true); });
    frame.show();
    frame.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(frame.isMinimized());
    EXPECT_EQ(apptest::AskRequest(localreq::kOpen, gsd.string()), std::optional<bool>(true));
    ASSERT_TRUE(WaitFor([&] { return frame.View()->GetDataList().size() == 1; }))
        << ::testing::PrintToString(messages.Messages());
    EXPECT_TRUE(WaitFor([&] { return !frame.isMinimized(); }));

    EXPECT_EQ(apptest::AskRequest(localreq::kShow, ""), std::optional<bool>(true));
    // Closed: the data has no unsaved changes, so the close is accepted at once.
    frame.View()->Doc().m_modified = 0;
    ASSERT_TRUE(frame.close());
    EXPECT_EQ(closedSignals.size(), 1u);
    EXPECT_EQ(apptest::AskRequest(localreq::kShow, ""), std::optional<bool>(false));
    EXPECT_EQ(apptest::AskRequest(localreq::kOpen, gsd.string()), std::optional<bool>(false));
    linktest::Spin(100);
    EXPECT_EQ(frame.View()->GetDataList().size(), 1u);
    EXPECT_FALSE(frame.isVisible());
    server.Close();
}

// The File List page shows its Format box whole at the column's default
// width, also when a volume with a long mount point is listed (the box would
// otherwise be cut off and a new user would not find the TIFF files).
TEST_F(MainFrameTest, FileListPageShowsItsFormatBoxAtTheDefaultWidth)
{
    CMainFrame frame;
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    CDataLstView* page = sheet->FileList();
    ASSERT_NE(page, nullptr);
    page->volumeList->addItem(
        QString::fromStdString(view::filelist::VolumeText("/media/someone/A-VOLUME-WITH-A-LONG-NAME")));
    frame.ShowPlaced();
    sheet->ShowPage(CInfoSheet::FileListPage);
    QApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(sheet->GetPage(CInfoSheet::FileListPage));
    ASSERT_NE(area, nullptr);
    const QRect box(page->kindList->mapTo(area->viewport(), QPoint(0, 0)), page->kindList->size());
    EXPECT_TRUE(area->viewport()->rect().contains(box))
        << "Format box at x " << box.left() << ".." << box.right() << ", the page shows 0.."
        << area->viewport()->width() - 1;
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
        << "the page needs " << page->minimumSizeHint().width() << " pixels of "
        << area->viewport()->width();
    EXPECT_TRUE(frame.close());
}

TEST_F(MainFrameTest, OpenRequestExtensionsAsTable)
{
    CMainFrame frame;
    OpenLog log;
    frame.SetDataOpener(log.Opener());
    struct Case {
        std::string path;
        bool opens;
    } cases[] = {
        {"/d/a.gsd", true},        {"/d/A.GSD", true},    {"/d/b.Tiff", true},
        {"/d/c.lsm", true},        {"/d/d.rsh", true},    {"/d/x.avi", false},
        {"/d/gainInf.txt", false}, {"/d/set.rmg", true},   {"/d.gsd/file", false},
    };
    for (const Case& c : cases) {
        log.calls.clear();
        EXPECT_EQ(frame.OnOpenRequest(c.path), c.opens) << c.path;
        EXPECT_EQ(log.calls.size(), c.opens ? 1u : 0u) << c.path;
    }
}

TEST_F(MainFrameTest, DroppedFilesFollowTheGainInfoRule)
{
    const fs::path dir = root.Root() / "drop";
    fs::create_directories(dir);
    const std::string gainInf = (dir / "gainInf.txt").string();
    const std::string partial = (dir / "p" / "gainInf.txt").string();
    const std::string bad = (dir / "b" / "gainInf.txt").string();
    testenv::WriteFile(gainInf, "3,40,60,2,-5,7\r\nignored\r\n");
    testenv::WriteFile(partial, "5,6,7\r\n");
    testenv::WriteFile(bad, "no values\r\n");
    const std::string missing = (dir / "m" / "gainInf.txt").string();
    const std::string a = (dir / "a.gsd").string(), b = (dir / "b.TIF").string();
    const GainInfo six{3, 40, 60, 2, -5, 7};

    using Call = OpenLog::Call;
    struct Case {
        const char* name;
        std::vector<std::string> drop;
        std::vector<Call> expected;
    } cases[] = {
        {"gains then two files", {gainInf, a, b}, {{"gains", a, six}, {"gains", b, six}}},
        {"file before gains opens without", {a, gainInf, b}, {{"open", a, {}}, {"gains", b, six}}},
        {"missing gains file", {missing, a}, {{"open", a, {}}}},
        {"unparsable gains file", {bad, a}, {{"open", a, {}}}},
        {"fewer than six values", {partial, a}, {{"gains", a, GainInfo{5, 6, 7, 0, 0, 0}}}},
        {"ignored kinds", {(dir / "x.avi").string(), (dir / "notes.txt").string()}, {}},
        {"gainInf named in other case is ignored",
         {(dir / "GAININF.TXT").string(), a},
         {{"open", a, {}}}},
        {"canvas files one after another",
         {(dir / "one.rmg").string(), (dir / "two.RMG").string()},
         {{"canvas", (dir / "one.rmg").string(), {}}, {"canvas", (dir / "two.RMG").string(), {}}}},
    };

    CMainFrame frame;
    OpenLog log;
    frame.SetDataOpener(log.Opener());
    for (const Case& c : cases) {
        log.calls.clear();
        frame.OnDropFiles(c.drop);
        EXPECT_EQ(log.calls, c.expected) << c.name;
    }
    // A new drop starts without the values of the previous one.
    log.calls.clear();
    frame.OnDropFiles({gainInf});
    frame.OnDropFiles({a});
    EXPECT_EQ(log.calls, (std::vector<Call>{{"open", a, {}}}));

    // A gain file padded to 2 GiB (a hole, no room on disk): only its first
    // line is read, within a memory cap far below the file, and the file
    // after it opens with its values.
    const fs::path padded = dir / "h" / "gainInf.txt";
    fs::create_directories(padded.parent_path());
    testenv::WriteFile(padded, "3,40,60,2,-5,7\r\n");
    fs::resize_file(padded, std::uintmax_t(2) << 30);
    log.calls.clear();
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        frame.OnDropFiles({padded.string(), a});
    }
    EXPECT_EQ(log.calls, (std::vector<Call>{{"gains", a, six}}));
}

TEST_F(MainFrameTest, DropOfGainInfoAndTwoMeasurementsAppliesValuesToBoth)
{
    const fs::path gainInf = root.Root() / "gainInf.txt";
    testenv::WriteFile(gainInf, "3,40,60,2,-5,7\r\n");
    // Recordings: a .gsd brings its own display block, which its loading keeps.
    const fs::path first = Fixture("dropA", "tif"), second = Fixture("dropB", "tif");

    // The frame's drop handler, as the window system's drop calls it.
    struct DropFrame : CMainFrame {
        using CMainFrame::dropEvent;
    } frame;
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(gainInf.string())),
                  QUrl::fromLocalFile(QString::fromStdString(first.string())),
                  QUrl::fromLocalFile(QString::fromStdString(second.string()))});
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    frame.dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());

    const auto& list = frame.View()->GetDataList();
    ASSERT_EQ(list.size(), 2u) << ::testing::PrintToString(messages.Messages());
    for (const auto& data : list) {
        const RmInfoBlock& info = data->m_info;
        EXPECT_EQ(info.monitorGain, 30);  // whole units times 10
        EXPECT_EQ(info.imageGain, 40);
        EXPECT_EQ(info.waveGain, 60);
        EXPECT_EQ(info.frameCursors[0], 2);
        EXPECT_EQ(info.imageOffset, -5);
        EXPECT_EQ(info.waveOffset, 7);
    }
}

// Values from outside that the display uses (a dropped "gainInf.txt", the
// user's settings file read at the start) reach a measurement within the
// ranges its display block holds, whatever numbers the file carries.
TEST_F(MainFrameTest, DroppedGainsAndSettingsFileValuesAreBounded)
{
    struct DropFrame : CMainFrame {
        using CMainFrame::dropEvent;
    };
    auto drop = [](DropFrame& frame, const std::vector<fs::path>& paths) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const fs::path& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p.string())));
        mime.setUrls(urls);
        QDropEvent event(QPointF(400, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        frame.dropEvent(&event);
    };
    // The six values of a line: monitor gain, image gain, wave gain, first
    // frame cursor, image offset, wave offset (the monitor gain as stored).
    struct Case {
        const char* line;
        std::array<int, 6> expected;
    };
    const Case drops[] = {
        {"2147483647,1,1,1,0,0", {32760, 1, 1, 1, 0, 0}},  // the monitor gain is multiplied by ten
        {"1,1,1,2147483647,0,0", {10, 1, 1, 65535, 0, 0}},  // a frame beyond any frame count
        {"1,-2147483648,1,1,0,0", {10, 0, 1, 1, 0, 0}},     // a gain without an opposite
        {"-2147483648,2147483647,-2147483648,-2147483648,2147483647,-2147483648",
         {-32760, 9000, 0, -1, 65535, -65535}},
    };
    const fs::path gainInf = root.Root() / "gainInf.txt";
    const fs::path tif = Fixture("bounded", "tif");
    for (const Case& c : drops) {
        SCOPED_TRACE(c.line);
        testenv::WriteFile(gainInf, std::string(c.line) + "\r\n");
        DropFrame frame;
        drop(frame, {gainInf, tif});
        ASSERT_EQ(frame.View()->GetDataList().size(), 1u) << ::testing::PrintToString(messages.Messages());
        const RmInfoBlock& info = frame.View()->GetDataList()[0]->m_info;
        EXPECT_EQ((std::array<int, 6>{info.monitorGain, info.imageGain, info.waveGain,
                                      info.frameCursors[0], info.imageOffset, info.waveOffset}),
                  c.expected);
        EXPECT_FALSE(frame.View()->Surface().Image().isNull());
    }

    // The settings file's display defaults, read at the start, go into a
    // recording without a display block of its own (a TIFF).
    struct Setting {
        const char* key;
        const char* value;
        std::int32_t RmInfoBlock::*field;
        std::int32_t expected;
    };
    const Setting settings[] = {
        {"ImgGain=", "-2147483648", &RmInfoBlock::imageGain, 0},  // a gain without an opposite
        {"ImgOfst=", "2147483647", &RmInfoBlock::imageOffset, 65535},
    };
    const fs::path file = folders::DataRoot() / "ini" / "ZQ_anaini.txt";
    for (const Setting& s : settings) {
        SCOPED_TRACE(std::string(s.key) + s.value);
        // The file as the start writes it, the one value changed.
        fs::remove(file);
        app.InitSettings();
        std::string bytes = testenv::ReadFile(file);
        const std::size_t at = bytes.find(s.key);
        ASSERT_NE(at, std::string::npos);
        const std::size_t from = at + std::string(s.key).size();
        bytes.replace(from, bytes.find('\r', from) - from, s.value);
        testenv::WriteFile(file, bytes);
        app.InitSettings();
        DropFrame frame;
        drop(frame, {tif});
        ASSERT_EQ(frame.View()->GetDataList().size(), 1u) << ::testing::PrintToString(messages.Messages());
        const RmInfoBlock& info = frame.View()->GetDataList()[0]->m_info;
        EXPECT_EQ(info.*s.field, s.expected);
    }
}
