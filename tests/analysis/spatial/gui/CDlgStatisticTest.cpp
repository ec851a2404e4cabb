// The statistics window: default points, centre lines and sigma as the core
// computes them, the gain bar's strict position, the centre bar, the BMP
// file, the points handed back to the measurement on closing (also by Esc),
// Enter on a button, and waves and sigma lines kept in their panels; the
// point markers grabbed where they are drawn, and the points handed to the
// view's current measurement.
#include "analysis/spatial/gui/CDlgStatistic.h"

#include "SpatialWindowTestData.h"
#include "support/GuiInput.h"
#include "support/MarkerChecks.h"

#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "support/TinyAveraging.h"
#include "view/GainScales.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <filesystem>

using spatialtest::WindowFixture;

class CDlgStatisticTest : public WindowFixture {};

TEST_F(CDlgStatisticTest, OpensComputesExportsAndHandsPointsBack)
{
    CRmData* d = AddData("stat", 64, 48, 40, [](int k, int x, int y) { return (k * 37 + x * 5 + y) % 23 - 11; },
                         [](int x, int y) { return 1000 + x + y; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    const std::array<QPoint, 8> defaults = {QPoint(22, 14), QPoint(22, 34), QPoint(42, 14),
                                            QPoint(42, 34), QPoint(27, 19), QPoint(27, 29),
                                            QPoint(37, 19), QPoint(37, 29)};
    EXPECT_EQ(w->Points(), defaults);
    // Lines at start + 5 and end - 2; centre and sigma as the core gives them.
    EXPECT_EQ(w->StartLine(), 5);
    EXPECT_EQ(w->EndLine(), 37);
    for (int i = 0; i < 8; ++i) {
        std::vector<double> c;
        std::optional<double> s;
        std::vector<double> v = w->Values(i);
        v.resize(40);
        ComputeStatisticCentre(v, 0, 39, 10, false, 5, 37, c, s);
        EXPECT_EQ(w->Centre(i), c) << i;
        ASSERT_TRUE(s && w->Sigma(i));
        EXPECT_DOUBLE_EQ(*w->Sigma(i), *s);
    }
    // Gain 100 keeps its value but the thumb sits on 125's position.
    EXPECT_EQ(w->Gain(), 100);
    EXPECT_EQ(w->GainBar()->value(), GetPosForWaveGain(125));
    EXPECT_EQ(w->CentreBar()->value(), 41);
    EXPECT_EQ(w->CentreText(), "10");
    w->CentreBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->N(), 20);
    EXPECT_EQ(w->CentreText(), "20");

    // The BMP file: 860 x 720, 24 bits.
    const std::string bmp = (root.Root() / "chart.bmp").string();
    std::vector<filedialog::FileRequest> asked;
    const auto old = filedialog::SetHandler([&](const filedialog::FileRequest& r) {
        asked.push_back(r);
        return std::optional<filedialog::Answer>(filedialog::Answer{bmp, "*.bmp"});
    });
    w->OnBmpExport();
    filedialog::SetHandler(old);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].initialName, (root.Root() / (d->m_info.title + "-Stastistic.bmp")).string());
    EXPECT_EQ(std::filesystem::file_size(bmp), 1857654u);

    // Closing gives points 1 to 4 to the measurement.
    QPointer<CDlgStatistic> guard(w);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return guard.isNull() || !guard->IsOpen(); }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(d->m_referencePoints[std::size_t(i)], defaults[std::size_t(i)]);
}

TEST_F(CDlgStatisticTest, BarsStepByLinePageAndThumb)
{
    AddData("statbars", 64, 48, 40, [](int k, int x, int y) { return (k * 37 + x * 5 + y) % 23 - 11; },
            [](int x, int y) { return 1000 + x + y; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    // Centre bar (position 51 - N, 1 .. 50): a line, a page at its end, the thumb.
    QScrollBar* centre = w->CentreBar();
    centre->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->N(), 9);
    centre->setSliderPosition(45);
    centre->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->N(), 6);
    centre->setSliderPosition(31);
    centre->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(w->N(), 20);
    EXPECT_EQ(w->CentreText(), "20");
    // Gain bar (0 .. 46): a line up, then the thumb; the gain follows the table.
    QScrollBar* gain = w->GainBar();
    const int start = gain->value();
    gain->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->Gain(), GetWaveGainForPos(start - 1));
    gain->setSliderPosition(12);
    gain->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(gain->sliderPosition(), 12);
    EXPECT_EQ(w->Gain(), GetWaveGainForPos(12));
}

