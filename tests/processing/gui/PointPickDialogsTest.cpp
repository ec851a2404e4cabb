// What every point-picking dialog of the Calculation page shares: the
// wave-gain bar opens at the measurement's gain, steps through the gain
// table and redraws the reference waves; opening happens once. The
// vibration, pixel-ratio and wave-size-fix windows find the opening position
// by the strict lookup.
#include "processing/ProcessingTestData.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/ProcessingSteps.h"
#include "processing/gui/CDlgBleach.h"
#include "processing/gui/CDlgCalcUserFunc.h"
#include "processing/gui/CDlgDrift.h"
#include "processing/gui/CDlgDrift2.h"
#include "processing/gui/CDlgLPF.h"
#include "processing/gui/CDlgVibration.h"
#include "processing/gui/CDlgWaveSizeFix.h"
#include "processing/gui/CPixelRatioRemove.h"
#include "support/PanelChecks.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/GainScales.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<std::unique_ptr<CPointPickDialog>(CRmData*)>;

template <class Dialog>
Maker Make()
{
    return [](CRmData* d) { return std::make_unique<Dialog>(d); };
}

// The windows' recording: 60 x 40 pixels, 60 frames of value(k, x, y), all
// shown, at zoom 2 and wave gain 40.
template <typename F>
std::unique_ptr<CRmData> PickData(F value)
{
    auto data = proctest::MakeData(60, 40, 60, value);
    if (data) {
        data->m_info.zoom = 2;
        data->m_info.startFrame = 0;
        data->m_info.endFrame = 59;
        data->m_info.waveGain = 40;
    }
    return data;
}

// The wave size fix window opened on `data`, the current measurement of
// `doc`; null when the data or the window cannot be had.
std::unique_ptr<CDlgWaveSizeFix> OpenWaveSizeFix(CTarqoDoc& doc, std::unique_ptr<CRmData> data)
{
    if (!data)
        return nullptr;
    CRmData* d = doc.AppendData(std::move(data));
    doc.SetCurrentData(d);
    auto w = std::make_unique<CDlgWaveSizeFix>(doc, nullptr);
    w->SetData(d);
    return w->Create() ? std::move(w) : nullptr;
}

}  // namespace

TEST(PointPickDialogs, GainBarOpensAtTheMeasurementsGainAndRedrawsTheWaves)
{
    processing::RegisterProcessing();
    // Gain 40 is a step of the table: the inclusive lookup keeps it
    // (position 31), the strict one of the vibration and pixel-ratio dialogs
    // lands one step higher (position 30, gain 50).
    const struct {
        const char* name;
        Maker make;
        int opening;
        const char* title;
    } dialogs[] = {
        {"bleach", Make<CDlgBleach>(), 31, "Bleaching Remove"},
        {"user function", Make<CDlgCalcUserFunc>(), 31, "Calculation of User Function"},
        {"drift", Make<CDlgDrift>(), 31, "Drift Remove"},
        {"drift 2", Make<CDlgDrift2>(), 31, "Drift Remove2"},
        {"low-pass", Make<CDlgLPF>(), 31, "HighPassFilter / LowPassFilter"},
        {"vibration", Make<CDlgVibration>(), 30, "Vibration Remove"},
        {"pixel ratio", Make<CPixelRatioRemove>(), 30, "Pixel Ratio Remove"},
    };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.name);
        auto data = PickData([](int k, int x, int) { return 100 + 3 * k + x; });
        ASSERT_TRUE(data);
        auto dlg = c.make(data.get());
        EXPECT_EQ(dlg->windowTitle().toStdString(), c.title);
        ASSERT_TRUE(dlg->OnInitDialog());
        auto* bar = dlg->findChild<QScrollBar*>("1218");
        auto* value = dlg->findChild<QLineEdit*>("1291");
        ASSERT_TRUE(bar && value);
        EXPECT_EQ(bar->value(), c.opening);
        EXPECT_EQ(value->text(), " 40");
        EXPECT_EQ(dlg->WaveGain(), 40);
        EXPECT_FALSE(dlg->Waves().empty());

        const QImage before = dlg->Picture().copy();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int gain = GetWaveGainForPos(bar->sliderPosition());
        EXPECT_NE(gain, 40);
        EXPECT_EQ(dlg->WaveGain(), gain);
        EXPECT_EQ(value->text(), QString::asprintf("%3d", gain));
        EXPECT_NE(dlg->Picture(), before) << "the waves are drawn at the new gain";

        // A second opening (the first show) keeps what the user set.
        EXPECT_TRUE(dlg->OnInitDialog());
        EXPECT_EQ(dlg->WaveGain(), gain);
        dlg->done(0);
    }
}

