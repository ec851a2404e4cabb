// Windows in front where the user works, under a window manager (openbox,
// run-on-screen.sh --wm) that stacks and focuses the windows as a desktop
// does: Falvora's main window with the acquisition window on the simulated
// camera.
//  * A save dialog or message box that a side window (the acquisition
//    window, its dual calculation window) starts leaves that window above
//    the main window and active when it ends, so the next click lands there
//    and not on the canvas.
//  * A message box raised while the acquisition window is minimised (another
//    side-panel page was chosen) is on the screen above the main window:
//    a box that stays invisible leaves the program waiting for an answer
//    nobody can give.
//  * A question asked while a busy window (a copy in progress, a
//    calculation's progress) is on the screen stands above that window:
//    its text and buttons are in sight where it has the keyboard focus.
//  * Every window of the window set, and every window it shows beside
//    itself (a control panel, a map, a graph), stays above the main window
//    when the user clicks an empty spot of the canvas, and its Close button
//    can be clicked there.
// The window manager's view is read from the X server (WindowManagerView.h)
// and acted on once the program's view agrees with it.
#include "falvora/gui/StartedAppTest.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/WindowManagerView.h"

#include "viewer/ViewerFixtures.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/activation/gui/CDlgActivationMapMap.h"
#include "analysis/propagation/gui/CDlgPeekTimeVector.h"
#include "app/CommandTable.h"
#include "falvora/gui/CanvasMeasurement.h"
#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgDualProc.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/SharedSection.h"
#include "platform/gui/QtMessagePresenter.h"
#include "processing/Progress.h"
#include "processing/gui/CDlgCalcProcess.h"
#include "support/TestEnv.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDlgControlOption.h"
#include "view/gui/ChannelWaveWindows.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "viewer/gui/ViewerDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace window_stacking_test {

using wmview::Above;
using wmview::ActiveWindow;
using wmview::ClickAt;
using wmview::FrameOf;
using wmview::Framed;
using wmview::kLongWait;
using wmview::MotifHints;
using wmview::PlacedAsKnown;
using wmview::Stacking;
using wmview::Steady;
using wmview::TitleBar;
using wmview::Viewable;

// The window `w` stands above for the window manager (0: none).
WId TransientFor(const QWidget& w)
{
    return wmview::TransientFor(w.winId());
}

std::string Name(WId id)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->internalWinId() == id)
            return w->windowTitle().toStdString();
    return id ? std::to_string(id) : "none";
}

QPushButton* Button(QWidget& window, const QString& text)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void Click(QWidget& window, const QString& text)
{
    QPushButton* b = Button(window, text);
    ASSERT_TRUE(b) << text.toStdString();
    ASSERT_TRUE(b->isEnabled()) << text.toStdString();
    b->click();
}

class WindowStackingTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (!std::getenv("QV_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (run-on-screen.sh --wm)";
        // The programs' message boxes, not the captured ones.
        m_captured = msg::SetPresenter(&m_presenter);
        app.m_cameraOnline = 1;
        m_sim->statusReadMicros = 100;
        TheCamera().SetTransport(m_sim->MakeTransport());
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(m_frame->winId()); }, kLongWait));
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->View()->Windows().DestroyAll();
        m_frame.reset();
        TheCamera().SetTransport(nullptr);
        if (m_captured)
            msg::SetPresenter(m_captured);
        StartedAppTest::TearDown();
    }

    CInfoSheet& Sheet() { return *CInfoSheet::Find(m_frame.get()); }

    // The acquisition window, opened from its page as the user does.
    CDlgAcquis& OpenAcquisitionWindow()
    {
        Sheet().ShowPage(CInfoSheet::AcquisitionPage);
        QWidget* page = Sheet().GetPage(CInfoSheet::AcquisitionPage);
        EXPECT_TRUE(page);
        // A new user's sampling field is empty: the user types one first.
        auto* acquis = qobject_cast<CAcquisView*>(page);
        if (!acquis && page)
            acquis = page->findChild<CAcquisView*>();
        EXPECT_TRUE(acquis);
        if (acquis) {
            acquis->samplingEdit->setText("1.00");
            emit acquis->samplingEdit->textEdited("1.00");
        }
        if (page)
            Click(*page, "Open Acquisition Window");
        CDlgAcquis* w = TheAcquisitionWindow();
        EXPECT_TRUE(w && w->IsOpen());
        EXPECT_TRUE(guitest::WaitFor([&] { return Viewable(w->winId()); }, kLongWait));
        return *w;
    }

    // One monitor frame, so that Image Save has a picture and is enabled.
    static void MonitorOneFrame(CDlgAcquis& w)
    {
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&w, &f2);
        for (int i = 0; i < 12; ++i) w.Engine().OnTimer();
        QApplication::sendEvent(&w, &f2);
        for (int i = 0; i < 5 && w.Engine().timerState != 0; ++i) w.Engine().OnTimer();
    }

    // The user works in `w`: it is in front of the main window and active,
    // for the window manager and for the program.
    bool InFront(QWidget& w)
    {
        return Above(w, *m_frame) && ActiveWindow() == w.winId() && QApplication::activeWindow() == &w;
    }
    void WorkIn(QWidget& w)
    {
        w.raise();
        w.activateWindow();
        ASSERT_TRUE(Steady([&] { return InFront(w); }))
            << w.windowTitle().toStdString() << " not in front; active: " << Name(ActiveWindow());
        // A click on its ground, as the user's.
        const QPointF at(2, 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(&w, &release);
    }

    platform::QtMessagePresenter m_presenter{"Falvora"};
    msg::Presenter* m_captured = nullptr;
    std::shared_ptr<SimHx02Camera> m_sim = SimHx02Camera::Create();
    std::unique_ptr<CMainFrame> m_frame;
    testenv::TempDir m_dir;
};

