#include "thumbnails/gui/CPexmoraFrame.h"
#include "thumbnails/gui/CPexmoraView.h"

#include "../../viewer/ViewerFixtures.h"
#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/ModalDialogs.h"
#include "support/ProgramRun.h"
#include "support/TestEnv.h"
#include "viewer/ProgramArguments.h"
#include "viewer/gui/SingleInstance.h"

#include <QAction>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QMenuBar>
#include <QPrintDialog>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <array>
#include <fstream>

namespace fs = std::filesystem;
using guitest::WaitFor;

namespace {

class PexmoraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        viewerfx::WriteDml(dir / "a.dml", 5, 0, 2, 0, "");
        viewerfx::TiffLayout s;
        s.w = 16;
        s.h = 12;
        s.pages = 3;
        viewerfx::WriteTiff(dir / "b.tif", s);
        testenv::WriteFile(dir / "c.gsd", "too short");
    }
    testenv::ScopedDataRoot root;
    testenv::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture messages;
    testenv::TempDir dir;
};

QPoint TileCentre(const CPexmoraView& v, int i)
{
    const auto g = v.Grid();
    return QPoint((i % g.columns) * thumbs::kTile + 80, (i / g.columns) * thumbs::kTile + 80);
}

// A frame of 32767 x 32767 int16 over a sparse file of 2 GiB: its header, the
// two rows the picture's middle row samples set to 1000, zeros elsewhere, and
// what follows the frame (a TIFF's directories).
constexpr int kSide = 32767;
void WritePaddedFrame(const fs::path& p, const viewerfx::Bytes& head, std::uint64_t firstValue,
                      const viewerfx::Bytes& tail = {}, std::uint64_t tailAt = 0)
{
    {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(head.data()), std::streamsize(head.size()));
        viewerfx::Bytes row(std::size_t(kSide) * 2);
        for (int x = 0; x < kSide; ++x) rec::Put<std::int16_t>(row, std::size_t(x) * 2, 1000);
        for (const std::uint64_t y : {16383, 16384}) {
            f.seekp(std::streamoff(firstValue + y * kSide * 2));
            f.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
        if (!tail.empty()) {
            f.seekp(std::streamoff(tailAt));
            f.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
        }
    }
    fs::resize_file(p, std::uintmax_t(1) << 31);
}

void WritePaddedFrames(const fs::path& folder)
{
    viewerfx::Bytes dmm(154, 0);
    rec::Put<std::int16_t>(dmm, 2, 11);
    rec::Put<std::int16_t>(dmm, 4 + 6, -1);  // value scale 2^0
    rec::Put<std::int16_t>(dmm, 4 + 8, 125);
    rec::Put<std::int16_t>(dmm, 4 + 22, 4);
    rec::Put<std::int16_t>(dmm, 4 + 124, kSide);
    rec::Put<std::int16_t>(dmm, 4 + 126, kSide);
    WritePaddedFrame(folder / "huge.dmm", dmm, 0);

    viewerfx::Bytes gsd(972, 0);
    for (const std::size_t at : {0, 2, 8, 10}) rec::Put<std::int16_t>(gsd, 256 + at, kSide);
    rec::Put<std::uint16_t>(gsd, 256 + 12, 10);
    rec::Put<std::int16_t>(gsd, 256 + 20, 1);
    rec::Put<float>(gsd, 256 + 24, 2.0f);
    rec::Put<float>(gsd, 256 + 28, 0.5f);
    WritePaddedFrame(folder / "huge.gsd", gsd, 972);

    // Two pages sharing the strip at 8, their directories after it.
    const std::uint64_t strip = 8, bytes = std::uint64_t(kSide) * kSide * 2, dirs = strip + bytes;
    const std::size_t dirSize = 2 + 8 * 12 + 4;
    viewerfx::Bytes tail(2 * dirSize, 0);
    for (int page = 0; page < 2; ++page) {
        const std::size_t d = std::size_t(page) * dirSize;
        rec::Put<std::uint16_t>(tail, d, 8);
        const std::array<std::array<std::uint32_t, 3>, 8> entries = {
            {{256, 3, kSide},
             {257, 3, kSide},
             {258, 3, 16},
             {262, 3, 1},
             {273, 4, std::uint32_t(strip)},
             {277, 3, 1},
             {278, 3, kSide},
             {279, 4, std::uint32_t(bytes)}}};
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const std::size_t at = d + 2 + e * 12;
            rec::Put<std::uint16_t>(tail, at, std::uint16_t(entries[e][0]));
            rec::Put<std::uint16_t>(tail, at + 2, std::uint16_t(entries[e][1]));
            rec::Put<std::uint32_t>(tail, at + 4, 1);
            if (entries[e][1] == 3)
                rec::Put<std::uint16_t>(tail, at + 8, std::uint16_t(entries[e][2]));
            else
                rec::Put<std::uint32_t>(tail, at + 8, entries[e][2]);
        }
        rec::Put<std::uint32_t>(tail, d + dirSize - 4,
                                page == 0 ? std::uint32_t(dirs + dirSize) : 0);
    }
    viewerfx::Bytes tiff(8, 0);
    tiff[0] = tiff[1] = 'I';
    rec::Put<std::uint16_t>(tiff, 2, 42);
    rec::Put<std::uint32_t>(tiff, 4, std::uint32_t(dirs));
    WritePaddedFrame(folder / "huge.tif", tiff, strip, tail, dirs);
}

}  // namespace

