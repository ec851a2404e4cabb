// The tile view: modes and their commands, the two dialogs, saving the
// panel, and what the panel shows at its edges (stale frames, empty lists,
// the colour bar near the window edge, the Multi waves inside their frame).
#include "tilepanel/gui/CTovrelleView.h"

#include "TileFixture.h"
#include "canvas/DibBuffer.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "support/ControlStates.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/TilePanel.h"
#include "tilepanel/gui/CDlg3D_Ctrl.h"
#include "tilepanel/gui/CDlgSetupFrame.h"

#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using tiletest::SharedMeasurement;

namespace {

// A view of a measurement whose frame k shows the grey level 10 (k + 1)
// everywhere (no colour, base switch on), red as every colour-table entry.
struct ViewFixture {
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    SharedMeasurement m;
    std::unique_ptr<CTovrelleView> view;
    explicit ViewFixture(int roi = 10, int frames = 4) : m(roi, roi, frames)
    {
        for (int k = 0; k < frames; ++k)
            for (int i = 0; i < roi * roi; ++i) m.Frame(k)[i] = std::int16_t(10 * (k + 1));
        m.info.unsignedDisplay = 1;
        m.info.endFrame = 100;
        auto doc = std::make_shared<CTovrelleDoc>();
        doc->TakeMessage(m.Msg());
        view = std::make_unique<CTovrelleView>(doc);
        view->OnInitialUpdate();
        for (int i = 0; i < 256; ++i) doc->m_colorTable.SetRgb(i, 255, 0, 0);
        capture.Clear();
    }
    QColor TileCentre(int mode, int index)
    {
        const TileGrid g = TileGridFor(TileMode(mode), m.geometry.roiWidth, m.geometry.roiHeight);
        const int r = index / g.nc, c = index % g.nc;
        return view->Panel().pixelColor(g.gx + c * (g.tw + g.gx) + g.tw / 2,
                                        g.gy + r * (g.th + g.gy) + g.th / 2);
    }
};

QColor Grey(int v) { return QColor(v, v, v); }

}  // namespace

TEST(CTovrelleView, PanelTilesFollowTheFrameSetup)
{
    ViewFixture f;
    EXPECT_EQ(f.view->Mode(), TILE_MODE_SMALL);
    // Series 0, 1, 2, ...: frames 0..3 exist, frame 4 on stays white.
    TileFrameSetups s = f.view->Setups();
    s[1] = {1, 0, 1, {}};
    f.view->SetSetups(s);
    f.view->RedrawPanel();
    EXPECT_EQ(f.TileCentre(1, 0), Grey(10));
    EXPECT_EQ(f.TileCentre(1, 3), Grey(40));
    EXPECT_EQ(f.TileCentre(1, 4), QColor(Qt::white));
    // A free list draws its entries only; an empty one draws no tile.
    s[1] = {0, 0, 1, {2, 0}};
    f.view->SetSetups(s);
    f.view->RedrawPanel();
    EXPECT_EQ(f.TileCentre(1, 0), Grey(30));
    EXPECT_EQ(f.TileCentre(1, 1), Grey(10));
    EXPECT_EQ(f.TileCentre(1, 2), QColor(Qt::white));
    s[1] = {0, 0, 1, {}};
    f.view->SetSetups(s);
    f.view->RedrawPanel();
    EXPECT_EQ(f.TileCentre(1, 0), QColor(Qt::white));
}

TEST(CTovrelleView, ColourBarMovesInsideTheWindowWhenTheGapIsSmall)
{
    ViewFixture f(10);
    f.view->OnLargeImage();
    const TileGrid g = TileGridFor(TILE_MODE_LARGE, 10, 10);
    ASSERT_LE(g.gx, 15);
    // The bar's picture starts at x = 5 + 3 (inside its black frame).
    EXPECT_EQ(f.view->Panel().pixelColor(9, g.gy + g.th / 2 + 1), QColor(Qt::red));
    EXPECT_EQ(f.view->Panel().pixelColor(8, g.gy + g.th / 2 + 1), QColor(Qt::black));
}

