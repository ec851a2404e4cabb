// The map window with cursor read-out, with a fake owner.
#include "ActivationFixture.h"

#include "analysis/activation/CursorMark.h"
#include "analysis/activation/gui/CDlgAPD2Map.h"
#include "support/GuiInput.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the map window without its real owner: this fake logs each request as text, so a test can
// compare what was asked and in which order. The fixture gives the window two small hand-filled
// maps side by side, and the tests send it points, clicks and drags. They check the read-out text,
// the spinner steps, the cursor drag and the marks painted on both maps.
struct FakeOwner : CDlgAPD2Map::Owner {
    bool multi = true;
    std::vector<std::string> calls;
    bool IsMultiBeat() const override { return multi; }
    void ShowWaveAtCursor(int i) override { calls.push_back("wave " + std::to_string(i)); }
    void AdjustMeanMax(int d) override { calls.push_back("mean max " + std::to_string(d)); }
    void AdjustMeanMin(int d) override { calls.push_back("mean min " + std::to_string(d)); }
    void AdjustSdMax(int d) override { calls.push_back("sd max " + std::to_string(d)); }
    void AdjustSdMin(int d) override { calls.push_back("sd min " + std::to_string(d)); }
};

class Apd2MapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        data = doc.AppendData(actfix::Make(4, 3, 2, [](int, int, int) { return 0; }));
        // Half a millisecond per frame makes a scaled map 1 value differ from its raw frame count.
        data->m_geometry.samplingTime = 0.5f;
        for (int i = 0; i < 12; ++i) {
            // Index 5 is y * 4 + x for pixel (1, 1), the one pixel without values.
            valid[i] = i == 5 ? 0 : 1;
            mean[i] = 10 + i;
            sd[i] = 0.25 * i;
        }
        map.SetData(data);
        map.m_zoom = 2;
        map.m_origin1 = QPoint(10, 20);
        // Map 1 covers x 10 .. 17 and y 20 .. 25 at zoom 2; map 2 starts at x 88.
        map.m_origin2 = QPoint(2 * 4 + 80, 20);
        map.m_valid = valid;
        map.m_values1 = mean;
        map.m_values2 = sd;
        map.m_percent = 90;
        map.m_cursorOn = true;
        map.m_cursor = QPoint(1, 1);
        map.m_bar1 = QPoint(30, 40);
        map.m_bar2 = QPoint(110, 40);
        // QImage leaves these pixels uninitialised, so a test that compares colours has to fill
        // the picture first.
        map.m_picture = QImage(200, 120, QImage::Format_RGB32);
        ASSERT_TRUE(map.Create());
    }
    testenv::ScopedDataRoot root;
    CTarqoDoc doc;
    FakeOwner owner;
    // Declared after doc and owner, because it is built from both and must be destroyed before
    // them.
    CDlgAPD2Map map{doc, &owner};
    CRmData* data = nullptr;
    std::int16_t valid[12];
    double mean[12], sd[12];
};

TEST_F(Apd2MapTest, ReadOutRoundingAndBounds)
{
    struct Case {
        QPoint at;
        // No value means the tip keeps its text; an empty string means there is nothing to show.
        std::optional<QString> want;
    };
    // Offsets are divided by the zoom and rounded: x 11 gives 1 / 2, up to 1, while x 17 gives 7 /
    // 2, up to 4, one past the last column 3.
    const std::vector<Case> cases{
        {{10, 20}, QString("(0,0)=5 msec")},      // pixel 0: 10 frames x 0.5
        {{11, 20}, QString("(1,0)=5.5 msec")},    // right half of pixel 0 reads pixel 1
        {{14, 22}, QString("(2,1)=8 msec")},      // 16 x 0.5
        {{12, 22}, QString()},                    // pixel (1, 1) has no values
        {{17, 20}, std::nullopt},                 // last column: the tip keeps its text
        {{10, 25}, std::nullopt},                 // last row
        {{88, 20}, QString("(0,0)=0")},           // map 2, unscaled
        {{300, 300}, QString()},                  // outside both maps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.ReadOut(c.at), c.want) << c.at.x() << "," << c.at.y();
    }
    // Offset 4 is pixel 2, and 0.25 * 2 = 0.5 is shown without the sampling time or a unit.
    EXPECT_EQ(map.ReadOut({92, 20}), QString("(2,0)=0.5"));
}