// Browsing a folder of frames whose headers give 32767 x 32767 over 2 GiB
// each: every tile is made within a data cap of 1 GiB (the frames are read in
// pieces and only what the picture samples is kept) and shows its frame: the
// picture's middle row holds the marked rows, grey 156 (1000 with gain 100).
TEST_F(PexmoraTest, FramesOfGigabytesGiveTheirTilesUnderAMemoryCap)
{
    testenv::TempDir folder;
    WritePaddedFrames(folder.Path());
    testenv::ScopedDataLimit cap(std::uint64_t(1) << 30);
    CPexmoraFrame frame(folder.Path().string());
    frame.resize(3 * thumbs::kTile + 80, 300);
    frame.show();
    CPexmoraView& view = *frame.View();
    ASSERT_EQ(view.FileCount(), 3);
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 3; }, 120000));
    struct Case {
        const char* name;
        const char* info;
    };
    const Case cases[] = {{"huge.dmm", "FrmSize = 10, SamplingTime = 1.25msec, Averaging=4.0"},
                          {"huge.gsd", "FrmSize = 10, SamplingTime = 0.50msec, Averaging=2.0"},
                          {"huge.tif", "FrmSize = 1, SamplingTime = 1.00msec, Averaging=1.0"}};
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(view.FileName(i), cases[i].name);
        EXPECT_EQ(view.StatusTextAt(TileCentre(view, i)).toStdString(),
                  std::string(cases[i].name) + ": " + cases[i].info);
        // The 120 x 120 picture lies at (20, 30) in its tile.
        const int left = i * thumbs::kTile + 20, top = 30;
        EXPECT_EQ(shot.pixelColor(left + 60, top + 59), QColor(156, 156, 156));
        EXPECT_EQ(shot.pixelColor(left + 60, top + 30), QColor(0, 0, 0));
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(PexmoraTest, StatusBarHasTheLockKeyPanes)
{
    CPexmoraFrame frame(dir.Path().string());
    frame.show();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.statusBar()->isVisible(); }));
    guitest::ExpectLockKeyPanesOff(*frame.statusBar());
}

