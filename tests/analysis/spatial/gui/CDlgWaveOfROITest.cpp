// The region wave window: drawing lines, polygons and rectangles with the
// mouse, pixel sets and waves as the core gives them, Delete while drawing,
// copy and paste offsets, the outline file round trip and its refusals,
// "Apply Canvas", the Tcnst bar, the comparison text, the three files,
// Help, and the region fills and comparison band drawn with raster operations.
#include "analysis/spatial/gui/CDlgWaveOfROI.h"

#include "SpatialWindowTestData.h"
#include "support/GuiInput.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <filesystem>

using spatialtest::WindowFixture;

class CDlgWaveOfROITest : public WindowFixture {
protected:
    // A press (and release) at ROI pixel p.
    static void Click(CDlgWaveOfROI* w, QPoint p)
    {
        guitest::Mouse(w, QEvent::MouseButtonPress, w->ScreenOf(p));
        guitest::Mouse(w, QEvent::MouseButtonRelease, w->ScreenOf(p));
    }
};

TEST_F(CDlgWaveOfROITest, RegionsWavesFilesAndCanvas)
{
    CRmData* d = AddData("roi", 40, 30, 20, [](int k, int x, int y) { return k * (x + y) % 31 - 15; },
                         [](int x, int y) { return 800 + x - y; });
    d->m_info.zoom = 2;
    d->m_info.waveSize = 400;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_ROI_WAVE_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlgWaveOfROI>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(), "Wave Of ROI/Line ( " + d->GetName() + " )");
    EXPECT_EQ(w->Region(0).kind, ROI_SHAPE_LINE);
    EXPECT_EQ(w->Region(2).kind, ROI_SHAPE_RECTANGLE);

    // Region 1: a line of three presses; Delete takes the last one back.
    Click(w, {2, 3});
    Click(w, {12, 8});
    Click(w, {20, 20});
    ASSERT_EQ(w->Region(0).vertices.size(), 3u);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(w, &del);
    EXPECT_EQ(w->Region(0).vertices, (std::vector<QPoint>{{2, 3}, {12, 8}}));
    w->OnShowWaves();
    EXPECT_FALSE(w->OutlineInProgress());
    EXPECT_EQ(w->Data(0).pixels, *RoiPixelSet(w->Region(0), 40, 30));
    EXPECT_EQ(w->Data(0).pixels.size(), 11u);

    // Region 3: a rectangle dragged from (5, 5) to (9, 8): 4 x 3 pixels.
    w->SelectRegion(2);
    guitest::Mouse(w, QEvent::MouseButtonPress, w->ScreenOf({5, 5}));
    guitest::Mouse(w, QEvent::MouseMove, w->ScreenOf({9, 8}));
    guitest::Mouse(w, QEvent::MouseButtonRelease, w->ScreenOf({9, 8}));
    EXPECT_EQ(w->Region(2).vertices, (std::vector<QPoint>{{5, 5}, {5, 8}, {9, 8}, {9, 5}}));
    w->OnShowWaves();
    EXPECT_EQ(w->Data(2).pixels.size(), 12u);

    // Region 2: a polygon closes only near its first vertex.
    w->SelectRegion(1);
    Click(w, {20, 5});
    Click(w, {30, 5});
    Click(w, {30, 15});
    EXPECT_TRUE(w->OutlineInProgress());
    Click(w, {22, 7});
    EXPECT_FALSE(w->OutlineInProgress());
    EXPECT_EQ(w->Region(1).vertices.back(), QPoint(20, 5));

    // Copy and paste: 5, then 10 pixels right and down.
    w->SelectRegion(2);
    w->OnCopy();
    w->SelectRegion(6);
    w->OnPaste();
    EXPECT_EQ(w->Region(6).vertices.front(), QPoint(10, 10));
    w->SelectRegion(10);
    w->OnPaste();
    EXPECT_EQ(w->Region(10).vertices.front(), QPoint(15, 15));

    // The outline file goes and comes back; a bad header is refused.
    const std::string pts = (root.Root() / "r-ROI_pt.csv").string();
    ASSERT_TRUE(w->SavePoints(pts));
    w->SelectRegion(0);
    w->OnClear();
    EXPECT_TRUE(w->Data(0).pixels.empty());
    ASSERT_TRUE(w->LoadPoints(pts));
    EXPECT_EQ(w->Region(0).vertices, (std::vector<QPoint>{{2, 3}, {12, 8}}));
    EXPECT_EQ(w->Data(0).pixels.size(), 11u);
    EXPECT_EQ(w->Data(6).pixels.size(), 12u);
    EXPECT_TRUE(w->WavesShown());
    const std::string bad = (root.Root() / "bad.csv").string();
    ASSERT_TRUE(text::WriteLines(bad, {"1, 7, 2", "1,1", "2,2"}, text::LineEnd::CrLf));
    messages.Clear();
    w->LoadPoints(bad);
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Error[DLG 0606]: File can not normal! "});

    // Tcnst and the comparison of region 1 with the selected region.
    w->OnTcnstAction(QAbstractSlider::SliderSingleStepSub);
    w->SelectRegion(2);
    w->OnCorrelation();
    ASSERT_TRUE(w->ComparisonOn());
    EXPECT_TRUE(w->ResultText().startsWith("Range = ")) << w->ResultText().toStdString();
    EXPECT_TRUE(w->ResultText().contains("correlation coefficient(No1:No3)= "));

    // Files: the two wave files and the picture.
    const std::string avg = (root.Root() / "a-wave.csv").string();
    const std::string each = (root.Root() / "a-waveEach.csv").string();
    const std::string bmp = (root.Root() / "a-ROI.bmp").string();
    {
        filedialog::ScopedFileAnswers files({avg, each, bmp});
        w->OnSaveWaveCsv();
        w->OnSaveEachCsv();
        w->OnSaveBmp();
        ASSERT_EQ(files.Requests().size(), 3u);
        EXPECT_EQ(files.Requests()[2].initialName, d->GetName() + "-ROI.bmp");
    }
    EXPECT_TRUE(std::filesystem::exists(avg));
    EXPECT_TRUE(std::filesystem::exists(each));
    EXPECT_EQ(QImage(QString::fromStdString(bmp)).size(), QSize(440, 810));

    // "Apply Canvas": one region wave per region with pixels.
    const std::size_t before = d->m_waves.size();
    int used = 0;
    for (int k = 0; k < kRoiCount; ++k) used += w->Data(k).pixels.empty() ? 0 : 1;
    w->findChild<QPushButton*>("1426")->click();
    ASSERT_EQ(d->m_waves.size(), before + std::size_t(used));
    // In region order: a line with its pixels, an area with its outline.
    for (int k = 0, n = 0; k < kRoiCount; ++k) {
        if (w->Data(k).pixels.empty())
            continue;
        const CRmWave& made = *d->m_waves[before + std::size_t(n++)];
        EXPECT_EQ(made.GetRoiShape(), w->Region(k).kind) << k;
        if (w->Region(k).kind == ROI_SHAPE_LINE)
            EXPECT_EQ(made.GetRegionPixels(), w->Data(k).pixels) << k;
        else
            EXPECT_EQ(made.GetRoiVertices(), w->Region(k).vertices) << k;
    }

    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
}

