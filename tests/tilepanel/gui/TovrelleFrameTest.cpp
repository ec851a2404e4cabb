// Tovrelle's main window: listening, receiving records on a real local or
// TCP connection, one tile window per measurement, closing and refused
// connections, connections of other users, the menus with and without a
// tile window.
#include "tilepanel/gui/CMainFrame.h"

#include "TileFixture.h"
#include "canvas/DibBuffer.h"
#include "platform/MessageReport.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"
#include "tilepanel/TileFrameSetup.h"
#include "tilepanel/gui/CDlgSetupFrame.h"
#include "tilepanel/gui/CTovrelleView.h"
#include "platform/FileDialogs.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>

using tiletest::SharedMeasurement;
using tovrelle::CMainFrame;

namespace {

struct Sender {
    QTcpSocket socket;
    explicit Sender(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(5000));
    }
    void Send(const std::vector<std::uint8_t>& bytes)
    {
        socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        socket.flush();
    }
};

void Fill(SharedMeasurement& m)
{
    for (int k = 0; k < m.geometry.frameCount; ++k)
        for (int y = 0; y < m.geometry.height; ++y)
            for (int x = 0; x < m.geometry.width; ++x) m.Set(k, x, y, (x * 7 + y * 3 + k * 11) % 90 - 20);
    for (int i = 0; i < m.geometry.width * m.geometry.height; ++i) m.Back()[i] = std::int16_t(900 + i);
}

}  // namespace

TEST(TovrelleFrame, RecordsMakeOneWindowPerMeasurementAndItsPanelIsTheCores)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(12, 10, 6), b(8, 8, 3);
    Fill(a);
    Fill(b);
    a.info.title = "atrium";
    b.info.title = "ventricle";
    a.info.threshold = 5;
    a.info.pseudoColor = 1;
    CMainFrame frame(0);
    ASSERT_TRUE(frame.Listening());
    Sender s(frame.Port());
    // Two records in one write, the same measurement twice.
    CMsg first = a.Msg();
    CMsg again = a.Msg();
    again.m_info1.imageGain = 64;
    again.m_info2.imageGain = 5;
    std::vector<std::uint8_t> bytes = first.Serialize();
    const auto more = again.Serialize();
    bytes.insert(bytes.end(), more.begin(), more.end());
    s.Send(bytes);
    ASSERT_TRUE(guitest::WaitFor([&] {
        CTovrelleView* v = frame.FindView(a.info.mappingName);
        return v && v->Doc().m_info1.imageGain == 64;
    }));
    ASSERT_EQ(frame.Views().size(), 1u);
    CTovrelleView* va = frame.FindView(a.info.mappingName);
    EXPECT_EQ(va->Doc().m_info2.imageGain, 32);
    EXPECT_TRUE(va->Doc().IsAttached());
    EXPECT_EQ(va->Mode(), TILE_MODE_SMALL);

    // The window shows exactly what the core draws for the same record.
    CTovrelleDoc core;
    core.TakeMessage(first);
    core.UpdateFromMessage(again);
    ASSERT_EQ(core.AttachSharedMemory(), 1);
    core.m_colorTable = va->Doc().m_colorTable;
    const QImage expected = RenderPanel(core, TILE_MODE_SMALL, va->Setups()).ToQImage();
    EXPECT_EQ(va->Panel(), expected);
    EXPECT_EQ(va->Panel().size(), QSize(1024, 760));

    s.Send(b.Msg().Serialize());
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.Views().size() == 2; }));
    QStringList titles;
    for (QMdiSubWindow* w : frame.Mdi()->subWindowList()) titles << w->windowTitle();
    titles.sort();
    QStringList names{a.info.mappingName.c_str(), b.info.mappingName.c_str()};
    names.sort();  // "tile_.._10" sorts before "tile_.._9"
    EXPECT_EQ(titles, names);

    // A closing record ends the connection and shows nothing.
    CMsg closing;
    closing.m_close = 1;
    s.Send(closing.Serialize());
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.ClientCount() == 0; }));
    EXPECT_EQ(frame.Views().size(), 2u);
    // Only the missing colour table was reported (once per new window).
    for (const std::string& m : capture.Messages())
        EXPECT_NE(m.find("カラーテーブル"), std::string::npos) << m;
}

