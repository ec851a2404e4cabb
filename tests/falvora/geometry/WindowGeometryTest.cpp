// Every window readable at its default size on the screen the test runs on
// (CTest runs the program on a 1366 x 768 and on a 1920 x 1080 virtual X
// screen, and on the 1366 x 768 one once more under a window manager that
// frames the windows, run-on-screen.sh): Falvora's main window with each
// side-panel page, every window of the window set and every dialog a command
// of the menus opens (on a measurement), and the main windows of Tovrelle,
// Glimsett and Pexmora; and windows that one command opens together (a
// control window and its map window) stand beside each other where the
// screen has room. Under the window manager every window's frame (title bar
// and borders) must lie on the screen, and the main window's stored place
// comes back frame for frame, start after start. A failure names the window
// and the control (or the other window).
#include "WindowGeometryCheck.h"
#include "support/WindowManagerView.h"
#include "falvora/gui/CanvasMeasurement.h"
#include "falvora/gui/StartedAppTest.h"

#include "acquisition/Hx02Camera.h"
#include "analysis/propagation/gui/CDlgPeekTimeVector.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/UsbTransport.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "platform/FileDialogs.h"
#include "platform/Profile.h"
#include "platform/gui/QtMessagePresenter.h"
#include "thumbnails/gui/CPexmoraFrame.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TileFixture.h"
#include "tilepanel/gui/CMainFrame.h"
#include "tilepanel/gui/CTovrelleView.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

using geometrycheck::Failure;

// Rectangles in failures as x,y width x height.
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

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

using wmview::Framed;
using wmview::kLongWait;

// The screen has a window manager that frames the windows (run-on-screen.sh --wm).
bool UnderWindowManager()
{
    return std::getenv("QV_WINDOW_MANAGER") != nullptr;
}

// Lets the X server map, place and paint what changed: every shown window
// (a minimised one aside) is on the screen, and the program has caught up
// with the X server.
void Settle()
{
    wmview::Steady([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w->windowHandle() && !w->windowHandle()->isExposed())
                return false;
        return true;
    });
}

// Under a window manager, waits until it has framed `w` and the frame stands
// where the program puts it (`placed`), both steady; false when the window
// got no frame. The window manager frames and moves windows asynchronously.
bool WaitForFrame(const QWidget& w, const std::function<bool()>& placed)
{
    if (!UnderWindowManager())
        return true;
    if (!wmview::Steady([&] { return Framed(w); }))
        return false;
    wmview::Steady([&] { return Framed(w) && placed(); });
    return true;
}

