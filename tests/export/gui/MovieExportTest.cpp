// The range exports of a measurement shown on the canvas: AVI, RGB TIFF and
// image sequences, with their names, failures and the restored frame cursor.
#include "export/ExportFrameImage.h"
#include "export/MovieExport.h"

#include "canvas/CRmImg.h"
#include "data/CanvasDataFixture.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/DataNaming.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>

#include <functional>

using namespace exporting;
namespace fs = std::filesystem;

namespace {

// Exports frame ranges of a small stored measurement and compares the files with what the canvas
// image shows. The fixture here builds 50 x 30 pixel frames at zoom 1, adds the image and puts its
// cursor on frame 3, so an export that moves the cursor must bring it back to 3. The tests choose
// a range and step, export into a temporary folder and read the result back through ffprobe,
// QImage or the raw bytes. Failing exports are judged by their return value and the captured
// messages.
struct Shown {
    canvasdata::ScopedApp app;
    std::unique_ptr<CRmData> d;
    QFont font{"DejaVu Sans"};

    explicit Shown(int frames = 20)
    {
        canvasdata::DataShape s;
        s.width = 50, s.height = 30, s.frames = frames, s.store = true, s.zoom = 1;
        d = canvasdata::Make(s);
        d->AddImage();
        d->m_info.frameCursors[0] = 3;
        d->GetMainImage()->SetFrameFromList(d->m_info, 1);
        font.setPixelSize(12);
    }
    void Range(int start, int end, int step)
    {
        d->m_info.startFrame = std::uint16_t(start), d->m_info.endFrame = std::uint16_t(end);
        d->m_info.movieStep = std::int16_t(step);
    }
    int Cursor() const { return d->GetMainImage()->GetFrame(); }
};

// Returns the stream's properties as one key=value pair per line. With -count_frames ffprobe reads
// the whole stream, so the count comes from the frames found and not from the header. The path
// stands in single quotes and must not contain one.
std::string Probe(const fs::path& movie)
{
    std::string out;
    testenv::RunCommand("ffprobe -v error -count_frames -show_entries stream=width,height,pix_fmt,nb_read_frames "
                        "-of default=noprint_wrappers=1 '" + movie.string() + "'", &out);
    return out;
}

}  // namespace

TEST(MovieExport, AviOfTheRangeRestoresTheCursor)
{
    testenv::TempDir dir;
    Shown s(25);
    // Both ends belong to the range: 10 to 20 by 5 exports frames 10, 15 and 20, the three frames
    // counted below.
    s.Range(10, 20, 5);
    ASSERT_TRUE(ExportAvi(*s.d, (dir / "m.avi").string(), true, TEXT_RIGHT_BOTTOM, 0, {}, s.font));
    EXPECT_EQ(Probe(dir / "m.avi"), "width=50\nheight=30\npix_fmt=bgr24\nnb_read_frames=3\n");
    EXPECT_EQ(s.Cursor(), 3);

    s.d->m_info.real = 1;  // grey frames
    ASSERT_TRUE(ExportAvi(*s.d, (dir / "g.avi").string(), false, 0, 10, {}, s.font));
    EXPECT_NE(Probe(dir / "g.avi").find("pix_fmt=pal8"), std::string::npos);

    msg::ScopedMessageCapture messages;
    EXPECT_FALSE(ExportAvi(*s.d, "/nonexistent-folder/m.avi", false, 0, 10, {}, s.font));
    // The message speaks of 8bpp because real is still 1 from the grey export above.
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Error[VIEW 165]: AVI(8bpp) file open Error!"}));
    EXPECT_EQ(s.Cursor(), 3);
}

