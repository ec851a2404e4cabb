#include "view/gui/CCanvasMovie.h"

#include "app/CommandTable.h"
#include "data/CRmData.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "view/gui/MovieSound.h"
#include "view/gui/ViewTestFixture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using viewtest::ViewFixture;

class CCanvasMovieTest : public ViewFixture {
protected:
    // A w x h measurement of n frames on the canvas, made current.
    CRmData* Add(int n, const std::string& stem, int w = 8, int h = 6)
    {
        auto d = std::make_unique<CRmData>("/m/" + stem + ".gsd");
        d->m_info.mappingName = Title(stem);
        EXPECT_EQ(d->AllocateFrames(w, h, n), 1);
        RmGeometry& g = d->m_geometry;
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = std::int16_t(h);
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 1;
        d->m_info.cursorCount = 1;
        d->m_info.startFrame = 0;
        d->m_info.endFrame = std::uint16_t(n - 1);
        d->m_info.movieSpeed = 0;
        CRmData* raw = d.get();
        view->AddData(std::move(d));
        return raw;
    }
};

TEST_F(CCanvasMovieTest, PlaysTheDisplayRangeAndWrapsToItsStart)
{
    CRmData* d = Add(60, "mv");
    d->m_info.startFrame = 10;
    d->m_info.endFrame = 50;
    d->m_info.movieStep = 5;
    d->m_info.frameCursors[0] = 3;
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    EXPECT_EQ(&movie, &CCanvasMovie::Of(*view));
    std::vector<int> shown;
    std::vector<bool> running;
    QObject::connect(&movie, &CCanvasMovie::frameShown, [&](int f) { shown.push_back(f); });
    QObject::connect(&movie, &CCanvasMovie::runningChanged, [&](bool r) { running.push_back(r); });

    EXPECT_TRUE(view->QueryCommand(ID_MOVIE_START).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_MOVIE_STOP).enabled);
    view->OnCommand(ID_MOVIE_START);
    EXPECT_TRUE(movie.IsRunning());
    EXPECT_FALSE(view->QueryCommand(ID_MOVIE_START).enabled);
    EXPECT_TRUE(view->QueryCommand(ID_MOVIE_STOP).enabled);
    // The timer plays it: speed 0 runs as fast as the view renders.
    ASSERT_TRUE(viewtest::PumpUntil([&] { return shown.size() >= 9; }));
    EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 9),
              (std::vector<int>{10, 15, 20, 25, 30, 35, 40, 45, 10}));
    EXPECT_GE(d->m_info.frameCursors[0], 10);

    // The step and the speed are read at every pass; a step of 0 advances.
    view->OnCommand(ID_MOVIE_STOP);
    EXPECT_FALSE(movie.IsRunning());
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    d->m_info.movieStep = 0;
    d->m_info.frameCursors[0] = 20;
    shown.clear();
    movie.Start();
    ASSERT_TRUE(movie.Step());
    ASSERT_TRUE(movie.Step());
    EXPECT_EQ(shown, (std::vector<int>{20, 21}));
    EXPECT_EQ(movie.CurrentFrame(), 22);
    movie.Stop();

    // A cursor not in use does not start the movie.
    d->m_info.frameCursors[0] = -1;
    running.clear();
    movie.Start();
    EXPECT_FALSE(movie.IsRunning());
    EXPECT_EQ(running, (std::vector<bool>{false}));

    // Without a current measurement the running movie ends.
    d->m_info.frameCursors[0] = 12;
    movie.Start();
    view->SetCurrentData(nullptr);
    EXPECT_FALSE(movie.Step());
    EXPECT_FALSE(movie.IsRunning());
}

TEST_F(CCanvasMovieTest, AllDataStepsTheTickedMeasurementsTogether)
{
    CRmData* shortOne = Add(12, "short");
    CRmData* unticked = Add(40, "off");
    CRmData* longOne = Add(40, "long");
    unticked->m_selected = 0;
    longOne->m_info.startFrame = 8;
    longOne->m_info.endFrame = 30;
    longOne->m_info.movieStep = 2;
    longOne->m_info.frameCursors[0] = 0;
    unticked->m_info.frameCursors[0] = 1;
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    int asked = 0;
    QObject::connect(&movie, &CCanvasMovie::aboutToPlayAllData, [&] { ++asked; });
    view->OnCommand(ID_MOVIE_ALL_DATA);
    EXPECT_TRUE(view->QueryCommand(ID_MOVIE_ALL_DATA).checked);
    movie.Start();
    EXPECT_EQ(asked, 1);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(movie.Step());  // frames 8, 10, 12
    movie.Stop();
    EXPECT_EQ(longOne->m_info.frameCursors[0], 12);
    EXPECT_EQ(shortOne->m_info.frameCursors[0], 10);  // 12 frames: stays on its last shown
    EXPECT_EQ(unticked->m_info.frameCursors[0], 1);
    EXPECT_EQ(view->m_modified, 1);
}

