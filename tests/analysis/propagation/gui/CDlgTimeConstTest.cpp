// The time-constant windows: opening by command, the gain bar, the map
// bitmap sizes, reference offset, the saves and the map read-out, and the
// memory errors of buffers that cannot be had.
#include "analysis/propagation/gui/CDlgTimeConst.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/FileDialogs.h"
#include "platform/TextFile.h"
#include "support/FailingAllocation.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/GainScales.h"

#include <QComboBox>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <fstream>

namespace {

class CDlgTimeConstTest : public PropagationWindowTest {
protected:
    // 8 x 100 pixels, 16 frames at 0.5 ms: pixel (x, y) halves every frame
    // from 20000 at frame 3 (tau = 0.5 / ln 2); column 0 stays 0.
    CRmData* AddData()
    {
        auto d = NewData("tc", 8, 100, 16);
        d->m_info.imageGain = 50;
        d->m_info.waveGain = 100;
        d->m_info.threshold = 20;
        d->m_info.waveFilterTime = 1;
        d->m_info.zoom = 1;
        d->m_info.waveSize = 400;
        for (int k = 3; k < 16; ++k)
            for (int y = 0; y < 100; ++y)
                for (int x = 1; x < 8; ++x) At(*d, k, x, y) = std::int16_t(20000 >> (k - 3));
        return Add(std::move(d));
    }
};

TEST_F(CDlgTimeConstTest, OpensWithGainZoomAndTables)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
    auto* w = view->Windows().Find<CDlgTimeConst>();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Show TimeConst Map Control(" + d->GetName() + ")");
    // Gain 100 opens at the position of 125; the text keeps 100.
    EXPECT_EQ(GetWaveGainForPos(w->GainPosition()), 125);
    EXPECT_EQ(w->GainText(), "100");
    EXPECT_EQ(w->ReferenceOffset(), 2);
    EXPECT_EQ(w->CurrentPixel(), QPoint(4, 50));
    const double tau = 0.5 / std::log(2.0);
    EXPECT_NEAR(w->Tables().tau[1][8 * 7 + 3], tau, 1e-9);
    EXPECT_EQ(w->Tables().tau[1][8 * 7], -1);
    // At least 400 high, so that the colour bar (to 276) and its lower
    // labels are not cut: zoom 1 with 100 rows at opening, after another
    // zoom and back to x1; z W + 70 wide at opening, z W + 100 after a zoom
    // change, more where the labels need it.
    EXPECT_EQ(w->Zoom(), 1);
    EXPECT_EQ(w->MapBitmap().height(), 400);
    EXPECT_GE(w->MapBitmap().width(), 78);
    w->SetZoom(2);
    EXPECT_EQ(w->MapBitmap().height(), 400);
    EXPECT_GE(w->MapBitmap().width(), 116);
    w->SetZoom(1);
    EXPECT_EQ(w->MapBitmap().height(), 400);
    EXPECT_GE(w->MapBitmap().width(), 108);
    const QImage bitmap = w->MapBitmap().convertToFormat(QImage::Format_RGB32);
    for (int x = bitmap.width() - 3; x < bitmap.width(); ++x)
        for (int y = 0; y < 300; ++y) ASSERT_EQ(bitmap.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    EXPECT_EQ(w->MapWindow()->size(), w->MapBitmap().size());
    // The gain bar moves the gain; the tables wait for "ReCalc".
    const int up = w->GainPosition() - 1;
    w->OnGainScroll(up);
    EXPECT_EQ(w->WaveGain(), GetWaveGainForPos(up));
    EXPECT_GT(w->WaveGain(), 125);
    EXPECT_EQ(w->GainText().toInt(), w->WaveGain());
    EXPECT_NEAR(w->Tables().tau[1][8 * 7 + 3], tau, 1e-9);
    // The read-out of the map window: a value, and none for -1.
    CDlgTimeConstMap* map = w->MapWindow();
    ASSERT_TRUE(map);
    map->MoveTo(QPoint(10 + 3, 20 + 7));
    EXPECT_EQ(map->ReadOut(), "(3,7)=" + text::FormatC("%.3f", tau) + "msec");
    map->MoveTo(QPoint(10, 20 + 7));
    EXPECT_EQ(map->ReadOut(), "");
    // Dragging the marker tells the owner.
    map->PressAt(QPoint(10 + 4, 20 + 50));
    map->MoveTo(QPoint(10 + 2, 20 + 9));
    map->Release();
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 9));
}

TEST_F(CDlgTimeConstTest, MapWindowPaintsTheMapWithItsTitleAndTheCursorMarker)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
    auto* w = view->Windows().Find<CDlgTimeConst>();
    ASSERT_TRUE(w && w->MapWindow());
    CDlgTimeConstMap* map = w->MapWindow();
    // Without the cursor the window shows the map bitmap as it is.
    w->SetCursorOn(false);
    const QImage bitmap = w->MapBitmap().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(map->grab().toImage().convertToFormat(QImage::Format_RGB32), bitmap);
    EXPECT_EQ(map->windowTitle().toStdString(), "TimeConst Map(" + d->GetName() + ")");
    // With it, the marker changes the picture around the cursor only.
    w->SetCursorOn(true);
    const QImage shown = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), bitmap.size());
    int changed = 0, far = 0;
    const QPoint c = QPoint(10, 20) + map->Cursor() * w->Zoom();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != bitmap.pixel(x, y)) {
                ++changed;
                far += (QPoint(x, y) - c).manhattanLength() > 40;
            }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(far, 0);
}