TEST_F(PexmoraTest, GridIsUsableBeforeTheFirstThumbnail)
{
    CPexmoraView::HoldReadersForTesting(true);
    CPexmoraFrame frame(dir.Path().string());
    frame.resize(200, 200);
    frame.show();
    CPexmoraView& view = *frame.View();
    ASSERT_EQ(view.FileCount(), 3);
    // Three files give 3 x 1 tiles whatever the window's width: a narrow
    // window scrolls across them, a wide one shows them all.
    EXPECT_EQ(view.Grid().columns, 3);
    EXPECT_EQ(view.Grid().rows, 1);
    ASSERT_TRUE(WaitFor([&] { return view.horizontalScrollBar()->maximum() > 0; }));
    frame.resize(3 * thumbs::kTile + 80, 200);
    ASSERT_TRUE(WaitFor([&] { return view.horizontalScrollBar()->maximum() == 0; }));
    EXPECT_EQ(view.Grid().columns, 3);
    EXPECT_EQ(view.Grid().rows, 1);
    EXPECT_EQ(view.TilesReady(), 0);
    EXPECT_EQ(view.StatusTextAt(TileCentre(view, 1)), "b.tif");
    EXPECT_EQ(frame.windowTitle(), QString::fromStdString(dir.Path().string()) + " - Pexmora");

    CPexmoraView::HoldReadersForTesting(false);
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 3; }));
    EXPECT_EQ(view.StatusTextAt(TileCentre(view, 1)),
              "b.tif: FrmSize = 2, SamplingTime = 1.00msec, Averaging=1.0");
    EXPECT_EQ(view.StatusTextAt(TileCentre(view, 2)),
              "c.gsd: FrmSize = 0, SamplingTime = 0.00msec, Averaging=0.0");
    EXPECT_EQ(view.StatusTextAt(QPoint(3 * thumbs::kTile + 5, 5)), "   ");
    EXPECT_EQ(view.ToolTipAt(TileCentre(view, 0)), "");
}

TEST_F(PexmoraTest, ColumnsFollowTheFileCountAndTheWindowScrolls)
{
    // int(sqrt(n) + 0.5) + 1 columns, in a window wider or narrower than them.
    struct Case {
        int n, columns, rows;
    };
    for (const Case c : {Case{2, 2, 1}, Case{5, 3, 2}, Case{100, 11, 10}}) {
        testenv::TempDir folder;
        for (int i = 0; i < c.n; ++i)
            testenv::WriteFile(folder / QString("f%1.gsd").arg(i, 3, 10, QChar('0')).toStdString(), "short");
        CPexmoraView::HoldReadersForTesting(true);
        CPexmoraFrame frame(folder.Path().string());
        frame.resize(1200, 700);
        frame.show();
        CPexmoraView& view = *frame.View();
        ASSERT_EQ(view.FileCount(), c.n);
        EXPECT_EQ(view.Grid().columns, c.columns) << c.n;
        EXPECT_EQ(view.Grid().rows, c.rows) << c.n;
        const int wide = c.columns * thumbs::kTile;
        ASSERT_TRUE(WaitFor([&] { return view.viewport()->width() > 0; }));
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), std::max(0, wide + 1 - view.viewport()->width()))
            << c.n;
        // The last tile of the first row is reached by scrolling.
        const int last = c.columns - 1;
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum());
        const QPoint centre = TileCentre(view, last) -
                              QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
        EXPECT_EQ(view.StatusTextAt(centre), QString("f%1.gsd").arg(last, 3, 10, QChar('0'))) << c.n;
        CPexmoraView::HoldReadersForTesting(false);
    }
}

TEST_F(PexmoraTest, TiffMessagesComeAfterTheScanAndANewScanReplacesTheOld)
{
    viewerfx::TiffLayout one;
    one.pages = 1;
    viewerfx::WriteTiff(dir / "one.tif", one);
    CPexmoraFrame frame(dir.Path().string());
    CPexmoraView& view = *frame.View();
    frame.OnFilter(6);
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == view.FileCount(); }));
    EXPECT_EQ(view.FileCount(), 2);
    ASSERT_TRUE(WaitFor([&] { return !messages.Messages().empty(); }));
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{
                                       "ERROR : TIFF Format Error. not multi file ( " +
                                       (dir / "one.tif").string() + " )"}));
    EXPECT_TRUE(frame.FilterAction(6)->isChecked());
    frame.OnFilter(1);
    EXPECT_EQ(view.FileCount(), 1);
    EXPECT_EQ(view.FileName(0), "c.gsd");
}