TEST(CTovrelleView, ModeCommandsAndDialogs)
{
    ViewFixture f;
    EXPECT_TRUE(f.view->CanFrameSetup());
    f.view->OnFrameSetup();
    ASSERT_NE(f.view->DlgSetup(), nullptr);
    EXPECT_FALSE(f.view->CanFrameSetup());
    CDlgSetupFrame* dlg = f.view->DlgSetup();
    EXPECT_EQ(dlg->CurrentMode(), TILE_MODE_SMALL);
    dlg->FreeRadio()->click();
    dlg->ListEdit()->setPlainText("5\nx\n9\n11\n");
    dlg->StartEdit()->setText("abc");  // not a number: the start stays
    dlg->OnApply();
    EXPECT_EQ(f.view->Setups()[1].series, 0);
    EXPECT_EQ(f.view->Setups()[1].list, (std::vector<int>{5, 9}));
    EXPECT_EQ(f.view->Setups()[1].start, 0);
    dlg->close();
    guitest::Spin(50);
    EXPECT_EQ(f.view->DlgSetup(), nullptr);
    EXPECT_TRUE(f.view->CanFrameSetup());

    f.view->On3DImage();
    ASSERT_NE(f.view->Dlg3D(), nullptr);
    CDlg3D_Ctrl* d3 = f.view->Dlg3D();
    EXPECT_EQ(d3->RotationBar()->value(), 2);   // 30 degrees
    EXPECT_EQ(d3->ElevationBar()->value(), 3);  // 45 degrees
    d3->RotationBar()->setValue(-12);
    d3->ElevationBar()->setValue(5);
    EXPECT_EQ(d3->Rotation(), -180.0f);
    EXPECT_EQ(d3->Elevation(), 15.0f);
    EXPECT_EQ(d3->RotationLabel(), "-180");
    EXPECT_EQ(d3->ElevationLabel(), " 15");
    f.view->Apply3DAngles();
    EXPECT_EQ(f.view->Doc().m_rotation, -180.0f);
    EXPECT_EQ(f.view->Doc().m_elevation, 15.0f);
    f.view->OnMultiWave();
    EXPECT_EQ(f.view->Mode(), TILE_MODE_MULTI);
    guitest::Spin(50);
    EXPECT_EQ(f.view->Dlg3D(), nullptr);
    EXPECT_FALSE(f.view->CanFrameSetup());
}

// The 3D dialog's elevation bar (position 0, 90 degrees, at the top) moves as
// its keys and trough clicks point: Up, Left, Page Up and a click above the
// handle lower the position (a steeper view), Down, Right, Page Down and a
// click below raise it, a page is one tick; the label shows 90 - 15 position.
TEST(CTovrelleView, ElevationBarMovesAsItsKeysAndClicksPoint)
{
    ViewFixture f;
    f.view->On3DImage();
    CDlg3D_Ctrl* d3 = f.view->Dlg3D();
    ASSERT_TRUE(d3);
    ASSERT_TRUE(guitest::WaitFor([&] { return d3->isVisible() && d3->windowHandle(); }));
    QSlider* bar = d3->ElevationBar();
    using guitest::SliderMove;
    constexpr auto None = SliderMove::NoClick, Above = SliderMove::ClickAbove, Below = SliderMove::ClickBelow;
    const SliderMove cases[] = {
        {3, Qt::Key_Up, None, 2},       {3, Qt::Key_Down, None, 4},     {0, Qt::Key_Up, None, 0},
        {5, Qt::Key_Down, None, 5},     {3, Qt::Key_Left, None, 2},     {3, Qt::Key_Right, None, 4},
        {3, Qt::Key_PageUp, None, 2},   {3, Qt::Key_PageDown, None, 4}, {0, Qt::Key_PageUp, None, 0},
        {5, Qt::Key_PageDown, None, 5}, {3, Qt::Key_Home, None, 0},     {3, Qt::Key_End, None, 5},
        {3, 0, Above, 2},               {2, 0, Below, 3},
    };
    for (const SliderMove& c : cases) {
        SCOPED_TRACE(guitest::Describe(c));
        guitest::MakeMove(*bar, c);
        EXPECT_EQ(bar->value(), c.end);
        EXPECT_EQ(d3->Elevation(), float(90 - 15 * c.end));
        EXPECT_EQ(d3->ElevationLabel().toStdString(), text::FormatC("%3d", 90 - 15 * c.end));
    }
}

