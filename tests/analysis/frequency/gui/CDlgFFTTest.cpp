// The FFT window on a canvas: one window per measurement, spectra and
// dominant frequencies, drag zoom, the tool tip, the CSV files, the band
// filter and the filtered new measurement, analog mode and its write-back.
#include "analysis/frequency/gui/CDlgFFT.h"

#include "FrequencyWindowTestData.h"

#include "analysis/frequency/gui/CDlgAnaWave2.h"
#include "app/CommandTable.h"
#include "platform/TextFile.h"
#include "support/ModalDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>

#include <fstream>
#include <sstream>

using freqtest::WindowFixture;

namespace {

// Two sines: 25 cycles and 100 cycles in 1000 frames.
int TwoSines(int k, int x, int y)
{
    return int(std::lround(800 * std::sin(2 * M_PI * 25 * k / 1000.0) * (x + 1) +
                           200 * std::sin(2 * M_PI * 100 * k / 1000.0) + 10 * y));
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

CDlgFFT* FftWindowOf(QWidget* top)
{
    CDlgFFT* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<CDlgFFT*>(w); f && f->IsOpen())
            found = f;
    (void)top;
    return found;
}

}  // namespace

class CDlgFFTTest : public WindowFixture {};

TEST_F(CDlgFFTTest, OneWindowPerMeasurementDeletedWhenClosedOrRemoved)
{
    CRmData* a = AddData("a", 3, 2, 64, TwoSines);
    EXPECT_FALSE(Doc().Commands().Query(ID_WAVE_FFT).enabled);  // no wave yet
    a->AddPointWave(QPoint(1, 1));
    EXPECT_TRUE(Doc().Commands().Query(ID_WAVE_FFT).enabled);
    ASSERT_TRUE(Doc().Commands().Run(ID_WAVE_FFT));
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "FFT: " + a->GetName());
    // A second command for the same measurement opens nothing more.
    Doc().Commands().Run(ID_WAVE_FFT);
    int open = 0;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<CDlgFFT*>(t); f && f->IsOpen())
            ++open;
    EXPECT_EQ(open, 1);
    // Enter and Escape do not close it; the close box does, and the window goes.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w, &esc);
    EXPECT_TRUE(w->IsOpen());
    QPointer<CDlgFFT> guard(w);
    w->close();
    EXPECT_TRUE(guitest::WaitFor([&] { return guard.isNull(); }));
    // Open again, then delete the measurement: its window goes with it.
    Doc().Commands().Run(ID_WAVE_FFT);
    QPointer<CDlgFFT> second(FftWindowOf(view.get()));
    ASSERT_TRUE(second);
    Doc().DestroyData(a);
    EXPECT_TRUE(guitest::WaitFor([&] { return second.isNull(); }));
}