// The windows the boxes shown stood above, in order.
std::vector<WId>& StoodAbove()
{
    static std::vector<WId> ids;
    return ids;
}

// Acts on the next modal box of type D once the window manager shows it.
template <typename D>
void WhenShown(std::function<void(D&)> act)
{
    guitest::WhenModal<D>([act](D& box) {
        guitest::WaitFor([&] { return Viewable(box.winId()); }, kLongWait);
        StoodAbove().push_back(TransientFor(box));
        act(box);
    });
}

TEST_F(WindowStackingTest, ASideWindowStaysInFrontAfterItsOwnDialogs)
{
    CDlgAcquis& acquisition = OpenAcquisitionWindow();
    MonitorOneFrame(acquisition);
    // The conduction-velocity window on a recording: a wave front crossing
    // the picture; its control window is a tool window.
    apptest::AddMeasurement(*m_frame->View(), "stack", "cv", 32, 24, 40, [](int k, int p) {
        const double t = k - 5 - (p % 32) / 4.0;
        return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
    });
    ASSERT_TRUE(m_frame->OnCommand(ID_SHOW_CONDUCTION_VECTOR));
    auto* vectorControl = m_frame->findChild<CDlgPeekTimeVectorCtrl*>();
    ASSERT_TRUE(vectorControl);
    ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(vectorControl->winId()); }, kLongWait));
    CDlgDualProc& dual = *acquisition.DualWindow();
    dual.imageWidth = 96;
    dual.imageHeight = 64;
    ASSERT_TRUE(dual.Create());
    ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(dual.winId()); }, kLongWait));
    struct Case {
        const char* what;
        QWidget* window;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"Image Save, cancelled", &acquisition,
         [&] {
             WhenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
             Click(acquisition, "Image Save");
         }},
        {"Image Save, saved", &acquisition,
         [&] {
             const std::filesystem::path file = m_dir / "shot.bmp";
             WhenShown<QFileDialog>([file](QFileDialog& d) { guitest::ChooseFile(d, file); });
             Click(acquisition, "Image Save");
             EXPECT_TRUE(std::filesystem::is_regular_file(m_dir / "shot.bmp"));
         }},
        {"Image Save where nothing can be written, Return in the dialog: the error after it", &acquisition,
         [&] {
             WhenShown<QFileDialog>([](QFileDialog& d) {
                 WhenShown<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
                 auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                 ASSERT_TRUE(name);
                 // A file cannot be made below a file.
                 name->setText("/etc/hostname/shot.bmp");
                 QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                 QApplication::sendEvent(name, &enter);
             });
             Click(acquisition, "Image Save");
         }},
        {"Acquisition(F5) refused with a message", &acquisition,
         [&] {
             // No camera memory for a page: the window says so.
             app.m_hx02MemSize = 0;
             WhenShown<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
             Click(acquisition, "Acquisition(F5)");
             app.m_hx02MemSize = 512;
         }},
        {"conduction-velocity window, Export CSV where nothing can be written: the error after it",
         vectorControl,
         [&] {
             WhenShown<QFileDialog>([](QFileDialog& d) {
                 WhenShown<QMessageBox>([](QMessageBox& b) { b.button(QMessageBox::Ok)->click(); });
                 auto* name = d.findChild<QLineEdit*>("fileNameEdit");
                 ASSERT_TRUE(name);
                 name->setText("/etc/hostname/vector.csv");
                 QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                 QApplication::sendEvent(name, &enter);
             });
             Click(*vectorControl, "Export CSV");
         }},
        {"dual calculation window, Save Adjust Control cancelled", &dual,
         [&] {
             WhenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
             Click(dual, "Save Adjust Control");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkIn(*c.window);
        StoodAbove().clear();
        c.ask();
        // Every box stood above the window that asked, and that window is in
        // front again.
        EXPECT_FALSE(StoodAbove().empty());
        for (const WId above : StoodAbove())
            EXPECT_EQ(Name(above), Name(c.window->winId()));
        EXPECT_TRUE(guitest::WaitFor([&] { return InFront(*c.window); }, kLongWait))
            << "above the main window: " << Above(*c.window, *m_frame) << "; active: " << Name(ActiveWindow());
    }
}

// The window's title as the window manager shows it, with its type.
std::string Describe(const QWidget& w)
{
    return w.windowTitle().toStdString() + " (" + w.metaObject()->className() + ")";
}

