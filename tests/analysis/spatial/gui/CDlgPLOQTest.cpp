// The two-data window: its command stays disabled, the strict gain position,
// the default points, fixing the second measurement's points at the first's
// distances (below, above, right, left), the averages, the CSV file with the
// first measurement longer, a removed second measurement, and the upper
// points' markers grabbed where they are drawn.
#include "analysis/spatial/gui/CDlgPLOQ.h"

#include "SpatialWindowTestData.h"

#include "analysis/spatial/PloqCore.h"
#include "app/CommandTable.h"
#include "platform/FileDialogs.h"
#include "support/MarkerChecks.h"
#include "view/GainScales.h"

#include <QComboBox>

#include <filesystem>
#include <fstream>

using spatialtest::WindowFixture;

class CDlgPLOQTest : public WindowFixture {};

TEST_F(CDlgPLOQTest, ComparesTwoMeasurementsAndWritesTheirWaves)
{
    EXPECT_FALSE(Doc().Commands().Query(ID_PLOQ).enabled);
    CRmData* d = AddData("one", 40, 30, 12, [](int k, int x, int) { return k * 10 + x; });
    d->m_info.waveGain = 50;
    CRmData* d2 = AddData("two", 40, 30, 8, [](int k, int, int y) { return k * 3 - y; });
    EXPECT_FALSE(Doc().Commands().Query(ID_PLOQ).enabled);
    auto* w = view->Windows().Find<CDlgPLOQ>();
    ASSERT_TRUE(w);
    w->SetData(d);
    ASSERT_TRUE(w->Create());
    // A gain on a step sits on the next step's place.
    EXPECT_EQ(w->GainPosition(0), GetPosForWaveGain(60));
    EXPECT_EQ(w->Point(0, 1), QPoint(30, 10));
    EXPECT_EQ(w->Point(0, 3), QPoint(30, 20));
    EXPECT_EQ(w->Base(0), QPoint(20, 15));
    // Fixing without a second measurement does nothing.
    w->OnFix();
    EXPECT_FALSE(w->Fixed());

    auto* combo = w->findChild<QComboBox*>("1087");
    ASSERT_EQ(combo->count(), 2);
    w->OnSelectSecondData(1);
    ASSERT_EQ(w->Second(), d2);
    w->SetWaveCount(4);
    w->OnFix();
    ASSERT_TRUE(w->Fixed());
    // Distances from (20, 15): 11.18 for all four default points; below fits.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w->Point(1, i), PloqPlacePoint(QPoint(20, 15), std::hypot(10.0, 5.0), 40, 30)) << i;
    EXPECT_EQ(w->Point(1, 0), QPoint(20, 26));

    w->OnCalcAverage();
    ASSERT_EQ(w->Average(0).size(), 12u);
    for (int k : {0, 5, 11}) {
        double sum = 0;
        for (int i = 0; i < 4; ++i) sum += w->Values(0, i)[std::size_t(k)];
        EXPECT_DOUBLE_EQ(w->Average(0)[std::size_t(k)], sum / 4) << k;
    }
    // Points 1 and 2 (x = 10 and 30) differ by 20 in every frame.
    EXPECT_NE(w->Values(0, 0)[4], w->Values(0, 1)[4]);
    EXPECT_EQ(w->Average(1).size(), 8u);

    const std::string csv = (root.Root() / "ploq.csv").string();
    {
        filedialog::ScopedFileAnswers files({csv});
        w->OnCsvSave();
    }
    std::ifstream in(csv, std::ios::binary);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) lines.push_back(line);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "[10][10],[30][10],[10][20],[30][20],Average,,[20][26],[20][26],[20][26],[20][26],Average,,\r");
    // Frames past the second measurement's count carry only the upper columns.
    EXPECT_EQ(std::count(lines[8].begin(), lines[8].end(), ','), 4 + 2 + 4 + 2);
    EXPECT_EQ(std::count(lines[9].begin(), lines[9].end(), ','), 4 + 2);

    // The second measurement goes: the lower half is empty again.
    Doc().DestroyData(d2);
    EXPECT_EQ(w->Second(), nullptr);
    EXPECT_FALSE(w->Fixed());
    w->OnCalcAverage();
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
}

TEST_F(CDlgPLOQTest, AnUpperMarkerIsGrabbedWhereItIsDrawn)
{
    CRmData* d = AddData("grab", 40, 30, 12, [](int k, int x, int) { return k * 10 + x; });
    auto* w = view->Windows().Find<CDlgPLOQ>();
    ASSERT_TRUE(w);
    w->SetData(d);
    ASSERT_TRUE(w->Create());
    QWidget* page = w->Page();
    // The upper image on the page with the markers' overhang.
    const QRect image(w->PagePoint(0, QPoint(0, 0)) - QPoint(10, 10),
                      w->PagePoint(0, QPoint(40, 30)) + QPoint(10, 10));
    struct Case {
        int point;
        QRgb colour;
        QPoint to;
    };
    const Case cases[] = {{0, 0x0000ff, QPoint(4, 26)}, {1, 0x008000, QPoint(36, 3)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point + 1);
        ASSERT_TRUE(guitest::DragDrawnMarker(page, page->grab().toImage(), image, c.colour, w->PagePoint(0, c.to)));
        EXPECT_EQ(w->Point(0, c.point), c.to);
    }
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
}

// Two measurements of a tiny averaging (1e-30, which the loader takes): the
// waves and their averages of about 1e31 are drawn in both halves, every
// position taken where it cannot wrap (a sanitizer build reports no overflow).
TEST_F(CDlgPLOQTest, AveragesOfATinyAveragingAreDrawn)
{
    CRmData* d =
        AddData("tiny", 40, 30, 12, [](int k, int x, int) { return k < 4 ? 0 : k * 10 + x; });
    d->m_geometry.averaging = 1e-30f;
    CRmData* d2 =
        AddData("tiny2", 40, 30, 8, [](int k, int, int y) { return k < 2 ? 0 : k * 3 + y; });
    d2->m_geometry.averaging = 1e-30f;
    auto* w = view->Windows().Find<CDlgPLOQ>();
    ASSERT_TRUE(w);
    w->SetData(d);
    ASSERT_TRUE(w->Create());
    w->OnSelectSecondData(1);
    ASSERT_EQ(w->Second(), d2);
    w->OnFix();
    w->OnCalcAverage();
    ASSERT_EQ(w->Average(0).size(), 12u);
    EXPECT_GT(w->Average(0)[11], 1e30);
    EXPECT_FALSE(w->Picture(0).isNull());
    EXPECT_FALSE(w->Picture(1).isNull());
    w->OnCloseButton();
}