TEST(TovrelleFrame, BadConnectionsAndPortsAreReported)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    CMainFrame frame(0);
    ASSERT_TRUE(frame.Listening());
    {
        Sender s(frame.Port());
        CMsg m;
        m.m_dataPath = std::string(70000, 'p');
        s.Send(m.Serialize());
        ASSERT_TRUE(guitest::WaitFor([&] { return !capture.Messages().empty(); }));
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"受信エラー"});
        ASSERT_TRUE(guitest::WaitFor([&] { return frame.ClientCount() == 0; }));
        EXPECT_TRUE(frame.Views().empty());
    }
    {
        // A peer that goes away without a closing record is removed.
        Sender s(frame.Port());
        ASSERT_TRUE(guitest::WaitFor([&] { return frame.ClientCount() == 1; }));
        s.socket.disconnectFromHost();
        ASSERT_TRUE(guitest::WaitFor([&] { return frame.ClientCount() == 0; }));
    }
    capture.Clear();
    CMainFrame second(frame.Port());
    EXPECT_FALSE(second.Listening());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"ソケット作成失敗"});
}

TEST(TovrelleFrame, ASeriesStepAsLargeAsIntEndsAtTheLargestFrame)
{
    testenv::ScopedRuntimeFolder runtime;
    SharedMeasurement m(12, 10, 3);
    Fill(m);
    CTovrelleDoc doc;
    doc.TakeMessage(m.Msg());
    ASSERT_EQ(doc.AttachSharedMemory(), 1);
    TileFrameSetups setups;
    setups[TILE_MODE_LARGE] = TileFrameSetup{1, 0, INT32_MAX, {}};
    const QImage panel = RenderPanel(doc, TILE_MODE_LARGE, setups).ToQImage();
    // Frames 0 and 2147483647; the third cell stays empty, caption included.
    const TileGrid g = TileGridFor(TILE_MODE_LARGE, 12, 10);
    ASSERT_GE(g.nc, 3);
    const int left = g.gx + 2 * (g.tw + g.gx);
    for (int y = g.gy / 2; y < g.gy + g.th + g.gy / 2; ++y)
        for (int x = left; x < left + g.tw; ++x)
            ASSERT_EQ(panel.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(TovrelleFrame, MissingSectionsLeaveAWhitePanel)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement gone(6, 4, 2, 0, 0, -1, -1, /*create=*/false);
    CMainFrame frame(0);
    frame.ShowReceivedData(gone.Msg());
    ASSERT_EQ(frame.Views().size(), 1u);
    CTovrelleView* v = frame.Views()[0];
    EXPECT_FALSE(v->Doc().IsAttached());
    EXPECT_EQ(capture.Messages().front(), "Shared Memory Error!" + gone.info.mappingName + "back");
    // The tiles stay white (the second one: the colour bar overlaps the
    // first at this small gap).
    const QImage panel = v->Panel();
    const TileGrid g = TileGridFor(TILE_MODE_SMALL, 6, 4);
    const int left = g.gx + g.tw + g.gx;
    for (int y = g.gy; y < g.gy + g.th; ++y)
        for (int x = left; x < left + g.tw; ++x)
            ASSERT_EQ(panel.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST(TovrelleFrame, NewWindowSharesTheDocumentUntilItsLastWindowCloses)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    CMainFrame frame(0);
    frame.ShowReceivedData(a.Msg());
    ASSERT_EQ(frame.Views().size(), 1u);
    std::weak_ptr<CTovrelleDoc> doc = frame.Views()[0]->SharedDoc();
    QAction* newWindow = nullptr;
    for (QAction* x : frame.findChildren<QAction*>())
        if (x->text() == "&New Window")
            newWindow = x;
    ASSERT_NE(newWindow, nullptr);
    newWindow->trigger();
    ASSERT_EQ(frame.Views().size(), 2u);
    EXPECT_EQ(frame.Views()[0]->SharedDoc(), frame.Views()[1]->SharedDoc());
    EXPECT_EQ(frame.FindView(a.info.mappingName), frame.Views()[0]);
    const QList<QMdiSubWindow*> windows = frame.Mdi()->subWindowList();
    windows[0]->close();
    guitest::Spin(50);
    ASSERT_FALSE(doc.expired());
    EXPECT_TRUE(doc.lock()->IsAttached());
    windows[1]->close();
    EXPECT_TRUE(guitest::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return doc.expired();
    }));
}