TEST_F(WindowStackingTest, EveryWindowAndItsPanelsStayAboveTheMainWindowAfterACanvasClick)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs xdotool (tools/install-deps.sh --test)";
    CTarqoView& view = *m_frame->View();
    CWindowSet& windows = view.Windows();
    int added = 0;
    const auto measurement = [&] {
        if (!view.GetCurrentData())
            apptest::AddMeasurement(view, "stack", "all" + std::to_string(++added), 32, 24, 40, [](int k, int p) {
                const double t = k - 5 - (p % 32) / 4.0;
                return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
            });
    };
    const auto shown = [] {
        std::vector<QPointer<QWidget>> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog ||
                                   w->windowType() == Qt::Tool))
                out.emplace_back(w);
        return out;
    };
    // A box a window asks on opening is answered at once.
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            d->reject();
    });
    modal.start(50);
    int checked = 0, closedByButton = 0;
    for (const auto& window : windows.Windows()) {
        CModelessWindow& w = *window;
        measurement();
        const auto before = shown();
        if (!windows.OpenOnCurrent(w))
            continue;
        std::vector<QPointer<QWidget>> opened;
        for (const QPointer<QWidget>& s : shown())
            if (std::find(before.begin(), before.end(), s) == before.end())
                opened.push_back(s);
        SCOPED_TRACE(Describe(w));
        // Every window it opened framed and placed, where the program knows
        // it (a minimised one aside): the spot below is read from the
        // program's places.
        EXPECT_TRUE(Steady([&] {
            return std::all_of(opened.begin(), opened.end(), [](const QPointer<QWidget>& s) {
                return !s || !s->isVisible() || s->isMinimized() || Framed(*s);
            });
        })) << "a window it opened was not framed where the program knows it";
        // An empty spot of the canvas that no window covers: the canvas's
        // lower right part, away from the measurement.
        const QWidget& canvas = *view.viewport();
        std::optional<QPoint> spot;
        for (int y = canvas.height() - 15; y > canvas.height() / 2 && !spot; y -= 25)
            for (int x = canvas.width() - 15; x > canvas.width() / 2 && !spot; x -= 25) {
                const QPoint at = canvas.mapToGlobal(QPoint(x, y));
                bool covered = false;
                for (const QPointer<QWidget>& s : shown())
                    covered = covered || (s && s != m_frame.get() && FrameOf(*s).adjusted(-8, -8, 8, 8).contains(at));
                if (!covered)
                    spot = at;
            }
        ASSERT_TRUE(spot) << "no empty canvas spot left uncovered";
        EXPECT_TRUE(ClickAt(*spot)) << "the program did not take the click on the canvas in";
        // The window manager raises the main window and hands it the focus;
        // then the program puts its windows back above it.
        EXPECT_TRUE(guitest::WaitFor([&] { return ActiveWindow() == m_frame->winId(); }, kLongWait));
        ++checked;
        // (the acquisition window aside, see below)
        const auto unchecked = [](const QPointer<QWidget>& s) {
            return !s || !s->isVisible() || qobject_cast<CDlgAcquis*>(s.data());
        };
        Steady([&] {
            return std::all_of(opened.begin(), opened.end(), [&](const QPointer<QWidget>& s) {
                return unchecked(s) || Above(*s, *m_frame);
            });
        });
        for (const QPointer<QWidget>& s : opened) {
            // The acquisition window is minimised on its own with its page:
            // it stands above no window of the program (a window manager
            // minimises a window together with the window it stands above).
            if (s && s->isVisible() && !qobject_cast<CDlgAcquis*>(s.data())) {
                EXPECT_TRUE(Above(*s, *m_frame)) << Describe(*s) << " is under the main window";
            }
        }
        // Its Close button (the window's own, else a panel's) is there to
        // be clicked, on the part of it the screen shows.
        const auto usable = [](QPushButton* b) { return b && b->isVisible() && b->isEnabled() ? b : nullptr; };
        QPushButton* close = usable(Button(w, "Close"));
        for (const QPointer<QWidget>& s : opened)
            if (!close && s && s->isVisible())
                close = usable(Button(*s, "Close"));
        // QV_SHOTS_DIR: a picture of the screen after the click, per window.
        if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); !shots.isEmpty())
            QApplication::primaryScreen()->grabWindow(0).save(shots + "/" + w.metaObject()->className() + ".png");
        if (close) {
            // The part of it the screen shows; the user scrolls a scrolling
            // column to it (again, when the window changed its size since).
            const auto reachable = [close] {
                for (QWidget* p = close->parentWidget(); p; p = p->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(p))
                        area->ensureWidgetVisible(close);
                const QRect part = close->visibleRegion().boundingRect();
                return QRect(close->mapToGlobal(part.topLeft()), part.size())
                    .intersected(QApplication::primaryScreen()->geometry());
            };
            // The click lands where the program shows the button: its window
            // stands where the program knows it, the button in sight.
            const bool inSight =
                Steady([&] { return PlacedAsKnown(*close->window()) && reachable().height() >= 4; });
            const QRect frame = FrameOf(*close->window());
            EXPECT_TRUE(inSight) << "its Close button lies off the screen: " << reachable().height()
                                 << " rows of it in sight; its window " << Describe(*close->window()) << " at "
                                 << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
                                 << ", placed as known: " << PlacedAsKnown(*close->window());
            if (inSight) {
                EXPECT_TRUE(ClickAt(reachable().center())) << "the program did not take the click on Close in";
                EXPECT_TRUE(guitest::WaitFor([&] { return !w.IsOpen(); }, kLongWait))
                    << "its Close button did not close it: " << Describe(*close->window())
                    << "; under the pointer: " << wmview::Tool("xdotool", {"getmouselocation"}).toStdString();
                ++closedByButton;
            }
        }
        if (w.IsOpen())
            w.DestroyWindow();
        // The windows it closed are off the screen before the next click.
        EXPECT_TRUE(guitest::WaitFor([&] {
            return std::all_of(opened.begin(), opened.end(), [](const QPointer<QWidget>& s) {
                return !s || s->isVisible() || !Viewable(s->winId());
            });
        }, kLongWait));
    }
    EXPECT_GT(checked, 20);
    EXPECT_GT(closedByButton, 3);
}