TEST(MovieExport, RgbTiffPagesAndEmptyRange)
{
    testenv::TempDir dir;
    Shown s;
    s.Range(0, 2, 1);
    ASSERT_TRUE(ExportMultiTiff(*s.d, (dir / "m.tif").string(), false, 0, s.font));
    // Each page has 50 * 30 * 3 = 4500 pixel bytes and 126 bytes besides, and the file has 14
    // more: 14 + 13500 + 378 = 13892.
    EXPECT_EQ(fs::file_size(dir / "m.tif"), 14u + 3 * 50 * 30 * 3 + 3 * 126);
    // Page 1 holds frame 1 top row first in red, green, blue.
    const std::string bytes = testenv::ReadFile(dir / "m.tif");
    // Puts the image itself on frame 1, so that its bitmap can serve as the expected content of
    // page 1.
    s.d->m_info.frameCursors[0] = 1;
    s.d->GetMainImage()->SetFrameFromList(s.d->m_info, 1);
    const DibBuffer& shown = s.d->GetMainImage()->GetBitmap();
    // Rows count from the bottom, so row 29 of 30 is the top one. Its pixels are stored blue,
    // green, red, which is why the file's first byte, red, is compared with top[2].
    const std::uint8_t* top = shown.Row(29);
    // The pixels of page 1 follow those of page 0 directly, at 14 + 4500 = 4514.
    const std::size_t page1 = 14 + 50 * 30 * 3;
    EXPECT_EQ(std::uint8_t(bytes[page1]), top[2]);
    EXPECT_EQ(std::uint8_t(bytes[page1 + 2]), top[0]);

    msg::ScopedMessageCapture messages;
    // A start after the end leaves no frame to export: the call fails with one message and no file
    // is left behind.
    s.Range(5, 2, 1);
    EXPECT_FALSE(ExportMultiTiff(*s.d, (dir / "e.tif").string(), false, 0, s.font));
    EXPECT_FALSE(fs::exists(dir / "e.tif"));
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// Frames rendered apart (several at once) are the frames the image renders,
// in every display mode; a frame the image would not render keeps the
// export on the one-at-a-time path.
TEST(MovieExport, FramesRenderedApartEqualTheImagesFrames)
{
    testenv::TempDir dir;
    Shown s(6);
    auto partner = canvasdata::Make([] {
        canvasdata::DataShape p;
        p.width = 50, p.height = 30, p.frames = 6, p.store = true, p.zoom = 1;
        // The values change with both frame and column, so a partner frame taken from the wrong
        // place would show: frame 2 at x = 4 gives 10 - 4 = 6.
        p.value = [](int k, int x, int y) { return std::int16_t(k < 0 ? 2000 + y : 5 * k - x); };
        return p;
    }());
    QImage pic(50, 30, QImage::Format_RGB32);
    pic.fill(qRgb(10, 20, 30));
    const std::string picture = (dir / "pic.png").string();
    ASSERT_TRUE(pic.save(QString::fromStdString(picture)));
    struct Mode {
        const char* name;
        std::function<void(RmInfoBlock&)> set;
    };
    const Mode modes[] = {
        {"plain", [](RmInfoBlock&) {}},
        {"real", [](RmInfoBlock& b) { b.real = 1; }},
        {"interpolated x2", [](RmInfoBlock& b) { b.interpolation = 1, b.zoom = 2; }},
        {"interpolated /2", [](RmInfoBlock& b) { b.interpolation = 1, b.zoom = -2; }},
        {"overlay", [&](RmInfoBlock& b) { b.mergeOn = 1, b.mergePartner = partner.get(); }},
        {"other background", [&](RmInfoBlock& b) { b.imageSource = 1, b.mergePartner = partner.get(); }},
        {"picture", [](RmInfoBlock& b) { b.imageSource = 2; }},
        {"picture interpolated", [](RmInfoBlock& b) { b.imageSource = 2, b.interpolation = 1, b.zoom = 2; }},
    };
    // Every mode starts from this copy, so the settings of one mode do not carry over into the
    // next.
    const RmInfoBlock shown = s.d->m_info;
    s.d->GetMainImage()->SetPicture(picture);
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.name);
        s.d->m_info = shown;
        m.set(s.d->m_info);
        // Depth and size are read after the mode is set, since real asks for 8 bits and zoom
        // changes the image size.
        const int bits = s.d->m_info.real == 1 ? 8 : 24;
        ExportFrameImage through(ExportImageSize(*s.d), bits), apart(ExportImageSize(*s.d), bits);
        ASSERT_TRUE(RenderExportFrame(*s.d, 0, through, false, 0, s.font));
        const std::vector<std::int32_t> frames{0, 1, 2, 3, 4, 5};
        EXPECT_TRUE(ExportFramesRenderApart(*s.d, frames));
        // Both are reused for all frames of a mode, so anything left over from the frame before
        // would show up as a difference.
        DibBuffer rendered;
        ImageRenderWork work;
        for (std::int32_t k : frames) {
            // Rendered apart first, while the image still stands on the frame of the previous
            // call; a result that leaned on the image's current frame would differ from k = 1 on.
            ASSERT_TRUE(RenderExportFrameApart(*s.d, k, apart, rendered, work));
            ASSERT_TRUE(RenderExportFrame(*s.d, k, through, false, 0, s.font));
            EXPECT_EQ(apart.bytes, through.bytes) << "frame " << k;
        }
    }
    // A partner with fewer frames leaves frames 4 and 5 unrendered.
    auto shorter = canvasdata::Make([] {
        canvasdata::DataShape p;
        p.width = 50, p.height = 30, p.frames = 4, p.store = true, p.zoom = 1;
        return p;
    }());
    s.d->m_info = shown;
    s.d->m_info.mergeOn = 1, s.d->m_info.mergePartner = shorter.get();
    EXPECT_TRUE(ExportFramesRenderApart(*s.d, {0, 3}));
    // The partner's 4 frames are 0 to 3, so one frame beyond them, here 4, is enough to refuse the
    // whole list.
    EXPECT_FALSE(ExportFramesRenderApart(*s.d, {0, 4}));
    // The partner is destroyed before s, so the block must no longer point to it.
    s.d->m_info = shown;
}