TEST(TovrelleFrame, CommandsFollowTheActiveView)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    CMainFrame frame(0);
    auto action = [&](const QString& text) {
        for (QAction* x : frame.findChildren<QAction*>())
            if (x->text() == text)
                return x;
        return static_cast<QAction*>(nullptr);
    };
    QAction* small = action("Small size Image");
    QAction* setup = action("Frame setup");
    ASSERT_TRUE(small && setup);
    EXPECT_FALSE(setup->isEnabled());  // no window yet
    frame.ShowReceivedData(a.Msg());
    // A new window starts in Small mode.
    EXPECT_TRUE(small->isChecked());
    EXPECT_TRUE(setup->isEnabled());
    setup->trigger();
    EXPECT_FALSE(setup->isEnabled());  // while its dialog is open
    frame.Views()[0]->OnFrameSetupClosed();
    EXPECT_TRUE(setup->isEnabled());
    action("Multi Wave Display")->trigger();
    EXPECT_FALSE(setup->isEnabled());  // not in Multi wave mode
    EXPECT_FALSE(small->isChecked());
}

TEST(TovrelleFrame, StatusBarHasTheLockKeyPanes)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    CMainFrame frame(0);
    frame.resize(1000, 700);
    frame.show();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.statusBar()->isVisible(); }));
    guitest::ExpectLockKeyPanesOff(*frame.statusBar());
}

// Window > Arrange Icons lines the minimised tile windows up along the bottom
// of the area, left to right, and leaves the open windows where they are.
TEST(TovrelleFrame, ArrangeIconsMovesOnlyTheMinimisedWindows)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2), b(8, 6, 2), c(8, 6, 2);
    CMainFrame frame(0);
    frame.resize(1000, 700);
    frame.show();
    for (SharedMeasurement* m : {&a, &b, &c}) frame.ShowReceivedData(m->Msg());
    const QList<QMdiSubWindow*> windows = frame.Mdi()->subWindowList(QMdiArea::CreationOrder);
    ASSERT_EQ(windows.size(), 3);
    ASSERT_TRUE(guitest::WaitFor([&] {
        return frame.Mdi()->viewport()->height() > 300 && windows[1]->isVisible();
    }));
    windows[1]->showNormal();
    windows[1]->setGeometry(200, 40, 320, 240);
    const QRect open = windows[1]->geometry();
    windows[0]->showMinimized();
    windows[2]->showMinimized();
    ASSERT_TRUE(guitest::WaitFor([&] { return windows[0]->isMinimized() && windows[2]->isMinimized(); }));

    QAction* arrange = nullptr;
    for (QAction* x : frame.findChildren<QAction*>())
        if (x->text() == "&Arrange Icons")
            arrange = x;
    ASSERT_NE(arrange, nullptr);
    arrange->trigger();

    EXPECT_EQ(windows[1]->geometry(), open);
    EXPECT_FALSE(windows[1]->isMinimized());
    const int bottom = frame.Mdi()->viewport()->height();
    for (QMdiSubWindow* w : {windows[0], windows[2]}) {
        EXPECT_TRUE(w->isMinimized());
        EXPECT_EQ(w->geometry().bottom() + 1, bottom);
    }
    EXPECT_EQ(windows[0]->x(), 0);
    EXPECT_EQ(windows[2]->x(), windows[0]->width());
}