TEST_F(PexmoraTest, DoubleClickAsksFalvoraToOpenTheFile)
{
    CLocalRequestServer falvora("Falvora");
    ASSERT_EQ(falvora.Start(), CLocalRequestServer::Listen::Listening);
    std::vector<std::string> opened;
    falvora.onOpen = [&](const std::string& p) { opened.push_back(p); };

    CPexmoraFrame frame(dir.Path().string());
    frame.resize(600, 400);
    frame.show();
    CPexmoraView& view = *frame.View();
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 3; }));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(TileCentre(view, 0)),
                    view.viewport()->mapToGlobal(QPointF(TileCentre(view, 0))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &dbl);
    ASSERT_TRUE(WaitFor([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{(dir / "a.dml").string()});

    // The request holds at most 4095 bytes and the terminating zero.
    const std::string longest = "/" + std::string(4090, 'x') + ".gsd";
    ASSERT_EQ(longest.size(), 4095u);
    EXPECT_TRUE(SendOpenToFalvora(longest));
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened[1], longest);
    EXPECT_FALSE(SendOpenToFalvora(longest + "x"));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"The file name is too long."});

    std::unique_ptr<QMimeData> mime(view.BuildDragData(1));
    ASSERT_EQ(mime->urls().size(), 1);
    EXPECT_EQ(mime->urls()[0].toLocalFile().toStdString(), (dir / "b.tif").string());
}

TEST_F(PexmoraTest, NoFalvoraMeansNothingHappens)
{
    EXPECT_FALSE(SendOpenToFalvora((dir / "a.dml").string()));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(PexmoraTest, StartFolderFromTheArgumentsAndAMissingOneReported)
{
    struct Case {
        std::vector<std::string> args;
        std::string folder, message;
    };
    const std::string root = folders::DataRoot().string();
    const std::string missing = (dir / "gone").string();
    for (const Case& c : {Case{{}, root, ""},
                          Case{{"-ana", "-", dir.Path().string()}, dir.Path().string(), ""},
                          Case{{"-ana", "-", missing}, root, " Folder Not Found : " + missing},
                          Case{{"-ana", "-\"" + missing + "\""}, root,
                               " Folder Not Found : " + missing}}) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const viewer::StartFolder start =
            viewer::PexmoraStartFolder(viewer::PexmoraFolderArgument(c.args));
        EXPECT_EQ(start.folder, c.folder);
        EXPECT_EQ(start.message, c.message);
    }
}

TEST_F(PexmoraTest, SecondStartHandsItsFolderToTheRunningOne)
{
    testenv::TempDir other;
    viewerfx::WriteDml(other / "z.dml", 5, 0, 2, 0, "");
    CLocalRequestServer requests("Pexmora");
    ASSERT_TRUE(viewer::StartSingleInstance(requests, "Pexmora", dir.Path().string()));
    CPexmoraFrame frame(dir.Path().string());
    viewer::ServeShowRequests(requests, frame,
                              [&frame](const std::string& f) { frame.ShowFolder(f); });
    ASSERT_EQ(frame.View()->FileCount(), 3);

    EXPECT_EQ(guitest::RunProgram("Pexmora", {"-ana", "-", other.Path().string()}), 0);
    ASSERT_TRUE(WaitFor([&] { return frame.View()->FileCount() == 1; }));
    EXPECT_EQ(frame.View()->FileName(0), "z.dml");
    EXPECT_EQ(frame.windowTitle(), QString::fromStdString(other.Path().string()) + " - Pexmora");

    // A missing folder: the running browser says so and keeps its folder;
    // a start without a folder only brings it forward.
    const std::string missing = (dir / "gone").string();
    EXPECT_EQ(guitest::RunProgram("Pexmora", {"-ana", "-", missing}), 0);
    ASSERT_TRUE(WaitFor([&] { return !messages.Messages().empty(); }));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{" Folder Not Found : " + missing});
    EXPECT_EQ(guitest::RunProgram("Pexmora", {}), 0);
    guitest::Spin(100);
    EXPECT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(frame.View()->FileName(0), "z.dml");
}

