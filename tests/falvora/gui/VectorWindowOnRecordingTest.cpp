// The conduction velocity window opened by its command on a started main
// window with a small cardiac recording (32 x 32 pixels, the activation
// running to the far corner): its client area holds the whole picture, every
// arrow with its head, the two read-out lines and the title, at the zoom and
// arrow length it opens with and after the panel changes them.
#include "StartedAppTest.h"

#include "analysis/propagation/gui/CDlgPeekTimeVector.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "support/CardiacRecording.h"
#include "support/GuiWait.h"
#include "support/PanelChecks.h"
#include "view/gui/CWindowSet.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using panelcheck::InkIn;

// The area that scrolls the picture (where the screen is smaller than the
// window would be).
QScrollArea* PictureArea(CDlgPeekTimeVector& w)
{
    return w.findChild<QScrollArea*>();
}

// The area shows each of its bars exactly where the bar has a range: it
// shows and hides them once its new size has been handled.
bool BarsSettled(const QScrollArea& area)
{
    const QScrollBar* h = area.horizontalScrollBar();
    const QScrollBar* v = area.verticalScrollBar();
    return h->isVisible() == (h->maximum() > 0) && v->isVisible() == (v->maximum() > 0);
}

// A mouse event of the window system at `p` on `widget`.
void Mouse(QWidget& widget, QEvent::Type type, QPoint p)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(p), widget.mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &e);
}

class VectorWindowOnRecordingTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        frame = std::make_unique<CMainFrame>();
        frame->show();
    }
    void TearDown() override
    {
        frame->View()->Windows().DestroyAll();
        frame.reset();
        StartedAppTest::TearDown();
    }

    testenv::TempDir data;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(VectorWindowOnRecordingTest, TheWindowHoldsItsWholePictureTheReadOutsAndTheTitle)
{
    CRmData* d = recording::OpenCardiacRecording(
        *frame->View(), (data.Path() / ("infarct" + std::to_string(::getpid()) + ".tif")).string());
    ASSERT_TRUE(d);
    ASSERT_TRUE(frame->OnCommand(ID_SHOW_CONDUCTION_VECTOR));
    auto* w = frame->View()->Windows().Find<CDlgPeekTimeVector>();
    ASSERT_TRUE(w && w->IsOpen());
    ASSERT_TRUE(guitest::WaitFor([&] { return w->isVisible(); }));
    const QString title = QString::fromStdString("Conduction Velocity Vector (" + d->GetName() + ")");
    EXPECT_EQ(w->windowTitle(), title);
    CDlgPeekTimeVectorCtrl* panel = w->ControlPanel();
    ASSERT_TRUE(panel);

    struct Case {
        const char* what;
        std::function<void()> change;
        int zoom, length;
    };
    const std::vector<Case> cases = {
        {"as it opens", [] {}, 3, 10},
        {"zoom x1", [&] { panel->SelectZoomEntry(0); }, 1, 10},
        {"zoom x9", [&] { panel->SelectZoomEntry(5); }, 11, 10},
        {"length 40 at zoom x2", [&] { panel->SelectZoomEntry(1);
                                       panel->OnScroll(0, QAbstractSlider::SliderMove, 101 - 40); }, 3, 40},
        {"angle only", [&] { panel->SetAngleOnly(true); }, 3, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_EQ(w->Zoom(), c.zoom);
        ASSERT_EQ(w->ArrowLength(), c.length);
        const QImage& picture = w->Picture();
        const QRect map(w->MapOrigin(), w->DisplaySize());
        // The map has the size its zoom gives and stands inside the picture.
        EXPECT_EQ(w->DisplaySize(), QSize(32 * c.zoom, 32 * c.zoom));
        EXPECT_TRUE(picture.rect().contains(map));
        // Arrows reach past the map, and none reaches the picture's edge,
        // so every arrow is drawn whole.
        EXPECT_GT(InkIn(picture, picture.rect()) - InkIn(picture, map), 0);
        const QRect edge = picture.rect();
        for (const QRect& line : {QRect(0, 0, edge.width(), 1), QRect(0, edge.height() - 1, edge.width(), 1),
                                  QRect(0, 0, 1, edge.height()), QRect(edge.width() - 1, 0, 1, edge.height())})
            EXPECT_EQ(InkIn(picture, line), 0) << line.x() << "," << line.y();
        // The client area shows the whole picture (the screen holds it),
        // the read-outs below it.
        QScrollArea* area = PictureArea(*w);
        ASSERT_TRUE(area && area->widget());
        QWidget* shown = area->widget();
        EXPECT_EQ(shown->size(), picture.size());
        EXPECT_TRUE(w->rect().contains(area->geometry()));
        EXPECT_TRUE(guitest::WaitFor([&] { return BarsSettled(*area); }));
        const QSize seen = area->viewport()->size();
        EXPECT_TRUE(seen.expandedTo(picture.size()) == seen) << seen.width() << "x" << seen.height();
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        const QSize screen = w->screen()->availableGeometry().size();
        EXPECT_TRUE(w->width() <= screen.width() && w->height() <= screen.height());
        const auto labels = w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 2);
        // The mouse over an inner pixel and a click on the centre write both
        // lines, and each reads whole.
        Mouse(*shown, QEvent::MouseMove, map.topLeft() + QPoint(c.zoom, c.zoom));
        const QPoint inner = map.topLeft() + QPoint(16 * c.zoom, 16 * c.zoom);
        Mouse(*shown, QEvent::MouseMove, inner);
        Mouse(*shown, QEvent::MouseButtonPress, inner);
        Mouse(*shown, QEvent::MouseButtonRelease, inner);
        EXPECT_FALSE(w->ReadOutText().isEmpty());
        EXPECT_FALSE(w->SelectionText().isEmpty());
        for (const QLabel* label : labels) {
            EXPECT_TRUE(w->rect().contains(label->geometry()));
            EXPECT_GE(label->geometry().top(), area->geometry().bottom());
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
        // The title reads whole in the title bar's bold face.
        QFont bold = w->font();
        bold.setBold(true);
        EXPECT_GT(w->width(), QFontMetrics(bold).horizontalAdvance(title));
    }
}

}  // namespace
