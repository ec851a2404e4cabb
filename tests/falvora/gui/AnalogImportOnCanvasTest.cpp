// The analog CSV import in the main window: the new measurement's channel
// waves are on the canvas at once.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "falvora/gui/CMainFrame.h"
#include "platform/FileDialogs.h"
#include "support/FifoReaderWatch.h"
#include "view/gui/CTarqoView.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <sys/stat.h>

using AnalogImportOnCanvasTest = StartedAppTest;

namespace {

// Fills the import dialog once it shows: one channel from the second
// column, one row a frame.
void AnswerImportDialog()
{
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = qobject_cast<QDialog*>(w); dlg && dlg->isVisible()) {
                dlg->findChild<QLineEdit*>("1653")->setText("1");
                dlg->findChild<QComboBox*>("1654")->setEditText("1");
                dlg->findChild<QComboBox*>("1656")->setEditText("2");
                dlg->findChild<QPushButton*>("1")->click();
            }
    });
}

}  // namespace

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
    AnswerImportDialog();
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

// A FIFO or a device named "*.csv" is refused at once like a file that cannot
// be opened: no wait for a writer that never comes, no endless read. Neither
// is judged by the time the import took, which a busy machine stretches: an
// import that waits on the FIFO is found by the writer that releases it, and
// one that reads the device on by the bytes it read.
TEST_F(AnalogImportOnCanvasTest, AFifoOrADeviceNamedCsvIsRefusedAtOnce)
{
    namespace fs = std::filesystem;
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    ASSERT_TRUE(apptest::AddMeasurement(view, "aif", "rec", 12, 8, 20,
                                        [](int k, int p) { return std::int16_t(k + p); }));
    const fs::path fifo = root.Root() / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path zero = root.Root() / "zero.csv";
    fs::create_symlink("/dev/zero", zero);
    const testenv::ScopedDataLimit limit(std::uint64_t(3) << 30);
    for (const fs::path& path : {fifo, zero}) {
        SCOPED_TRACE(path.filename().string());
        messages.Clear();
        const std::uint64_t before = testenv::BytesReadByThisProcess();
        ASSERT_GT(before, 0u) << "no rchar in /proc/self/io";
        // A watch plays the writer for an import that waits on the FIFO, so
        // the test fails instead of waiting for good.
        guitest::FifoReaderWatch watch({fifo});
        filedialog::ScopedFileAnswers answers({path.string()});
        AnswerImportDialog();
        frame.OnCommand(ID_IMPORT_ANALOG_WAVE_CSV);
        const std::uint64_t read = testenv::BytesReadByThisProcess() - before;
        EXPECT_EQ(watch.Finish(), 0) << "the import waited for a writer";
        EXPECT_LT(read, std::uint64_t(1) << 20);
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{"Error[RM 0370]: can not file open! + strFileName"});
    }
}