// The canvas map opens with the main window, before it is on the screen:
// moved over the canvas, it stays above the main window after a click on an
// empty canvas spot.
TEST_F(WindowStackingTest, TheCanvasMapOpenedAtStartStaysAboveTheMainWindow)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs xdotool (tools/install-deps.sh --test)";
    CDlgCanvasMap& map = CDlgCanvasMap::Of(*m_frame->View());
    ASSERT_TRUE(map.IsOpen());
    ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(map.winId()); }, kLongWait));
    const QWidget& canvas = *m_frame->View()->viewport();
    const QPoint to = canvas.mapToGlobal(QPoint(canvas.width() / 2, 20));
    // The user moves it there (once more, when the program placed it again
    // as the window manager framed it).
    ASSERT_TRUE(Steady([&] {
        if (FrameOf(map).topLeft() != to)
            map.move(to);
        return Framed(map) && FrameOf(map).topLeft() == to;
    }))
        << "the canvas map did not move over the canvas: its frame at " << FrameOf(map).x() << ","
        << FrameOf(map).y() << ", asked " << to.x() << "," << to.y() << "; placed as known "
        << PlacedAsKnown(map);
    EXPECT_TRUE(ClickAt(canvas.mapToGlobal(QPoint(canvas.width() / 4, canvas.height() - 20))))
        << "the program did not take the click on the canvas in";
    EXPECT_TRUE(guitest::WaitFor([&] { return ActiveWindow() == m_frame->winId(); }, kLongWait));
    EXPECT_TRUE(guitest::WaitFor([&] { return Above(map, *m_frame); }, kLongWait))
        << "the canvas map is under the main window";
}