// ... its frame inside its screen's available area.
bool WaitForFrameOnScreen(const QWidget& w)
{
    return WaitForFrame(w, [&w] {
        return !w.screen() || w.screen()->availableGeometry().contains(geometrycheck::FrameOf(w));
    });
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
        if (!WaitForFrameOnScreen(window))
            Record({{window.metaObject()->className() + std::string(" \"") + window.windowTitle().toStdString() + "\"",
                     "", "no frame from the window manager"}});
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
            if (w && WaitForFrameOnScreen(*w))
                together.push_back(w);
        // A window placed beside another one once that one is framed.
        if (UnderWindowManager())
            wmview::Steady([&] { return geometrycheck::CheckSideBySide(together).empty(); });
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
    // crosses the picture from left to right. It has a name, as a recording
    // opened from its file has, for the dialogs that put it in their titles.
    CRmData* Measurement(CTarqoView& view)
    {
        if (CRmData* d = view.GetCurrentData())
            return d;
        CRmData* d =
            apptest::AddMeasurement(view, "geom", std::to_string(m_added++), 64, 48, 40, [](int k, int p) {
                const int x = p % 64;
                const double t = k - 5 - x / 8.0;
                return std::int16_t(t < 0 ? 100 : 100 + int(900 * std::exp(-t / 12.0)));
            });
        if (d) {
            char name[32];
            std::snprintf(name, sizeof name, "heart(%02d)", m_added);
            d->m_info.displayName = name;
        }
        return d;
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
    // The windows it opens with it (the canvas map).
    for (const QPointer<QWidget>& w : VisibleWindows())
        if (w && w != &frame && IsOurs(*w))
            Check(*w);
    EXPECT_GE(m_checked.size(), 2u);
}

TEST_F(WindowGeometryTest, MainWindowKeepsItsFrameAcrossStarts)
{
    // The main window's place in the profile is its frame's rectangle (title
    // bar and borders included): the window comes back with its frame
    // there, inside the screen's free area, and a start and its exit leave
    // the stored rectangle as it was, start after start.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* what;
        std::optional<QRect> stored;  // none: the first start
        QRect frame;
    };
    const Case cases[] = {
        {"first start: the default size at the top-left corner, as much as the screen holds", std::nullopt,
         QRect(area.topLeft(), QSize(1200, 900).boundedTo(area.size()))},
        {"a stored place", QRect(100, 60, 900, 600), QRect(100, 60, 900, 600)},
        {"a stored place off the screen's top-left corner", QRect(area.left() - 40, area.top() - 30, 700, 500),
         QRect(area.topLeft(), QSize(700, 500))},
    };
    platform::Profile& profile = app.GetProfile();
    const auto stored = [&] {
        return QRect(QPoint(profile.GetInt("Settings", "left", -1), profile.GetInt("Settings", "top", -1)),
                     QPoint(profile.GetInt("Settings", "right", -1) - 1, profile.GetInt("Settings", "bottom", -1) - 1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored) {
            profile.WriteInt("Settings", "left", c.stored->left());
            profile.WriteInt("Settings", "top", c.stored->top());
            profile.WriteInt("Settings", "right", c.stored->left() + c.stored->width());
            profile.WriteInt("Settings", "bottom", c.stored->top() + c.stored->height());
            profile.WriteInt("Settings", "showCmd", 1);
        }
        // The start that reads the case's place, then three restarts, each
        // from what the one before stored.
        for (int start = 1; start <= 4; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            CMainFrame frame;
            frame.ShowPlaced();
            EXPECT_TRUE(WaitForFrame(frame, [&] { return geometrycheck::FrameOf(frame) == c.frame; }))
                << "no frame from the window manager";
            EXPECT_EQ(geometrycheck::FrameOf(frame), c.frame);
            if (start == 1)
                Check(frame);
            EXPECT_TRUE(frame.close());
            EXPECT_EQ(stored(), c.frame);
        }
    }
}

TEST_F(WindowGeometryTest, MainWindowKeepsItsNormalFrameAfterAMaximisedExit)
{
    // Under a window manager a maximised window's frame is thinner than the
    // normal one. The stored place is the frame at the normal size and
    // place, whatever state the window ends in, start after start: shown
    // maximised at the program's start and brought back to the normal size
    // (at the stored place), shown normal and maximised by the user, shown
    // maximised from the profile, and shown normal at the stored place.
    ASSERT_TRUE(UnderWindowManager()) << "needs a window manager that frames the window";
    const QRect kept(QPoint(99, 30), QPoint(1000, 654));  // stored as (99,30,1001,655)
    platform::Profile& profile = app.GetProfile();
    profile.WriteInt("Settings", "left", 99);
    profile.WriteInt("Settings", "top", 30);
    profile.WriteInt("Settings", "right", 1001);
    profile.WriteInt("Settings", "bottom", 655);
    profile.WriteInt("Settings", "showCmd", 1);
    const auto stored = [&] {
        return QRect(QPoint(profile.GetInt("Settings", "left", -1), profile.GetInt("Settings", "top", -1)),
                     QPoint(profile.GetInt("Settings", "right", -1) - 1, profile.GetInt("Settings", "bottom", -1) - 1));
    };
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const auto maximised = [&](const CMainFrame& f) {
        return f.isMaximized() && Framed(f) && geometrycheck::FrameOf(f).width() == area.width();
    };
    const struct {
        const char* what;
        int showCmd;    // stored before the start
        bool maximise;  // the user maximises the window shown normal
        int stored;     // "showCmd" at the exit
    } starts[] = {
        {"shown maximised before any frame was seen, then back to the normal size", 3, false, 1},
        {"shown normal, then maximised by the user", 1, true, 3},
        {"shown maximised from the profile", 3, false, 3},
        {"shown normal at the stored place", 1, false, 1},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE(s.what);
        profile.WriteInt("Settings", "showCmd", s.showCmd);
        CMainFrame frame;
        frame.ShowPlaced();
        if (s.showCmd == 3) {
            ASSERT_TRUE(wmview::Steady([&] { return maximised(frame); }));
            if (s.stored == 1) {
                frame.showNormal();
                ASSERT_TRUE(wmview::Steady(
                    [&] { return !frame.isMaximized() && Framed(frame) && geometrycheck::FrameOf(frame) == kept; }))
                    << "the frame is at " << geometrycheck::FrameOf(frame).x() << ","
                    << geometrycheck::FrameOf(frame).y() << " " << geometrycheck::FrameOf(frame).width() << "x"
                    << geometrycheck::FrameOf(frame).height();
            }
        } else {
            ASSERT_TRUE(WaitForFrame(frame, [&] { return geometrycheck::FrameOf(frame) == kept; }));
            EXPECT_EQ(geometrycheck::FrameOf(frame), kept);
            Check(frame);
        }
        if (s.maximise) {
            frame.showMaximized();
            ASSERT_TRUE(wmview::Steady([&] { return maximised(frame); }));
        }
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(stored(), kept);
        EXPECT_EQ(profile.GetInt("Settings", "showCmd", -1), s.stored);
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

TEST_F(WindowGeometryTest, TovrellesThreeDControlBesideItsWindow)
{
    // Tovrelle's 3D control opens beside the tiles' window, its frame on the
    // screen and off that window's title bar and buttons, also when the
    // window stands at the screen's right edge (where Tovrelle comes up on a
    // 1366-pixel screen).
    tiletest::SharedMeasurement m(16, 16, 4);
    auto doc = std::make_shared<CTovrelleDoc>();
    doc->TakeMessage(m.Msg());
    CTovrelleView view(doc);
    view.OnInitialUpdate();
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    view.setGeometry(QRect(area.right() + 1 - 1001, area.top() + 20, 1000, 700));
    view.show();
    Check(view);
    view.On3DImage();
    ASSERT_NE(view.Dlg3D(), nullptr);
    const QWidget& control = *view.Dlg3D();
    Check(control);
    const std::vector<const QWidget*> together = {&view, &control};
    if (UnderWindowManager())
        wmview::Steady([&] { return geometrycheck::CheckSideBySide(together).empty(); });
    Record(geometrycheck::CheckSideBySide(together));
    EXPECT_TRUE(m_checked.count("CDlg3D_Ctrl"));
}

TEST_F(WindowGeometryTest, AcquisitionWindowLargeDisplay)
{
    // The acquisition window opened from the Acquisition page on the
    // simulated camera: its frame on the screen; then monitoring with the
    // large display: "Stop(F2)" in sight without scrolling, and every other
    // control on the screen once scrolled to.
    auto sim = SimHx02Camera::Create();
    TheCamera().SetTransport(sim->MakeTransport());
    app.m_cameraOnline = 1;
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(WaitForFrameOnScreen(frame));
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    ASSERT_TRUE(sheet);
    sheet->ShowPage(CInfoSheet::AcquisitionPage);
    auto* page = frame.findChild<CAcquisView*>();
    ASSERT_TRUE(page);
    // A new user's sampling field is empty: the user types one first.
    page->samplingEdit->setText("1.00");
    emit page->samplingEdit->textEdited("1.00");
    const auto buttonIn = [](QWidget& w, const QString& text) -> QPushButton* {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    };
    ASSERT_TRUE(buttonIn(*page, "Open Acquisition Window"));
    buttonIn(*page, "Open Acquisition Window")->click();
    CDlgAcquis* opened = TheAcquisitionWindow();
    ASSERT_TRUE(opened && opened->IsOpen());
    CDlgAcquis& window = *opened;
    Check(window);
    const auto button = [&](const QString& text) { return buttonIn(window, text); };
    ASSERT_TRUE(button("Monitor(F2)") && button("Large"));
    button("Monitor(F2)")->click();
    button("Large")->click();
    ASSERT_EQ(window.ImageBox()->size(), QSize(768, 512));
    Check(window);
    const QRect screen = QApplication::primaryScreen()->geometry();
    const auto onScreen = [&](const QWidget& w) {
        return screen.contains(QRect(w.mapToGlobal(QPoint(0, 0)), w.size())) &&
               w.visibleRegion().boundingRect() == w.rect();
    };
    QPushButton* stop = button("Stop(F2)");
    ASSERT_TRUE(stop);
    EXPECT_TRUE(onScreen(*stop)) << "Stop(F2) at " << QRect(stop->mapToGlobal(QPoint(0, 0)), stop->size()).y();
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QWidget* inside = scroll->widget();
    ASSERT_TRUE(inside);
    for (QWidget* w : inside->findChildren<QWidget*>()) {
        const auto* b = qobject_cast<QAbstractButton*>(w);
        if (!w->isVisible() || !(b || qobject_cast<QComboBox*>(w) || qobject_cast<QScrollBar*>(w)))
            continue;
        scroll->ensureWidgetVisible(w, 0, 0);
        Settle();
        EXPECT_TRUE(onScreen(*w)) << w->metaObject()->className() << " " << (b ? b->text().toStdString() : "");
    }
    button("Stop(F2)")->click();
    window.close();
    Settle();
    TheCamera().SetTransport(nullptr);
}

TEST_F(WindowGeometryTest, ConductionVelocityWindowAtLargestZoomAndLength)
{
    // The conduction velocity window opened by its command on a 64 x 48
    // measurement, then " x9" chosen in its panel's zoom box and the Length
    // bar's thumb drawn to its top (100): the picture, the map with the room
    // of the longest arrows around it, is 2888 x 2712 pixels. The window's
    // and the panel's frames (title bars) stay on the screen beside each
    // other, the two read-out lines show whole under the picture's area, the
    // picture scrolls to each of its corners, and "Export BMP" writes the map
    // alone.
    CMainFrame frame;
    frame.show();
    ASSERT_TRUE(WaitForFrameOnScreen(frame));
    CTarqoView& view = *frame.View();
    // Shown inverted, its rising wave front activates every pixel.
    Measurement(view)->m_info.inverse = 1;
    ASSERT_TRUE(frame.OnCommand(ID_SHOW_CONDUCTION_VECTOR));
    auto* window = view.Windows().Find<CDlgPeekTimeVector>();
    ASSERT_TRUE(window && window->IsOpen());
    CDlgPeekTimeVectorCtrl* panel = window->ControlPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(WaitForFrameOnScreen(*window) && WaitForFrameOnScreen(*panel));

    auto* zoom = panel->findChild<QComboBox*>();
    ASSERT_TRUE(zoom);
    zoom->setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(zoom, &end);
    ASSERT_EQ(zoom->currentText(), " x9");
    ASSERT_EQ(window->Zoom(), 11);
    QScrollBar* length = nullptr;
    for (QScrollBar* bar : panel->findChildren<QScrollBar*>())
        if (bar->minimum() == 1 && bar->maximum() == 100 && !length)
            length = bar;
    ASSERT_TRUE(length);
    length->setSliderPosition(length->minimum());
    length->triggerAction(QAbstractSlider::SliderMove);
    ASSERT_EQ(window->ArrowLength(), 100);
    ASSERT_EQ(window->Picture().size(), QSize(2888, 2712));

    const QRect area = QApplication::primaryScreen()->availableGeometry();
    const std::vector<const QWidget*> together = {window, panel};
    const auto placed = [&] {
        return area.contains(geometrycheck::FrameOf(*window)) && area.contains(geometrycheck::FrameOf(*panel)) &&
               geometrycheck::CheckSideBySide(together).empty();
    };
    if (UnderWindowManager())
        wmview::Steady(placed);
    EXPECT_TRUE(area.contains(geometrycheck::FrameOf(*window))) << ::testing::PrintToString(geometrycheck::FrameOf(*window));
    EXPECT_TRUE(area.contains(geometrycheck::FrameOf(*panel))) << ::testing::PrintToString(geometrycheck::FrameOf(*panel));
    Record(geometrycheck::CheckSideBySide(together));
    Check(*window);
    Check(*panel);

    // On the screen, and (a control) not cut by its parent.
    const auto inScreen = [&](const QWidget& w) {
        return area.contains(QRect(w.mapToGlobal(QPoint(0, 0)), w.size()));
    };
    const auto onScreen = [&](const QWidget& w) {
        return inScreen(w) && w.visibleRegion().boundingRect() == w.rect();
    };
    auto* scroll = window->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll && scroll->widget());
    QWidget& picture = *scroll->widget();
    ASSERT_EQ(picture.size(), window->Picture().size());
    EXPECT_TRUE(inScreen(*scroll->viewport()));
    // Each corner of the picture scrolled into sight.
    for (const QPoint corner : {QPoint(0, 0), QPoint(2887, 0), QPoint(0, 2711), QPoint(2887, 2711)}) {
        scroll->ensureVisible(corner.x(), corner.y(), 1, 1);
        Settle();
        EXPECT_TRUE(scroll->viewport()->rect().contains(picture.mapTo(scroll->viewport(), corner)))
            << corner.x() << "," << corner.y();
    }
    // The mouse over a vector near the map's centre and a click there write
    // both lines.
    const CvTables& tables = window->Tables();
    QPoint vector(-1, -1);
    for (int r = 0; r < 24 && vector.x() < 0; r += 2)
        for (const int y : {24 - r, 24 + r})
            for (int x = 2; x < 62 && vector.x() < 0; x += 2)
                if (y > 0 && y < 47 && tables.activation[tables.Index(y, x)] != -1)
                    vector = QPoint(x, y);
    ASSERT_GE(vector.x(), 0) << "no vector with an activation";
    const QPoint centre = window->MapOrigin() + vector * 11;
    scroll->ensureVisible(centre.x(), centre.y());
    Settle();
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(centre), picture.mapToGlobal(QPointF(centre)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&picture, &e);
    }
    EXPECT_FALSE(window->ReadOutText().isEmpty());
    EXPECT_FALSE(window->SelectionText().isEmpty());
    const auto labels = window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(labels.size(), 2);
    for (const QLabel* label : labels) {
        EXPECT_TRUE(onScreen(*label)) << label->text().toStdString() << " at "
                                      << ::testing::PrintToString(QRect(label->mapToGlobal(QPoint(0, 0)), label->size()));
        EXPECT_GE(label->mapTo(window, QPoint(0, 0)).y(), scroll->geometry().bottom());
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->text().toStdString();
    }

    // "Export BMP" through the save dialog: the map alone, 704 x 528.
    const std::string bmp = (root.Root() / "cv.bmp").string();
    {
        filedialog::ScopedFileAnswers answers({bmp});
        QPushButton* exportBmp = nullptr;
        for (QPushButton* b : panel->findChildren<QPushButton*>())
            if (b->text() == "Export BMP")
                exportBmp = b;
        ASSERT_TRUE(exportBmp);
        exportBmp->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
    }
    const QImage written(QString::fromStdString(bmp));
    ASSERT_EQ(written.size(), QSize(704, 528));
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32),
              window->Picture().copy(QRect(window->MapOrigin(), window->DisplaySize())).convertToFormat(
                  QImage::Format_RGB32));
    view.Windows().DestroyAll();
    Settle();
}