TEST(MovieExport, ImageSequencesNamedByFrame)
{
    testenv::TempDir dir;
    Shown s;
    s.Range(5, 15, 5);
    std::string status;
    const std::string base = (dir / "heart").string();
    ASSERT_TRUE(ExportImageSequence(*s.d, base, 1, false, 0, s.font, status));
    for (int f : {5, 10, 15})
        EXPECT_TRUE(fs::exists(dir / ("heart-000" + std::string(f < 10 ? "0" : "") + std::to_string(f) + "frm.jpg")));
    // The status joins the first and last file names of the sequence.
    EXPECT_EQ(status, base + "-00005frm.jpg ... " + base + "-00015frm.jpg");
    EXPECT_EQ(s.Cursor(), 3);

    s.d->m_info.real = 1;
    ASSERT_TRUE(ExportImageSequence(*s.d, base, 0, false, 0, s.font, status));
    EXPECT_TRUE(QImage(QString::fromStdString(base + "-00010frm.bmp")).isGrayscale());

    msg::ScopedMessageCapture messages;
    EXPECT_FALSE(ExportImageSequence(*s.d, "/nonexistent-folder/x", 0, false, 0, s.font, status));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].rfind("Error[VIEW 0174]:Save image failed:\n", 0), 0u);
}

TEST(MovieExport, NamesPagesAndAreaMovies)
{
    // Only the last extension is cut off, and a dot in a folder name does not count as one.
    EXPECT_EQ(view::PathWithoutExtension("/run/heart.old.bmp"), "/run/heart.old");
    EXPECT_EQ(view::PathWithoutExtension("/run.d/heart"), "/run.d/heart");
    EXPECT_EQ(view::ExportBaseName("heart(01)", "/run/heart.rsh", true), "heart(01)");
    EXPECT_EQ(view::ExportBaseName("heart(01)", "/run/heart.rsh", false), "/run/heart");
    EXPECT_EQ(SequenceFileName("/run/heart", 5, "jpg"), "/run/heart-00005frm.jpg");
    canvasdata::DataShape shape;
    auto d = canvasdata::Make(shape);
    d->SetPath("/exp/beat.rsh");
    d->m_info.startFrame = 100, d->m_info.endFrame = 299;
    EXPECT_EQ(FrameRangeFileName(*d), "/exp/beat_100_299frm.gsd");

    // Pages count from 1, so page 2 begins at row 800. Page 0 means the whole canvas, and so does
    // page 3 on a canvas of only 800 rows.
    EXPECT_EQ(CanvasPageRect(1200, 2400, 2), QRect(0, 800, 1200, 800));
    EXPECT_EQ(CanvasPageRect(1200, 2400, 0), QRect(0, 0, 1200, 2400));
    EXPECT_EQ(CanvasPageRect(1200, 800, 3), QRect(0, 0, 1200, 800));

    // Frames 0, 20, ... 240 fit into 0 to 255: 255 / 20 = 12, plus the first, makes 13.
    const AreaMovie m = AreaMovieOf(QRect(10, 10, 200, 150), 0, 255, 20);
    EXPECT_EQ(m.frameBytes, 90000u);
    EXPECT_EQ(m.frames, 13);
    EXPECT_EQ(AreaMovieSizeText(m), "Image Size = ( 200 x 150 ) 90000 byte\nFrm Num =13\nAVI file size = about 1170 kbytes");
    EXPECT_FALSE(AreaMovieIsBig(m));
    // 2000 x 2000 x 3 bytes over 31 frames come to 372000000 bytes, against 1170000 for the movie
    // above.
    EXPECT_TRUE(AreaMovieIsBig(AreaMovieOf(QRect(0, 0, 2000, 2000), 0, 30, 1)));
}