// The Control page's two side windows, "Setup display option" (its "show
// Option") and "Analog Wave Detail Set" (the "Set" beside "analog detail"),
// belong to the main window: a click on a row of the memory list and one on
// an empty canvas spot leave both above the main window, where a click on
// their controls reaches them.
TEST_F(WindowStackingTest, TheControlPagesWindowsStayAboveTheMainWindowAfterClicksOnTheListAndCanvas)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs xdotool (tools/install-deps.sh --test)";
    CTarqoView& view = *m_frame->View();
    apptest::AddMeasurement(view, "stack", "ctl", 32, 24, 40, [](int k, int p) {
        return std::int16_t(100 + (k * 7 + p) % 50);
    });
    auto& sheet = *static_cast<CInfoSheet*>(m_frame->InfoView());
    sheet.ShowPage(CInfoSheet::ControlPage);
    CControlView& page = sheet.Control();
    ASSERT_TRUE(guitest::WaitFor([&] { return page.isVisible() && page.showOption->isEnabled(); }, kLongWait));
    page.analogDetail->click();
    ASSERT_TRUE(page.analogDetailSet->isEnabled());
    page.analogDetailSet->click();
    page.showOption->click();
    QWidget& option = page.OptionWindow();
    QWidget& detail = page.AnalogDetailWindow();
    ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(option.winId()) && Viewable(detail.winId()); }, kLongWait));
    EXPECT_EQ(TransientFor(option), m_frame->winId());
    EXPECT_EQ(TransientFor(detail), m_frame->winId());
    // Both over the canvas, side by side.
    const QWidget& canvas = *view.viewport();
    option.move(canvas.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(guitest::WaitFor([&] { return PlacedAsKnown(option); }, kLongWait));
    detail.move(FrameOf(option).topRight() + QPoint(10, 0));
    ASSERT_TRUE(guitest::WaitFor([&] { return PlacedAsKnown(detail); }, kLongWait));

    // The clicks land where the program shows the row and the spot.
    ASSERT_TRUE(guitest::WaitFor([&] { return PlacedAsKnown(*m_frame); }, kLongWait));
    auto* memList = m_frame->findChild<CMemListView*>();
    ASSERT_TRUE(memList && memList->list->topLevelItemCount() > 0);
    QTreeWidget& list = *memList->list;
    const QRect row = list.visualItemRect(list.topLevelItem(0));
    const QPoint onRow = list.viewport()->mapToGlobal(QPoint(row.left() + 30, row.center().y()));
    // An empty canvas spot that neither window covers.
    std::optional<QPoint> spot;
    for (int y = canvas.height() - 15; y > 0 && !spot; y -= 25)
        for (int x = canvas.width() - 15; x > 0 && !spot; x -= 25) {
            const QPoint at = canvas.mapToGlobal(QPoint(x, y));
            if (!FrameOf(option).adjusted(-8, -8, 8, 8).contains(at) &&
                !FrameOf(detail).adjusted(-8, -8, 8, 8).contains(at))
                spot = at;
        }
    ASSERT_TRUE(spot) << "no empty canvas spot left uncovered";
    const QPoint onCanvas = *spot;
    // The row last: it makes the measurement current again, so the option
    // window's controls are enabled again for the clicks below.
    for (const auto& [where, at] : {std::pair<const char*, QPoint>{"an empty canvas spot", onCanvas},
                                    std::pair<const char*, QPoint>{"a memory-list row", onRow}}) {
        SCOPED_TRACE(where);
        ClickAt(at);
        EXPECT_TRUE(guitest::WaitFor([&] { return ActiveWindow() == m_frame->winId(); }, kLongWait));
        EXPECT_TRUE(guitest::WaitFor([&] { return Above(option, *m_frame) && Above(detail, *m_frame); }, kLongWait))
            << "display option above: " << Above(option, *m_frame)
            << ", analog detail above: " << Above(detail, *m_frame);
    }
    // Their controls take a click of the mouse there.
    QPushButton* applyAll = Button(detail, "Apply All");
    ASSERT_TRUE(applyAll);
    int applied = 0;
    QObject::connect(applyAll, &QPushButton::clicked, [&] { ++applied; });
    ClickAt(applyAll->mapToGlobal(applyAll->rect().center()));
    EXPECT_TRUE(guitest::WaitFor([&] { return applied == 1; }, kLongWait)) << "the analog detail window is out of reach";
    QCheckBox* xUnit = page.OptionWindow().xUnit;
    ASSERT_TRUE(xUnit);
    ASSERT_TRUE(guitest::WaitFor([&] { return xUnit->isEnabled(); }, kLongWait));
    const bool before = xUnit->isChecked();
    ClickAt(xUnit->mapToGlobal(QPoint(8, xUnit->height() / 2)));  // its box
    EXPECT_TRUE(guitest::WaitFor([&] { return xUnit->isChecked() != before; }, kLongWait))
        << "the display option window is out of reach";
}

TEST_F(WindowStackingTest, AMessageBoxWhileTheAcquisitionWindowIsMinimisedIsOnTheScreen)
{
    CDlgAcquis& acquisition = OpenAcquisitionWindow();
    const QRect screen = QApplication::primaryScreen()->geometry();
    struct Case {
        const char* what;
        bool waitForTheWindowManager;  // the main window active before the message
    };
    const Case cases[] = {
        {"raised as the page changes", false},
        {"raised later, the main window active", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkIn(acquisition);
        // Another page: the acquisition window is minimised.
        Sheet().ShowPage(CInfoSheet::ControlPage);
        ASSERT_TRUE(acquisition.isMinimized());
        if (c.waitForTheWindowManager) {
            ASSERT_TRUE(Steady([&] {
                return !Viewable(acquisition.winId()) && ActiveWindow() == m_frame->winId() &&
                       QApplication::activeWindow() == m_frame.get();
            }));
        }
        bool viewable = false, onScreen = false, aboveMain = false, overAShownWindow = false;
        WhenShown<QMessageBox>([&](QMessageBox& b) {
            viewable = Viewable(b.winId());
            aboveMain = guitest::WaitFor([&] { return Above(b, *m_frame); }, kLongWait);
            // Its frame as the window manager placed it.
            onScreen = Steady([&] { return Framed(b) && screen.contains(FrameOf(b)); });
            // The window it stands above for the window manager is on the
            // screen: a box above an iconified window goes (or stays) off
            // the screen with it.
            const WId owner = TransientFor(b);
            overAShownWindow = owner && Viewable(owner);
            b.button(QMessageBox::Ok)->click();
        });
        // A recording refused: no camera memory for a page.
        app.m_hx02MemSize = 0;
        acquisition.OnStart();
        app.m_hx02MemSize = 512;
        EXPECT_TRUE(viewable);
        EXPECT_TRUE(aboveMain);
        EXPECT_TRUE(onScreen);
        EXPECT_TRUE(overAShownWindow);
        EXPECT_TRUE(acquisition.isMinimized());
        Sheet().ShowPage(CInfoSheet::AcquisitionPage);
        ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(acquisition.winId()); }, kLongWait));
    }
}