// A w x 48 measurement (48 frames) at zoom 2 with varied frames and two
// point waves, current and rendered on the canvas.
CRmData* AddWavyMeasurement(CRmData* d, CTarqoView& view, int w = 80)
{
    d->m_info.zoom = 2;
    d->m_info.displayBase = 128;
    const std::size_t plane = std::size_t(w) * 48;
    for (std::size_t k = 0; k < plane; ++k) d->m_background[k] = std::int16_t(2000 + k);
    for (std::size_t k = 0; k < plane * 48; ++k)
        d->m_frames[k] = std::int16_t(int((k * 7919) % 601) - 300);
    d->AddPointWave(QPoint(3, 4));
    d->AddPointWave(QPoint(std::min(20, w - 2), 10));
    d->m_info.frameLine = 1;
    d->RecomputeWaves();
    d->UpdateImages();
    view.SetCurrentData(d);
    view.RenderCanvas();
    return d;
}

// Each frame the movie leaves on the canvas is the canvas rendered whole at
// that frame: with the frame line, without it, with value texts, with a
// second cursor standing still, with a frame label (a time) wider than its
// narrow image, and with wave boxes narrower than the frames (frames share a
// column of the box, the frame line now stays, now moves).
TEST_F(CCanvasMovieTest, EveryFrameEqualsAFullRenderOfTheCanvas)
{
    struct Case {
        const char* name;
        int frameLine, dispVal, cursors, step;
        int width = 80, timeLine = 0, waveSize = 400;
    };
    const Case cases[] = {
        {"frame line", 1, 0, 1, 1},
        {"long steps", 1, 0, 1, 7},
        {"no frame line", 0, 0, 1, 3},
        {"second cursor", 1, 0, 2, 5},
        {"long label", 1, 0, 1, 4, 8, 1},  // 47.00 ms, then 0.00 ms
        {"frames sharing columns", 1, 0, 1, 1, 80, 0, 20},  // 48 frames in 20 pixels
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRmData* d = AddWavyMeasurement(
            Add(48, "wavy" + std::to_string(n++), c.width, 48), *view, c.width);
        d->m_info.timeLine = std::uint8_t(c.timeLine);
        d->m_info.waveSize = c.waveSize;
        d->m_info.frameLine = std::uint8_t(c.frameLine);
        d->m_info.dispVal = std::int16_t(c.dispVal);
        d->m_info.movieStep = c.step;
        d->m_info.cursorCount = c.cursors;
        d->m_info.frameCursors[0] = 11;
        d->m_info.frameCursors[1] = c.cursors > 1 ? 0 : -1;
        d->SyncImagesToCursors();
        view->RenderCanvas();
        CCanvasMovie& movie = CCanvasMovie::Of(*view);
        std::vector<int> shown;
        const auto link = QObject::connect(&movie, &CCanvasMovie::frameShown,
                                           [&](int f) { shown.push_back(f); });
        std::vector<QImage> played;
        movie.Start();
        for (int i = 0; i < 12; ++i) {
            ASSERT_TRUE(movie.Step());
            played.push_back(view->Surface().Image().copy());
        }
        movie.Stop();
        QObject::disconnect(link);
        ASSERT_EQ(shown.size(), played.size());
        const int active = c.cursors > 1 ? 1 : 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            d->m_info.frameCursors[std::size_t(active)] = shown[i];
            d->SyncImagesToCursors();
            view->RenderCanvas();
            EXPECT_TRUE(played[i] == view->Surface().Image()) << "frame " << shown[i];
        }
    }
}

// Each all-data frame is the canvas rendered whole: two ticked measurements
// with frame lines and long labels, one of them shorter than the range (it
// stays on its last frame), and an unticked one that keeps its frame.
TEST_F(CCanvasMovieTest, EveryAllDataFrameEqualsAFullRenderOfTheCanvas)
{
    CRmData* first = AddWavyMeasurement(Add(48, "alla", 8, 48), *view, 8);
    CRmData* shorter = AddWavyMeasurement(Add(48, "allb", 80, 48), *view);
    CRmData* unticked = AddWavyMeasurement(Add(48, "allc", 40, 48), *view, 40);
    shorter->m_geometry.frameCount = 30;
    unticked->m_selected = 0;
    for (CRmData* d : {first, shorter, unticked}) {
        d->m_info.timeLine = 1;
        d->m_info.movieStep = 4;
        d->m_info.frameCursors[0] = 19;
        d->SyncImagesToCursors();
    }
    view->SetCurrentData(first);
    view->RenderCanvas();
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.SetAllData(true);
    std::vector<int> shown;
    QObject::connect(&movie, &CCanvasMovie::frameShown, [&](int f) { shown.push_back(f); });
    std::vector<int> shorterShown;
    movie.Start();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(movie.Step());
        shorterShown.push_back(shorter->m_info.frameCursors[0]);
        const QImage played = view->Surface().Image().copy();
        view->RenderCanvas();
        EXPECT_TRUE(played == view->Surface().Image()) << "frame " << shown.back();
    }
    movie.Stop();
    EXPECT_EQ(shown, (std::vector<int>{19, 23, 27, 31, 35, 39, 43, 0, 4, 8}));
    EXPECT_EQ(shorterShown, (std::vector<int>{19, 23, 27, 27, 27, 27, 27, 0, 4, 8}));
    EXPECT_EQ(first->m_info.frameCursors[0], 8);
    EXPECT_EQ(unticked->m_info.frameCursors[0], 19);
}

