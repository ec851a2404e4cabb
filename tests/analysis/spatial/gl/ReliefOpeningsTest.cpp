// The 3D view opens from its template each time: what the user typed or
// ticked in an earlier opening is gone, "include wave chart" is ticked
// again and "Display Speed" shows the window's speed: 10, or the speed the
// last AVI export took.
#include "analysis/spatial/gui/CDlg3DGL.h"
#include "analysis/spatial/gui/CDlgStripeMain.h"
#include "analysis/spatial/gui/CDlgStripeMapGL.h"
#include "analysis/spatial/gui/CDlgStripeWave.h"

#include "SpatialWindowTestData.h"
#include "app/CommandTable.h"
#include "support/ControlStates.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include "platform/FileDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QTimer>

#include <array>
#include <filesystem>
#include <functional>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace relief_openings {

using spatialtest::WindowFixture;

class ReliefOpeningsTest : public WindowFixture {};

// The compressor choice: OK as soon as it shows.
void AcceptChoice()
{
    QTimer::singleShot(0, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dlg->accept();
    });
}

TEST_F(ReliefOpeningsTest, TheSpeedShowsTheWindowsOwnAndTheChartBoxItsStartAtEachOpening)
{
    AddData("openings", 24, 16, 20, [](int k, int x, int) { return x < 12 ? -10 * k : 0; },
            [](int, int) { return 500; });
    const std::string avi = (root.Root() / "openings-3D.avi").string();
    const struct {
        const char* how;
        bool closeButton;  // else the close box
        bool exportAvi;    // an AVI written with the typed speed
        const char* speedAgain;
    } cases[] = {{"closed by its Close", true, false, "10"},
                 {"closed by its close box", false, false, "10"},
                 {"an AVI written at the typed speed", true, true, "25"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
        auto* w = spatialtest::OpenWindow<CDlg3DGL>();
        ASSERT_TRUE(w);
        auto* speed = w->findChild<QComboBox*>("1452");
        auto* chart = w->findChild<QCheckBox*>("1577");
        ASSERT_TRUE(speed && chart && speed->lineEdit());
        EXPECT_EQ(speed->currentText().toStdString(), "10");
        EXPECT_TRUE(chart->isChecked());
        // The user types another speed and clears the chart box.
        speed->lineEdit()->setFocus();
        speed->lineEdit()->selectAll();
        speed->lineEdit()->insert("25");
        chart->click();
        ASSERT_EQ(speed->currentText().toStdString(), "25");
        ASSERT_FALSE(chart->isChecked());
        if (c.exportAvi) {
            filedialog::ScopedFileAnswers files({avi});
            AcceptChoice();
            w->findChild<QPushButton*>("1054")->click();
            ASSERT_TRUE(std::filesystem::exists(avi));
        }
        if (c.closeButton) {
            auto* close = w->findChild<QPushButton*>("1419");
            ASSERT_TRUE(close);
            close->click();
        } else {
            w->close();
        }
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_3D_WINDOW));
        ASSERT_TRUE(w->IsOpen());
        EXPECT_EQ(speed->currentText().toStdString(), c.speedAgain);
        EXPECT_TRUE(chart->isChecked());
        w->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

// The OpenGL windows, each opened the user's way (its command, the stripe
// editor's "Map Draw", the map's profile box), every control changed,
// closed by its close box and opened again the same way: every control
// shows what it showed at the first opening.
TEST_F(ReliefOpeningsTest, EveryOpenGLWindowReopensWithTheControlsOfItsFirstOpening)
{
    AddData("glopenings", 60, 40, 20, [](int k, int x, int) { return x < 30 ? -10 * k : 0; },
            [](int, int) { return 500; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STRIPE_WINDOW));
    auto* editor = spatialtest::OpenWindow<CDlgStripeMain>();
    ASSERT_TRUE(editor);
    for (int i = 0; i < 4; ++i) editor->Field(i)->setText(std::array{"10", "20", "40", "20"}[std::size_t(i)]);
    editor->findChild<QPushButton*>("1028")->click();  // "Set"
    editor->SelectStripe(0);
    const auto mapDraw = [editor]() -> CModelessWindow* {
        editor->findChild<QPushButton*>("1232")->click();
        return editor->Map(0);
    };
    const struct {
        const char* what;
        std::function<CModelessWindow*()> open;
    } cases[] = {
        {"3D Show",
         [this]() -> CModelessWindow* {
             Doc().Commands().Run(ID_SHOW_3D_WINDOW);
             return spatialtest::OpenWindow<CDlg3DGL>();
         }},
        {"stripe map", mapDraw},
        {"stripe profile",
         [&]() -> CModelessWindow* {
             CDlgStripeMapGL* map = editor->Map(0);
             if (!map || !map->IsOpen())
                 map = static_cast<CDlgStripeMapGL*>(mapDraw());
             auto* box = map ? map->findChild<QCheckBox*>("1577") : nullptr;
             if (!box)
                 return nullptr;
             // The box stays ticked when the profile window closes: off, then on.
             if (box->isChecked())
                 box->click();
             box->click();
             return map->Profile();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CModelessWindow* w = c.open();
        ASSERT_TRUE(w && w->IsOpen());
        const guitest::Controls first = guitest::Read(*w);
        guitest::ChangeEveryControl(*w);
        w->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
        CModelessWindow* again = c.open();
        ASSERT_EQ(again, w);
        ASSERT_TRUE(w->IsOpen());
        // The drawing area is made with the first opening (an OpenGL
        // surface): it has no template and only draws.
        EXPECT_EQ(guitest::Differences(first, guitest::Read(*w), {"1657"}), "");
    }
}

}  // namespace relief_openings