// The bar's first position as each window opens (shown, or created as the
// command creates the modeless wave size fix): T[i-1] <= g < T[i] gives 46 - i,
// so a gain on a step opens one step higher, a gain between two steps on the
// upper one, and 9000 at the top.
TEST(PointPickDialogs, VibrationPixelRatioAndSizeFixOpenTheGainBarByTheStrictLookup)
{
    processing::RegisterProcessing();
    testenv::ScopedDataRoot root;
    const struct {
        std::int32_t gain;
        int position;
    } gains[] = {{40, 30}, {45, 30}, {1, 45}, {1000, 11}, {8000, 0}, {9000, 0}};
    for (const auto& g : gains) {
        SCOPED_TRACE("gain " + std::to_string(g.gain));
        auto make = [&] {
            auto data = proctest::MakeData(30, 24, 40, [](int k, int x, int) { return 100 + 3 * k + x; });
            data->m_info.startFrame = 0;
            data->m_info.endFrame = 39;
            data->m_info.waveGain = g.gain;
            return data;
        };
        for (const Maker& m : {Make<CDlgVibration>(), Make<CPixelRatioRemove>()}) {
            auto data = make();
            auto dlg = m(data.get());
            dlg->show();
            auto* bar = dlg->findChild<QScrollBar*>("1218");
            ASSERT_TRUE(bar);
            EXPECT_EQ(bar->value(), g.position) << dlg->objectName().toStdString();
            EXPECT_EQ(dlg->findChild<QLineEdit*>("1291")->text(), QString::asprintf("%3d", g.gain));
            dlg->done(0);
        }
        CTarqoDoc doc;
        auto fix = OpenWaveSizeFix(doc, make());
        ASSERT_TRUE(fix);
        CDlgWaveSizeFix& w = *fix;
        auto* bar = w.findChild<QScrollBar*>("1218");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->value(), g.position) << "wave size fix";
        EXPECT_EQ(w.findChild<QLineEdit*>("1291")->text(), QString::asprintf("%3d", g.gain));
        w.OnCloseButton();
    }
}

// A tiny averaging (1e-30, which the loader takes) makes every wave value
// about 1e31: each point-picking window opens on it and draws its waves and
// the low-pass window its preview curves, every position taken where it
// cannot wrap (a sanitizer build reports no overflow).
TEST(PointPickDialogs, WavesOfATinyAveragingAreDrawn)
{
    processing::RegisterProcessing();
    msg::ScopedMessageCapture messages;
    const struct {
        const char* name;
        Maker make;
    } dialogs[] = {
        {"bleach", Make<CDlgBleach>()},
        {"user function", Make<CDlgCalcUserFunc>()},
        {"drift", Make<CDlgDrift>()},
        {"drift 2", Make<CDlgDrift2>()},
        {"low-pass", Make<CDlgLPF>()},
        {"vibration", Make<CDlgVibration>()},
        {"pixel ratio", Make<CPixelRatioRemove>()},
    };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.name);
        auto data = proctest::MakeData(
            60, 40, 60, [](int k, int x, int) { return k < 10 ? 0 : 100 + 3 * k + x; });
        ASSERT_TRUE(data);
        data->m_geometry.averaging = 1e-30f;
        data->m_info.startFrame = 0;
        data->m_info.endFrame = 59;
        data->m_info.waveGain = 40;
        auto dlg = c.make(data.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        if (auto* lpf = dynamic_cast<CDlgLPF*>(dlg.get())) {
            lpf->ComputePreview();
            EXPECT_FALSE(lpf->Preview()[0].empty());
        }
        if (auto* preview = dlg->findChild<QPushButton*>("1237"))
            preview->click();
        auto* bar = dlg->findChild<QScrollBar*>("1218");
        ASSERT_TRUE(bar);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_FALSE(dlg->Picture().isNull());
        dlg->done(0);
    }
}