// Clipped renders of small rectangles put together equal the full render,
// with every decoration of the waves on (time axis and label, scale bar and
// label, pointer lines, threshold lines, personal mark) and the colour bar's
// scale: the canvas rendered without them, then tiles of 9 x 9 pixels swept
// over the measurement with them, each rendered alone.
TEST_F(CCanvasMovieTest, ClippedRendersOfSmallTilesEqualTheFullRender)
{
    CRmData* d = AddWavyMeasurement(Add(48, "tiles", 40, 48), *view, 40);
    d->m_info.threshold = 40;
    d->m_info.imageGain = 1;
    auto decorate = [&](std::uint8_t on) {
        d->m_info.xScale = on;
        d->m_info.yScale = on;
        d->m_info.pointerLine = on;
        d->m_info.thresholdLine = on;
        d->m_geometry.personalMarkFrame = on ? 20 : 0;
        d->m_info.divFlags = on ? 0x10 : 0;
        d->m_info.fmax = on ? 900 : 0;
    };
    d->m_info.showColorBar = 1;
    decorate(1);
    view->RenderCanvas();
    const QImage full = view->Surface().Image().copy();
    QRect bounds;
    {
        QImage scratch(1, 1, QImage::Format_RGB32);
        QPainter measure(&scratch);
        measure.setFont(view->CanvasFont());
        bounds = d->GetBoundingRect(measure).adjusted(-20, -20, 20, 20).intersected(full.rect());
    }
    ASSERT_FALSE(bounds.isEmpty());
    decorate(0);
    view->RenderCanvas();
    ASSERT_FALSE(view->Surface().Image() == full);
    decorate(1);
    for (int y = bounds.top(); y <= bounds.bottom(); y += 9)
        for (int x = bounds.left(); x <= bounds.right(); x += 9)
            view->RenderClippedRects({QRect(x, y, 9, 9)});
    const QImage tiled = view->Surface().Image();
    int wrong = 0;
    QPoint first;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            if (tiled.pixel(x, y) != full.pixel(x, y) && wrong++ == 0)
                first = QPoint(x, y);
        }
    EXPECT_EQ(wrong, 0) << "first at " << first.x() << "," << first.y();
}

// The font the movie measures captions in is the one a painter on a bitmap
// like the canvas's starts with, also after the application's font changes.
TEST_F(CCanvasMovieTest, CanvasFontIsThatOfAPainterOnTheCanvasBitmap)
{
    const QFont kept = QGuiApplication::font();
    QFont large = kept;
    large.setPixelSize(23);
    large.setItalic(true);
    for (const QFont& app : {kept, large}) {
        QGuiApplication::setFont(app);
        QImage canvas(view->Surface().Image().size(), view->Surface().Image().format());
        QPainter painter(&canvas);
        EXPECT_EQ(view->CanvasFont(), painter.font());
        EXPECT_TRUE(QFontMetrics(view->CanvasFont()) == QFontMetrics(painter.font()));
        EXPECT_EQ(QFontMetrics(view->CanvasFont()).horizontalAdvance("frame 1234"),
                  QFontMetrics(painter.font()).horizontalAdvance("frame 1234"));
    }
    QGuiApplication::setFont(kept);
}

