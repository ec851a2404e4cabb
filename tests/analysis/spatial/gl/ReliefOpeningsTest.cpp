// The 3D view opens from its template each time: what the user typed or
// ticked in an earlier opening is gone, "Display Speed" shows "10" and
// "include wave chart" is ticked again.
#include "analysis/spatial/gui/CDlg3DGL.h"

#include "SpatialWindowTestData.h"
#include "app/CommandTable.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace relief_openings {

using spatialtest::WindowFixture;

class ReliefOpeningsTest : public WindowFixture {};

TEST_F(ReliefOpeningsTest, TheSpeedAndTheChartBoxStartAsBuiltAtEachOpening)
{
    AddData("openings", 24, 16, 20, [](int k, int x, int) { return x < 12 ? -10 * k : 0; },
            [](int, int) { return 500; });
    const struct {
        const char* how;
        bool closeButton;  // else the close box
    } cases[] = {{"closed by its Close", true}, {"closed by its close box", false}};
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
        EXPECT_EQ(speed->currentText().toStdString(), "10");
        EXPECT_TRUE(chart->isChecked());
        w->close();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

}  // namespace relief_openings