TEST_F(CDlgWaveOfROITest, HelpButtonOpensTheProgramHelp)
{
    AddData("help", 20, 10, 4, [](int, int, int) { return 0; });
    int helped = 0;
    view->SetHelpHandler([&helped] { ++helped; });
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_ROI_WAVE_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlgWaveOfROI>();
    ASSERT_TRUE(w);
    auto* help = w->findChild<QPushButton*>("57670");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->text(), "Help");
    help->click();
    EXPECT_EQ(helped, 1);
    EXPECT_TRUE(w->IsOpen());
}

// "Save pt" and "Load pt" through the dialog seam: a name typed without an
// extension is saved as ".csv"; Load pt proposes "<data path stem>-ROI-pt.csv"
// and gives a typed name no extension.
TEST_F(CDlgWaveOfROITest, PointFileButtonsGoThroughTheSeam)
{
    CRmData* d = AddData("pts", 20, 16, 6, [](int k, int x, int y) { return k + x + y; },
                         [](int x, int y) { return 800 + x + y; });
    d->SetPath((root.Root() / "rec7.gsd").string());
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_ROI_WAVE_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlgWaveOfROI>();
    ASSERT_TRUE(w);
    Click(w, {2, 3});
    Click(w, {12, 8});
    w->OnShowWaves();
    auto button = [&](const char* text) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << text;
        return static_cast<QPushButton*>(nullptr);
    };
    {
        filedialog::ScopedFileAnswers save({(root.Root() / "outline").string()});
        button("Save pt")->click();
        ASSERT_EQ(save.Requests().size(), 1u);
        EXPECT_EQ(save.Requests()[0].defaultExtension, "csv");
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(root.Root() / "outline.csv"));
    w->OnClear();
    filedialog::ScopedFileAnswers load({(root.Root() / "outline.csv").string()});
    button("Load pt")->click();
    ASSERT_EQ(load.Requests().size(), 1u);
    EXPECT_FALSE(load.Requests()[0].save);
    EXPECT_EQ(load.Requests()[0].initialName, (root.Root() / "rec7-ROI-pt.csv").string());
    EXPECT_EQ(load.Requests()[0].filter, "csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
    EXPECT_EQ(load.Requests()[0].defaultExtension, "");  // a name opens as typed
    EXPECT_EQ(w->Region(0).vertices, (std::vector<QPoint>{{2, 3}, {12, 8}}));
}