// A wave setting changed between two movie frames (and the measurement
// refreshed, as the settings do) shows in the next frame.
TEST_F(CCanvasMovieTest, AWaveSettingChangedDuringTheMovieShowsInTheNextFrame)
{
    // Without the grid: the refresh of the measurement renders its bounds,
    // whose right and bottom edges leave out the grid lines' end pixels.
    view->m_grid = false;
    CRmData* d = AddWavyMeasurement(Add(48, "recolour", 80, 48), *view);
    d->m_info.movieStep = 1;
    d->m_info.frameCursors[0] = 5;
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.Start();
    ASSERT_TRUE(movie.Step());
    ASSERT_TRUE(movie.Step());
    const QImage before = view->Surface().Image().copy();
    CRmWave* wave = d->m_waves.front().get();
    wave->SetColor(0x0000FFu);
    view->RefreshCurrentData();
    ASSERT_TRUE(movie.Step());
    const QImage after = view->Surface().Image().copy();
    const int frame = d->m_info.frameCursors[0];
    movie.Stop();
    EXPECT_FALSE(after == before);
    // The new colour is on the canvas in the wave box, and the frame is the
    // whole canvas rendered with it.
    const QRect box = wave->GetExtentRect().intersected(after.rect());
    QImage oldBox = before.copy(box), newBox = after.copy(box);
    EXPECT_FALSE(oldBox == newBox);
    d->m_info.frameCursors[0] = frame;
    d->SyncImagesToCursors();
    view->RenderCanvas();
    EXPECT_TRUE(after == view->Surface().Image());
}

TEST_F(CCanvasMovieTest, SoundFollowsTheCurrentWave)
{
    CRmData* d = Add(8, "snd");
    d->m_info.movieStep = 1;
    d->m_info.frameCursors[0] = 0;
    d->m_info.endFrame = 7;
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.SetSoundFile("/setup/beep.wav");
    std::vector<bool> calls;
    movie.SetSoundSink([&](bool play) { calls.push_back(play); });
    EXPECT_TRUE(view->QueryCommand(ID_SOUND_ON_MOVIE).enabled);
    view->OnCommand(ID_SOUND_ON_MOVIE);
    EXPECT_TRUE(movie.Sound());
    // Without a current wave there is no sound.
    movie.Start();
    movie.Step();
    EXPECT_TRUE(calls.empty());
    movie.Stop();
    movie.SetSoundFile("");
    EXPECT_FALSE(view->QueryCommand(ID_SOUND_ON_MOVIE).enabled);
}

TEST_F(CCanvasMovieTest, SoundPlaysWhereTheWaveReachesTheThreshold)
{
    CRmData* d = Add(8, "wav");
    d->m_info.movieStep = 1;
    d->m_info.frameCursors[0] = 0;
    d->m_info.endFrame = 7;
    d->m_info.eliminateNeg = 0;  // two-sided
    // The wave's pixel is far off the baseline in frames 2 and 3 only.
    for (int k : {2, 3}) d->m_frames[std::size_t(k) * 48 + 2 * 8 + 3] = 30000;
    CRmWave* wave = d->AddPointWave(QPoint(3, 2));
    wave->Compute(d->m_info);
    view->SetCurrentWave(wave);
    CCanvasMovie& movie = CCanvasMovie::Of(*view);
    movie.SetSoundFile("/setup/beep.wav");
    movie.SetSound(true);
    std::vector<std::pair<int, bool>> calls;
    movie.SetSoundSink([&](bool play) { calls.emplace_back(movie.CurrentFrame(), play); });  // the frame shown
    movie.Start();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(movie.Step());  // frames 0 .. 5
    movie.Stop();
    // Played at frames 2 and 3 (each pass asks again; the sink does not cut
    // a sound short), stopped at frame 4; Stop has nothing left to stop.
    const std::vector<std::pair<int, bool>> expected = {{2, true}, {3, true}, {4, false}};
    EXPECT_EQ(calls, expected);
}

// The Qt Multimedia sink: no sound effect until a sound plays, one effect
// for the file after that, playing again only once it has finished.
TEST(MovieSoundSink, MakesOneEffectForTheFileOnTheFirstSound)
{
    QTemporaryDir dir;
    const std::string wav = (dir.path() + "/beep.wav").toStdString();
    {
        // 8 kHz mono 16-bit PCM, 80 samples of silence.
        std::vector<std::uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                                       'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                                       0x40, 0x1f, 0, 0, 0x80, 0x3e, 0, 0, 2, 0, 16, 0,
                                       'd', 'a', 't', 'a', 160, 0, 0, 0};
        b.resize(b.size() + 160, 0);
        b[4] = std::uint8_t(b.size() - 8);
        std::ofstream(wav, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                   std::streamsize(b.size()));
    }
    QObject owner;
    std::string file;
    auto sink = MakeMovieSoundSink(owner, [&file] { return file; });
    sink(false);
    sink(true);  // no file: nothing plays
    EXPECT_TRUE(owner.findChildren<QSoundEffect*>().isEmpty());
    file = wav;
    sink(true);
    sink(true);
    const auto effects = owner.findChildren<QSoundEffect*>();
    ASSERT_EQ(effects.size(), 1);
    EXPECT_EQ(effects.front()->source(), QUrl::fromLocalFile(QString::fromStdString(wav)));
    sink(false);
    EXPECT_FALSE(effects.front()->isPlaying());
}

}  // namespace