TEST_F(CDlgStatisticTest, ClickReadsAValueAndDragMeasures)
{
    AddData("measure", 64, 48, 40, [](int k, int x, int) { return (k * 5 + x) % 17 - 8; },
            [](int, int) { return 1000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    w->SetMode(2);
    w->SelectWave(1);
    // 20 pixels above wave 1's zero line (y 350), inside its column.
    guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(100, 330));
    EXPECT_EQ(w->ReadoutText(), StatisticReadoutText(2, 20, w->Gain(), 1000));
    EXPECT_TRUE(w->MeasureValueText().empty());
    // Dragging measures from the click; the read-out goes.
    guitest::Mouse(w, QEvent::MouseMove, QPoint(160, 300));
    EXPECT_TRUE(w->ReadoutText().empty());
    EXPECT_EQ(w->MeasureValueText(), StatisticMeasureValueText(2, 30, w->Gain(), 1000, true));
    CRmData* d = w->GetData();
    EXPECT_EQ(w->MeasureTimeText(),
              StatisticMeasureTimeText(60, d->m_info.startFrame, d->m_info.endFrame, 400,
                                       d->m_geometry.samplingTime, true));
    // Short spans draw nothing; outside the column the end stays.
    guitest::Mouse(w, QEvent::MouseMove, QPoint(103, 332));
    EXPECT_TRUE(w->MeasureValueText().empty());
    EXPECT_TRUE(w->MeasureTimeText().empty());
    guitest::Mouse(w, QEvent::MouseMove, QPoint(800, 300));
    EXPECT_TRUE(w->MeasureTimeText().empty());
    guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(800, 300));
    // A click outside the selected column reads nothing.
    w->SelectWave(5);
    guitest::Mouse(w, QEvent::MouseButtonPress, QPoint(100, 330));
    guitest::Mouse(w, QEvent::MouseButtonRelease, QPoint(100, 330));
    EXPECT_TRUE(w->ReadoutText().empty());
}

