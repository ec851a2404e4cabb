// The single-beat APD windows offscreen: the command with its dV/dt
// question, the map window's read-out, drag and range steps, the histogram,
// the manual correction (with "Set" storing every line away from its
// automatic position), the files and closing.
#include "ActivationFixture.h"

#include "analysis/activation/ApdManual.h"
#include "analysis/activation/CursorMark.h"
#include "analysis/activation/gui/ActivationWindows.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD_Histogram.h"
#include "analysis/activation/gui/CDlgAPD_manual.h"
#include "analysis/activation/gui/CDlgApdMap.h"
#include "app/CTarqoApp.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/FileDialogs.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/QtFileDialogs.h"
#include "support/FailingAllocation.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/PanelChecks.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace cdlgapdtest {

namespace {

using guitest::Mouse;

// Upward beats: onset 5 + x / 3, plateau to 25 + (x + y) % 6, a fall of 40
// per frame; the last two columns never rise (mask 0).
int Beat(int k, int x, int y)
{
    if (x >= 22)
        return -500;
    const int on = 5 + x / 3, fall = 25 + (x + y) % 6;
    const int v = k < on ? 0 : k < fall ? 300 : std::max(0, 300 - 40 * (k - fall + 1));
    return 20 + v;
}

class ApdWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = doc.AppendData(actfix::Make(24, 20, 60, Beat));
        actfix::SetApdWindowInfo(data->m_info);
        doc.SetCurrentData(data);
        WindowSetup setup{doc, windows, nullptr};
        RegisterActivationWindows(setup);
        dlg = windows.Find<CDlgAPD>();
        ASSERT_TRUE(dlg);
    }
    void Open(msg::Answer answer = msg::Answer::No)
    {
        messages.QueueAnswer(answer);
        ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_SINGLE));
        ASSERT_TRUE(dlg->IsOpen());
    }
    QAbstractButton* Button(int id) { return static_cast<QAbstractButton*>(dlg->Control(id)); }

    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    CTarqoDoc doc;
    CWindowSet windows{doc};
    CRmData* data = nullptr;
    CDlgAPD* dlg = nullptr;
};