// The acquisition window stacks as a window of its own: a click on the main
// window brings the main window over it. "Open Acquisition Window" then
// brings it back in front, the active window.
TEST_F(WindowStackingTest, OpenAcquisitionWindowBringsTheCoveredWindowToTheFront)
{
    if (QStandardPaths::findExecutable("xdotool").isEmpty())
        GTEST_SKIP() << "needs xdotool (tools/install-deps.sh --test)";
    CDlgAcquis& acquisition = OpenAcquisitionWindow();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WorkIn(acquisition);
        // A spot of the canvas that no other window covers.
        const QWidget& canvas = *m_frame->View()->viewport();
        std::optional<QPoint> spot;
        for (int y = canvas.height() - 15; y > 0 && !spot; y -= 25)
            for (int x = canvas.width() - 15; x > 0 && !spot; x -= 25) {
                const QPoint at = canvas.mapToGlobal(QPoint(x, y));
                bool covered = false;
                for (const QWidget* w : QApplication::topLevelWidgets())
                    covered = covered || (w != m_frame.get() && w->isVisible() &&
                                          FrameOf(*w).adjusted(-8, -8, 8, 8).contains(at));
                if (!covered)
                    spot = at;
            }
        ASSERT_TRUE(spot) << "no canvas spot left uncovered";
        ASSERT_TRUE(ClickAt(*spot)) << "the program did not take the click on the canvas in";
        // The window manager and the program both have the main window
        // active, over the acquisition window, as after a user's click.
        ASSERT_TRUE(Steady([&] {
            return ActiveWindow() == m_frame->winId() && QApplication::activeWindow() == m_frame.get() &&
                   Above(*m_frame, acquisition);
        })) << "the click did not cover the acquisition window; active: " << Name(ActiveWindow());
        QWidget* page = Sheet().GetPage(CInfoSheet::AcquisitionPage);
        ASSERT_TRUE(page);
        Click(*page, "Open Acquisition Window");
        EXPECT_TRUE(guitest::WaitFor([&] { return InFront(acquisition); }, kLongWait))
            << "above the main window: " << Above(acquisition, *m_frame) << "; active: " << Name(ActiveWindow());
    }
}

QCheckBox* CheckBox(QWidget& window, const QString& text)
{
    for (QCheckBox* b : window.findChildren<QCheckBox*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A side window that a check box, a button or a command opens beside its
// owner covers neither its owner's title bar (its close and minimise
// buttons) nor the main window's, and lies inside the screen: the
// acquisition window's ROI and dual windows, the activation map beside its
// control window, the vector window's control panel.
TEST_F(WindowStackingTest, ASideWindowOpensClearOfItsOwnersAndTheMainWindowsTitleBars)
{
    CDlgAcquis& acquisition = OpenAcquisitionWindow();
    apptest::AddMeasurement(*m_frame->View(), "side", "side", 32, 24, 40, [](int k, int p) {
        const double t = k - 5 - (p % 32) / 4.0;
        return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
    });
    struct Opened {
        QWidget* window = nullptr;
        QWidget* owner = nullptr;
    };
    struct Case {
        const char* what;
        std::function<Opened()> open;
        std::function<void(Opened&)> close;
        const char* shot;
    };
    const auto tick = [&](const QString& text, bool on) {
        QCheckBox* box = CheckBox(acquisition, text);
        EXPECT_TRUE(box) << text.toStdString();
        if (box && box->isChecked() != on)
            box->click();
    };
    const auto shownTitled = [](const QString& title) -> QWidget* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title)
                return w;
        return nullptr;
    };
    const Case cases[] = {
        {"ROI Monitor, from its check box",
         [&] {
             tick("ROI Monitor", true);
             return Opened{shownTitled("ROI Monitor"), &acquisition};
         },
         [&](Opened&) { tick("ROI Monitor", false); }, nullptr},
        {"ROI Monitor, from its check box, the acquisition window monitoring on its large display",
         [&] {
             Click(acquisition, "Monitor(F2)");
             Click(acquisition, "Large");
             tick("ROI Monitor", true);
             return Opened{shownTitled("ROI Monitor"), &acquisition};
         },
         [&](Opened&) { tick("ROI Monitor", false); }, "roi-monitor-beside-acquisition-1366.png"},
        {"dual calculation window, from its check box with channel Dual",
         [&] {
             for (QComboBox* c : acquisition.findChildren<QComboBox*>())
                 if (c->findText("Dual") >= 0) {
                     c->setCurrentIndex(c->findText("Dual"));
                     emit c->activated(c->currentIndex());
                 }
             tick("dual calculation process", true);
             return Opened{acquisition.DualWindow(), &acquisition};
         },
         [&](Opened&) { tick("dual calculation process", false); }, nullptr},
        {"activation map beside its control window",
         [&] {
             EXPECT_TRUE(m_frame->OnCommand(ID_SHOW_ACTIVATION_MAP));
             auto* control = m_frame->findChild<CDlgActivationMap*>();
             return Opened{control ? control->MapWindow() : nullptr, control};
         },
         [](Opened& o) { static_cast<CModelessWindow*>(o.owner)->DestroyWindow(); }, nullptr},
        {"vector control panel beside the vector window",
         [&] {
             EXPECT_TRUE(m_frame->OnCommand(ID_SHOW_CONDUCTION_VECTOR));
             auto* control = m_frame->findChild<CDlgPeekTimeVectorCtrl*>();
             return Opened{control, control ? control->parentWidget()->window() : nullptr};
         },
         [](Opened& o) { static_cast<CModelessWindow*>(o.owner)->DestroyWindow(); }, nullptr},
    };
    const QRect screen = QApplication::primaryScreen()->geometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o = c.open();
        ASSERT_TRUE(o.window && o.owner);
        QWidget& side = *o.window;
        QWidget& owner = *o.owner;
        const auto clear = [&] {
            const QRect frame = FrameOf(side);
            return !frame.intersects(TitleBar(owner)) && !frame.intersects(TitleBar(*m_frame)) &&
                   screen.contains(frame);
        };
        const auto settled = [&] { return Framed(side) && Framed(owner) && Framed(*m_frame) && clear(); };
        // It stands clear once the window manager and the program have
        // placed it, and stays so.
        EXPECT_TRUE(Steady(settled))
            << Describe(side) << " at " << FrameOf(side).x() << "," << FrameOf(side).y() << " "
            << FrameOf(side).width() << "x" << FrameOf(side).height() << "; its owner's title bar "
            << TitleBar(owner).x() << "," << TitleBar(owner).y() << " " << TitleBar(owner).width() << "x"
            << TitleBar(owner).height() << ", the main window's " << TitleBar(*m_frame).y() << "+"
            << TitleBar(*m_frame).height();
        if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); c.shot && !shots.isEmpty())
            QApplication::primaryScreen()->grabWindow(0).save(shots + "/" + c.shot);
        c.close(o);
        // Off the screen before the next case opens its window.
        EXPECT_TRUE(guitest::WaitFor([&] { return !side.isVisible() && !Viewable(side.winId()); }, kLongWait));
    }
}