// A name wider than a tile's caption line keeps its start and its extension:
// its middle gives way to an ellipsis instead of its end being cut at the
// tile's edge. A name that fits shows whole.
TEST_F(PexmoraTest, LongNamesGiveWayInTheMiddle)
{
    testenv::TempDir folder;
    viewerfx::TiffLayout s;
    s.w = 16;
    s.h = 12;
    s.pages = 3;
    const std::string longName = "alternansDiscordantRecording.tif", shortName = "ab.tif";
    viewerfx::WriteTiff(folder / longName, s);
    viewerfx::WriteTiff(folder / shortName, s);
    CPexmoraFrame frame(folder.Path().string());
    frame.resize(600, 400);
    frame.show();
    CPexmoraView& view = *frame.View();
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 2; }));
    const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    QFont font = view.font();
    font.setPixelSize(16);
    const QFontMetrics fm(font);
    const int room = thumbs::kTile - 5;
    for (int i = 0; i < 2; ++i) {
        const QString name = QString::fromStdString(view.FileName(i));
        const bool whole = name == QString::fromStdString(shortName);
        // The first caption line as the user should read it: the whole
        // caption, or the name narrowed in its middle.
        const QString expected = whole ? name + " (16x12)" : fm.elidedText(name, Qt::ElideMiddle, room);
        EXPECT_EQ(whole, fm.horizontalAdvance(name) < room) << name.toStdString();
        if (!whole) {
            EXPECT_TRUE(expected.startsWith("alternans")) << expected.toStdString();
            EXPECT_TRUE(expected.endsWith(".tif")) << expected.toStdString();
        }
        QImage reference(room, fm.height(), QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter p(&reference);
            p.setFont(font);
            p.setPen(QColor(0, 0, 255));
            p.drawText(QRect(0, 0, room, fm.height()), Qt::AlignLeft | Qt::AlignTop, expected);
        }
        const QPoint corner((i % view.Grid().columns) * thumbs::kTile + 5,
                            (i / view.Grid().columns) * thumbs::kTile + 5);
        EXPECT_EQ(shot.copy(QRect(corner, reference.size())), reference) << name.toStdString();
    }
}

// A grid whose bitmap would be too large to make: the warning, then the
// first 100 files on 10 x 10 tiles; every file stays listed.
TEST_F(PexmoraTest, TooManyFilesForTheBitmapGiveTenByTenTiles)
{
    testenv::TempDir folder;
    // 2,700 files give 53 x 51 tiles: 8481 x 8161 pixels, beyond the bound.
    const int n = 2700;
    for (int i = 0; i < n; ++i)
        testenv::WriteFile(folder / QString("f%1.gsd").arg(i, 4, 10, QChar('0')).toStdString(), "");
    ASSERT_GT(thumbs::GridBitmapBytes(thumbs::GridFor(n)), thumbs::kMaxGridBitmapBytes);
    CPexmoraFrame frame(folder.Path().string());
    frame.resize(800, 600);
    frame.show();
    CPexmoraView& view = *frame.View();
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Warning: data too many! ( max = 100 data)"});
    EXPECT_EQ(messages.Icons(), std::vector<msg::Icon>{msg::Icon::None});
    EXPECT_EQ(view.FileCount(), n);
    EXPECT_EQ(view.Grid().columns, 10);
    EXPECT_EQ(view.Grid().rows, 10);
    EXPECT_EQ(view.Bitmap().size(), QSize(10 * thumbs::kTile + 1, 10 * thumbs::kTile + 1));
    // The last tile of the grid is file 99, reached by scrolling; nothing lies beyond it.
    ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == n; }, 60000));
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const QPoint scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    const QPoint last = TileCentre(view, 99) - scroll;
    ASSERT_TRUE(view.viewport()->rect().contains(last));
    EXPECT_EQ(view.StatusTextAt(last).left(10), "f0099.gsd:");
    EXPECT_EQ(view.StatusTextAt(last + QPoint(thumbs::kTile, 0)), "   ");
}

