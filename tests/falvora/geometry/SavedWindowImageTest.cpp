// "Save this window" of the rise-time window under a window manager
// (openbox, run-on-screen.sh --wm), through its button and the program's
// own save dialog: the saved picture is the window as it stands once the
// dialog is gone, frame included; its client area is the window's own
// rendering, not the dialog that stood over it a moment before.
#include "falvora/gui/StartedAppTest.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/WindowManagerView.h"

#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CanvasMeasurement.h"
#include "platform/gui/QtMessagePresenter.h"
#include "support/TestEnv.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace saved_window_image_test {

using wmview::kLongWait;

bool OnScreen(QWidget& w)
{
    return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed();
}

class SavedWindowImageTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        if (!std::getenv("QV_WINDOW_MANAGER"))
            GTEST_SKIP() << "needs a window manager (run-on-screen.sh --wm)";
        m_captured = msg::SetPresenter(&m_presenter);
        m_frame = std::make_unique<CMainFrame>();
        m_frame->show();
        ASSERT_TRUE(guitest::WaitFor([&] { return OnScreen(*m_frame); }, kLongWait));
    }
    void TearDown() override
    {
        if (m_frame)
            m_frame->View()->Windows().DestroyAll();
        m_frame.reset();
        if (m_captured)
            msg::SetPresenter(m_captured);
        StartedAppTest::TearDown();
    }

    platform::QtMessagePresenter m_presenter{"Falvora"};
    msg::Presenter* m_captured = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    testenv::TempDir m_dir;
};

TEST_F(SavedWindowImageTest, SaveThisWindowSavesTheWindowWithoutTheDialogJustClosed)
{
    // Beats every 50 frames from frame 20 whose rise is slower on the left.
    CRmData* d = apptest::AddMeasurement(*m_frame->View(), "savewin", "tr", 12, 10, 300, [](int k, int p) {
        const int rise = p % 12 < 6 ? 8 : 6, t = (k - 20) % 50;
        return std::int16_t(k < 20 ? 0 : t <= rise ? 1000 * t / rise : t <= rise + 10 ? 1000 : 0);
    });
    ASSERT_TRUE(d);
    d->m_info.inverse = 1;
    d->m_info.monitorGain = 10;
    d->m_info.imageGain = 32;
    d->m_info.waveGain = 50;
    d->m_info.threshold = 10;
    d->m_info.filterMode = 1;
    d->m_info.waveFilterTime = 1;
    d->m_info.zoom = 1;
    d->m_info.waveSize = 400;
    d->m_info.frameCursors[0] = 30;
    ASSERT_TRUE(m_frame->OnCommand(ID_SHOW_TRISE_MAP));
    auto* w = m_frame->View()->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->IsOpen());
    ASSERT_TRUE(guitest::WaitFor([&] { return OnScreen(*w); }, kLongWait));
    w->raise();
    w->activateWindow();
    // In front and active for the window manager and for the program,
    // framed where the program knows it.
    ASSERT_TRUE(wmview::Steady([&] {
        return wmview::Framed(*w) && wmview::ActiveWindow() == w->winId() && QApplication::activeWindow() == w;
    }));
    QPushButton* save = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "Save this window")
            save = b;
    ASSERT_TRUE(save && save->isVisible());

    const std::filesystem::path file = m_dir.Path() / "window.bmp";
    bool shown = false;
    QRect dialogArea;  // where the dialog stood, in the window's client area
    guitest::WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        // The dialog stands over the window on the screen, framed and placed
        // where the program knows it, and drawn.
        ASSERT_TRUE(wmview::Steady([&] { return wmview::Framed(dlg) && wmview::Above(dlg, *w); }));
        dialogArea = wmview::FrameOf(dlg).translated(-w->geometry().topLeft());
        auto* name = dlg.findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(name);
        shown = true;
        name->setText(QString::fromStdString(file.string()));
        std::string warning;
        EXPECT_TRUE(guitest::ReturnReadingWarnings(dlg, name, warning)) << warning;
    });
    guitest::ClickAt(save, save->rect().center());
    ASSERT_TRUE(shown);
    ASSERT_TRUE(std::filesystem::exists(file));

    const QImage saved = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // QV_SHOTS_DIR: the screen, the saved picture and the window's own
    // rendering.
    if (const QString shots = qEnvironmentVariable("QV_SHOTS_DIR"); !shots.isEmpty()) {
        w->screen()->grabWindow(0).save(shots + "/screen.png");
        saved.save(shots + "/saved-window.png");
        own.save(shots + "/window-rendering.png");
    }
    // The whole frame rectangle; the client area where the frame holds it.
    EXPECT_EQ(saved.size(), wmview::FrameOf(*w).size());
    const QPoint client = w->geometry().topLeft() - wmview::FrameOf(*w).topLeft();
    const QImage area = saved.copy(QRect(client, w->size()));
    ASSERT_EQ(area.size(), own.size());
    // Where another of the program's windows stands over it (its map
    // window beside it may overlap its edge), the picture shows that one,
    // as the screen does; the main window stands below it.
    QRegion covered;
    for (QWidget* other : QApplication::topLevelWidgets())
        if (other != w && other != m_frame.get() && other->isVisible())
            covered += wmview::FrameOf(*other).translated(-w->geometry().topLeft());
    covered &= QRect(QPoint(0, 0), own.size());
    // The dialog stood over the client area, and most of that place is the
    // window's own on the screen now.
    const auto pixels = [](const QRegion& r) {
        int n = 0;
        for (const QRect& p : r) n += p.width() * p.height();
        return n;
    };
    const QRegion dialogOver = QRegion(dialogArea) & QRect(QPoint(0, 0), own.size());
    EXPECT_GT(pixels(dialogOver - covered), own.width() * own.height() / 10)
        << "the dialog's frame stood at " << dialogArea.x() << "," << dialogArea.y() << " " << dialogArea.width()
        << "x" << dialogArea.height() << " of the window's client area";
    int differing = 0;
    QRect where;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (!covered.contains(QPoint(x, y)) && area.pixel(x, y) != own.pixel(x, y)) {
                ++differing;
                where |= QRect(x, y, 1, 1);
            }
    EXPECT_EQ(differing, 0) << "of " << own.width() * own.height() << " pixels, within (" << where.x()
                            << ", " << where.y() << ") " << where.width() << " x " << where.height();
}

}  // namespace saved_window_image_test