TEST_F(ApdWindowTest, CommandAsksOpensOnNoAndShowsTheMaps)
{
    messages.QueueAnswer(msg::Answer::Cancel);
    ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_SINGLE));
    EXPECT_FALSE(dlg->IsOpen());
    Open(msg::Answer::No);
    EXPECT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[1], kApdDvdtQuestion);
    EXPECT_EQ(dlg->windowTitle(), "Show APD Map(heart)");
    EXPECT_EQ(dlg->Settings().activationMode, kApdMaxAmplitude);
    EXPECT_FALSE(Button(1477)->isEnabled());
    EXPECT_TRUE(Button(1479)->isChecked());
    // A second command while open does nothing (asks nothing).
    ASSERT_TRUE(doc.Commands().Run(ID_SHOW_APD_SINGLE));
    EXPECT_EQ(messages.Messages().size(), 2u);
    const ApdSingleTables& t = dlg->Tables();
    // Pixel (0, 0): peak at the onset 5, repolarisation at 90 % on the fall.
    EXPECT_EQ(t.activation[t.Index(0, 0)], 5);
    EXPECT_EQ(t.repol[t.Index(0, 0)], 31);
    EXPECT_EQ(t.apd[t.Index(23, 3)], -1);
    CDlgApdMap* map = dlg->MapWindow();
    ASSERT_TRUE(map->IsOpen());
    EXPECT_EQ(map->Title(), "APD Map(heart) :90%");
    // Zoom 2 horizontal: 3 * 48 + 240 wide (more where the bar labels need
    // it), 400 high.
    EXPECT_GE(map->m_picture.width(), 384);
    EXPECT_EQ(map->m_picture.height(), 400);
    EXPECT_EQ(map->m_cursor[0], QPoint(2, 0));  // (W/2 - 10, H/2 - 10)
    // (W/2 + 10, H/2 + 10) lies below the region: kept on its last row.
    EXPECT_EQ(dlg->Wave(3)->GetPoint(), QPoint(22, 19));
    // Wave gain 100 starts at the position of 125; one line down shows 100.
    auto* gain = static_cast<QScrollBar*>(dlg->Control(1218));
    EXPECT_EQ(gain->value(), GetPosForWaveGain(100, GainLookup::Strict));
    EXPECT_EQ(static_cast<QLabel*>(dlg->Control(1284))->text(), "100");
    dlg->OnGainScroll(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(static_cast<QLabel*>(dlg->Control(1284))->text(), "100");
    dlg->OnGainScroll(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(static_cast<QLabel*>(dlg->Control(1284))->text(), "125");
}

TEST_F(ApdWindowTest, MapReadOutDragAndRangeSteps)
{
    Open();
    Button(1494)->click();  // cursors on
    CDlgApdMap* map = dlg->MapWindow();
    ASSERT_TRUE(map->m_cursorOn);
    const ApdSingleTables& t = dlg->Tables();
    // Activation map at (10, 20), zoom 2: the pixel under the pointer.
    EXPECT_EQ(map->ReadOut(QPoint(10 + 2 * 3 + 1, 20 + 2 * 4 + 1)),
              QString::fromStdString(text::FormatC("(3,4)=%g msec", double(t.activation[t.Index(3, 4)]))));
    // Last column of the activation map: no change; the APD map reads it.
    EXPECT_FALSE(map->ReadOut(QPoint(10 + 2 * 23, 20)).has_value());
    const QPoint apdOrigin = map->m_origin[2];
    EXPECT_EQ(map->ReadOut(apdOrigin + QPoint(2 * 23, 2 * 5)), QString(""));  // mask 0
    EXPECT_EQ(map->ReadOut(apdOrigin + QPoint(2 * 21, 2 * 5)),
              QString::fromStdString(text::FormatC("(21,5)=%g msec", double(t.apd[t.Index(21, 5)]))));
    // Drag cursor 0 from (2, 0) to (6, 7): the first wave follows.
    Mouse(map, QEvent::MouseButtonPress, QPoint(12, 21));
    EXPECT_EQ(map->DragIndex(), 0);
    Mouse(map, QEvent::MouseMove, QPoint(10 + 12 + 1, 20 + 14 + 1));
    Mouse(map, QEvent::MouseButtonRelease, QPoint(10 + 12 + 1, 20 + 14 + 1));
    EXPECT_EQ(map->DragIndex(), -1);
    EXPECT_EQ(dlg->Wave(0)->GetPoint(), QPoint(6, 7));
    // Range steps: the activation max moves down by one, the APD max may
    // rise above its data max.
    const ApdRange before = t.activationRange;
    map->Arrow(1490, 1)->click();
    EXPECT_EQ(t.activationRange.colorMax, before.colorMax - 1);
    map->Arrow(1490, 0)->click();
    map->Arrow(1490, 0)->click();
    EXPECT_EQ(t.activationRange.colorMax, before.dataMax);
    const int apdMax = t.apdRange.colorMax;
    map->Arrow(1494, 0)->click();
    EXPECT_EQ(t.apdRange.colorMax, apdMax + 1);
}

TEST_F(ApdWindowTest, HistogramOpensOnlyWithASpread)
{
    Open();
    Button(1558)->click();
    CDlgAPD_Histogram* h = dlg->HistogramWindow();
    ASSERT_TRUE(h->IsOpen());
    EXPECT_TRUE(h->StatisticsText().startsWith("count= "));
    // A colour step of the APD map hands the histogram its range.
    dlg->MapWindow()->Arrow(1495, 0)->click();
    const ApdRange& r = dlg->Tables().apdRange;
    EXPECT_EQ(h->Core().RangeStart(), r.colorMin - r.dataMin);
    Button(1558)->click();
    EXPECT_FALSE(h->IsOpen());
    // Without a spread of APD values the box refuses.
    dlg->Tables().apdRange.dataMax = dlg->Tables().apdRange.dataMin;
    Button(1558)->click();
    EXPECT_EQ(messages.Messages().back(),
              "Error[DLG(APD) 0633]: There is no data that corresponds to the histogram chart making.");
    EXPECT_FALSE(Button(1558)->isChecked());
    EXPECT_FALSE(h->IsOpen());
}

TEST_F(ApdWindowTest, ManualCorrectionSetApplyAndFile)
{
    Open();
    Button(1536)->click();
    CDlgAPD_manual* m = dlg->ManualWindow();
    ASSERT_TRUE(m->IsOpen());
    ApdSingleTables& t = dlg->Tables();
    const std::size_t i = t.Index(10, 10);
    EXPECT_TRUE(m->InfoText().startsWith("---- Current setting ----\nActivation     = "));
    // An earlier manual activation a + 7 is stored again through its chart
    // position when only the repolarisation line is moved: 59 frames on a
    // 400-pixel box put it at x 47, which stands for a + 6.
    t.manualActivation[i] = 7;
    m->SetPixel(QPoint(10, 11));
    m->SetPixel(QPoint(10, 10));
    m->DragLine(2, m->AutoRepolX() - 30);
    m->OnSet();
    EXPECT_EQ(t.manualActivation[i], 6);
    const int repol = t.manualRepol[i];
    EXPECT_EQ(repol, 59 * (m->AutoRepolX() - 30) / 400);
    // Apply merges both into the maps.
    m->OnApply();
    EXPECT_EQ(t.activation[i], 6);
    EXPECT_EQ(t.repol[i], repol);
    EXPECT_EQ(t.apd[i], repol - 6);
    // The tables as a file and back.
    const std::string path = (root.Root() / "heart-ApdMap-Modify.csv").string();
    {
        filedialog::ScopedFileAnswers answers({path});
        m->OnSaveCsv();
    }
    const auto lines = text::ReadLines(path);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[1], "DataSize, 24,20");
    t.manualActivation[i] = -1;
    {
        filedialog::ScopedFileAnswers answers({path});
        m->OnLoadCsv();
    }
    EXPECT_EQ(t.manualActivation[i], 6);
    // "Redraw APD Map" drops every manual value.
    Button(1232)->click();
    EXPECT_EQ(t.manualActivation[i], -1);
    EXPECT_EQ(t.activation[i], 8);
}