// Window > Tile: up to three open windows lie one above the other across the
// whole width, more fill columns (the last takes the rest), the active
// window first; minimised windows keep their row along the bottom.
TEST(TovrelleFrame, TilePutsFewWindowsAboveOneAnother)
{
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    struct Case {
        const char* what;
        int open;
        bool oneMinimised;
        // Column and row (in tile units) of each open window, active first.
        std::vector<QPoint> places;
        int columns;
        std::vector<int> rowsPerColumn;
    };
    const Case cases[] = {
        {"two", 2, false, {{0, 0}, {0, 1}}, 1, {2}},
        {"three and an icon", 3, true, {{0, 0}, {0, 1}, {0, 2}}, 1, {3}},
        {"five", 5, false, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}}, 2, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<SharedMeasurement>> data;
        CMainFrame frame(0);
        frame.resize(1000, 700);
        frame.show();
        const int count = c.open + (c.oneMinimised ? 1 : 0);
        for (int k = 0; k < count; ++k) {
            data.push_back(std::make_unique<SharedMeasurement>(8, 6, 2));
            frame.ShowReceivedData(data.back()->Msg());
        }
        const QList<QMdiSubWindow*> all = frame.Mdi()->subWindowList(QMdiArea::CreationOrder);
        ASSERT_EQ(all.size(), count);
        ASSERT_TRUE(guitest::WaitFor([&] {
            return frame.Mdi()->viewport()->height() > 300 && all.back()->isVisible();
        }));
        if (c.oneMinimised) {
            all[0]->showMinimized();
            ASSERT_TRUE(guitest::WaitFor([&] { return all[0]->isMinimized(); }));
        }
        // The active window: the first created that is open.
        QMdiSubWindow* active = all[c.oneMinimised ? 1 : 0];
        frame.Mdi()->setActiveSubWindow(active);
        ASSERT_TRUE(guitest::WaitFor([&] { return frame.Mdi()->activeSubWindow() == active; }));

        QAction* tile = nullptr;
        for (QAction* x : frame.findChildren<QAction*>())
            if (x->text() == "&Tile")
                tile = x;
        ASSERT_NE(tile, nullptr);
        tile->trigger();

        const int width = frame.Mdi()->viewport()->width();
        const int height = frame.Mdi()->viewport()->height() -
                           (c.oneMinimised ? all[0]->height() : 0);
        if (c.oneMinimised) {
            EXPECT_TRUE(all[0]->isMinimized());
            EXPECT_EQ(all[0]->geometry().bottom() + 1, frame.Mdi()->viewport()->height());
        }
        EXPECT_EQ(active->geometry().topLeft(), QPoint(0, 0));
        int seen = 0;
        for (QMdiSubWindow* w : all) {
            if (w->isMinimized())
                continue;
            const QRect g = w->geometry();
            const int column = g.x() / (width / c.columns);
            ASSERT_LT(column, c.columns);
            const int ysize = height / c.rowsPerColumn[std::size_t(column)];
            EXPECT_EQ(g.width(), width / c.columns);
            EXPECT_EQ(g.height(), ysize);
            EXPECT_EQ(g.x() % (width / c.columns), 0);
            EXPECT_EQ(g.y() % ysize, 0);
            EXPECT_NE(std::find(c.places.begin(), c.places.end(), QPoint(column, g.y() / ysize)),
                      c.places.end());
            ++seen;
        }
        EXPECT_EQ(seen, c.open);
    }
}

TEST(TovrelleFrame, LocalSocketIsTheUsersOwnAndServesRecords)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    const std::filesystem::path path = runtime.Path() / "Tovrelle.sock";
    CMainFrame frame(path);
    ASSERT_TRUE(frame.Listening());
    EXPECT_EQ(frame.Port(), 0);
    // Only the owner may connect: no permission bits for group or others.
    EXPECT_EQ(std::filesystem::status(path).permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path.string()));
    ASSERT_TRUE(s.waitForConnected(5000));
    const std::vector<std::uint8_t> bytes = a.Msg().Serialize();
    s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    s.flush();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.FindView(a.info.mappingName) != nullptr; }));
    EXPECT_TRUE(frame.FindView(a.info.mappingName)->Doc().IsAttached());
    // A second panel on the same socket cannot listen; the first goes on.
    capture.Clear();
    CMainFrame second(path);
    EXPECT_FALSE(second.Listening());
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"ソケット作成失敗"});
    // The peer leaving removes its connection.
    s.disconnectFromServer();
    EXPECT_TRUE(guitest::WaitFor([&] { return frame.ClientCount() == 0; }));
}

namespace {

// A message box as the program shows it: a nested event loop that runs
// until the user answers (here: after `ms`).
class NestedLoopBox : public msg::Presenter {
public:
    explicit NestedLoopBox(int ms) : m_ms(ms), m_previous(msg::SetPresenter(this)) {}
    ~NestedLoopBox() override { msg::SetPresenter(m_previous); }
    msg::Answer Present(const std::string& text, msg::Buttons, msg::Answer defaultAnswer,
                        msg::Icon) override
    {
        shown.push_back(text);
        QEventLoop loop;
        QTimer::singleShot(m_ms, &loop, &QEventLoop::quit);
        ++up;
        loop.exec();
        --up;
        return defaultAnswer;
    }
    std::vector<std::string> shown;
    int up = 0;

private:
    int m_ms;
    msg::Presenter* m_previous;
};

}  // namespace

