// The phase map windows: opening on the first optical wave's pixel, the
// clicked pixel's analytic signal, Map Create with the map window and its
// slider, the movie, the AVI and closing; the wave kept in its box; the
// window's notes, each with room for its text; a colour bar that cannot be had.
#include "analysis/frequency/gui/CDlgPhaseMap.h"

#include "FrequencyWindowTestData.h"

#include "app/CommandTable.h"
#include "platform/TextFile.h"
#include "support/CardiacRecording.h"
#include "support/FailingAllocation.h"
#include "support/LabelChecks.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <filesystem>

using freqtest::WindowFixture;

namespace {

int Cosines(int k, int x, int y)
{
    if (x == 0 && y == 0)
        return 2;  // below the level limit
    return int(std::lround(800 * std::cos(2 * M_PI * (2 + x) * k / 64.0 + 0.2 * y)));
}

// What an uncompressed AVI holds: its frame chunks, whether any frame byte
// is not 0, and the name of its stream ("strn").
struct AviContent {
    int frames = 0;
    bool allBlack = true;
    std::string streamName;
};

AviContent ReadAvi(const std::filesystem::path& path)
{
    AviContent out;
    const std::string d = testenv::ReadFile(path);
    const auto le32 = [&](std::size_t i) {
        std::uint32_t v = 0;
        std::memcpy(&v, d.data() + i, 4);
        return v;
    };
    if (const std::size_t n = d.find("strn"); n != std::string::npos)
        out.streamName = std::string(d.c_str() + n + 8);
    const std::size_t movi = d.find("movi");
    if (movi == std::string::npos)
        return out;
    for (std::size_t i = movi + 4; i + 8 <= d.size();) {
        const std::string id = d.substr(i, 4);
        const std::size_t size = le32(i + 4);
        if (id == "idx1" || i + 8 + size > d.size())
            break;
        if (id == "00db" || id == "00dc") {
            ++out.frames;
            for (std::size_t k = 0; k < size; ++k)
                out.allBlack = out.allBlack && d[i + 8 + k] == 0;
        }
        i += 8 + size + (size & 1);
    }
    return out;
}

}  // namespace

class CDlgPhaseMapTest : public WindowFixture {
protected:
    CDlgPhaseMap* Window() { return view->Windows().Find<CDlgPhaseMap>(); }
    // A 6 x 4, 100-frame recording of cosines with the display the maps use.
    CRmData* AddCosineRecording()
    {
        CRmData* d = AddData("ph", 6, 4, 100, Cosines);
        d->m_info.imageGain = 32;
        d->m_info.threshold = 10;
        d->m_info.inverse = 1;
        d->m_info.waveGain = 32;
        d->m_info.zoom = 1;
        return d;
    }
};

TEST_F(CDlgPhaseMapTest, MapCreateSliderMovieAviAndClose)
{
    CRmData* d = AddCosineRecording();
    d->AddAnalogWave(0);
    d->AddPointWave(QPoint(3, 2));
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(),
              "Phase Mapping using Hilbert transform(" + d->GetName() + ")");
    EXPECT_EQ(w->N(), 128);  // 100 frames
    EXPECT_EQ(w->ClickedPoint(), QPoint(3, 2));  // the first optical wave's pixel
    // The clicked pixel's transform holds its frames S .. E - 1, then zeros.
    std::vector<double> in(128, 0.0);
    for (int i = 0; i < 99; ++i)
        in[std::size_t(i)] = Cosines(i, 3, 2);
    std::vector<double> re, im;
    AnalyticSignal(in, 7, re, im);
    for (int i = 0; i < 128; ++i)
        ASSERT_NEAR(w->Clicked().im[std::size_t(i)], im[std::size_t(i)], 1e-9);
    // A click moves the pixel (zoom 1: (x - 10, y - 10)).
    w->Click(QPoint(10 + 5, 10 + 1));
    EXPECT_EQ(w->ClickedPoint(), QPoint(5, 1));
    EXPECT_FALSE(w->MapWindow().isVisible());
    w->OnMovie();  // nothing before the first map
    EXPECT_FALSE(w->MovieRunning());
    w->OnMapCreate();
    EXPECT_EQ(w->Cube().n, 128);
    EXPECT_EQ(w->Cube().active[0], 0);
    EXPECT_EQ(w->Cube().active[1], 1);
    CDlgPhaseMapMap& map = w->MapWindow();
    EXPECT_TRUE(map.isVisible());
    EXPECT_EQ(map.windowTitle(), "Phase Mapping( no= 0)");
    EXPECT_EQ(w->MapBitmap().size(), QSize(3 * 6 + 20, 3 * 4));
    map.Slider()->setValue(7);
    EXPECT_EQ(map.Frame(), 7);
    EXPECT_EQ(map.windowTitle(), "Phase Mapping( no= 7)");
    // The movie steps through the frames until "Stop".
    w->OnMovie();
    EXPECT_TRUE(w->MovieRunning());
    EXPECT_TRUE(guitest::WaitFor([&] { return map.Frame() > 9; }));
    w->OnMovie();
    EXPECT_FALSE(w->MovieRunning());
    // The AVI of all frames.
    answer = (root.Root() / "ph.avi").string();
    // The compressor choice: its Cancel ends the export silently, OK writes.
    auto answerChoice = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                ok ? dlg->accept() : dlg->reject();
        });
    };
    answerChoice(false);
    w->OnSaveAvi();
    EXPECT_FALSE(std::filesystem::exists(answer));
    requests.clear();
    answerChoice(true);
    w->OnSaveAvi();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].defaultExtension, "avi");
    EXPECT_GT(std::filesystem::file_size(answer), std::uintmax_t(128 * 6 * 4 * 3));
    // Closing stops a running movie, gives the zoom back and hides the map.
    w->OnMovie();
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_FALSE(w->MovieRunning());
    EXPECT_FALSE(map.isVisible());
    EXPECT_EQ(d->GetZoom(), 1);
}