// The elevation picture holds its whole arrow at every elevation the dialog
// can show: the angles the bar sets (90 down to 15, reached with its keys),
// the 89 a 3D drawing leaves for 90, and 0. The arrow is whole when it shows
// and touches no edge of the picture (an arrow cut by the edge runs into it).
TEST(CTovrelleView, ElevationArrowShowsWholeInsideItsPicture)
{
    struct Case {
        float opening;  // the document's elevation when the dialog opens
        int key;        // then this key on the elevation bar (0: none)
        int presses;
        float shown;
    };
    const Case cases[] = {
        {45, 0, 0, 45},           {0, 0, 0, 0},         {89, 0, 0, 89},
        {45, Qt::Key_Home, 1, 90}, {45, Qt::Key_Up, 1, 60}, {45, Qt::Key_Down, 1, 30},
        {45, Qt::Key_Down, 2, 15}, {45, Qt::Key_End, 1, 15}, {90, Qt::Key_Down, 1, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("opening " + std::to_string(c.opening) + " key " + std::to_string(c.key) +
                     " x" + std::to_string(c.presses));
        ViewFixture f;
        f.view->Doc().m_elevation = c.opening;
        f.view->On3DImage();
        CDlg3D_Ctrl* d3 = f.view->Dlg3D();
        ASSERT_TRUE(d3);
        ASSERT_TRUE(guitest::WaitFor([&] { return d3->isVisible() && d3->windowHandle(); }));
        QSlider* bar = d3->ElevationBar();
        bar->setFocus();
        for (int i = 0; i < c.presses; ++i) guitest::KeyTo(bar, c.key);
        ASSERT_EQ(d3->Elevation(), c.shown);
        auto* picture = d3->findChild<QWidget*>("elevationPicture");
        ASSERT_TRUE(picture);
        const QImage shot = picture->grab().toImage();
        const auto red = [&](int x, int y) {
            const QColor px = shot.pixelColor(x, y);
            return px.red() > 200 && px.green() < 60 && px.blue() < 60;
        };
        int inside = 0, onEdge = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (red(x, y))
                    ++((x == 0 || y == 0 || x == shot.width() - 1 || y == shot.height() - 1)
                           ? onEdge
                           : inside);
        // The shaft alone is 10 pixels long.
        EXPECT_GE(inside, 10);
        EXPECT_EQ(onEdge, 0);
    }
}

// The frame setup dialog names no default button: Return in its edits
// presses nothing (the setup reaches the view through "Apply" only), while a
// focused button takes it. The 3D dialog's default is "Set": Return on its
// trackbars sets the angles.
TEST(CTovrelleView, TheTwoDialogsTakeReturnOnTheDefaultButtonTheirTablesName)
{
    ViewFixture f;
    const auto defaults = [](QWidget& dlg) {
        QStringList names;
        for (QPushButton* b : dlg.findChildren<QPushButton*>())
            if (b->isDefault())
                names << b->text();
        return names.join(",").toStdString();
    };
    f.view->OnFrameSetup();
    CDlgSetupFrame* dlg = f.view->DlgSetup();
    ASSERT_TRUE(dlg && dlg->isVisible());
    EXPECT_EQ(defaults(*dlg), "");
    ASSERT_TRUE(dlg->SeriesRadio()->isChecked());
    const int mode = dlg->CurrentMode();
    const int start = f.view->Setups()[std::size_t(mode)].start;
    for (QLineEdit* edit : {dlg->StartEdit(), dlg->StepEdit()}) {
        edit->setFocus(Qt::TabFocusReason);
        edit->setText("3");
        guitest::KeyTo(edit, Qt::Key_Return);
        guitest::Spin(20);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(f.view->Setups()[std::size_t(mode)].start, start);
    }
    QPushButton* apply = dlg->findChild<QPushButton*>("1009");
    ASSERT_TRUE(apply);
    apply->setFocus(Qt::TabFocusReason);
    guitest::KeyTo(apply, Qt::Key_Return);
    EXPECT_EQ(f.view->Setups()[std::size_t(mode)].start, 3);
    dlg->close();
    guitest::Spin(50);

    f.view->On3DImage();
    CDlg3D_Ctrl* d3 = f.view->Dlg3D();
    ASSERT_TRUE(d3);
    EXPECT_EQ(defaults(*d3), "Set");
    d3->RotationBar()->setValue(-12);
    d3->RotationBar()->setFocus(Qt::TabFocusReason);
    guitest::KeyTo(d3->RotationBar(), Qt::Key_Return);
    EXPECT_EQ(f.view->Doc().m_rotation, -180.0f);
}

TEST(CTovrelleView, FrameListFileFromTheDialog)
{
    ViewFixture f;
    testenv::TempDir dir;
    f.view->OnFrameSetup();
    CDlgSetupFrame* dlg = f.view->DlgSetup();
    ASSERT_TRUE(dlg->SaveCsvTo((dir / "a-Tile.csv").string()));
    testenv::WriteFile(dir / "b-Tile.csv",
                       std::string("SmallSize-Image\r\nFree Setup\r\n3,7,12\r\n"));
    ASSERT_TRUE(dlg->LoadCsvFrom((dir / "b-Tile.csv").string()));
    EXPECT_TRUE(dlg->FreeRadio()->isChecked());
    EXPECT_EQ(dlg->ListEdit()->toPlainText(), "3\n7\n");
    EXPECT_FALSE(dlg->LoadCsvFrom((dir / "none.csv").string()));
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Error:can not file open! " + (dir / "none.csv").string()});
    // Loading alone does not reach the view.
    EXPECT_EQ(f.view->Setups()[1].series, 1);
}

TEST(CTovrelleView, SavesThePanelAsBmpOnly)
{
    ViewFixture f;
    testenv::TempDir dir;
    ASSERT_TRUE(f.view->WriteBitmapFile((dir / "p.BMP").string()));
    const std::string bytes = testenv::ReadFile(dir / "p.BMP");
    ASSERT_EQ(bytes.size(), 2334774u);
    const std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                          bytes.size());
    EXPECT_EQ(rec::Get<std::uint16_t>(b, 0), 19778);
    EXPECT_EQ(rec::Get<std::uint32_t>(b, 2), 2334774u);
    EXPECT_EQ(rec::Get<std::uint32_t>(b, 10), 54u);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 18), 1024);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 22), 760);
    EXPECT_EQ(rec::Get<std::uint16_t>(b, 28), 24);
    EXPECT_EQ(rec::Get<std::uint32_t>(b, 34), 2334720u);
    // The top-left pixel of the panel is the last row of the file.
    const std::size_t topLeft = 54 + 759 * 3072;
    EXPECT_EQ(std::uint8_t(bytes[topLeft]), f.view->Panel().pixelColor(0, 0).blue());

    EXPECT_FALSE(f.view->WriteBitmapFile((dir / "p.png").string()));
    EXPECT_FALSE(std::filesystem::exists(dir / "p.png"));
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Only BMP files can be saved: " + (dir / "p.png").string()});
}

