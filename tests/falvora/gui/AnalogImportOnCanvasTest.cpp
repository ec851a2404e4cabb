// The analog CSV import in the main window: the new measurement's channel
// waves are on the canvas at once.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using AnalogImportOnCanvasTest = StartedAppTest;

TEST_F(AnalogImportOnCanvasTest, TheImportedChannelWavesAreDrawnAtOnce)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    CRmData* source = apptest::AddMeasurement(view, "aic", "rec", 12, 8, 20,
                                              [](int k, int p) { return std::int16_t(k + p); });
    ASSERT_TRUE(source);
    const std::filesystem::path csv = root.Root() / "ana.csv";
    std::string rows = "h\r\nh\r\n";
    for (int r = 0; r < 20; ++r) rows += std::to_string(r) + "," + std::to_string(r % 5 * 100) + "\r\n";
    testenv::WriteFile(csv, rows);
    filedialog::ScopedFileAnswers answers({csv.string()});
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) {
                // One channel from the second column, one row a frame.
                dlg->findChild<QLineEdit*>("1653")->setText("1");
                dlg->findChild<QComboBox*>("1654")->setEditText("1");
                dlg->findChild<QComboBox*>("1656")->setEditText("2");
                dlg->findChild<QPushButton*>("1")->click();
            }
    });
    ASSERT_TRUE(frame.OnCommand(ID_IMPORT_ANALOG_WAVE_CSV));
    ASSERT_EQ(view.GetDataList().size(), 2u);
    CRmData* made = view.GetCurrentData();
    ASSERT_NE(made, source);
    EXPECT_EQ(made->GetName(), source->GetName() + "_anaImport");
    ASSERT_FALSE(made->m_waves.empty());
    // What the canvas shows now is what a fresh rendering shows: the wave is on it.
    const QImage shown = view.Surface().Image().copy();
    view.RenderCanvas();
    EXPECT_EQ(shown, view.Surface().Image());
}