// A sender that writes its records and closes at once while the first one's
// message box is up: the connection goes only when the box is gone, the
// records behind the box are still shown, and the panel lives on.
TEST(TovrelleFrame, ASenderClosingDuringAMessageBoxIsRemovedAfterTheBox)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    NestedLoopBox box(400);
    SharedMeasurement gone(6, 4, 2, 0, 0, -1, -1, /*create=*/false);
    SharedMeasurement a(8, 6, 2);
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "local socket");
        box.shown.clear();
        const std::filesystem::path path = runtime.Path() / "Tovrelle.sock";
        std::unique_ptr<CMainFrame> frame =
            tcp ? std::make_unique<CMainFrame>(0) : std::make_unique<CMainFrame>(path);
        ASSERT_TRUE(frame->Listening());
        // The panel's end of the connection must outlive every handler of it
        // that is on the stack: never destroyed while a box is up.
        int destroyedUnderABox = 0;
        auto watch = [&] {
            for (QIODevice* d : frame->findChildren<QIODevice*>())
                QObject::connect(d, &QObject::destroyed, [&] { destroyedUnderABox += box.up; });
        };
        std::vector<std::uint8_t> bytes = gone.Msg().Serialize();
        const std::vector<std::uint8_t> second = a.Msg().Serialize();
        bytes.insert(bytes.end(), second.begin(), second.end());
        if (tcp) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, frame->Port());
            ASSERT_TRUE(s.waitForConnected(5000));
            // The records arrive on a served connection, through its reading handler.
            ASSERT_TRUE(guitest::WaitFor([&] { return frame->ClientCount() == 1; }));
            watch();
            s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            ASSERT_TRUE(s.waitForBytesWritten(5000));
            s.disconnectFromHost();
        } else {
            QLocalSocket s;
            s.connectToServer(QString::fromStdString(path.string()));
            ASSERT_TRUE(s.waitForConnected(5000));
            ASSERT_TRUE(guitest::WaitFor([&] { return frame->ClientCount() == 1; }));
            watch();
            s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            ASSERT_TRUE(s.waitForBytesWritten(5000));
            s.disconnectFromServer();
        }
        ASSERT_TRUE(guitest::WaitFor([&] {
            return frame->ClientCount() == 0 && frame->FindView(a.info.mappingName) != nullptr;
        }));
        guitest::Spin(100);
        EXPECT_EQ(destroyedUnderABox, 0);
        ASSERT_FALSE(box.shown.empty());
        EXPECT_EQ(box.shown[0].rfind("Shared Memory Error!", 0), 0u) << box.shown[0];
        EXPECT_TRUE(frame->FindView(a.info.mappingName)->Doc().IsAttached());
        EXPECT_EQ(frame->Views().size(), 2u);
    }
}

TEST(TovrelleFrame, TcpConnectionsOfAnotherUserAreClosedUnread)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    CMainFrame frame(0);
    ASSERT_TRUE(frame.Listening());
    const std::vector<std::uint8_t> bytes = a.Msg().Serialize();
    if (::geteuid() == 0) {
        // Another local user sends a valid record: nothing of it is shown.
        std::string hex;
        for (std::uint8_t b : bytes) hex += QString::asprintf("%02x", b).toStdString();
        QProcess stranger;
        stranger.start("setpriv",
                       {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3",
                        "-c",
                        QString("import socket,time\n"
                                "s=socket.create_connection(('127.0.0.1',%1))\n"
                                "s.sendall(bytes.fromhex('%2'))\n"
                                "time.sleep(3)\n")
                            .arg(frame.Port())
                            .arg(QString::fromStdString(hex))});
        ASSERT_TRUE(stranger.waitForStarted(5000));
        ASSERT_TRUE(guitest::WaitFor([&] { return frame.RefusedCount() == 1; }, 10000))
            << stranger.readAllStandardError().toStdString();
        guitest::Spin(300);
        EXPECT_TRUE(frame.Views().empty());
        EXPECT_EQ(frame.ClientCount(), 0);
        stranger.kill();
        stranger.waitForFinished(5000);
    }
    // The panel's own user is served.
    Sender s(frame.Port());
    s.Send(bytes);
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.FindView(a.info.mappingName) != nullptr; }));
    EXPECT_EQ(frame.RefusedCount(), ::geteuid() == 0 ? 1 : 0);
}

namespace {

// The menu bar as text: "menu: item, item, -, ..." per menu ("-" a
// separator, "(off)" a disabled item, the shortcut after a tab).
std::vector<std::string> MenuText(QMainWindow& w)
{
    std::vector<std::string> menus;
    for (QAction* m : w.menuBar()->actions()) {
        std::string line = m->text().toStdString() + ":";
        for (QAction* x : m->menu()->actions()) {
            if (!x->isVisible())
                continue;
            line += " ";
            if (x->isSeparator()) {
                line += "-";
                continue;
            }
            line += x->text().toStdString();
            if (!x->shortcut().isEmpty())
                line += "\t" + x->shortcut().toString().toStdString();
            if (!x->isEnabled())
                line += "(off)";
        }
        menus.push_back(line);
    }
    return menus;
}

}  // namespace

