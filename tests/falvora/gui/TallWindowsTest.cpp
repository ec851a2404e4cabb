// The windows whose page is taller than a low screen (the test platform's
// screen, 800 pixels high): shrunk to the screen as they open, their page
// scrolls to its
// foot, where a click on a control reaches it through the platform window's
// own search for the widget under the mouse, and a drag on the painted
// picture below the first screenful lands on the picture's own pixels.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/spatial/gui/CDlgPLOQ.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/gui/ReadableWindows.h"
#include "support/GuiWait.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

// A left-button press, move (button held) or release at window point p, sent
// to the platform window as the window system sends it.
void Send(QWidget& window, QEvent::Type type, QPoint p)
{
    QWindow* handle = window.windowHandle();
    ASSERT_TRUE(handle);
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), handle->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
}

void Click(QWidget& window, QPoint p)
{
    Send(window, QEvent::MouseButtonPress, p);
    Send(window, QEvent::MouseButtonRelease, p);
}

// Where a control's centre is in its window.
QPoint CentreIn(QWidget& window, const QWidget& control)
{
    return control.mapTo(&window, control.rect().center());
}

// The programs' window rules as a window shows (the programs install them
// for every window): the texts given their room, then the window put on
// the screen, shrunk to it where it is larger.
class ShowRules : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto& w = static_cast<QWidget&>(*watched);
            dialogs::FitTexts(w);
            dialogs::PlaceOnScreen(w);
        }
        return false;
    }
};

struct TallWindow {
    const char* name;
    std::function<CModelessWindow*(CTarqoView&)> find;
    // Opens the window on the canvas's current measurement.
    std::function<void(CTarqoView&, CModelessWindow&)> open;
    std::function<QWidget*(CModelessWindow&)> page;
    // Buttons at the page's foot, clicked in this order after scrolling
    // ("Close", the lowest, last).
    std::vector<int> foot;
    // The first of them saves a picture of the window.
    bool savesWindow;
    // Before scrolling: clicks on the first screenful that make the drag
    // possible.
    std::vector<int> first;
    // A drag on the picture, in page pixels, and what it must have changed.
    std::function<QPoint(CModelessWindow&)> dragFrom;
    std::function<QPoint(CModelessWindow&)> dragTo;
    std::function<void(CModelessWindow&)> dragDone;
};

CDlgAPD2& Apd2(CModelessWindow& w)
{
    return static_cast<CDlgAPD2&>(w);
}
CDlgPLOQ& Ploq(CModelessWindow& w)
{
    return static_cast<CDlgPLOQ&>(w);
}

const std::vector<TallWindow>& Windows()
{
    static const std::vector<TallWindow> windows = {
        {"multi-beat APD",
         [](CTarqoView& view) -> CModelessWindow* { return view.Windows().Find<CDlgAPD2>(); },
         [](CTarqoView& view, CModelessWindow&) { view.OnCommand(ID_SHOW_APD_MULTI); },
         [](CModelessWindow& w) { return Apd2(w).Page(); },
         // "Save this window", "Help", "Close".
         {1055, 57670, 1419},
         true,
         // The manual baseline range, whose markers stand at y 540 .. 640.
         {1532},
         [](CModelessWindow& w) { return QPoint(Apd2(w).MarkerX(1), 630); },
         [](CModelessWindow&) { return QPoint(80, 630); },
         [](CModelessWindow& w) { EXPECT_EQ(Apd2(w).MarkerX(1), 80); }},
        {"PLOQ",
         [](CTarqoView& view) -> CModelessWindow* { return view.Windows().Find<CDlgPLOQ>(); },
         [](CTarqoView& view, CModelessWindow& w) {
             // Nothing in the menus opens it.
             ASSERT_TRUE(view.Windows().OpenOnCurrent(w));
             // The other measurement in the lower half, its points fixed.
             Ploq(w).OnSelectSecondData(0);
             Ploq(w).OnFix();
         },
         [](CModelessWindow& w) { return Ploq(w).Page(); },
         // "circle" of the lower half, "Close".
         {1080, 1419},
         false,
         {},
         // The lower half's base point, dragged to pixel (5, 6).
         [](CModelessWindow& w) { return Ploq(w).PagePoint(1, Ploq(w).Base(1)); },
         [](CModelessWindow& w) { return Ploq(w).PagePoint(1, QPoint(5, 6)); },
         [](CModelessWindow& w) { EXPECT_EQ(Ploq(w).Base(1), QPoint(5, 6)); }},
    };
    return windows;
}

