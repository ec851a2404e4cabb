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

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using panelcheck::InkIn;

// The widget that shows the picture: the window's child as large as it.
QWidget* PictureWidget(CDlgPeekTimeVector& w)
{
    for (QWidget* child : w.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && child->size() == w.Picture().size())
            return child;
    return nullptr;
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
        // The client area shows the whole picture, the read-outs below it.
        QWidget* shown = PictureWidget(*w);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(w->rect().contains(shown->geometry()));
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
            EXPECT_GE(label->geometry().top(), shown->geometry().bottom());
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