TEST_F(CDlgFFTTest, SpectraDragZoomTooltipAndSpectrumCsv)
{
    CRmData* d = AddData("shape", 2, 2, 1000, TwoSines);
    d->AddPointWave(QPoint(0, 0));
    d->AddPointWave(QPoint(1, 1));
    Doc().Commands().Run(ID_WAVE_FFT);
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    // 1000 frames: N = 512; 25 cycles per 1000 ms = 25 Hz lands between bins
    // of 1000 / 512 Hz: the nearest is bin 13 (25.39 Hz).
    EXPECT_EQ(w->Spectra().N(), 512);
    EXPECT_NEAR(w->Spectra().DominantHz(0), 13 * 1000.0 / 512, 1e-9);
    EXPECT_EQ(w->Spectra().WaveCount(), 2);
    EXPECT_EQ(w->SpectrumRange(), std::make_pair(0, 256));
    // Drag from x = 200 to 300: bins 0 + 100 x 256 / 400 .. 200 x 256 / 400.
    w->PanelPress(QPoint(200, 100));
    w->PanelMove(QPoint(300, 120));
    w->PanelRelease(QPoint(300, 120));
    EXPECT_EQ(w->SpectrumRange(), std::make_pair(64, 128));
    // The tool tip shows the frequency under the mouse in the zoomed range.
    w->PanelMove(QPoint(300, 100));
    EXPECT_EQ(w->ToolTipText().toStdString(),
              text::FormatC("%.2f(Hz)", (64 + 64 * 200 / 400) * 1000.0 / 512));
    w->PanelMove(QPoint(520, 100));
    EXPECT_TRUE(w->ToolTipText().isEmpty());
    // Right to left restores the whole range; a click without a drag changes nothing.
    w->PanelPress(QPoint(300, 100));
    w->PanelMove(QPoint(200, 100));
    w->PanelRelease(QPoint(200, 100));
    EXPECT_EQ(w->SpectrumRange(), std::make_pair(0, 256));
    w->PanelPress(QPoint(250, 100));
    w->PanelRelease(QPoint(250, 100));
    EXPECT_EQ(w->SpectrumRange(), std::make_pair(0, 256));
    // The wave panel drags on its own range.
    w->PanelPress(QPoint(100, 400));
    w->PanelMove(QPoint(300, 400));
    w->PanelRelease(QPoint(300, 400));
    EXPECT_EQ(w->WaveRange(), std::make_pair(0, 256));

    answer = (root.Root() / "shape-FFT.csv").string();
    w->OnSaveCsv();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultExtension, "csv");
    EXPECT_EQ(requests[0].filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    const std::string csv = ReadBytes(answer);
    const auto lines = w->Spectra().SpectrumCsvLines(w->Labels(), false);
    EXPECT_EQ(csv, text::JoinLines(lines, text::LineEnd::CrLf));
    EXPECT_EQ(lines[0], " ,,Wave[0][0],,,,,Wave[1][1],,,,,");
    EXPECT_EQ(lines.size(), 2u + 257u);
    // An unwritable file is reported with its path.
    answer = (root.Root() / "missing" / "x.csv").string();
    w->OnSaveCsv();
    EXPECT_EQ(messages.Messages().back(), "Error[DLG(FFT) 0710]: File can not open! " + answer);
}

TEST_F(CDlgFFTTest, BandFilterCsvAndFilteredMeasurements)
{
    CRmData* d = AddData("filt", 3, 3, 256, [](int k, int x, int y) {
        return TwoSines(k * 1000 / 256, x, y);
    });
    d->AddPointWave(QPoint(1, 1));
    Doc().Commands().Run(ID_WAVE_FFT);
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    auto* low = w->findChild<QLineEdit*>(QString::number(IDC_FFT_BAND1_LOW));
    auto* high = w->findChild<QLineEdit*>(QString::number(IDC_FFT_BAND1_HIGH));
    EXPECT_EQ(low->text(), "0.0");
    EXPECT_EQ(high->text(), "500.0");
    // Nothing is filtered yet: the CSV and the new measurement wait.
    answer = (root.Root() / "filt-IFFT.csv").string();
    w->OnSaveIfftCsv();
    EXPECT_TRUE(requests.empty());
    const auto before = Doc().GetDataList().size();
    w->OnCreateFilteredData();
    EXPECT_EQ(Doc().GetDataList().size(), before);
    // A band edge that is no number changes nothing.
    low->setText("abc");
    w->OnIfft();
    EXPECT_FALSE(w->Spectra().HasFilter());
    low->setText("0");
    high->setText("50");
    w->OnIfft();
    ASSERT_TRUE(w->Spectra().HasFilter());
    w->OnSaveIfftCsv();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultName, d->GetPath().substr(0, d->GetPath().rfind('.')) + "-IFFT.csv");
    const std::string csv = ReadBytes(answer);
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Band Pass Filer 0.00-50.00 Hz");

    // 256 frames in the whole range: no question; the copy is named and added.
    w->OnCreateFilteredData();
    ASSERT_EQ(Doc().GetDataList().size(), before + 1);
    CRmData* first = Doc().GetDataList().back().get();
    EXPECT_EQ(first->GetName(), d->GetName() + "_FFT_Filter");
    EXPECT_EQ(first->m_sourcePath, d->GetPath());
    // Its frames are the filtered source (window "None"): the low band only.
    std::vector<double> in(256);
    for (int k = 0; k < 256; ++k)
        in[k] = d->m_frames[(std::size_t(k) * 3 + 1) * 3 + 1];
    FftSpectra ref;
    ref.Allocate(256, 1, 1.0);
    std::vector<double> neg(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
        neg[i] = -in[i];
    ref.ComputeCanvasWave(0, neg, 256, 0);
    ref.ApplyBands({{0.0f, 50.0f}}, false);
    for (int k = 0; k < 256; ++k)
        ASSERT_LE(std::abs(first->m_frames[(std::size_t(k) * 3 + 1) * 3 + 1] -
                           std::trunc(ref.FilteredRe(0)[k])),
                  1)
            << k;
    // The next copy while the first is loaded gets "(1)".
    w->OnCreateFilteredData();
    ASSERT_EQ(Doc().GetDataList().size(), before + 2);
    EXPECT_EQ(Doc().GetDataList().back()->GetName(), d->GetName() + "_FFT_Filter(1)");
}