TEST(CTovrelleView, ThreeDAndMultiWavePanels)
{
    ViewFixture f(40, 4);
    TileFrameSetups s = f.view->Setups();
    s[2] = {0, 0, 1, {0, 1, 2}};
    f.view->SetSetups(s);
    f.view->On3DImage();
    const QImage& p = f.view->Panel();
    if (const char* dump = std::getenv("QV_TILE_DUMP"))
        p.save(QString(dump) + "-3d.png");
    auto whiteBlock = [&](int x0, int y0) {
        for (int y = y0; y < y0 + 150; y += 5)
            for (int x = x0; x < x0 + 180; x += 5)
                if (p.pixelColor(x, y) != QColor(Qt::white))
                    return false;
        return true;
    };
    EXPECT_FALSE(whiteBlock(12, 0));         // tile 0
    EXPECT_FALSE(whiteBlock(412, 0));        // tile 2
    EXPECT_TRUE(whiteBlock(612, 0));         // no tile 3
    EXPECT_TRUE(whiteBlock(12, 190));        // no second row
    f.view->OnMultiWave();
    if (const char* dump = std::getenv("QV_TILE_DUMP"))
        f.view->Panel().save(QString(dump) + "-multi.png");
    // J = 8 for a 40 x 40 ROI: the background fills (50, 50) to (370, 370)
    // and the first cell's marker sits at (50, 50).
    EXPECT_EQ(f.view->Panel().pixelColor(49, 49), QColor(0, 0, 255));
    EXPECT_EQ(f.view->Panel().pixelColor(40, 60), QColor(Qt::black));  // vertical scale line
    EXPECT_EQ(f.view->Panel().pixelColor(380, 380), QColor(Qt::white));
}