// "Load CSV" proposes the display name with "-ApdMap-Modify" and no
// extension; Return on it opens the ".csv" of that name that "All Save CSV"
// wrote, in the dialog the user sees as through a test's answers.
TEST_F(ApdWindowTest, ManualLoadCsvOpensTheProposedNameAsItsCsvFile)
{
    Open();
    Button(1536)->click();
    CDlgAPD_manual* m = dlg->ManualWindow();
    ASSERT_TRUE(m->IsOpen());
    auto* save = m->findChild<QPushButton*>("1232");
    auto* load = m->findChild<QPushButton*>("1348");
    ASSERT_TRUE(save && load);
    ApdSingleTables& t = dlg->Tables();
    const std::size_t i = t.Index(10, 10);
    messages.Clear();  // the opening's question
    const std::filesystem::path csv = root.Root() / "heart-ApdMap-Modify.csv";
    filedialog::InstallQtFileDialogs(m);
    t.manualActivation[i] = 6;
    guitest::WhenModal<QFileDialog>([&](QFileDialog& d) { guitest::ChooseFile(d, csv); });
    save->click();
    ASSERT_TRUE(std::filesystem::exists(csv));
    // The next dialog opens in that folder with the bare name proposed.
    t.manualActivation[i] = -1;
    std::string proposed, warning;
    bool openEnabled = false, closed = false;
    guitest::WhenModal<QFileDialog>([&](QFileDialog& d) {
        auto* name = d.findChild<QLineEdit*>("fileNameEdit");
        auto* box = d.findChild<QDialogButtonBox*>();
        ASSERT_TRUE(name && box);
        proposed = name->text().toStdString();
        openEnabled = guitest::WaitFor([&] { return box->button(QDialogButtonBox::Open)->isEnabled(); }, 5000);
        closed = guitest::ReturnReadingWarnings(d, name, warning);
    });
    load->click();
    filedialog::UninstallQtFileDialogs();
    EXPECT_EQ(proposed, "heart-ApdMap-Modify");
    EXPECT_TRUE(openEnabled);
    EXPECT_EQ(warning, "");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    EXPECT_EQ(t.manualActivation[i], 6);

    // The proposed name answered as it stands.
    t.manualActivation[i] = -1;
    {
        filedialog::ScopedFileAnswers answers({(root.Root() / "heart-ApdMap-Modify").string()});
        load->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, "heart-ApdMap-Modify");
        EXPECT_FALSE(answers.Requests()[0].save);
    }
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    EXPECT_EQ(t.manualActivation[i], 6);
}