TEST_F(CDlgWaveOfROITest, RegionsMergeTheirColourAndTheBandMasksTheChart)
{
    // A region's pixels are ORed with its colour (blue for region 3), the
    // comparison band ANDs the chart with light grey: in the window and in
    // its picture file.
    CRmData* d = AddData("rop", 40, 30, 20, [](int k, int x, int y) { return (k * 3 + x * 5 + y * 7) % 61 - 30; },
                         [](int x, int y) { return 600 + 9 * x + 5 * y; });
    d->m_info.zoom = 2;
    d->m_info.waveSize = 400;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_ROI_WAVE_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlgWaveOfROI>();
    ASSERT_TRUE(w);
    Click(w, {2, 3});
    Click(w, {25, 3});
    w->SelectRegion(2);
    guitest::Mouse(w, QEvent::MouseButtonPress, w->ScreenOf({6, 6}));
    guitest::Mouse(w, QEvent::MouseMove, w->ScreenOf({30, 24}));
    guitest::Mouse(w, QEvent::MouseButtonRelease, w->ScreenOf({30, 24}));
    w->OnShowWaves();
    const std::vector<QPoint> area = w->Data(2).pixels;
    ASSERT_GT(area.size(), 100u);
    auto* fill = w->findChild<QCheckBox*>("1718");
    ASSERT_TRUE(fill);
    if (fill->isChecked())
        fill->click();
    const QImage plain = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    fill->click();
    ASSERT_TRUE(fill->isChecked());
    const QImage filled = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto px = [](const QImage& i, QPoint p) { return i.pixel(p) & 0xFFFFFFu; };

    // The band: cursors at chart x 100 and 300.
    w->SetRange(75, 275);
    w->OnCorrelation();
    ASSERT_TRUE(w->ComparisonOn());
    const QImage banded = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const std::string bmp = (root.Root() / "rop-ROI.bmp").string();
    {
        filedialog::ScopedFileAnswers files({bmp});
        w->OnSaveBmp();
    }
    const QImage picture = QImage(QString::fromStdString(bmp)).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(440, 810));

    // Pixels inside the rectangle, clear of its outline (drawn differently
    // in the window and in the picture) and of its corner squares.
    const auto inArea = [&](QPoint q) { return std::find(area.begin(), area.end(), q) != area.end(); };
    int changed = 0;
    for (const QPoint& q : area) {
        bool inner = true;
        for (int dy = -2; dy <= 2; dy += 2)
            for (int dx = -2; dx <= 2; dx += 2) inner = inner && inArea(q + QPoint(dx, dy));
        if (!inner)
            continue;
        const QPoint s = w->ScreenOf(q);
        if (s.x() < 0 || s.y() < 0 || s.x() >= 440 || s.y() >= 410)
            continue;
        const QRgb merged = px(plain, s) | 0x0000FFu;
        changed += merged != px(plain, s) ? 1 : 0;
        ASSERT_EQ(px(filled, s), merged) << q.x() << "," << q.y();
        ASSERT_EQ(px(picture, s), merged) << q.x() << "," << q.y();
    }
    EXPECT_GT(changed, 50);

    // Inside the band (off its dotted edges) the chart shows through, masked.
    const QImage& chart = w->Chart();
    int darkened = 0;
    for (int y = 5; y < 295; y += 3)
        for (int x = 105; x < 295; x += 3) {
            const QRgb masked = (chart.pixel(x, y) & 0xFFFFFFu) & 0xC0C0C0u;
            darkened += masked != (chart.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
            ASSERT_EQ(px(banded, QPoint(x, 410 + y)), masked) << x << "," << y;
            ASSERT_EQ(px(picture, QPoint(x, 410 + y)), masked) << x << "," << y;
        }
    EXPECT_GT(darkened, 100);
    // Outside the band the chart is as it was.
    EXPECT_EQ(px(banded, QPoint(60, 560)), chart.pixel(60, 150) & 0xFFFFFFu);
}