// The map window has no close box; the window manager's close, where one
// is offered all the same, closes it with its control window, as that
// window's "Close" does.
TEST_F(CDlgTimeConstTest, TheMapWindowHasNoCloseBoxAndClosesWithItsControlWindow)
{
    AddData();
    struct Case {
        const char* what;
        std::function<void(CDlgTimeConst&, CDlgTimeConstMap&)> close;
    };
    const Case closes[] = {
        {"the control window's Close", [](CDlgTimeConst& w, CDlgTimeConstMap&) { w.OnCloseButton(); }},
        {"the window manager's close on the map", [](CDlgTimeConst&, CDlgTimeConstMap& map) {
             EXPECT_FALSE(guitest::WindowManagerClose(map));
         }},
    };
    for (const Case& c : closes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
        auto* w = view->Windows().Find<CDlgTimeConst>();
        ASSERT_TRUE(w && w->MapWindow() && w->MapWindow()->isVisible());
        CDlgTimeConstMap* map = w->MapWindow();
        EXPECT_FALSE(map->windowFlags() & Qt::WindowCloseButtonHint);
        c.close(*w, *map);
        EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
        EXPECT_FALSE(map->isVisible());
    }
}

TEST_F(CDlgTimeConstTest, SavesTheShownTableAndPictures)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
    auto* w = view->Windows().Find<CDlgTimeConst>();
    ASSERT_TRUE(w);
    std::string status;
    Doc().SetStatusTextHandler([&](const std::string& t) { status = t; });
    w->SetReferenceOffset(3);
    const auto csv = root.Root() / "m.csv";
    w->OnSaveMap(csv.string());
    const std::string text = testenv::ReadFile(csv);
    // Offset 3 is shown: its table is written (each value followed by a comma).
    const auto first = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(first, "-1.000," + text::FormatC("%.3f,", w->Tables().tau[2][1]) +
                         text::FormatC("%.3f,", w->Tables().tau[2][2]) +
                         "0.721,0.721,0.721,0.721,0.721,");
    EXPECT_EQ(status, "file saved : " + csv.string());
    const auto jpg = root.Root() / "m.jpg";
    w->OnSaveMap(jpg.string());
    EXPECT_EQ(testenv::ReadFile(jpg).substr(0, 2), "\xFF\xD8");
    const auto bmp = root.Root() / "m.BMP";
    w->OnSaveMap(bmp.string());
    EXPECT_EQ(testenv::ReadFile(bmp).substr(0, 2), "BM");
    status.clear();
    w->OnSaveMap((root.Root() / "m.txt").string());
    EXPECT_TRUE(status.empty());
    EXPECT_FALSE(std::filesystem::exists(root.Root() / "m.txt"));
    // The dialog's proposal and filter.
    filedialog::ScopedFileAnswers none({std::nullopt});
    w->OnSaveMap();
    ASSERT_EQ(none.Requests().size(), 1u);
    EXPECT_EQ(none.Requests()[0].defaultExtension, "bmp");
    EXPECT_EQ(none.Requests()[0].filter,
              "bmp Files(*.bmp)|*.bmp|jpg Files(*.jpg)|*.jpg|csv Files(*.csv)|*.csv|All "
              "Files(*.*)|*.*||");
}

TEST_F(CDlgTimeConstTest, PanelShowsTheImageAndDragsThePixelWave)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
    auto* w = view->Windows().Find<CDlgTimeConst>();
    ASSERT_TRUE(w && w->IsOpen());
    ASSERT_TRUE(w->PixelWave());
    EXPECT_EQ(w->PixelWave()->GetPoint(), QPoint(4, 50));
    // The measurement's image at (10, 10) and the wave's box below it.
    const QRect image(QPoint(10, 10), d->GetImageRect().size());
    ASSERT_FALSE(image.isEmpty());
    int painted = 0;
    for (int y = image.top(); y <= image.bottom(); ++y)
        for (int x = image.left(); x <= image.right(); ++x)
            painted += w->Panel().pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(painted, 0);
    // Dragging the wave's marker over the image moves the pixel and the map cursor.
    const QPoint marker = w->PixelWave()->GetMarkerRect().center();
    w->PanelPress(marker);
    const int z = d->GetZoom();
    ASSERT_GT(z, 0);
    w->PanelMove(QPoint(10 + 2 * z, 10 + 9 * z));
    w->PanelRelease();
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 9));
    EXPECT_EQ(w->PixelWave()->GetPoint(), QPoint(2, 9));
    // A move without a drag changes nothing.
    w->PanelMove(QPoint(10 + 3 * z, 10 + 3 * z));
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 9));
}

TEST_F(CDlgTimeConstTest, AFailedPictureSaveTellsWhy)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TIME_CONST));
    auto* w = view->Windows().Find<CDlgTimeConst>();
    ASSERT_TRUE(w);
    // Below a regular file nothing can be written, whoever runs the test.
    testenv::WriteFile(root.Root() / "plain", "x");
    messages.Clear();
    w->OnSaveMap((root.Root() / "plain" / "m.bmp").string());
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{
                                       "Error[DLG(TimeConst) 0630]: Save image failed:\n14 - Not a directory"});
}

TEST_F(CDlgTimeConstTest, BuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    AddData();
    // The map of 8 x 100 pixels at zoom z is z * 8 x z * 100; the bar 20 x 256.
    ExpectMemoryErrorsLeaveTheWindowUsable<CDlgTimeConst>(
        ID_SHOW_TIME_CONST, {{{8, 100}, 1, "Error[DLG(TimeConst) 0642]: memory error"},
         {{20, 256}, 1, "Error[DLG(TimeConst) 0632]: memory error"},
         {{16, 200}, 2, "Error[DLG(TimeConstMap) 0642]: memory error"}},
        [](const CDlgTimeConst& w) { return w.MapBitmap(); });
}

}  // namespace