TEST(CTovrelleView, MultiWavesStayInsideTheImageFrame)
{
    // Frames of +-2000 at gain 100: every cell's wave swings the full 100
    // pixels above and below its point, past the frame of the 40 x 40 image
    // (J = 8: (50, 50) to (370, 370)) in the outer cells.
    ViewFixture f(40, 4);
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 40 * 40; ++i) f.m.Frame(k)[i] = std::int16_t(k % 2 ? 2000 : -2000);
    f.view->Doc().m_info1.waveGain = 100;
    f.view->Doc().m_info1.endFrame = 4;
    f.view->OnMultiWave();
    const QImage& p = f.view->Panel();
    const QRect frame(50, 50, 8 * 40, 8 * 40);
    int inside = 0, outside = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x)
            if (p.pixelColor(x, y) == QColor(255, 0, 0))
                ++(frame.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST(CTovrelleView, PrintsThePanelOnOnePage)
{
    ViewFixture f;
    testenv::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "p.pdf").string()));
    f.view->Print(printer);
    EXPECT_GT(std::filesystem::file_size(dir / "p.pdf"), 1000u);
    EXPECT_TRUE(f.capture.Messages().empty());
}

// Each of the two dialogs opens as it is built, whatever the last opening
// left in its controls: the frame setup closed by its close box, the 3D
// control by another mode, both opened again by their commands.
TEST(CTovrelleView, EachDialogOpensAgainWithTheControlsOfItsFirstOpening)
{
    ViewFixture f;
    const struct {
        const char* what;
        std::function<QWidget*()> open;
        std::function<void(QWidget&)> close;
    } cases[] = {
        {"frame setup",
         [&]() -> QWidget* {
             f.view->OnFrameSetup();
             return f.view->DlgSetup();
         },
         [](QWidget& w) { w.close(); }},
        {"3D control",
         [&]() -> QWidget* {
             f.view->On3DImage();
             return f.view->Dlg3D();
         },
         [&](QWidget&) { f.view->OnLargeImage(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* w = c.open();
        ASSERT_TRUE(w);
        const guitest::Controls first = guitest::Read(*w);
        guitest::ChangeEveryControl(*w);
        c.close(*w);
        guitest::Spin(50);
        QWidget* again = c.open();
        ASSERT_TRUE(again);
        EXPECT_EQ(guitest::Differences(first, guitest::Read(*again), {}), "");
        c.close(*again);
        guitest::Spin(50);
    }
}