// A manual file padded with zeros to 2 GiB (a hole, no room on disk) is
// read to what tables of the measurement's size take, with this process's
// data memory capped far below the file: "Load CSV" through the open dialog
// the user sees loads its blocks and passes over the zeros without a word.
TEST_F(ApdWindowTest, ManualLoadCsvOfGigabytesReadsTheTablesOnly)
{
    Open();
    Button(1536)->click();
    CDlgAPD_manual* m = dlg->ManualWindow();
    ASSERT_TRUE(m->IsOpen());
    ApdSingleTables& t = dlg->Tables();
    std::vector<std::int32_t> act(std::size_t(t.W) * t.H, -1), rep(std::size_t(t.W) * t.H, -1);
    act[t.Index(10, 10)] = 9;
    rep[t.Index(23, 19)] = 44;
    const std::filesystem::path csv = root.Root() / "padded.csv";
    ASSERT_TRUE(
        text::WriteLines(csv, ApdManualCsvLines("heart", t.W, t.H, act, rep), text::LineEnd::CrLf));
    std::filesystem::resize_file(csv, std::uintmax_t(2) << 30);
    messages.Clear();
    auto* load = m->findChild<QPushButton*>("1348");
    ASSERT_TRUE(load);
    filedialog::InstallQtFileDialogs(m);
    guitest::WhenModal<QFileDialog>([&](QFileDialog& d) { guitest::ChooseFile(d, csv); });
    {
        const testenv::ScopedDataLimit limit(std::uint64_t(1) << 30);
        load->click();
    }
    filedialog::UninstallQtFileDialogs();
    EXPECT_TRUE(messages.Messages().empty()) << messages.Messages().front();
    EXPECT_EQ(t.manualActivation, act);
    EXPECT_EQ(t.manualRepol, rep);
}

TEST_F(ApdWindowTest, ManualLoadCsvKeepsWhatWasReadBeforeABadValue)
{
    Open();
    Button(1536)->click();
    CDlgAPD_manual* m = dlg->ManualWindow();
    ASSERT_TRUE(m->IsOpen());
    ApdSingleTables& t = dlg->Tables();
    const int W = t.W, H = t.H;
    // A file whose activation block is sound and whose repolarisation block
    // has a word in row 2, column 5.
    std::vector<std::int32_t> act(std::size_t(W) * H, -1), rep(std::size_t(W) * H, -1);
    act[t.Index(10, 10)] = 9;
    act[t.Index(3, 17)] = 12;
    rep[t.Index(4, 0)] = 40;
    rep[t.Index(4, 2)] = 41;
    rep[t.Index(6, 2)] = 42;  // after the bad value: never read
    std::vector<std::string> lines = ApdManualCsvLines("heart", W, H, act, rep);
    const std::size_t badRow = 4 + std::size_t(H) + 2 + 2;
    ASSERT_EQ(lines[badRow - 3], "Repolarization Frm");
    std::string row;
    for (int x = 0; x < W; ++x) row += x == 5 ? "late," : text::FormatC("%d,", rep[t.Index(x, 2)]);
    lines[badRow] = row;
    const std::string path = (root.Root() / "bad-repol.csv").string();
    ASSERT_TRUE(text::WriteLines(path, lines, text::LineEnd::CrLf));
    // Earlier manual values: one the file replaces, one past the fault.
    t.manualActivation[t.Index(3, 17)] = 30;
    t.manualRepol[t.Index(6, 2)] = 50;
    t.manualRepol[t.Index(0, 19)] = 51;
    messages.Clear();
    auto* load = m->findChild<QPushButton*>("1348");
    ASSERT_TRUE(load);
    {
        filedialog::ScopedFileAnswers answers({path});
        load->click();
        // The open dialog proposes the measurement's manual file.
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_FALSE(answers.Requests()[0].save);
        EXPECT_EQ(answers.Requests()[0].defaultExtension, "csv");
        EXPECT_EQ(answers.Requests()[0].initialName, "heart-ApdMap-Modify");
    }
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[DLG(APD) 0637]: file format error! "});
    // The activation block and the repolarisation values before the fault
    // stay stored; the values after it are as they were.
    EXPECT_EQ(t.manualActivation, act);
    EXPECT_EQ(t.manualRepol[t.Index(4, 0)], 40);
    EXPECT_EQ(t.manualRepol[t.Index(4, 2)], 41);
    EXPECT_EQ(t.manualRepol[t.Index(6, 2)], 50);
    EXPECT_EQ(t.manualRepol[t.Index(0, 19)], 51);
    // "Apply to Map" merges what was read.
    auto* apply = m->findChild<QPushButton*>("1242");
    ASSERT_TRUE(apply);
    apply->click();
    EXPECT_EQ(t.activation[t.Index(10, 10)], 9);
    EXPECT_EQ(t.repol[t.Index(4, 0)], 40);
}