TEST(TovrelleFrame, MenusWithoutAndWithATileWindow)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    const std::vector<std::string> empty{
        "&File: &New\tCtrl+N &Open...\tCtrl+O - P&rint Setup... - Recent File(off) - E&xit",
        "&View: &Toolbar &Status Bar", "&Help: Falvora-Tile Version Information"};
    SharedMeasurement a(8, 6, 2);
    {
        CMainFrame frame(0);
        EXPECT_EQ(MenuText(frame), empty);
        EXPECT_EQ(frame.windowTitle(), "Falvora-Tile");

        frame.ShowReceivedData(a.Msg());
        EXPECT_EQ(MenuText(frame),
                  (std::vector<std::string>{
                      "&File: &Close &Save\tCtrl+S Save &As... - &Print...\tCtrl+P Print Pre&view "
                      "P&rint Setup... - E&xit",
                      "&View: Large size Image Small size Image 3D Image Multi Wave Display Frame "
                      "setup - &Toolbar &Status Bar",
                      "&Window: &New Window &Cascade &Tile &Arrange Icons",
                      "&Help: Falvora-Tile Version Information"}));
        EXPECT_EQ(frame.windowTitle(), QString("Falvora-Tile - ") + a.info.mappingName.c_str());

        // The last window closed: the short menus again, the measurement's
        // name now among the recent files.
        frame.Mdi()->closeAllSubWindows();
        ASSERT_TRUE(guitest::WaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return MenuText(frame).size() == 3;
        }));
        const std::string recent = "&1 " + a.info.mappingName;
        EXPECT_EQ(MenuText(frame)[0],
                  "&File: &New\tCtrl+N &Open...\tCtrl+O - P&rint Setup... - " + recent + " - E&xit");
        EXPECT_EQ(frame.windowTitle(), "Falvora-Tile");

        // New: an empty window that attaches nothing and says nothing.
        capture.Clear();
        for (QAction* x : frame.menuBar()->actions()[0]->menu()->actions())
            if (x->text() == "&New")
                x->trigger();
        ASSERT_EQ(frame.Views().size(), 1u);
        EXPECT_FALSE(frame.Views()[0]->Doc().IsAttached());
        EXPECT_TRUE(capture.Messages().empty()) << capture.Messages().front();
        EXPECT_EQ(frame.windowTitle(), "Falvora-Tile - TovP1");
        EXPECT_EQ(MenuText(frame).size(), 4u);
    }
    // The recent files are kept for the next start; a recent file opens its
    // window (empty: the panel reads no file).
    CMainFrame next(0);
    ASSERT_EQ(next.RecentFiles(), std::vector<std::string>{a.info.mappingName});
    next.OpenDocumentFile(a.info.mappingName);
    ASSERT_EQ(next.Views().size(), 1u);
    EXPECT_NE(next.FindView(a.info.mappingName), nullptr);
    next.OpenDocumentFile(a.info.mappingName);
    EXPECT_EQ(next.Views().size(), 1u);
}

TEST(TovrelleFrame, APanelIsDrawnOncePerChangeNotPerActivationOfTheProgram)
{
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 40), b(8, 6, 2);
    CMainFrame frame(0);
    frame.ShowReceivedData(a.Msg());
    CTovrelleView* va = frame.FindView(a.info.mappingName);
    ASSERT_NE(va, nullptr);
    va->OnMultiWave();
    const qint64 drawn = va->Panel().cacheKey();
    QMdiSubWindow* sub = frame.Mdi()->activeSubWindow();
    ASSERT_NE(sub, nullptr);
    // The program loses and regains the focus: the area deactivates and
    // activates the same tile window again; its panel stays as drawn.
    emit frame.Mdi()->subWindowActivated(nullptr);
    emit frame.Mdi()->subWindowActivated(sub);
    EXPECT_EQ(va->Panel().cacheKey(), drawn);
    // A new record for it is drawn once with its new settings.
    CMsg again = a.Msg();
    again.m_info1.waveGain = 77;
    frame.ShowReceivedData(again);
    EXPECT_NE(va->Panel().cacheKey(), drawn);
    EXPECT_EQ(va->Doc().m_info1.waveGain, 77);
    // Another window coming forward and back draws each afresh.
    frame.ShowReceivedData(b.Msg());
    const qint64 before = va->Panel().cacheKey();
    frame.Mdi()->setActiveSubWindow(sub);
    EXPECT_NE(va->Panel().cacheKey(), before);
}

