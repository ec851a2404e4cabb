// The area movie in the main window: a rectangle dragged over an empty spot of
// the canvas is exported, and afterwards the canvas shows the frame every
// measurement was left at (the last movie frame).
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "export/gui/CDlgAreaExport.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "support/ModalDialogs.h"
#include "view/gui/CTarqoView.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <filesystem>

namespace {

// A left-button drag on the canvas from `from` to `to` (canvas points).
void Drag(CTarqoView& view, QPoint from, QPoint to)
{
    auto send = [&view](QEvent::Type type, QPoint canvasPoint, Qt::MouseButtons held) {
        const QPointF local = canvasPoint - view.ScrollPosition();
        QMouseEvent e(type, local, view.viewport()->mapToGlobal(local), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

using AreaMovieOnCanvasTest = StartedAppTest;

TEST_F(AreaMovieOnCanvasTest, TheCanvasShowsTheLastMovieFrameAfterTheExport)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    // Frames far apart in value, so that each shows differently.
    CRmData* d = apptest::AddMeasurement(view, "amc", "rec", 16, 12, 20,
                                         [](int k, int p) { return std::int16_t(k * 150 + p % 16); });
    ASSERT_TRUE(d);
    ASSERT_NE(d->m_info.frameCursors[0], 4);
    view.RenderCanvas();
    const QImage before = view.Surface().Image().copy();

    const std::filesystem::path avi = root.Root() / "area.avi";
    filedialog::ScopedFileAnswers answers({avi.string()});
    guitest::WhenModal<CDlgAreaExport>([](CDlgAreaExport& dlg) {
        // Frames 0, 2, 4.
        dlg.findChild<QLineEdit*>("1103")->setText("0");
        dlg.findChild<QLineEdit*>("1104")->setText("5");
        dlg.findChild<QComboBox*>("1139")->setEditText("2");
        dlg.findChild<QPushButton*>("1")->click();
        // Then the compressor choice as it comes.
        guitest::WhenModal<QDialog>([](QDialog& choice) { choice.accept(); });
    });
    // An empty spot far from the measurement, 80 x 60 canvas pixels.
    const QPoint from = d->GetImageRect().bottomRight() + QPoint(200, 200);
    Drag(view, from, from + QPoint(80, 60));
    ASSERT_TRUE(std::filesystem::exists(avi));
    EXPECT_EQ(d->m_info.frameCursors[0], 4);

    // What the canvas holds now is a fresh rendering of frame 4, not frame 0.
    const QImage shown = view.Surface().Image().copy();
    EXPECT_NE(shown, before);
    view.RenderCanvas();
    EXPECT_EQ(shown, view.Surface().Image());
}