TEST_F(ApdWindowTest, ManualSetStoresEveryLineAwayFromItsAutomaticPosition)
{
    Open();
    Button(1536)->click();
    CDlgAPD_manual* m = dlg->ManualWindow();
    ASSERT_TRUE(m->IsOpen());
    auto* set = m->findChild<QAbstractButton*>("1028");
    ASSERT_TRUE(set);
    ApdSingleTables& t = dlg->Tables();
    const std::size_t i = t.Index(10, 10);
    // 59 frames on a 400-pixel box: frame 7 stands at x 47, which is frame 6.
    struct Step {
        int x;                  // chart x, or the offset from the automatic x
        bool fromAuto = false;
    };
    struct Case {
        const char* what;
        int manualActivation;    // before the window shows the pixel
        int line;                // the line dragged: 1 activation, 2 repolarisation
        std::vector<Step> path;  // the moves of the drag
        int activation, repol;   // the manual values after "Set"; repol -2: the frame of the drag's end
    };
    const Case cases[] = {
        {"an earlier manual activation left where it stands", 7, 2, {{-30, true}}, 6, -2},
        {"a line moved away and back to the earlier manual value", 7, 1, {{150}, {47}}, 6, -1},
        {"a line moved back to its automatic position", 7, 1, {{150}, {0, true}}, 7, -1},
        // Off the box the line stands for frames outside the recording:
        // 59 x -30 / 400 is -4, 59 x -300 / 400 is -44, 59 x 600 / 400 is 88.
        {"a line dragged just before the box", -1, 1, {{-30}}, -4, -1},
        {"a line dragged far before the first frame", -1, 1, {{-300}}, -44, -1},
        {"a line dragged past the last frame", -1, 2, {{600}}, -1, 88},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        t.manualActivation[i] = c.manualActivation;
        t.manualRepol[i] = -1;
        m->SetPixel(QPoint(10, 11));
        m->SetPixel(QPoint(10, 10));
        const int autoX = c.line == 1 ? m->AutoActivationX() : m->AutoRepolX();
        int x = c.line == 1 ? m->LineActivationX() : m->LineRepolX();
        // The line is grabbed where it is drawn (chart x + 50 in the window).
        Mouse(m, QEvent::MouseButtonPress, QPoint(x + 50, 175));
        for (const Step& step : c.path) {
            x = step.fromAuto ? autoX + step.x : step.x;
            Mouse(m, QEvent::MouseMove, QPoint(x + 50, 175));
        }
        Mouse(m, QEvent::MouseButtonRelease, QPoint(x + 50, 175));
        set->click();
        EXPECT_EQ(t.manualActivation[i], c.activation);
        EXPECT_EQ(t.manualRepol[i], c.repol == -2 ? 59 * x / 400 : c.repol);
    }
    // "Apply to Map" takes the frame past the last one as it is.
    auto* apply = m->findChild<QAbstractButton*>("1242");
    ASSERT_TRUE(apply);
    apply->click();
    EXPECT_EQ(t.repol[i], 88);
    EXPECT_EQ(t.apd[i], 88 - t.activation[i]);
    EXPECT_EQ(t.apdRange.dataMax, t.apd[i]);
}

TEST_F(ApdWindowTest, SaveInCapitalsAndCloseRestoresTheZoom)
{
    Open();
    // An extension in capitals still names the format.
    const std::string path = (root.Root() / "MAP.BMP").string();
    {
        filedialog::ScopedFileAnswers answers({path});
        Button(1243)->click();
    }
    const QImage saved(QString::fromStdString(path));
    EXPECT_EQ(saved.size(), dlg->Picture().image.size());
    const std::string csv = (root.Root() / "maps.csv").string();
    ASSERT_TRUE(dlg->WriteMapsCsv(csv));
    const auto lines = text::ReadLines(csv);
    ASSERT_TRUE(lines);
    EXPECT_EQ((*lines)[0], "heart");
    EXPECT_EQ((*lines)[5], "Repolarization Time(%), 90%");
    EXPECT_EQ(lines->size(), 6u + 3u * 21u);
    Button(2)->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(dlg->MapWindow()->IsOpen());
    EXPECT_EQ(data->GetZoom(), 2);
}