TEST_F(CDlgPhaseMapTest, TheGainBarOpensOnTheNextLargerStepForAGainEqualToAStep)
{
    CRmData* d = AddData("pg", 6, 4, 64, Cosines);
    d->m_info.zoom = 1;
    d->AddPointWave(QPoint(3, 2));
    const struct {
        std::int32_t gain;
        int position;
    } cases[] = {{50, 29}, {60, 28}, {55, 29}, {1, 45}, {9000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        d->m_info.waveGain = c.gain;
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
        CDlgPhaseMap* w = Window();
        ASSERT_TRUE(w && w->IsOpen());
        auto* bar = w->findChild<QScrollBar*>("1218");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->value(), c.position);
        EXPECT_EQ(w->findChild<QLabel*>("1284")->text().toStdString(), text::FormatC("%3d", c.gain));
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

TEST_F(CDlgPhaseMapTest, WaveAndHilbertPartStayInTheWaveBox)
{
    // An 800-unit cosine at gain 100 reaches thousands of pixels from its
    // zero line; the picture keeps it in the wave's box at (10, 360).
    CRmData* d = AddData("box", 6, 4, 100, Cosines);
    d->m_info.waveSize = 300;
    d->m_info.zoom = 1;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    w->Click(QPoint(10 + 3, 10 + 2));
    const QImage& pic = w->Picture();
    const QRect box(10, 360, 301, 101);
    int redInside = 0, redOutside = 0, blackOutside = 0;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const QColor c = pic.pixelColor(x, y);
            if (c == QColor(255, 0, 0))
                ++(box.contains(x, y) ? redInside : redOutside);
            // The wave (black): nowhere between the image and the box, nor
            // between the box and the point text.
            const bool between = (y >= 60 && y < 360) || (y > 460 && y < 480);
            if (between && c == QColor(0, 0, 0))
                ++blackOutside;
        }
    EXPECT_GT(redInside, 0);
    EXPECT_EQ(redOutside, 0);
    EXPECT_EQ(blackOutside, 0);
}

TEST_F(CDlgPhaseMapTest, PhasePortraitStaysInItsBoxOnACardiacRecording)
{
    // The trajectory of a pixel of a cardiac recording is scaled by its
    // largest value over the whole transform and reaches past the plot's
    // box; it stays inside the box, off the axis names and the point text.
    CRmData* d = recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    ASSERT_TRUE(d);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    const QImage& pic = w->Picture();
    const QRect box(100, 500, 200, 200);
    int blueInside = 0, blueOutside = 0;
    for (int y = 440; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (pic.pixelColor(x, y) == QColor(0, 0, 255))
                ++(box.contains(x, y) ? blueInside : blueOutside);
    EXPECT_GT(blueInside, 0);
    EXPECT_EQ(blueOutside, 0);
}

TEST_F(CDlgPhaseMapTest, TheNotesReadInFull)
{
    AddData("notes", 6, 4, 100, Cosines);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    const char* notes[] = {
        "** Please push when you change the setting on [control]page such as [start frm],[end frm],etc. ",
        "(0). If the above image to a mouse click, you can display the waveform and the \"Phase-space\" plot "
        "of the point.",
        "(1) Create 2D-phase map",
        "Map Control",
    };
    for (const char* note : notes) {
        SCOPED_TRACE(note);
        QLabel* l = guitest::LabelWithText(w, note);
        ASSERT_TRUE(l);
        EXPECT_TRUE(l->isVisible());
        EXPECT_TRUE(guitest::HasRoomForItsText(l));
        EXPECT_TRUE(guitest::ControlsOver(w, l).empty());
        // Beside the picture, above the foot a 768-pixel screen cuts off.
        EXPECT_GE(l->x(), 430);
        EXPECT_LE(l->geometry().bottom(), 700);
    }
}

TEST_F(CDlgPhaseMapTest, AColourBarThatCannotBeHadIsReportedAndTheMapGoesOn)
{
    const std::string oom = "Error[DLG(DFMap) 0650]: memory error";
    const auto reported = [&] {
        const std::vector<std::string> shown = messages.Messages();
        return std::count(shown.begin(), shown.end(), oom);
    };
    CRmData* d = AddData("ph", 6, 4, 100, Cosines);
    d->m_info.imageGain = 32;
    d->m_info.threshold = 10;
    d->m_info.zoom = 1;
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    {
        testenv::ScopedFailingDibSizes fail({QSize(20, 256)});
        w->OnMapCreate();
        EXPECT_EQ(reported(), 1);
        EXPECT_TRUE(w->MapWindow().isVisible());
        EXPECT_TRUE(testenv::AllWhite(w->MapBitmap()));
    }
    // Once memory is there the next frame is drawn.
    w->MapWindow().Slider()->setValue(3);
    EXPECT_FALSE(testenv::AllWhite(w->MapBitmap()));
    EXPECT_EQ(reported(), 1);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
}

TEST_F(CDlgPhaseMapTest, SaveAsAviWritesEveryFrameBeforeAndAfterMapCreate)
{
    // "Save as AVI" asks for its file and the compressor with or without a
    // map: before the first "Map Create" no pixel has a phase, so the movie
    // holds the transform's N frames with every pixel black; afterwards the
    // map's frames. The stream is named "Video #1".
    CRmData* d = AddCosineRecording();
    for (int i = 0; i < 256; ++i)  // the map's colours: no entry black
        d->m_palette.SetRgb(i, 255, std::uint8_t(i), 1);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    ASSERT_EQ(w->N(), 128);
    struct Case {
        const char* name;
        bool mapFirst;
        bool black;
    } cases[] = {{"before.avi", false, true}, {"after.avi", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mapFirst) {
            w->findChild<QPushButton*>("1718")->click();
            ASSERT_EQ(w->Cube().n, 128);
            ASSERT_EQ(std::count(w->Cube().active.begin(), w->Cube().active.end(), 1), 6 * 4 - 1);
        }
        answer = (root.Root() / c.name).string();
        requests.clear();
        QTimer::singleShot(0, [] {
            if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                dlg->accept();
        });
        w->findChild<QPushButton*>("1232")->click();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].defaultExtension, "avi");
        ASSERT_TRUE(std::filesystem::exists(answer));
        const AviContent avi = ReadAvi(answer);
        EXPECT_EQ(avi.frames, 128);
        EXPECT_EQ(avi.allBlack, c.black);
        EXPECT_EQ(avi.streamName, "Video #1");
    }
}

// The map window's close box only hides it: the window is still there, and
// "Movie" runs in it (and "Stop" ends it) as before the close.
TEST_F(CDlgPhaseMapTest, MovieRunsAfterTheMapWindowsCloseBoxHidIt)
{
    AddCosineRecording();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_PHASE_MAP));
    CDlgPhaseMap* w = Window();
    ASSERT_TRUE(w && w->IsOpen());
    w->findChild<QPushButton*>("1718")->click();  // Map Create
    CDlgPhaseMapMap& map = w->MapWindow();
    ASSERT_TRUE(map.isVisible());
    map.close();  // the close box
    ASSERT_TRUE(guitest::WaitFor([&] { return map.isHidden(); }));
    auto* movie = w->findChild<QPushButton*>("1056");
    movie->click();
    EXPECT_TRUE(w->MovieRunning());
    EXPECT_EQ(movie->text(), "Stop");
    movie->click();
    EXPECT_FALSE(w->MovieRunning());
    EXPECT_EQ(movie->text(), "Movie");
}