class TallWindowsTest : public StartedAppTest {};

TEST_F(TallWindowsTest, TheFootOfThePageIsReachedByScrollingAndTakesClicksAndDrags)
{
    for (const TallWindow& t : Windows()) {
        SCOPED_TRACE(t.name);
        CMainFrame frame;
        frame.show();
        CTarqoView& view = *frame.View();
        for (const char* stem : {"other", "shown"})
            apptest::AddMeasurement(view, "tall", stem, 40, 30, 60, [](int k, int p) {
                return std::int16_t(100 + 300 * ((k / 5) % 2) + p % 13);
            });
        CModelessWindow* found = t.find(view);
        ASSERT_TRUE(found);
        CModelessWindow& w = *found;
        ShowRules rules;
        w.installEventFilter(&rules);
        t.open(view, w);
        ASSERT_TRUE(guitest::WaitFor([&] { return w.isVisible() && w.windowHandle(); }));
        guitest::Spin(50);
        QWidget* const page = t.page(w);
        // The screen is lower than the page: the window is shrunk to it.
        ASSERT_LT(w.height(), page->height());
        auto* area = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
        ASSERT_TRUE(area);
        // What is in sight: the area's viewport, inside the window.
        const QRect shown =
            QRect(area->viewport()->mapTo(&w, QPoint(0, 0)), area->viewport()->size()) & w.rect();

        for (int id : t.first) {
            auto* b = page->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_TRUE(b) << id;
            ASSERT_TRUE(shown.contains(CentreIn(w, *b))) << id;
            Click(w, CentreIn(w, *b));
            EXPECT_TRUE(b->isChecked()) << id;
        }
        std::vector<QAbstractButton*> foot;
        for (int id : t.foot) {
            auto* b = page->findChild<QAbstractButton*>(QString::number(id));
            ASSERT_TRUE(b) << id;
            foot.push_back(b);
        }
        // "Close", the lowest, is out of sight.
        EXPECT_FALSE(shown.contains(CentreIn(w, *foot.back())));

        // Scrolled to the foot, the drag: pressed, moved and released in
        // window pixels, which are no longer the page's.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        ASSERT_GT(area->verticalScrollBar()->value(), 0);
        const QPoint from = t.dragFrom(w), to = t.dragTo(w);
        ASSERT_TRUE(shown.contains(page->mapTo(&w, from)));
        Send(w, QEvent::MouseButtonPress, page->mapTo(&w, from));
        Send(w, QEvent::MouseMove, page->mapTo(&w, to));
        Send(w, QEvent::MouseButtonRelease, page->mapTo(&w, to));
        t.dragDone(w);

        // And to the right, where the screen is narrower than the page too:
        // the buttons.
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
        QCoreApplication::processEvents();
        const std::string saved = (root.Root() / (std::string(t.name) + ".bmp")).string();
        filedialog::ScopedFileAnswers answers({saved});
        for (QAbstractButton* b : foot) {
            ASSERT_TRUE(shown.contains(CentreIn(w, *b))) << b->objectName().toStdString();
            int clicks = 0;
            QObject::connect(b, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            Click(w, CentreIn(w, *b));
            EXPECT_EQ(clicks, 1) << b->objectName().toStdString();
        }
        EXPECT_TRUE(guitest::WaitFor([&] { return !w.IsOpen(); }));
        // A saved picture of the window holds the whole page, not the part in sight.
        if (t.savesWindow) {
            ASSERT_FALSE(answers.Requests().empty());
            EXPECT_EQ(QImage(QString::fromStdString(saved)).size(), page->size());
        }
        view.Windows().DestroyAll();
    }
}

}  // namespace