// Scrolled fully right and down, the last column's and the last row's tiles
// lie whole in the window, with the grid's closing line, also after the
// scroll bars came and went with a folder that needed none.
TEST_F(PexmoraTest, EveryTileIsReachedByScrolling)
{
    testenv::TempDir few, many;
    for (int i = 0; i < 2; ++i)
        testenv::WriteFile(few / QString("f%1.gsd").arg(i).toStdString(), "short");
    for (int i = 0; i < 23; ++i)
        testenv::WriteFile(many / QString("f%1.gsd").arg(i, 2, 10, QChar('0')).toStdString(), "short");
    struct Case {
        QSize window;
        bool fromFew;  // the folder is shown after one that needs no scrolling
    };
    for (const Case c : {Case{{800, 600}, false}, Case{{800, 600}, true}, Case{{700, 700}, true},
                         Case{{1000, 500}, false}}) {
        SCOPED_TRACE(QString("%1x%2 %3").arg(c.window.width()).arg(c.window.height()).arg(c.fromFew).toStdString());
        CPexmoraFrame frame((c.fromFew ? few : many).Path().string());
        frame.resize(c.window);
        frame.show();
        CPexmoraView& view = *frame.View();
        if (c.fromFew) {
            ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 2; }));
            frame.ShowFolder(many.Path().string());
        }
        ASSERT_TRUE(WaitFor([&] { return view.TilesReady() == 23; }));
        ASSERT_EQ(view.Grid().columns, 6);
        ASSERT_EQ(view.Grid().rows, 4);
        view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        const QPoint scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
        const QRect inWindow = view.viewport()->rect();
        // The last column (tile 17, above the empty place of the last row)
        // and the last row (tile 22), each with its closing lines.
        for (int tile : {17, 22}) {
            const QRect r((tile % 6) * thumbs::kTile, (tile / 6) * thumbs::kTile, thumbs::kTile + 1,
                          thumbs::kTile + 1);
            EXPECT_TRUE(inWindow.contains(r.translated(-scroll))) << tile;
        }
        // What the window shows at its right and bottom edges: the closing grid lines.
        const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(QColor(shot.pixel(6 * thumbs::kTile - scroll.x(), 20)), QColor(140, 140, 140));
        EXPECT_EQ(QColor(shot.pixel(20, 4 * thumbs::kTile - scroll.y())), QColor(140, 140, 140));
    }
}