TEST_F(CDlgStatisticTest, EscClosesAndEnterPressesTheFocusedButton)
{
    CRmData* d = AddData("keys", 64, 48, 40, [](int k, int x, int) { return (k * 3 + x) % 13 - 6; },
                         [](int, int) { return 1000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    // A key press as the focus widget gets it (and its parents, unhandled).
    auto press = [](QWidget* target, int key) {
        target->setFocus();
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &e);
    };
    auto* bmp = w->findChild<QPushButton*>("1054");
    auto* radio = w->findChildren<QRadioButton*>().value(0);
    ASSERT_TRUE(bmp && radio);
    {
        filedialog::ScopedFileAnswers files({std::nullopt, std::nullopt});
        // Enter on the push button with the focus presses it: "BMP Export"
        // asks for a name.
        press(bmp, Qt::Key_Return);
        EXPECT_EQ(files.Requests().size(), 1u);
        // Enter elsewhere presses nothing (the window has no default button)
        // and closes nothing.
        press(radio, Qt::Key_Enter);
        EXPECT_EQ(files.Requests().size(), 1u);
        EXPECT_TRUE(w->IsOpen());
    }
    // Esc closes the window as "Close" does: the points go to the measurement.
    d->m_referencePoints[0] = QPoint(1, 1);
    QPointer<CDlgStatistic> guard(w);
    press(radio, Qt::Key_Escape);
    EXPECT_TRUE(guitest::WaitFor([&] { return guard.isNull() || !guard->IsOpen(); }));
    EXPECT_EQ(d->m_referencePoints[0], w->Points()[0]);
    EXPECT_NE(d->m_referencePoints[0], QPoint(1, 1));
}

TEST_F(CDlgStatisticTest, WavesCentreAndSigmaLinesStayInTheirPanels)
{
    // Waves of +-400 around their level reach thousands of pixels from
    // their zero lines at gain 100.
    AddData("steep", 64, 48, 40,
            [](int k, int x, int y) { return (k % 2 ? 400 : -400) + ((k + x + y) % 7) * 20; },
            [](int, int) { return 1000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    const QImage& chart = w->Chart();
    // The image (64 x 48 at (10, 10)) with the point markers on it.
    const QRect image(0, 0, 100, 80);
    auto inAnyBox = [&](int x, int y) {
        for (int i = 0; i < 8; ++i)
            if (w->WaveBox(i).contains(x, y))
                return true;
        return false;
    };
    int orangeIn = 0, orangeOut = 0, magentaOut = 0;
    for (int y = 0; y < chart.height(); ++y)
        for (int x = 0; x < chart.width(); ++x) {
            const QRgb c = chart.pixel(x, y) & 0xffffff;
            // Wave 5 is the only orange thing of the chart.
            if (c == 0xff8000)
                ++(w->WaveBox(4).contains(x, y) || image.contains(x, y) ? orangeIn : orangeOut);
            // Sigma lines and texts.
            if (c == 0xff00ff && !inAnyBox(x, y))
                ++magentaOut;
        }
    EXPECT_GT(orangeIn, 0);
    EXPECT_EQ(orangeOut, 0);
    EXPECT_EQ(magentaOut, 0);
    EXPECT_EQ(w->WaveBox(4), QRect(450, 300, 401, 101));
}

TEST_F(CDlgStatisticTest, AMarkerIsGrabbedWhereItIsDrawn)
{
    CRmData* d = AddData("grab", 64, 48, 40, [](int k, int x, int y) { return (k * 7 + x + y) % 11 - 5; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    const int z = d->m_info.zoom;  // as fitted for the window
    ASSERT_GE(z, 1);
    // The image at (10, 10) with the markers' overhang.
    const QRect image(0, 0, 10 + 64 * z + 10, 10 + 48 * z + 10);
    struct Case {
        int wave;     // 0-based
        QRgb colour;  // the wave's colour, found nowhere else on the image
        QPoint to;    // the pixel the marker is dragged to
    };
    const Case cases[] = {{1, 0xff0000, QPoint(6, 6)}, {3, 0x008000, QPoint(58, 40)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave + 1);
        const auto before = guitest::FirstPixelOf(w->Chart(), image, c.colour);
        ASSERT_TRUE(guitest::DragDrawnMarker(w, w->Chart(), image, c.colour, QPoint(10, 10) + c.to * z));
        // The marker is drawn where it went.
        EXPECT_NE(guitest::FirstPixelOf(w->Chart(), image, c.colour), before);
    }
    QPointer<CDlgStatistic> guard(w);
    w->OnCloseButton();
    ASSERT_TRUE(guitest::WaitFor([&] { return guard.isNull() || !guard->IsOpen(); }));
    for (const Case& c : cases) EXPECT_EQ(w->Points()[std::size_t(c.wave)], c.to) << c.wave + 1;
}

TEST_F(CDlgStatisticTest, ClosingHandsThePointsToTheCurrentMeasurement)
{
    const auto wave = [](int k, int x, int y) { return (k * 5 + x * 3 + y) % 13 - 6; };
    CRmData* opened = AddData("opened", 64, 48, 40, wave, [](int, int) { return 1000; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
    auto* w = spatialtest::OpenWindow<CDlgStatistic>();
    ASSERT_TRUE(w);
    // Another measurement becomes the current one; the window keeps its own.
    CRmData* current = AddData("current", 64, 48, 40, wave, [](int, int) { return 1000; });
    ASSERT_EQ(Doc().GetCurrentData(), current);
    ASSERT_TRUE(w->IsOpen());
    ASSERT_EQ(w->GetData(), opened);
    QPointer<CDlgStatistic> guard(w);
    w->OnCloseButton();
    ASSERT_TRUE(guitest::WaitFor([&] { return guard.isNull() || !guard->IsOpen(); }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(current->m_referencePoints[std::size_t(i)], w->Points()[std::size_t(i)]) << i;
        EXPECT_EQ(opened->m_referencePoints[std::size_t(i)], QPoint(0, 0)) << i;
    }
    EXPECT_NE(w->Points()[0], QPoint(0, 0));
}

// A tiny averaging (1e-30, which the loader takes) makes the wave's values
// about 1e31 from frame 20 on: the centre line's positions saturate at the
// end of int32 their sign gives, so the line leaves the first panel
// downwards, as the centre of a smaller value of the same sign does (a
// position that wrapped was drawn at the top). The columns between the
// start and end lines (frames 5 and 37) hold the waves and that line.
TEST_F(CDlgStatisticTest, ValuesOfATinyAveragingAreDrawnOnTheirSide)
{
    for (const auto& c : testenv::kTinyAveragingCases) {
        SCOPED_TRACE(c.what);
        CRmData* d =
            AddData(c.what, 64, 48, 40, [&](int k, int, int) { return k < 20 ? 0 : c.value; });
        d->m_geometry.averaging = c.averaging;
        d->m_info.inverse = 0;
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_STATISTIC));
        auto* w = spatialtest::OpenWindow<CDlgStatistic>();
        ASSERT_TRUE(w);
        const QImage& chart = w->Chart();
        const QRect box = w->WaveBox(0);
        const int base = box.top() + 50;
        int above = 0, below = 0;
        for (int x = box.left() + 60; x < box.left() + 360; ++x)
            for (int y = box.top() + 1; y < box.bottom(); ++y) {
                if ((chart.pixel(x, y) & 0xffffff) != 0x0000ff)
                    continue;
                ++(y < base ? above : below);
            }
        EXPECT_EQ(above, 0);
        EXPECT_GT(below, 20);
        w->OnCloseButton();
        Doc().DestroyData(d);
    }
}