// The window manager's close request (WM_DELETE_WINDOW), as a window manager
// that draws a close box sends it when the box is clicked.
void AskToClose(const QWidget& w)
{
    xcb_connection_t* c = wmview::Connection();
    ASSERT_TRUE(c);
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = xcb_window_t(w.winId());
    e.type = wmview::Atom("WM_PROTOCOLS");
    e.data.data32[0] = wmview::Atom("WM_DELETE_WINDOW");
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, e.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(c);
}

// The activation map window and the vector window's control panel have no
// close of their own: they go with their control window. The window manager
// is asked for no close box (its hints allow moving, not closing), and a
// close request it sends all the same closes the pair, as the control
// window's "Close" does.
TEST_F(WindowStackingTest, AWindowWithoutACloseOfItsOwnShowsNoCloseBoxAndClosesWithItsOwner)
{
    apptest::AddMeasurement(*m_frame->View(), "close", "close", 32, 24, 40, [](int k, int p) {
        const double t = k - 5 - (p % 32) / 4.0;
        return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
    });
    struct Case {
        const char* what;
        CommandId command;
        std::function<std::pair<QWidget*, CModelessWindow*>()> find;  // the window and its owner
        const char* shot;
    };
    const Case cases[] = {
        {"activation map window", ID_SHOW_ACTIVATION_MAP,
         [&]() -> std::pair<QWidget*, CModelessWindow*> {
             auto* control = m_frame->findChild<CDlgActivationMap*>();
             return {control ? control->MapWindow() : nullptr, control};
         },
         "activation-map-titlebar-1366.png"},
        {"vector control panel", ID_SHOW_CONDUCTION_VECTOR,
         [&]() -> std::pair<QWidget*, CModelessWindow*> {
             auto* panel = m_frame->findChild<CDlgPeekTimeVectorCtrl*>();
             return {panel, panel ? qobject_cast<CModelessWindow*>(panel->parentWidget()->window()) : nullptr};
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_frame->OnCommand(c.command));
        auto [window, owner] = c.find();
        ASSERT_TRUE(window && owner && owner->IsOpen());
        ASSERT_TRUE(Steady([&] { return Framed(*window); }));
        const std::vector<unsigned long> hints = MotifHints(window->winId());
        ASSERT_GE(hints.size(), 3u) << "no _MOTIF_WM_HINTS";
        constexpr unsigned long kFunctions = 1, kAll = 1, kClose = 32;
        EXPECT_TRUE(hints[0] & kFunctions) << "the hints name no functions: every one is allowed";
        EXPECT_FALSE(hints[1] & (kAll | kClose)) << "functions " << hints[1] << " allow closing";
        if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); c.shot && !shots.isEmpty()) {
            // The picture computed, as the user sees the window.
            if (QPushButton* recalc = Button(*owner, "Re-Calc."))
                recalc->click();
            Steady([&] { return Framed(*window); });
            const QRect frame = FrameOf(*window);
            QApplication::primaryScreen()
                ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                .save(shots + "/" + c.shot);
        }
        AskToClose(*window);
        EXPECT_TRUE(guitest::WaitFor([&] { return !owner->IsOpen() && !window->isVisible(); }, kLongWait))
            << "the close request left " << (owner->IsOpen() ? "its owner" : "the window") << " open";
        if (owner->IsOpen())
            owner->DestroyWindow();
        EXPECT_TRUE(guitest::WaitFor([&] { return !Viewable(window->winId()); }, kLongWait));
    }
}