// Waves of large beats at a high gain: every window keeps each curve in its
// own box and each graph of its own in its band, so that nothing coloured
// runs over the rows above the first box, where the image, its caption and
// the first label stand, nor past the last graph. The bar is taken to its
// highest gain as the user takes it.
TEST(PointPickDialogs, WavesAtAHighGainStayInTheirBoxes)
{
    processing::RegisterProcessing();
    msg::ScopedMessageCapture messages;
    struct Text {
        const char* text;
        int baseline;
    };
    const struct {
        const char* name;
        Maker make;
        int lastRow;  // the lowest row a graph may reach
        std::vector<Text> labels;
    } dialogs[] = {
        {"bleach", Make<CDlgBleach>(), 600, {{"Reference Point", 300}, {"PreView Point", 500}}},
        {"user function", Make<CDlgCalcUserFunc>(), 550, {{"Reference Point(Raw data)", 312}}},
        {"drift", Make<CDlgDrift>(), 600, {{"Reference Point", 300}, {"Average Vibration & Drift Line(pink)", 400}}},
        // (Its time-constant handle crosses the average graph's title.)
        {"drift 2", Make<CDlgDrift2>(), 600, {{"Reference Point", 300}}},
        {"low-pass", Make<CDlgLPF>(), 600, {}},
        {"vibration", Make<CDlgVibration>(), 600,
         {{"Reference Point", 300}, {"Average Vibration", 400}, {"PreView Point", 500}}},
        {"pixel ratio", Make<CPixelRatioRemove>(), 500, {{"Reference Point", 300}, {"PreView Point", 400}}},
    };
    // Beats of 3000 counts every 20 frames, growing over the picture.
    const auto beats = [](int k, int x, int) { return 1000 + (k % 20 < 5 ? 3000 : 0) + 20 * k + x; };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.name);
        auto data = PickData(beats);
        ASSERT_TRUE(data);
        auto dlg = c.make(data.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        if (auto* lpf = dynamic_cast<CDlgLPF*>(dlg.get()))
            lpf->ComputePreview();
        auto* bar = dlg->findChild<QScrollBar*>("1218");
        ASSERT_TRUE(bar);
        for (int i = 0; i < 8; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        ASSERT_GE(dlg->WaveGain(), 1000);
        if (auto* preview = dlg->findChild<QPushButton*>("1237"))
            preview->click();
        const QImage& picture = dlg->Picture();
        // The image (120 x 80 at (10, 10)) with its point marks.
        const QRect image(4, 4, 132, 92);
        const panelcheck::Stray stray = panelcheck::ColouredOutside(
            picture, {image, QRect(0, 300, picture.width(), c.lastRow - 300 + 1)});
        EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
        // Each label reads as drawn alone (the graph below it may pass its
        // letters' tails).
        for (const Text& t : c.labels)
            EXPECT_EQ(panelcheck::OverprintedPixels(picture, QFont(), {t.text, QPoint(10, t.baseline)},
                                                    {QRect(0, t.baseline + 1, picture.width(), 100)}),
                      0)
                << t.text;
        dlg->done(0);
    }
}

// The wave size fix draws its base and compared waves in their boxes too.
TEST(PointPickDialogs, WaveSizeFixKeepsItsWavesInTheirBoxes)
{
    processing::RegisterProcessing();
    testenv::ScopedDataRoot root;
    CTarqoDoc doc;
    auto fix = OpenWaveSizeFix(
        doc, PickData([](int k, int x, int) { return 1000 + (k % 20 < 5 ? 3000 : 0) + 20 * k + x; }));
    ASSERT_TRUE(fix);
    CDlgWaveSizeFix& w = *fix;
    auto* bar = w.findChild<QScrollBar*>("1218");
    ASSERT_TRUE(bar);
    for (int i = 0; i < 8; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_GE(GetWaveGainForPos(bar->sliderPosition()), 1000);
    const QImage& picture = w.Picture();
    const panelcheck::Stray stray = panelcheck::ColouredOutside(
        picture, {QRect(4, 4, 132, 92), QRect(0, 300, picture.width(), 201)});
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    w.OnCloseButton();
}

// The notes under "(3)Fitting" of the two drift windows follow the box as
// the user ticks and unticks it: the drag note with the fitting; the ratio
// note without it (and, in Drift Remove, only with 1-1/exp(At)). Drift
// Remove2 opens with both notes enabled.
TEST(PointPickDialogs, DriftFittingNotesFollowTheFittingBox)
{
    processing::RegisterProcessing();
    msg::ScopedMessageCapture messages;
    struct Step {
        const char* box;  // the check box clicked
        bool drag, ratio;  // the notes' enabling after the click
    };
    const struct {
        const char* name;
        Maker make;
        bool openDrag, openRatio;
        std::vector<Step> steps;
    } cases[] = {
        {"drift", Make<CDlgDrift>(), false, false,
         {{"1253", true, false}, {"1418", true, false}, {"1253", false, true}, {"1418", false, false}}},
        {"drift 2", Make<CDlgDrift2>(), true, true, {{"1253", true, false}, {"1253", false, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto data = proctest::MakeData(60, 40, 60, [](int k, int x, int) { return 100 + 3 * k + x; });
        ASSERT_TRUE(data);
        data->m_info.startFrame = 0;
        data->m_info.endFrame = 59;
        auto dlg = c.make(data.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        auto* drag = dlg->findChild<QLabel*>("1252");
        auto* ratio = dlg->findChild<QLabel*>("1437");
        ASSERT_TRUE(drag && ratio);
        EXPECT_EQ(drag->isEnabled(), c.openDrag);
        EXPECT_EQ(ratio->isEnabled(), c.openRatio);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.box);
            auto* box = dlg->findChild<QCheckBox*>(s.box);
            ASSERT_TRUE(box);
            box->click();
            EXPECT_EQ(drag->isEnabled(), s.drag);
            EXPECT_EQ(ratio->isEnabled(), s.ratio);
        }
        dlg->done(0);
    }
}
