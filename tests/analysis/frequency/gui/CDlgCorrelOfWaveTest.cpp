// The correlation windows: opening with the profile, references from the
// measurement's waves, CreateMap and ReDraw, the map window, CSV, colour
// editor, dragging and the profile round trip; the legend of every reference
// beside a small map, the reference waves kept in their rows, and the
// references' markers grabbed where they are drawn.
#include "analysis/frequency/gui/CDlgCorrelOfWave.h"

#include "FrequencyWindowTestData.h"

#include "app/CommandTable.h"
#include "platform/TextFile.h"
#include "support/MarkerChecks.h"
#include "view/PrivateMessages.h"

#include <QComboBox>

#include <array>
#include <fstream>
#include <sstream>

using freqtest::WindowFixture;

namespace {

// 30 x 20 pixels, 160 frames: a 40-frame sine delayed by x % 11 frames.
int Delayed(int k, int x, int)
{
    return int(std::lround(1000 * std::sin(2 * M_PI * (k - x % 11) / 40.0)));
}

}  // namespace

class CDlgCorrelOfWaveTest : public WindowFixture {
protected:
    CDlgCorrelOfWave* Window() { return view->Windows().Find<CDlgCorrelOfWave>(); }
};

TEST_F(CDlgCorrelOfWaveTest, MapCsvColoursAndProfile)
{
    CRmData* d = AddData("co", 30, 20, 160, Delayed);
    d->AddPointWave(QPoint(0, 3));   // reference 1
    d->AddAnalogWave(0);             // analog waves are skipped
    d->AddPointWave(QPoint(2, 3));   // reference 2; reference 3 at its default (20, 10)
    app.GetProfile().WriteInt("CorrelMap", "Gradiation", 1);
    app.GetProfile().WriteInt("CorrelMap", "Zoom", 5);  // not in the list: none selected, 4 used
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CORRELATION_MAP));
    CDlgCorrelOfWave* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Correlation of Wave form : " + d->GetName());
    EXPECT_EQ(w->findChild<QComboBox*>("1120")->currentIndex(), -1);
    EXPECT_EQ(w->Zoom(), 4);
    EXPECT_TRUE(w->Settings().gradation);
    EXPECT_EQ(w->Reference(0)->GetPoint(), QPoint(0, 3));
    EXPECT_EQ(w->Reference(1)->GetPoint(), QPoint(2, 3));
    EXPECT_EQ(w->Reference(2)->GetPoint(), QPoint(20, 10));
    // Nothing to save before the first map.
    answer = (root.Root() / "co-CorrelMap.csv").string();
    w->OnSaveCsv();
    EXPECT_TRUE(requests.empty());
    w->OnCreateMap();
    ASSERT_EQ(w->Maps().size(), 3u);
    EXPECT_EQ(w->Maps()[0][0], 100);
    EXPECT_EQ(w->Maps()[0][2], 95);   // 2 frames later
    EXPECT_EQ(w->Maps()[0][5], 70);   // 5 frames later
    EXPECT_EQ(w->Maps()[0][10], 0);   // a quarter period
    EXPECT_TRUE(w->MapWindowOpen());
    // 80 pixels of map, but as tall as the legend of three references.
    EXPECT_EQ(w->MapBitmap().width(), 4 * 30 + 200);
    EXPECT_GT(w->MapBitmap().height(), 4 * 20);
    w->OnSaveCsv();
    ASSERT_EQ(requests.size(), 1u);
    std::ifstream f(answer, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const auto lines = text::SplitLines(s.str());
    EXPECT_EQ(lines[0], "[REF1]");
    EXPECT_EQ(lines[1], text::FormatC("100-90%%, %5dpix", w->Counts()[0][0]));
    // The map window's close box destroys it; ReDraw brings it back.
    w->OnPrivateMessage({WM_CORREL_MAP_CLOSED, 0, 0, nullptr});
    EXPECT_FALSE(w->MapWindowOpen());
    w->OnReDraw();
    EXPECT_TRUE(w->MapWindowOpen());
    // The colour editor: every swatch offered, each takes a new colour.
    SetCorrelColorChooser([](int e, std::uint32_t) -> std::optional<std::uint32_t> {
        return std::uint32_t(0x010101 * (e + 1));
    });
    w->OnColorEdit();
    SetCorrelColorChooser({});
    EXPECT_EQ(w->Colors()[4], 0x050505u);
    EXPECT_EQ(w->Reference(1)->GetColor(), 0x040404u);
    // Closing writes the profile; it comes back at the next opening.
    w->SetWaveNum(2);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_EQ(app.GetProfile().GetInt("CorrelMap", "WaveNum", 0), 2);
    EXPECT_EQ(app.GetProfile().GetInt("CorrelMap", "RGB11", 0), 0x050505);
    Doc().Commands().Run(ID_SHOW_CORRELATION_MAP);
    EXPECT_EQ(Window()->Settings().waveNum, 2);
    EXPECT_EQ(Window()->Colors()[4], 0x050505u);
}