// A tiny dF/F factor makes the chart gain about 2e9 (which still fits an
// int), so gain x value is far beyond int32: a region's line saturates at
// the side its sign gives (upwards, with the inverted display), as the
// smaller value of the plain gain does. A conversion beyond int32 gave
// INT_MIN, and the line was drawn at the bottom.
struct ChartGainCase {
    const char* what;
    int divFlags;
    float divValue;
    friend void PrintTo(const ChartGainCase& c, std::ostream* os) { *os << c.what; }
};

class CDlgWaveOfROIChartGain : public CDlgWaveOfROITest,
                               public ::testing::WithParamInterface<ChartGainCase> {};

TEST_P(CDlgWaveOfROIChartGain, ValuesBeyondInt32AreDrawnOnTheirSide)
{
    const ChartGainCase& c = GetParam();
    CRmData* d = AddData("gain", 20, 16, 20, [](int k, int, int) { return k < 5 ? 0 : 10000; },
                         [](int, int) { return 1000; });
    d->m_info.waveSize = 400;
    d->m_info.inverse = 1;
    d->m_info.divFlags = std::int16_t(c.divFlags);
    d->m_info.divValue = c.divValue;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_ROI_WAVE_WINDOW));
    auto* w = spatialtest::OpenWindow<CDlgWaveOfROI>();
    ASSERT_TRUE(w);
    w->SelectRegion(2);
    guitest::Mouse(w, QEvent::MouseButtonPress, w->ScreenOf({5, 5}));
    guitest::Mouse(w, QEvent::MouseMove, w->ScreenOf({9, 8}));
    guitest::Mouse(w, QEvent::MouseButtonRelease, w->ScreenOf({9, 8}));
    w->OnShowWaves();
    ASSERT_EQ(w->Data(2).pixels.size(), 12u);
    // The region's line in its colour, off the zero line (row 150) and the
    // frame cursor's dotted line (left of x 50): above and below.
    const QImage chart = w->Chart().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(chart.size(), QSize(440, 300));
    int above = 0, below = 0;
    for (int x = 50; x < 439; ++x)
        for (int y = 1; y < 299; ++y) {
            const QRgb p = chart.pixel(x, y);
            const bool grey = qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);  // ground, box, axes, text
            if (!grey && (y < 145 || y > 155))
                ++(y < 150 ? above : below);
        }
    EXPECT_GT(above, 20);
    EXPECT_EQ(below, 0);
}

INSTANTIATE_TEST_SUITE_P(Gains, CDlgWaveOfROIChartGain,
                         ::testing::Values(ChartGainCase{"plain", 0, 0.0f},
                                           ChartGainCase{"dFF4e8", 1, 4e-8f}),
                         [](const auto& info) { return std::string(info.param.what); });