// Each filtered copy made with "Create\nFiltered-data" carries its whole
// name, the count included, as title, display name and mapping name: x, x(1),
// x(2). A measurement that already holds the next whole name as its mapping
// name (a copy saved and opened again under another name) keeps it: the new
// copy's frames go under a name of their own.
TEST_F(CDlgFFTTest, EveryFilteredCopyIsNamedByItsWholeNameAlsoInItsMemory)
{
    CRmData* d = AddData("whole", 3, 3, 256, TwoSines);
    d->AddPointWave(QPoint(1, 1));
    ASSERT_TRUE(Doc().Commands().Run(ID_WAVE_FFT));
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    w->findChild<QLineEdit*>(QString::number(IDC_FFT_BAND1_HIGH))->setText("50");
    w->findChild<QPushButton*>(QString::number(IDC_FFT_IFFT))->click();
    ASSERT_TRUE(w->Spectra().HasFilter());
    const std::string base = d->GetName() + "_FFT_Filter";
    // Another measurement whose memory is named as the fourth copy will be.
    auto other = NewData(Title("fq", "_held"), 3, 3, 4, 1.0f);
    other->m_info.mappingName = base + "(3)";
    ASSERT_EQ(other->AllocateFrames(3, 3, 4), 1);
    const CRmData* held = Add(std::move(other));
    Doc().SetCurrentData(d);
    struct Case {
        std::string name, mapping;
    } cases[] = {{base, base}, {base + "(1)", base + "(1)"}, {base + "(2)", base + "(2)"},
                 {base + "(3)", base + "(3)(01)"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const auto before = Doc().GetDataList().size();
        w->findChild<QPushButton*>(QString::number(IDC_FFT_CREATE))->click();
        ASSERT_EQ(Doc().GetDataList().size(), before + 1);
        const CRmData& made = *Doc().GetDataList().back();
        EXPECT_EQ(made.m_info.title, k.name);
        EXPECT_EQ(made.GetName(), k.name);
        EXPECT_EQ(made.m_info.mappingName, k.mapping);
        ASSERT_TRUE(made.m_frames);
        Doc().SetCurrentData(d);
    }
    EXPECT_EQ(held->m_info.mappingName, base + "(3)");
    EXPECT_TRUE(messages.Messages().empty());
}

// The filtered copy takes the source's frames only where the transform
// leaves frames out: with 256 frames (N = 256) the pixels outside the region
// of interest stay 0; with 300 frames (N = 256, after the question) they and
// frames 256 to 299 are the source's.
TEST_F(CDlgFFTTest, TheFilteredCopyTakesTheSourcesFramesOnlyWhereTheTransformIsShorter)
{
    for (int frames : {256, 300}) {
        SCOPED_TRACE(frames);
        CRmData* d = AddData("roi" + std::to_string(frames), 5, 4, frames, TwoSines);
        RmGeometry& g = d->m_geometry;
        g.roiX = 1, g.roiY = 1, g.roiWidth = 3, g.roiHeight = 2;
        d->AddPointWave(QPoint(1, 1));
        ASSERT_TRUE(Doc().Commands().Run(ID_WAVE_FFT));
        CDlgFFT* w = FftWindowOf(view.get());
        ASSERT_TRUE(w);
        ASSERT_EQ(w->Spectra().N(), 256);
        w->findChild<QPushButton*>(QString::number(IDC_FFT_IFFT))->click();
        if (frames != 256)
            messages.QueueAnswer(msg::Answer::Yes);
        const auto before = Doc().GetDataList().size();
        w->findChild<QPushButton*>(QString::number(IDC_FFT_CREATE))->click();
        ASSERT_EQ(Doc().GetDataList().size(), before + 1);
        const CRmData& made = *Doc().GetDataList().back();
        for (int k = 0; k < frames; ++k)
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 5; ++x) {
                    const bool inRoi = x >= 1 && x <= 3 && y >= 1 && y <= 2;
                    if (inRoi && k < 256)
                        continue;  // filtered
                    const std::int16_t want = frames == 256 ? 0 : At(*d, k, x, y);
                    ASSERT_EQ(At(const_cast<CRmData&>(made), k, x, y), want) << k << " " << x << "," << y;
                }
        w->close();
        QApplication::processEvents();
    }
}