TEST_F(ApdWindowTest, DeletingTheMeasurementClosesEverything)
{
    Open();
    Button(1558)->click();
    Button(1536)->click();
    doc.DestroyData(data);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(dlg->IsOpen());
    EXPECT_FALSE(dlg->MapWindow()->IsOpen());
    EXPECT_FALSE(dlg->HistogramWindow()->IsOpen());
    EXPECT_FALSE(dlg->ManualWindow()->IsOpen());
}

TEST_F(ApdWindowTest, CursorMarksFollowTheMapsInBothLayouts)
{
    Open();
    Button(1494)->click();  // cursors on
    CDlgApdMap* map = dlg->MapWindow();
    for (bool vertical : {false, true}) {
        dlg->SetTile(vertical);
        ASSERT_EQ(map->m_vertical, vertical);
        const QImage shot = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Zoom 2, W' = 48, H' = 40: side by side from x 10, 128, 246 on
        // (further right where the bar labels before them need more room);
        // one below the other at y 20, 320, 620 (s = max(40 + 50, 300)).
        const std::vector<QPoint> origins(map->m_origin.begin(), map->m_origin.end());
        if (vertical) {
            EXPECT_EQ(origins, (std::vector<QPoint>{{10, 20}, {10, 320}, {10, 620}}));
        } else {
            EXPECT_EQ(origins[0], QPoint(10, 20));
            for (int k = 1; k < 3; ++k) {
                EXPECT_EQ(origins[std::size_t(k)].y(), 20);
                EXPECT_GE(origins[std::size_t(k)].x(), origins[std::size_t(k) - 1].x() + 48 + 70);
            }
        }
        for (int k = 0; k < 4; ++k)
            for (QPoint o : origins) {
                const CursorMarkShape m = CursorMarkBox(o, map->m_cursor[std::size_t(k)], 2, 0, false, false);
                const std::uint32_t c = WAVE_COLORS[std::size_t(k)];
                EXPECT_EQ(shot.pixel((m.left + m.right - 1) / 2, (m.top + m.bottom - 1) / 2),
                          qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)))
                    << vertical << " cursor " << k << " at " << o.x() << "," << o.y();
            }
    }
}

TEST_F(ApdWindowTest, AFailedPictureSaveTellsWhy)
{
    Open();
    // Below a regular file nothing can be written, whoever runs the test.
    testenv::WriteFile(root.Root() / "plain", "x");
    for (const char* name : {"MAP.BMP", "map.jpg"}) {
        messages.Clear();
        filedialog::ScopedFileAnswers answers({(root.Root() / "plain" / name).string()});
        Button(1243)->click();
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{
                                           "Error[DLG(APD) 0630]: Save image failed:\n14 - Not a directory"});
    }
}

TEST_F(ApdWindowTest, LoadCsvFileProposesTheColourFileInUse)
{
    const std::string before = (root.Root() / "before.csv").string();
    TheApp().SetApdMapColorFile(before);
    Open();
    const std::string colours = (root.Root() / "ramp.csv").string();
    {
        std::string text;
        for (int i = 0; i < 256; ++i) text += std::to_string(i) + ",0," + std::to_string(255 - i) + "\r\n";
        testenv::WriteFile(colours, text);
    }
    {
        // The chosen file is read and stored under the profile key ...
        filedialog::ScopedFileAnswers answers({colours});
        Button(1502)->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, before);
    }
    EXPECT_EQ(TheApp().GetApdMapColorFile(), colours);
    {
        // ... and proposed by the next "Load CSV File".
        filedialog::ScopedFileAnswers answers({std::nullopt});
        Button(1502)->click();
        ASSERT_EQ(answers.Requests().size(), 1u);
        EXPECT_EQ(answers.Requests()[0].initialName, colours);
    }
    EXPECT_EQ(TheApp().GetApdMapColorFile(), colours);
}