// Every file dialog of the panel through its command, answered by the dialog
// seam with a name typed without an extension: Save and Save As write the
// panel as "<name>.bmp" (proposed "<title>.bmp"), the frame setup's Save CSV
// "<name>.csv" (proposed beside the data) and a name typed with another
// extension as typed, Load CSV and Open offer their filters.
TEST(TovrelleFrame, FileDialogsGoThroughTheSeamWithTheirExtensions)
{
    testenv::ScopedRuntimeFolder runtime;
    testenv::TempDir dir;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    a.info.title = "atrium";
    CMainFrame frame(0);
    frame.ShowReceivedData(a.Msg());
    ASSERT_EQ(frame.Views().size(), 1u);
    capture.Clear();  // the record names no colour table file
    CTovrelleView* view = frame.Views()[0];
    auto action = [&](const QString& text) {
        for (QAction* x : frame.findChildren<QAction*>())
            if (x->text() == text)
                return x;
        ADD_FAILURE() << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    auto button = [&](const char* text) {
        CDlgSetupFrame* dlg = view->DlgSetup();
        if (!dlg) {
            view->OnFrameSetup();
            dlg = view->DlgSetup();
        }
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << text;
        return static_cast<QPushButton*>(nullptr);
    };
    const std::string tileCsv = TileFrameListFile::ProposedName(view->Doc().m_dataPath);
    struct Case {
        const char* what;
        std::function<void()> run;
        bool save;
        const char* extension;
        const char* filter;
        std::string proposed;
        const char* typed;
        const char* written;
    } cases[] = {
        {"Save", [&] { action("&Save")->trigger(); }, true, "bmp", "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||",
         "atrium.bmp", "panel", "panel.bmp"},
        {"Save As", [&] { action("Save &As...")->trigger(); }, true, "bmp",
         "bmp Files(*.bmp)|*.bmp|All Files(*.*)|*.*||", "atrium.bmp", "other", "other.bmp"},
        {"Save CSV", [&] { button("Save CSV")->click(); }, true, "csv", "csv Files(*.csv)|*.csv", tileCsv,
         "frames", "frames.csv"},
        {"Save CSV", [&] { button("Save CSV")->click(); }, true, "csv", "csv Files(*.csv)|*.csv", tileCsv,
         "frames.txt", "frames.txt"},
        {"Load CSV", [&] { button("Load CSV")->click(); }, false, "csv", "csv Files(*.csv)|*.csv", tileCsv,
         "frames.csv", nullptr},
        {"Open", [&] { action("&Open...")->trigger(); }, false, "", "All Files(*.*)|*.*||", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        filedialog::ScopedFileAnswers answers(
            {c.typed ? std::optional<std::string>((dir / c.typed).string()) : std::nullopt});
        c.run();
        ASSERT_EQ(answers.Requests().size(), 1u);
        const filedialog::FileRequest& r = answers.Requests()[0];
        EXPECT_EQ(r.save, c.save);
        EXPECT_EQ(r.defaultExtension, c.extension);
        EXPECT_EQ(r.filter, c.filter);
        EXPECT_EQ(r.initialName, c.proposed);
        if (c.written) {
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / c.written));
            if (std::string(c.typed) != c.written)
                EXPECT_FALSE(std::filesystem::exists(dir / c.typed));
            EXPECT_FALSE(std::filesystem::exists(dir / (std::string(c.written) + "." + c.extension)));
        }
    }
    EXPECT_EQ(std::filesystem::file_size(dir / "panel.bmp"), 2334774u);
    // The name typed holds the frame list, as the one given ".csv" does.
    EXPECT_EQ(testenv::ReadFile(dir / "frames.txt"), testenv::ReadFile(dir / "frames.csv"));
    EXPECT_TRUE(capture.Messages().empty());
}