TEST_F(CDlgFFTTest, ConfirmationForARangeThatIsNotAWholePowerOfTwo)
{
    CRmData* d = AddData("ask", 2, 2, 100, TwoSines);
    d->AddPointWave(QPoint(0, 0));
    Doc().Commands().Run(ID_WAVE_FFT);
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Spectra().N(), 64);
    w->OnIfft();
    const auto before = Doc().GetDataList().size();
    messages.QueueAnswer(msg::Answer::No);
    w->OnCreateFilteredData();
    EXPECT_EQ(messages.Messages().back(), kFftFilterConfirmText);
    EXPECT_EQ(Doc().GetDataList().size(), before);
    messages.QueueAnswer(msg::Answer::Yes);
    w->OnCreateFilteredData();
    ASSERT_EQ(Doc().GetDataList().size(), before + 1);
    // Frames N .. 99 are the source's.
    const CRmData* copy = Doc().GetDataList().back().get();
    for (std::size_t i = 64 * 4; i < 100 * 4; ++i)
        ASSERT_EQ(copy->m_frames[i], d->m_frames[i]);
}

TEST_F(CDlgFFTTest, AnalogChannelDialogOpensOnChannel1AndHandsItsChoiceOver)
{
    // What the channel dialog shows when it opens, and the button pressed.
    struct Shown {
        bool label = false;
        std::array<bool, 4> ticked{}, enabled{};
        bool all = true;
        QString cancel;
    };
    struct Case {
        const char* what;
        int channels;
        std::function<void(QDialog&)> choose;  // then OK
        std::vector<int> transformed;          // channels of the FFT window; none: no window
    };
    const auto pressOk = [](QDialog& dlg) { dlg.findChild<QPushButton*>("1")->click(); };
    const Case cases[] = {
        {"OK at once: channel 1", 2, pressOk, {1}},
        {"CH2 instead", 2,
         [&](QDialog& dlg) {
             dlg.findChild<QCheckBox*>("1047")->setChecked(false);
             dlg.findChild<QCheckBox*>("1048")->setChecked(true);
             pressOk(dlg);
         },
         {2}},
        {"All of four", 4,
         [&](QDialog& dlg) {
             dlg.findChild<QCheckBox*>("1051")->setChecked(true);
             pressOk(dlg);
         },
         {1, 2, 3, 4}},
        {"Cancel", 4, [](QDialog& dlg) { dlg.findChild<QPushButton*>("2")->click(); }, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRmData* d = AddData("ch" + std::to_string(n++), 2, 2, 100, TwoSines);
        d->m_analogLayout.channelCount = c.channels;
        d->m_analogLayout.samplesPerFrame = 2;
        d->m_analogData.resize(std::size_t(c.channels) * 100 * 2);
        for (std::size_t i = 0; i < d->m_analogData.size(); ++i)
            d->m_analogData[i] = std::int16_t(1000 * std::sin(double(i) * 0.05));
        Doc().SetCurrentData(d);
        Shown shown;
        guitest::WhenModal<QDialog>([&](QDialog& dlg) {
            EXPECT_EQ(dlg.windowTitle(), "FFT for external analog wave");
            for (QLabel* l : dlg.findChildren<QLabel*>())
                shown.label = shown.label || l->text() == "Channel No.";
            for (int k = 0; k < 4; ++k) {
                auto* box = dlg.findChild<QCheckBox*>(QString::number(1047 + k));
                shown.ticked[std::size_t(k)] = box->isChecked();
                shown.enabled[std::size_t(k)] = box->isEnabled();
            }
            shown.all = dlg.findChild<QCheckBox*>("1051")->isChecked();
            shown.cancel = dlg.findChild<QPushButton*>("2")->text();
            c.choose(dlg);
        });
        ASSERT_TRUE(Doc().Commands().Run(ID_ANALOG_WAVE_FFT));
        EXPECT_TRUE(shown.label);
        EXPECT_EQ(shown.ticked, (std::array<bool, 4>{true, false, false, false}));
        EXPECT_EQ(shown.enabled, (std::array<bool, 4>{true, true, c.channels == 4, c.channels == 4}));
        EXPECT_FALSE(shown.all);
        EXPECT_EQ(shown.cancel, QStringLiteral("キャンセル"));
        CDlgFFT* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<CDlgFFT*>(top); f && f->IsOpen() && f->GetData() == d)
                w = f;
        if (c.transformed.empty()) {
            EXPECT_EQ(w, nullptr);
            continue;
        }
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->IsAnalogMode());
        std::vector<int> channels;
        for (const auto& label : w->Labels()) channels.push_back(label.channel);
        EXPECT_EQ(channels, c.transformed);
    }
}