// A question asked while a busy window is on the screen, through the
// programs' own message boxes: Glimsett's "already exits!" during a drop,
// under its "File is Copying" window (which stays on top of every window),
// and a message during a calculation under Falvora's progress window. The
// box stands above the busy window for the window manager, on the screen.
class QuestionOverBusyWindowTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (!std::getenv("QV_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (run-on-screen.sh --wm)";
        platform::SharedSection::SetPrivateMemory(true);
        testenv::WriteFile(m_install.Path() / "setup" / "color.csv", "0,0,0\r\n255,255,255\r\n");
        m_captured = msg::SetPresenter(nullptr);
    }
    void TearDown() override
    {
        if (m_captured)
            msg::SetPresenter(m_captured);
        platform::SharedSection::SetPrivateMemory(false);
        StartedAppTest::TearDown();
    }

    msg::Presenter* m_captured = nullptr;
    testenv::ScopedInstallFolder m_install;
    testenv::TempDir m_dir;
};

// The shown top-level window of class `className`.
QWidget* ShownWindowOf(const char* className)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(className))
            return w;
    return nullptr;
}

TEST_F(QuestionOverBusyWindowTest, AQuestionStandsAboveTheBusyWindowOfItsProgram)
{
    namespace fs = std::filesystem;
    // Glimsett's folder holds a.dml; another folder holds a different a.dml.
    const fs::path folder = m_dir / "runs";
    const fs::path other = m_dir / "other";
    viewerfx::WriteDml(folder / "a.dml", 40, 0, 1, 0, "");
    viewerfx::WriteDml(other / "a.dml", 99, 0, 2, 0, "dropped");
    viewer::WriteStartFolder(folder.string());
    viewer::WriteDataKind(1);
    const std::string before = testenv::ReadFile(folder / "a.dml");

    struct Case {
        const char* what;
        const char* program;
        const char* busyClass;
        std::function<std::unique_ptr<QWidget>()> open;  // the program's main window
        std::function<void(QWidget&)> ask;
        const char* shot;  // QV_SHOTS_DIR: the screen while the question is up
    };
    const Case cases[] = {
        {"Glimsett: a drop from another program onto a folder that holds the file", "Glimsett", "CDlgFileCopy",
         [] { return std::make_unique<CGlimsettFrame>(); },
         [&](QWidget& main) {
             CDataView& list = *static_cast<CGlimsettFrame&>(main).DataView();
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((other / "a.dml").string()))});
             const QPointF at(10, 10);
             QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(list.viewport(), &enter);
             QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(list.viewport(), &drop);
         },
         "glimsett-already-exists-drop-1366.png"},
        {"Falvora: a message during a calculation that shows its progress window", "Falvora", "CDlgCalcProcess",
         [] { return std::make_unique<CMainFrame>(); },
         [](QWidget&) {
             processing::ScopedProgress progress(100);
             progress.Set(50);
             msg::Report("Error[RM 0293]:Drift Line no calculation!");
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::QtMessagePresenter presenter(c.program);
        msg::SetPresenter(&presenter);
        std::unique_ptr<QWidget> main = c.open();
        main->show();
        ASSERT_TRUE(guitest::WaitFor([&] { return Viewable(main->winId()); }, kLongWait));
        main->activateWindow();
        bool asked = false, busyShown = false, standsAbove = false, above = false, boxViewable = false;
        std::string stacking;
        WhenShown<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            QWidget* busy = ShownWindowOf(c.busyClass);
            busyShown = busy && guitest::WaitFor([&] { return Viewable(busy->winId()); }, kLongWait);
            boxViewable = Viewable(box.winId());
            if (busyShown) {
                // The window manager keeps the box above the busy window
                // (transient for it), and has stacked it there.
                standsAbove = TransientFor(box) == busy->winId();
                above = guitest::WaitFor([&] { return Above(box, *busy); }, kLongWait);
            }
            for (const WId id : Stacking())
                stacking += Name(id) + " | ";
            if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); c.shot && !shots.isEmpty()) {
                guitest::WaitFor([&] { return ActiveWindow() == box.winId(); }, kLongWait);
                box.repaint();
                wmview::CatchUp();
                QApplication::primaryScreen()->grabWindow(0).save(shots + "/" + c.shot);
            }
            QAbstractButton* cancel = box.button(QMessageBox::Cancel);
            (cancel ? cancel : box.button(QMessageBox::Ok))->click();
        });
        c.ask(*main);
        EXPECT_TRUE(asked);
        EXPECT_TRUE(busyShown) << c.busyClass << " was not on the screen while the question was asked";
        EXPECT_TRUE(boxViewable);
        EXPECT_TRUE(standsAbove) << "the question does not stand above the busy window";
        EXPECT_TRUE(above) << "the question is under the busy window; stacking bottom to top: " << stacking;
        if (auto* frame = dynamic_cast<CMainFrame*>(main.get()))
            frame->View()->Windows().DestroyAll();
        msg::SetPresenter(nullptr);
    }
    // Cancel kept the folder's own file.
    EXPECT_EQ(testenv::ReadFile(folder / "a.dml"), before);
}

}  // namespace window_stacking_test