// Ctrl+S never empties a file that holds something: a recording of the
// shown folder chosen as the document's file, and the document's own file
// written into meanwhile, are refused with the message and keep their bytes;
// the title keeps the document's last name.
TEST_F(PexmoraTest, CtrlSNeverEmptiesAFileThatExists)
{
    CPexmoraFrame frame(dir.Path().string());
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    viewerfx::WriteDml(dir / "kept.dml", 5, 0, 2, 0, "");
    const std::string recording = testenv::ReadFile(dir / "kept.dml");
    testenv::TempDir out;
    struct Case {
        const char* what;
        fs::path chosen;     // the dialog's answer (empty: the document's own file, no dialog)
        fs::path target;     // the file that must keep its bytes
        std::string bytes;   // written into the target before Ctrl+S (empty: as it is)
    } cases[] = {
        {"a recording", dir / "kept.dml", dir / "kept.dml", ""},
        {"a new file, then written meanwhile", out / "doc", out / "doc", "changed meanwhile"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const filedialog::Handler old = filedialog::SetHandler([&](const filedialog::FileRequest&) {
            return std::optional<filedialog::Answer>(filedialog::Answer{k.chosen.string(), "*.*", {}});
        });
        if (!k.bytes.empty()) {
            QTest::keySequence(&frame, QKeySequence("Ctrl+S"));  // the new empty file
            ASSERT_EQ(fs::file_size(k.target), 0u);
            testenv::WriteFile(k.target, k.bytes);
        }
        const QString title = frame.windowTitle();
        const std::string before = testenv::ReadFile(k.target);
        const std::size_t shown = messages.Messages().size();
        QTest::keySequence(&frame, QKeySequence("Ctrl+S"));
        filedialog::SetHandler(old);
        EXPECT_EQ(testenv::ReadFile(k.target), before);
        EXPECT_EQ(frame.windowTitle(), title);
        ASSERT_EQ(messages.Messages().size(), shown + 1);
        EXPECT_EQ(messages.Messages().back(),
                  "Error[THUMB 0001]: The file exists and is not replaced: " + k.target.string());
    }
    EXPECT_EQ(testenv::ReadFile(dir / "kept.dml"), recording);
}

// The framework's keys of the main window: Ctrl+N starts the document afresh
// and scans the folder again (with the filter kept), Ctrl+S saves the
// document, which holds nothing, asking for a name only the first time after
// a start or Ctrl+N, and Ctrl+P prints. The View menu names "&Toolbar".
TEST_F(PexmoraTest, CtrlNScansAgainCtrlSSavesAnEmptyDocumentCtrlPPrints)
{
    CPexmoraFrame frame(dir.Path().string());
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CPexmoraView& view = *frame.View();
    const auto press = [&frame](const char* keys) {
        QTest::keySequence(&frame, QKeySequence(keys));
    };
    frame.OnFilter(3);  // Holvex01
    ASSERT_EQ(view.FileCount(), 1);

    viewerfx::WriteDml(dir / "d.dml", 5, 0, 2, 0, "");
    EXPECT_EQ(view.FileCount(), 1);
    press("Ctrl+N");
    EXPECT_EQ(view.FileCount(), 2);
    EXPECT_EQ(view.Filter(), 3);
    EXPECT_TRUE(frame.FilterAction(3)->isChecked());
    EXPECT_EQ(frame.windowTitle(), QString::fromStdString(dir.Path().string()) + " - Pexmora");

    // Ctrl+S: the save dialog once, then the same file without asking.
    testenv::TempDir out;
    std::vector<filedialog::FileRequest> asked;
    const filedialog::Handler old = filedialog::SetHandler([&](const filedialog::FileRequest& r) {
        asked.push_back(r);
        return std::optional<filedialog::Answer>(
            filedialog::Answer{(out / ("doc" + std::to_string(asked.size()))).string(), "*.*", {}});
    });
    press("Ctrl+S");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    ASSERT_TRUE(fs::exists(out / "doc1"));
    EXPECT_EQ(fs::file_size(out / "doc1"), 0u);
    EXPECT_EQ(frame.windowTitle(), "doc1 - Pexmora");
    press("Ctrl+S");
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fs::file_size(out / "doc1"), 0u);
    EXPECT_TRUE(messages.Messages().empty());
    // After Ctrl+N the document has no file again.
    press("Ctrl+N");
    press("Ctrl+S");
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_TRUE(fs::exists(out / "doc2"));
    filedialog::SetHandler(old);
    EXPECT_TRUE(messages.Messages().empty());

    // Ctrl+P: the print dialog.
    bool printAsked = false;
    guitest::WhenModal<QPrintDialog>([&](QPrintDialog& d) {
        printAsked = true;
        d.reject();
    });
    press("Ctrl+P");
    EXPECT_TRUE(printAsked);

    std::vector<std::string> viewMenu;
    for (QAction* m : frame.menuBar()->actions())
        if (m->text() == "&View")
            for (QAction* a : m->menu()->actions())
                viewMenu.push_back(a->text().toStdString());
    EXPECT_EQ(viewMenu, (std::vector<std::string>{"&Toolbar", "&Status Bar"}));
}
