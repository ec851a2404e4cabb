// Controls that grow with their texts under the window manager, on a 1366 x
// 768 screen: User Select showing a user's data folder of 178 characters
// stays on the screen with every button (the folder scrolls inside its
// edit), and the averaging window's controls, grown to their texts, leave
// its 430 x 600 preview free, so that the wave points on the first
// recording's image can be dragged wherever they lie.
#include "WindowGeometryCheck.h"
#include "derive/DeriveFixture.h"
#include "falvora/gui/StartedAppTest.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/WindowManagerView.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "derive/gui/CDlgAveraging.h"
#include "falvora/gui/CDlgUserSelect.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using GrownControlsTest = StartedAppTest;

// A left-button drag from `from` to `to` in the top-level window `top`, as the
// window system delivers it: to the window, which hands the press to the
// widget under the pointer and the moves and the release to the one that
// took the press.
void DragIn(QWidget& top, QPoint from, QPoint to)
{
    const auto send = [&top](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const QPointF p(at);
        QMouseEvent e(type, p, p, top.mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(top.windowHandle(), &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The rectangle of `w` on the screen.
QRect OnScreen(const QWidget& w)
{
    return QRect(w.mapToGlobal(QPoint(0, 0)), w.size());
}

}  // namespace

TEST_F(GrownControlsTest, UserSelectWithALongDataFolderStaysOnTheScreen)
{
    ASSERT_TRUE(app.m_userListOk);
    CMainFrame frame;
    frame.show();
    // A data folder of 178 characters.
    std::string folder = (folders::DataRoot() / "lab_of_dr_k_").string();
    ASSERT_LT(folder.size(), 178u);
    folder += std::string(178 - folder.size(), 'k');
    ASSERT_EQ(folder.size(), 178u);
    fs::create_directories(folder);

    bool ran = false;
    guitest::WhenModal<CDlgUserSelect>([&](CDlgUserSelect& dlg) {
        ran = true;
        ASSERT_TRUE(wmview::Steady([&] { return wmview::Framed(dlg); }));
        auto* name = dlg.findChild<QLineEdit*>("1274");
        auto* newFolder = dlg.findChild<QLineEdit*>("1275");
        auto* add = dlg.findChild<QPushButton*>("1232");
        auto* list = dlg.findChild<QListWidget*>("1273");
        auto* shownFolder = dlg.findChild<QLineEdit*>("1294");
        ASSERT_TRUE(name && newFolder && add && list && shownFolder);
        name->setText("Dr K (lab)");
        newFolder->setText(QString::fromStdString(folder));
        guitest::ClickAt(add, add->rect().center());
        const auto rows = list->findItems("Dr K (lab)", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        list->scrollToItem(rows[0]);
        guitest::ClickAt(list->viewport(), list->visualItemRect(rows[0]).center());
        ASSERT_EQ(shownFolder->text().toStdString(), folder);

        const QRect area = dlg.screen()->availableGeometry();
        wmview::Steady([&] { return wmview::Framed(dlg) && area.contains(wmview::FrameOf(dlg)); });
        EXPECT_TRUE(area.contains(wmview::FrameOf(dlg)))
            << "frame " << wmview::FrameOf(dlg).x() << "," << wmview::FrameOf(dlg).y() << " "
            << wmview::FrameOf(dlg).width() << "x" << wmview::FrameOf(dlg).height() << " on "
            << area.width() << "x" << area.height();
        const struct {
            const char* id;
            const char* text;
        } buttons[] = {{"1056", "Refer"},        {"1054", "Refer"}, {"1671", "User customize Toolbar"},
                       {"1232", "Add New User"}, {"1", "Apply"},    {"2", "Cancel"}};
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.id);
            auto* button = dlg.findChild<QAbstractButton*>(b.id);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->text(), b.text);
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(dlg.rect().contains(QRect(button->mapTo(&dlg, QPoint(0, 0)), button->size())));
            EXPECT_TRUE(area.contains(OnScreen(*button)));
        }
        // The folder's end is in sight in its edit.
        EXPECT_TRUE(area.contains(OnScreen(*shownFolder)));
        dlg.reject();
    });
    frame.OnCommand(ID_USER_SELECT);
    EXPECT_TRUE(ran);
}

TEST_F(GrownControlsTest, TheAveragingWindowsControlsLeaveItsPreviewFree)
{
    CMainFrame frame;
    frame.show();
    // Two 32 x 32 recordings whose pixels step up with their row.
    std::vector<std::string> paths;
    for (int i = 0; i < 2; ++i) {
        derivefx::DataShape s;
        s.width = s.height = 32;
        s.frames = 8;
        s.value = [i](int k, int, int y) { return std::int16_t(k < 0 ? 1000 : 20 * i + k * (y + 1)); };
        std::string p = (root.Root() / ("avg" + std::to_string(i) + ".gsd")).string();
        auto d = derivefx::Make(s);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->SaveGsd(p, 1), 1);
        paths.push_back(p);
    }

    bool ran = false;
    guitest::WhenModal<CDlgAveraging>([&](CDlgAveraging& dlg) {
        ran = true;
        ASSERT_TRUE(wmview::Steady([&] { return wmview::Framed(dlg); }));
        // "Unified Form", chosen from the keyboard, then Add of the two files.
        auto* kind = dlg.findChild<QComboBox*>("1193");
        ASSERT_TRUE(kind);
        kind->setFocus();
        guitest::KeyTo(kind, Qt::Key_End);
        ASSERT_EQ(kind->currentText(), "Unified Form");
        ASSERT_EQ(dlg.m_dataKind, 3);
        {
            const filedialog::ScopedFileAnswers answer =
                filedialog::ScopedFileAnswers::Chosen({filedialog::Answer{paths[0], "*.gsd", paths}});
            auto* add = dlg.findChild<QPushButton*>("1003");
            ASSERT_TRUE(add);
            guitest::ClickAt(add, add->rect().center());
        }
        ASSERT_EQ(dlg.Entries().size(), 2u);
        wmview::Steady([&] { return wmview::Framed(dlg); });

        // Nothing lies over the preview, and the window shows it whole.
        const QRect preview(dlg.PreviewOrigin(), QSize(430, 600));
        EXPECT_TRUE(dlg.rect().contains(preview));
        for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isWindow() || !w->isVisible() || w->objectName() == "1356")
                continue;
            EXPECT_FALSE(w->geometry().intersects(preview))
                << w->metaObject()->className() << " " << w->objectName().toStdString() << " at "
                << w->geometry().x() << "," << w->geometry().y() << " " << w->geometry().width() << "x"
                << w->geometry().height() << " over the preview at " << preview.x() << "," << preview.y();
        }
        // Every point of the first recording's image reaches the window.
        CRmData& m0 = *dlg.Entries()[0].data;
        const QRect image = m0.GetImageRect().translated(dlg.PreviewOrigin());
        for (int y = image.top(); y <= image.bottom(); y += 4)
            for (int x = image.left(); x <= image.right(); x += 4) {
                QWidget* under = dlg.childAt(QPoint(x, y));
                ASSERT_TRUE(!under || under->objectName() == "1356")
                    << under->metaObject()->className() << " " << under->objectName().toStdString()
                    << " at " << x << "," << y;
            }

        // The two wave points dragged to the image's lower corners and back,
        // as the user drags them.
        const int zoom = m0.GetZoom();
        ASSERT_GT(zoom, 0);
        const auto at = [&](QPoint pixel) { return image.topLeft() + pixel * zoom + QPoint(1, 1); };
        const struct {
            int wave;
            QPoint to;
        } drags[] = {{0, {2, 30}}, {1, {29, 30}}, {0, {6, 3}}, {1, {25, 3}}};
        for (const auto& d : drags) {
            SCOPED_TRACE(d.wave);
            const QPoint from = dlg.m_points[d.wave];
            DragIn(dlg, at(from), at(d.to));
            EXPECT_EQ(dlg.m_points[d.wave], d.to);
            EXPECT_EQ(dlg.Entries()[1].data->m_waves[std::size_t(d.wave)]->GetPoint(), d.to);
        }
        dlg.reject();
    });
    frame.OnCommand(ID_AVERAGING);
    EXPECT_TRUE(ran);
}