TEST_F(ApdWindowTest, AColourFileThatCannotBeReadGivesTheBlueRampOverTheWholeTable)
{
    const std::string kept = TheApp().GetApdMapColorFile();
    TheApp().SetApdMapColorFile((root.Root() / "no-such-colours.csv").string());
    Open();
    // The three colour bars show every blue of the ramp; nothing more is said
    // than the opening's question.
    CDlgApdMap* map = dlg->MapWindow();
    ASSERT_TRUE(map->isVisible());
    EXPECT_EQ(panelcheck::RampBlues(map->grab().toImage()).size(), panelcheck::kRampBlues);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{kApdDvdtQuestion});
    TheApp().SetApdMapColorFile(kept);
}

TEST_F(ApdWindowTest, ALowWindowScrollsToEveryControl)
{
    Open();
    // As on a screen lower than the window: 500 pixels high.
    dlg->resize(dlg->width(), 500);
    QCoreApplication::processEvents();
    for (int id : {2, 57670, 1536, 1243}) {
        QWidget* control = dlg->Control(id);
        ASSERT_TRUE(control) << id;
        QScrollArea* scroll = nullptr;
        for (QWidget* w = control->parentWidget(); w && !scroll; w = w->parentWidget())
            scroll = qobject_cast<QScrollArea*>(w);
        ASSERT_TRUE(scroll) << id;
        scroll->ensureWidgetVisible(control);
        const QRect shown(control->mapTo(dlg, QPoint(0, 0)), control->size());
        EXPECT_TRUE(scroll->geometry().contains(shown)) << id;
    }
    // The wave panel scrolls with the settings: its last wave stays reachable.
    QScrollArea* scroll = dlg->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    EXPECT_GE(scroll->widget()->height(), dlg->Panel().height());
}

TEST_F(ApdWindowTest, BarLabelsStayOutOfTheNextMapAndInsideThePicture)
{
    Open();
    for (int zoom : {1, 2, 4}) {
        dlg->SetZoom(zoom);
        const QImage picture = dlg->Picture().image.convertToFormat(QImage::Format_RGB32);
        const auto& o = dlg->Picture().layout.mapOrigins;
        // The columns just before the next map and the picture's last columns
        // hold no ink on the rows of the labels (upper limit; lower limit
        // and unit).
        std::vector<int> columns;
        for (int k = 1; k < 3; ++k)
            for (int x = o[std::size_t(k)].x() - 3; x < o[std::size_t(k)].x(); ++x) columns.push_back(x);
        for (int x = picture.width() - 3; x < picture.width(); ++x) columns.push_back(x);
        for (int x : columns)
            for (int y = 20; y < 305; ++y)
                if (y < 40 || y >= 270)
                    ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << "zoom " << zoom << " at " << x << "," << y;
    }
}

TEST_F(ApdWindowTest, PictureBuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    // The maps of 24 x 20 pixels at zoom z are z * 24 x z * 20 (the window opens at zoom 2); the bar 20 x 256.
    const std::string oom = "Error[DLG(APD) 0632]: memory error";
    const auto reported = [&] {
        const std::vector<std::string> shown = messages.Messages();
        return std::count(shown.begin(), shown.end(), oom);
    };
    struct Case {
        QSize failing;
        int zoom;  // the zoom chosen after the opening (0: none)
    };
    for (const Case c : {Case{{48, 40}, 0}, Case{{20, 256}, 0}, Case{{72, 60}, 3}}) {
        SCOPED_TRACE(c.failing.width());
        messages.Clear();
        {
            testenv::ScopedFailingDibSizes fail({c.failing});
            Open();
            auto* zoom = dlg->findChild<QComboBox*>("1535");
            ASSERT_TRUE(zoom);
            if (c.zoom > 0)
                emit zoom->activated(c.zoom - 1);
            EXPECT_EQ(reported(), 1);
            // The window stays; its maps are not drawn.
            EXPECT_TRUE(dlg->IsOpen());
            EXPECT_TRUE(testenv::AllWhite(dlg->Picture().image));
        }
        // Once memory is there the next drawing shows the maps.
        auto* zoom = dlg->findChild<QComboBox*>("1535");
        emit zoom->activated(0);
        EXPECT_FALSE(testenv::AllWhite(dlg->Picture().image));
        emit zoom->activated(1);
        EXPECT_EQ(reported(), 1);
        dlg->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !dlg->IsOpen(); }));
    }
}

}  // namespace

}  // namespace cdlgapdtest