TEST_F(Apd2MapTest, SpinnersTitleAndCursorDrag)
{
    // The second argument picks the arrow: 0 steps the limit up, 1 steps it down.
    map.Arrow(1721, 0)->click();
    map.Arrow(1722, 1)->click();
    map.Arrow(1723, 0)->click();
    map.Arrow(1724, 1)->click();
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"mean max 1", "mean min -1", "sd max 1", "sd min -1"}));
    EXPECT_EQ(map.Arrow(1721, 0)->pos(), QPoint(30, 35));
    // The arrows hang on their bar's origin: a maximum sits 5 above it, this minimum 195 below, 40
    // + 195 = 235.
    EXPECT_EQ(map.Arrow(1724, 0)->pos(), QPoint(110, 235));
    EXPECT_EQ(map.Title(), "APD Multi Map(heart) :90%");
    owner.multi = false;
    EXPECT_EQ(map.Title(), "TRise Map(heart)");

    // Press inside the cursor's hit box (radius 0: (z cx + 5, z cy + 15) .. +10).
    owner.calls.clear();
    // With the cursor at (1, 1) the hit box is (7, 17) .. (17, 27), so this press is at its
    // middle.
    guitest::Mouse(&map, QEvent::MouseButtonPress, {12, 22});
    EXPECT_EQ(map.DragIndex(), 0);
    guitest::Mouse(&map, QEvent::MouseMove, {14, 24});
    EXPECT_EQ(map.m_cursor, QPoint(2, 2));
    // One entry: the move reported cursor 0, the press alone reported nothing.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"wave 0"}));
    // Past the map's last pixel: held on it.
    guitest::Mouse(&map, QEvent::MouseMove, {17, 25});
    EXPECT_EQ(map.m_cursor, QPoint(3, 2));
    guitest::Mouse(&map, QEvent::MouseButtonRelease, {17, 25});
    EXPECT_EQ(map.DragIndex(), -1);
    // Without the cursor nothing can be dragged.
    map.m_cursorOn = false;
    // The cursor at (3, 2) has its hit box from (11, 19) to (21, 29), so only the switched-off
    // cursor stops this press.
    guitest::Mouse(&map, QEvent::MouseButtonPress, {16, 24});
    EXPECT_EQ(map.DragIndex(), -1);
}

TEST_F(Apd2MapTest, CursorMarksOnBothMapsByTheFilterSetting)
{
    struct Case {
        const char* what;
        int r;
        bool circle, soft;
    };
    const QRgb grey = qRgb(128, 128, 128), white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    // Grey differs from both the black fill and the white outline, so each pixel tells whether the
    // mark covers it.
    map.m_picture.fill(grey);
    map.m_cursor = QPoint(2, 1);
    for (const Case& c : {Case{"radius 0", 0, false, false}, Case{"soft-cubic", 1, true, true},
                          Case{"square", 1, false, false}, Case{"circle", 1, true, false}}) {
        // Set on the measurement between grabs, so the mark has to follow the settings held there
        // when it paints.
        data->m_info.spatialRadius = c.r;
        data->m_info.circle = c.circle ? 1 : 0;
        data->m_info.softCubic = c.soft ? 1 : 0;
        map.m_cursorOn = true;
        const QImage on = map.grab().toImage().convertToFormat(QImage::Format_RGB32);
        map.m_cursorOn = false;
        const QImage off = map.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QPoint o : {map.m_origin1, map.m_origin2}) {
            const CursorMarkShape m = CursorMarkBox(o, map.m_cursor, 2, c.r, c.circle, c.soft);
            // Middle of a box whose right and bottom are exclusive: for radius 0 on map 1, 11 ..
            // 18 gives (11 + 18 - 1) / 2 = 14.
            const int cy = (m.top + m.bottom - 1) / 2, cx = (m.left + m.right - 1) / 2;
            EXPECT_EQ(on.pixel(cx, cy), black) << c.what;  // cursor 0 is filled black
            EXPECT_EQ(on.pixel(m.right, cy), grey) << c.what;  // right and bottom exclusive
            EXPECT_EQ(on.pixel(cx, m.bottom), grey) << c.what;
            // An ellipse meets its left edge only around one point, so the outline is checked on
            // boxes alone.
            if (!m.ellipse)
                EXPECT_EQ(on.pixel(m.left, cy), white) << c.what;
            EXPECT_EQ(off.pixel(cx, cy), grey) << c.what;  // without the cursor: no mark
        }
    }
}

}  // namespace