TEST_F(CDlgFFTTest, AnalogModeAndWriteBack)
{
    CRmData* d = AddData("ana", 2, 2, 100, TwoSines);
    d->m_analogLayout.channelCount = 2;
    d->m_analogLayout.samplesPerFrame = 20;
    d->m_analogData.resize(2 * 100 * 20);
    for (std::size_t i = 0; i < d->m_analogData.size(); ++i)
        d->m_analogData[i] = std::int16_t(1000 * std::sin(i * 0.05) + 300 * std::sin(i * 1.3));
    SetAnalogChannelsHandler([](int count) -> std::optional<std::array<bool, 4>> {
        EXPECT_EQ(count, 2);
        return std::array<bool, 4>{false, true, false, false};
    });
    Doc().Commands().Run(ID_ANALOG_WAVE_FFT);
    SetAnalogChannelsHandler(nullptr);
    CDlgFFT* w = FftWindowOf(view.get());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->IsAnalogMode());
    EXPECT_EQ(w->windowTitle().toStdString(), "FFT for analog wave: " + d->GetName());
    EXPECT_EQ(w->Spectra().N(), 1024);  // 20 x 100 = 2000 samples
    EXPECT_DOUBLE_EQ(w->SamplingMs(), double(1.0f / 20.0f));
    ASSERT_EQ(w->Labels().size(), 1u);
    EXPECT_EQ(w->Labels()[0].channel, 2);
    // A band below the fast component: the written-back channel 2 is smooth.
    w->findChild<QLineEdit*>(QString::number(IDC_FFT_BAND1_HIGH))->setText("1000");
    w->OnIfft();
    const auto channel1 = std::vector<std::int16_t>(d->m_analogData.begin(), d->m_analogData.begin() + 2000);
    const auto before = Doc().GetDataList().size();
    messages.QueueAnswer(msg::Answer::Yes);  // 100 frames: the question comes first
    w->OnCreateFilteredData();
    EXPECT_EQ(Doc().GetDataList().size(), before);  // written back in place
    EXPECT_EQ(std::vector<std::int16_t>(d->m_analogData.begin(), d->m_analogData.begin() + 2000),
              channel1);
    for (int k = 0; k < 1024; ++k)
        ASSERT_EQ(d->m_analogData[2000 + std::size_t(k)],
                  std::int16_t(std::trunc(w->Spectra().FilteredRe(0)[std::size_t(k)])))
            << k;
}

// The channel choice: CH1 ticked at opening, boxes only for the recording's
// channels, "All" takes each channel the recording has.
TEST(AnalogChannelChoice, AllTakesTheRecordingsChannels)
{
    struct Case {
        int channels;
        bool tickAll;
        std::array<bool, 4> chosen;
    };
    const Case cases[] = {
        {4, true, {true, true, true, true}},
        {2, true, {true, true, false, false}},
        {1, true, {true, false, false, false}},
        {3, false, {true, false, false, false}},  // CH1 as it opened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        std::array<bool, 4> enabled{};
        bool firstTicked = false;
        guitest::WhenModal<QDialog>([&](QDialog& dlg) {
            for (int k = 0; k < 4; ++k)
                enabled[std::size_t(k)] = dlg.findChild<QCheckBox*>(QString::number(1047 + k))->isEnabled();
            firstTicked = dlg.findChild<QCheckBox*>("1047")->isChecked();
            dlg.findChild<QCheckBox*>("1051")->setChecked(c.tickAll);
            dlg.accept();
        });
        const auto chosen = AskAnalogChannels(nullptr, c.channels);
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.chosen);
        EXPECT_TRUE(firstTicked);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(enabled[std::size_t(k)], k < c.channels) << k;
    }
}