TEST_F(CDlgCorrelOfWaveTest, LegendOfEveryReferenceShowsBesideASmallMap)
{
    // A 30 x 20 map at zoom 1 is far shorter than the legend of three
    // references (100 pixels each).
    AddData("lg", 30, 20, 160, Delayed);
    app.GetProfile().WriteInt("CorrelMap", "WaveNum", 3);
    app.GetProfile().WriteInt("CorrelMap", "Zoom", 1);
    for (const int gradation : {0, 1}) {
        app.GetProfile().WriteInt("CorrelMap", "Gradiation", gradation);
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CORRELATION_MAP));
        CDlgCorrelOfWave* w = Window();
        ASSERT_TRUE(w && w->IsOpen());
        w->OnCreateMap();
        const QImage& map = w->MapBitmap();
        // The label "[REFn]" of each reference has ink in its row (top - 20),
        // and so has the last line of the last one.
        auto inked = [&](int y0, int y1) {
            for (int y = std::max(y0, 0); y < std::min(y1, map.height()); ++y)
                for (int x = 30 + 10; x < map.width(); ++x)
                    if (qGray(map.pixel(x, y)) < 128)
                        return true;
            return false;
        };
        for (int l = 0; l < 3; ++l)
            EXPECT_TRUE(inked(40 + 100 * l - 20, 40 + 100 * l))
                << "REF" << l + 1 << " " << gradation;
        const int last = 40 + 200 + (gradation ? 60 : 0);
        EXPECT_TRUE(inked(last, last + 20)) << gradation;
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

TEST_F(CDlgCorrelOfWaveTest, ReferenceWavesStayInTheirRows)
{
    // Sines of 1000 at gain 100 reach thousands of pixels from their zero
    // lines; each reference keeps to its 110-pixel row of the tool picture.
    AddData("rows", 30, 20, 160, Delayed);
    app.GetProfile().WriteInt("CorrelMap", "WaveNum", 3);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CORRELATION_MAP));
    CDlgCorrelOfWave* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    const QImage& tool = w->ToolPicture();
    // Reference i is drawn in colour (i, 0): red, green, blue.
    const std::array<QRgb, 3> colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        const QRect row(0, 300 + 110 * i, tool.width(), 110);
        int in = 0, out = 0;
        for (int y = 0; y < tool.height(); ++y)
            for (int x = 0; x < tool.width(); ++x)
                if ((tool.pixel(x, y) | 0xff000000) == colours[std::size_t(i)])
                    // Above the rows: the point markers on the image.
                    ++(row.contains(x, y) ? in : y < 300 ? in : out);
        EXPECT_GT(in, 0) << i;
        EXPECT_EQ(out, 0) << i;
    }
}

TEST_F(CDlgCorrelOfWaveTest, AReferenceMarkerIsGrabbedWhereItIsDrawn)
{
    CRmData* d = AddData("grab", 30, 20, 160, Delayed);
    d->AddPointWave(QPoint(6, 5));   // reference 1, red
    d->AddPointWave(QPoint(14, 9));  // reference 2, green
    app.GetProfile().WriteInt("CorrelMap", "WaveNum", 3);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_CORRELATION_MAP));
    CDlgCorrelOfWave* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    const int z = d->GetZoom();
    ASSERT_GE(z, 1);
    // The image at (10, 10) with the markers' overhang.
    const QRect image(0, 0, 10 + 30 * z + 10, 10 + 20 * z + 10);
    struct Case {
        int ref;
        QRgb colour;
        QPoint to;
    };
    const Case cases[] = {{0, 0xff0000, QPoint(25, 15)}, {1, 0x00ff00, QPoint(3, 16)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref + 1);
        ASSERT_TRUE(guitest::DragDrawnMarker(w, w->ToolPicture(), image, c.colour, QPoint(10, 10) + c.to * z));
        EXPECT_EQ(w->Reference(c.ref)->GetPoint(), c.to);
    }
}