// The panel's open dialogs as a user types, into the real dialog, a name
// that names no file: the frame setup's Load CSV takes it and says it
// cannot open it; Open, the framework's, opens only a file that exists (its
// dialog says "File not found" and stays, and no window opens).
TEST(TovrelleFrame, ANameThatNamesNoFileInTheOpenDialogs)
{
    testenv::ScopedRuntimeFolder runtime;
    testenv::TempDir dir;
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    a.info.title = "atrium";
    CMainFrame frame(0);
    frame.ShowReceivedData(a.Msg());
    ASSERT_EQ(frame.Views().size(), 1u);
    CTovrelleView* view = frame.Views()[0];
    view->OnFrameSetup();
    CDlgSetupFrame* setup = view->DlgSetup();
    ASSERT_TRUE(setup);
    QPushButton* load = nullptr;
    for (QPushButton* b : setup->findChildren<QPushButton*>())
        if (b->text() == "Load CSV")
            load = b;
    ASSERT_TRUE(load);
    QAction* open = nullptr;
    for (QAction* x : frame.findChildren<QAction*>())
        if (x->text() == "&Open...")
            open = x;
    ASSERT_TRUE(open);
    struct Case {
        const char* what;
        const char* typed;
        std::function<void()> run;
        bool taken;         // the dialog closed with the name
        const char* said;   // the message, the path behind it (nullptr: none)
        std::size_t views;  // the windows afterwards
    } cases[] = {
        {"Load CSV", "gone.csv", [&] { load->click(); }, true, "Error:can not file open! ", 1},
        {"Load CSV, a bare name", "gone", [&] { load->click(); }, true, "Error:can not file open! ", 1},
        {"Open", "gone.bmp", [&] { open->trigger(); }, false, nullptr, 1},
    };
    filedialog::InstallQtFileDialogs();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path in = dir.Path() / std::to_string(++n);
        std::filesystem::create_directories(in);
        const std::string path = (in / c.typed).string();
        capture.Clear();
        guitest::TypedName typed;
        guitest::WhenFileDialogTypes(path, typed);
        c.run();
        EXPECT_TRUE(typed.shown);
        EXPECT_EQ(typed.closed, c.taken);
        if (c.taken)
            EXPECT_EQ(typed.warning, "");
        else
            EXPECT_NE(typed.warning.find("File not found."), std::string::npos) << typed.warning;
        EXPECT_EQ(capture.Messages(),
                  c.said ? std::vector<std::string>{c.said + path} : std::vector<std::string>{});
        EXPECT_EQ(frame.Views().size(), c.views);
    }
    filedialog::UninstallQtFileDialogs();
}

// Save as a user types the name: a name without an extension becomes a BMP
// under either entry, a typed extension stays (a BMP only under "bmp" in any
// case; another one is refused with a message and writes nothing, never
// "<name>.png.bmp"). The dialog opens in the data root, not in the working
// folder Tovrelle was started from, and then where the last one ended.
TEST(TovrelleFrame, SaveKeepsTheTypedExtensionAndOpensInTheDataFolder)
{
    testenv::ScopedRuntimeFolder runtime;
    testenv::ScopedDataRoot root;
    testenv::TempDir dir;
    testenv::TempDir elsewhere;
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.Path());
    msg::ScopedMessageCapture capture;
    SharedMeasurement a(8, 6, 2);
    a.info.title = "atrium";
    CMainFrame frame(0);
    frame.ShowReceivedData(a.Msg());
    ASSERT_EQ(frame.Views().size(), 1u);
    QAction* save = nullptr;
    for (QAction* x : frame.findChildren<QAction*>())
        if (x->text() == "&Save")
            save = x;
    ASSERT_TRUE(save);
    struct Case {
        const char* typed;
        const char* pattern;  // the entry chosen
        const char* written;  // nullptr: nothing
    } cases[] = {
        {"plain", "*.bmp", "plain.bmp"}, {"all", "*.*", "all.bmp"},
        {"up.BMP", "*.bmp", "up.BMP"},   {"shot.png", "*.bmp", nullptr},
        {"list.csv", "*.*", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        capture.Clear();
        const std::filesystem::path in = dir.Path() / std::to_string(++n);
        std::filesystem::create_directories(in);
        {
            const filedialog::ScopedFileAnswers answers =
                filedialog::ScopedFileAnswers::Chosen({filedialog::Answer{(in / c.typed).string(), c.pattern, {}}});
            save->trigger();
            ASSERT_EQ(answers.Requests().size(), 1u);
            EXPECT_EQ(answers.Requests()[0].startFolder, (root.Root() / "root").string());
        }
        std::vector<std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(in)) files.push_back(e.path().filename().string());
        if (c.written) {
            EXPECT_EQ(files, std::vector<std::string>{c.written});
            EXPECT_EQ(std::filesystem::file_size(in / c.written), 2334774u);
            EXPECT_TRUE(capture.Messages().empty());
        } else {
            EXPECT_TRUE(files.empty());
            EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Only BMP files can be saved: " + (in / c.typed).string()});
        }
    }
    // One set of answers: the second dialog opens where the first ended.
    {
        filedialog::ScopedFileAnswers answers({(dir.Path() / "again").string(), std::nullopt});
        save->trigger();
        save->trigger();
        ASSERT_EQ(answers.Requests().size(), 2u);
        EXPECT_EQ(answers.Requests()[1].startFolder, dir.Path().string());
    }
    std::filesystem::current_path(started);
}
