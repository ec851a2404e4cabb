/*
 * Checks the short summary read from the header of a recording: frames, image size, averaging and
 * comment, for each supported format. The tests write small files, or oversized and broken ones,
 * and pass their path to ReadHeaderSummary, which picks the reader by extension. A failure leaves
 * hasNumbers false, so callers have to look at that flag before using the numbers. It is told
 * either by a message, which the tests capture, or, for many broken TIFF files, by the comment
 * alone. Several tests also bound the memory or the number of directory reads a hostile size may
 * cost.
 */
#include "viewer/HeaderSummary.h"

#include "data/Holvex01ImageSize.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "viewer/TiffDirectories.h"
#include "ViewerFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace viewer;
using testenv::TempDir;

TEST(Holvex01ImageSize, FlagsTable)
{
    struct Case {
        std::int16_t flags;
        int w, h;
    };
    // Value 1 widens 96 by 64 to 192 by 128, and 4 halves the height, but not once 16 is set: 20
    // gives 192 by 128 just as 16 does. 32 adds nothing, so 37 equals 5. The value counts as
    // signed: -16 has the bit of 16 set and still gives 96 by 64.
    for (const Case& c : {Case{0, 96, 64}, Case{4, 96, 32}, Case{1, 192, 128}, Case{5, 192, 64},
                          Case{16, 192, 128}, Case{16 + 4, 192, 128}, Case{31, 192, 128},
                          Case{32 + 5, 192, 64}, Case{-16, 96, 64}}) {
        std::array<std::uint8_t, 128> header{};
        rec::Put<std::int16_t>(header, 4, c.flags);
        int w = 0, h = 0;
        EXPECT_EQ(GetHolvex01ImageSize(header, w, h), c.w * c.h) << c.flags;
        EXPECT_EQ(w, c.w) << c.flags;
        EXPECT_EQ(h, c.h) << c.flags;
        // The size is also written back into the header at bytes 124 and 126, so the caller has to
        // pass a writable header of at least 128 bytes.
        EXPECT_EQ(rec::Get<std::int16_t>(header, 124), c.w);
        EXPECT_EQ(rec::Get<std::int16_t>(header, 126), c.h);
    }
}

TEST(HeaderSummary, SarnexCountsListedDataFiles)
{
    TempDir dir;
    testenv::WriteFile(dir / "run.rsh",
                       "HX05\r\naverage= 4 \r\ncmnt= first run \r\ncmnt=second\r\n"
                       "Data-File-List\r\nrun.rsm\r\nrun(0).rsd\r\nrun(1).rsd\r\nrun(2).rsd\r\n");
    // Three .rsd lines at 256 frames each make 768; the .rsm line before them is not counted.
    // Spaces around the averaging value are accepted, and the last cmnt line wins. The header
    // gives no image size, and 100 by 100 is reported.
    const HeaderSummary s = ReadHeaderSummary((dir / "run.rsh").string());
    EXPECT_TRUE(s.hasNumbers);
    EXPECT_EQ(s.frames, 768);
    EXPECT_EQ(s.width, 100);
    EXPECT_EQ(s.height, 100);
    EXPECT_FLOAT_EQ(s.averaging, 4.0f);
    EXPECT_EQ(s.comment, "second");
}

// A header is read as far as its lines can reach: a file of 2 GB named
// ".rsh" (its list's last line a run of zeros) is listed from its first
// bytes, without holding the file in memory.
TEST(HeaderSummary, SarnexHeaderOfGigabytesReadAsFarAsItsLines)
{
    TempDir dir;
    const auto rsh = viewerfx::WriteGigabyteRsh(dir.Path());
    // The peak of a process does not fall, so the difference is what this call added to it. The
    // bound is 256 MB, an eighth of the file's 2 GB.
    const std::uint64_t before = testenv::PeakResidentBytes();
    const HeaderSummary s = ReadHeaderSummary(rsh.string());
    EXPECT_LT(testenv::PeakResidentBytes() - before, std::uint64_t(256) << 20);
    EXPECT_TRUE(s.hasNumbers);
    EXPECT_EQ(s.frames, 3 * 256);  // two names and the zeros' line
    EXPECT_FLOAT_EQ(s.averaging, 3.0f);
    EXPECT_EQ(s.comment, "huge");
}

// 256 frames a listed file, counted in 64 bits; a count Falvora's and the
// preview's reader refuses (above 65535 frames, or frame pairs of a dual
// recording, or page frames of a single file) is refused with its message.
TEST(HeaderSummary, SarnexFrameCountsTheReaderRefuses)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* keys;
        std::size_t files;
        const char* line;  // each listed file's line
        int frames;        // -1: refused
    };
    // 255 files give 65280 frames and pass; 256 give 65536, one above the limit. A dual recording
    // is measured in pairs: 511 files are 130816 frames or 65408 pairs, 512 are 65536 pairs. The
    // reported count stays in frames, not pairs. page_frames is checked against the limit but does
    // not change the count, so 60000 still reports 256.
    for (const Case& c : {Case{"single-255.rsh", "", 255, "x.rsd\r\n", 65280},
                          Case{"single-256.rsh", "", 256, "x.rsd\r\n", -1},
                          Case{"dual-511.rsh", "dualcam_mode=1\r\n", 511, "x.rsd\r\n", 130816},
                          Case{"dual-512.rsh", "dualcam_mode=1\r\n", 512, "x.rsd\r\n", -1},
                          Case{"pages-60000.rsh", "page_frames=60000\r\n", 1, "x.rsd\r\n", 256},
                          Case{"pages-70000.rsh", "page_frames=70000\r\n", 1, "x.rsd\r\n", -1},
                          Case{"pages-minus-1.rsh", "page_frames=-1\r\n", 1, "x.rsd\r\n", -1},
                          // 8,388,609 files: 256 times that is beyond int.
                          Case{"millions.rsh", "", 8388609, "\n", -1}}) {
        std::string text = std::string("average=2\r\ncmnt=run\r\n") + c.keys + "Data-File-List\r\nr.rsm\r\n";
        text.reserve(text.size() + c.files * std::strlen(c.line));
        for (std::size_t k = 0; k < c.files; ++k)
            text += c.line;
        const auto path = dir / c.name;
        testenv::WriteFile(path, text);
        msg::ScopedMessageCapture capture;
        const HeaderSummary s = ReadHeaderSummary(path.string());
        // The comment is filled in even when the frame count is refused.
        EXPECT_EQ(s.comment, "run") << c.name;
        if (c.frames >= 0) {
            EXPECT_TRUE(capture.Messages().empty()) << c.name;
            EXPECT_TRUE(s.hasNumbers) << c.name;
            EXPECT_EQ(s.frames, c.frames) << c.name;
        } else {
            EXPECT_EQ(capture.Messages(),
                      std::vector<std::string>{
                          "Sarnex Data File(.rsh) frame count out of range (1 to 65535)! " +
                          path.string()})
                << c.name;
            EXPECT_FALSE(s.hasNumbers) << c.name;
        }
    }
}

TEST(HeaderSummary, BinaryHeadersOfTheCameraFormats)
{
    TempDir dir;
    // The numbers are frames, size flags, averaging and an exponent that counts when the averaging
    // is 0. So a.dml gets 2^3 = 8 and b.DMH its plain 12. The size follows the flags table: 16
    // gives 192 by 128, and 5 gives 192 by 64.
    viewerfx::WriteDml(dir / "a.dml", 300, 16, 0, 3, "hx comment");
    viewerfx::WriteDml(dir / "b.DMH", 10, 5, 12, 0, "");
    viewerfx::WriteDmm(dir / "c.dmm", 77, 120, 50, 6, "older");
    // Here averaging is given only as an exponent, which may be negative: -1 gives 0.5, and 3
    // gives 8. The comment keeps its line break.
    viewerfx::WriteFrm(dir / "d.FRM", -1, 255, "zz\r\nsecond line");
    viewerfx::WriteFrm(dir / "e.afm", 3, 12, "afm");
    // 2^31 does not fit a signed 32-bit int, so the power has to be formed in a wider or floating
    // type to come out positive.
    viewerfx::WriteDml(dir / "f.dml", 2, 0, 0, 31, "");  // old form: averaging 2^31
    struct Case {
        const char* name;
        int frames, w, h;
        float ave;
        const char* comment;
    };
    // b.DMH and d.FRM show that the reader is chosen without regard to case.
    for (const Case& c : {Case{"a.dml", 300, 192, 128, 8.0f, "hx comment"},
                          Case{"b.DMH", 10, 192, 64, 12.0f, ""},
                          Case{"c.dmm", 77, 120, 50, 6.0f, "older"},
                          Case{"d.FRM", 255, 128, 128, 0.5f, "zz\r\nsecond line"},
                          Case{"e.afm", 12, 128, 128, 8.0f, "afm"},
                          Case{"f.dml", 2, 96, 64, 2147483648.0f, ""}}) {
        msg::ScopedMessageCapture capture;
        const HeaderSummary s = ReadHeaderSummary((dir / c.name).string());
        EXPECT_TRUE(capture.Messages().empty()) << c.name;
        EXPECT_TRUE(s.hasNumbers) << c.name;
        EXPECT_EQ(s.frames, c.frames) << c.name;
        EXPECT_EQ(s.width, c.w) << c.name;
        EXPECT_EQ(s.height, c.h) << c.name;
        EXPECT_FLOAT_EQ(s.averaging, c.ave) << c.name;
        EXPECT_EQ(s.comment, c.comment) << c.name;
    }
}

TEST(HeaderSummary, GsdCommentComesFromTheNamedGshOnly)
{
    TempDir dir;
    testenv::WriteFile(dir / "run1.gsh", "DataName = x\r\nCmt: first\r\nCmt:  the comment\r\n");
    // The .gsd stores the path of its .gsh, and the comment is read from there. The last Cmt line
    // wins, and what follows the colon is kept with its leading spaces.
    viewerfx::WriteGsd(dir / "run1.gsd", (dir / "run1.gsh").string(), 128, 100, 400, 2.0f);
    HeaderSummary s = ReadHeaderSummary((dir / "run1.gsd").string());
    EXPECT_EQ(s.comment, "  the comment");
    EXPECT_EQ(s.frames, 400);
    EXPECT_EQ(s.width, 128);
    EXPECT_EQ(s.height, 100);
    EXPECT_FLOAT_EQ(s.averaging, 2.0f);

    // A ".gsd" whose stored ".gsh" path is gone (renamed set): empty comment,
    // even with a ".gsh" of its own name beside it.
    viewerfx::WriteGsd(dir / "run2.gsd", (dir / "gone.gsh").string(), 128, 100, 400, 2.0f);
    testenv::WriteFile(dir / "run2.gsh", "Cmt: beside\r\n");
    s = ReadHeaderSummary((dir / "run2.gsd").string());
    EXPECT_EQ(s.comment, "");
    EXPECT_TRUE(s.hasNumbers);
}

TEST(HeaderSummary, TiffChains)
{
    TempDir dir;
    using viewerfx::TiffLayout;
    struct Case {
        const char* name;
        TiffLayout shape;
        bool numbers;
        int frames;
        const char* comment;
    };
    TiffLayout two;
    TiffLayout one;
    one.pages = 1;
    TiffLayout cyclic;
    cyclic.pages = 3;
    // The chain leads back to an earlier directory. It has to be noticed and refused, as following
    // it would never end.
    cyclic.cycleTo = 1;
    TiffLayout big;
    big.pages = 3;
    big.bigEndian = true;
    TiffLayout many;
    // A directory far larger than usual is still valid and has to be read to its end.
    many.extraEntries = 200;
    TiffLayout other;
    other.pages = 3;
    // One page differs in size from the others. The summary has a single width and height, so the
    // whole file is refused.
    other.otherSizePage = 2;
    TiffLayout rgb;
    rgb.photometric = 2;
    TiffLayout bytes;
    bytes.bits = 8;
    // Frames are one fewer than pages: the 3 pages of big.TIF give 2. That is why a single page
    // has no frames and is refused as no multi-page file.
    for (const Case& c : {Case{"two.tif", two, true, 1, " "},
                          Case{"one.tif", one, false, 0, "TIFF File Error4: not multi file"},
                          Case{"cyclic.tiff", cyclic, false, 0, " TIFF Format Error3"},
                          Case{"big.TIF", big, true, 2, " "},
                          Case{"many.tif", many, true, 1, " "},
                          Case{"other.tif", other, false, 0, " TIFF Format Error3"},
                          Case{"rgb.tif", rgb, false, 0, "this TIFF format style can not support"},
                          Case{"bytes.tif", bytes, false, 0,
                               "this TIFF format style can not support"}}) {
        viewerfx::WriteTiff(dir / c.name, c.shape);
        msg::ScopedMessageCapture capture;
        const HeaderSummary s = ReadHeaderSummary((dir / c.name).string());
        // These refusals are told by the comment alone; no message is raised for a TIFF that opens
        // but does not fit.
        EXPECT_TRUE(capture.Messages().empty()) << c.name;
        EXPECT_EQ(s.hasNumbers, c.numbers) << c.name;
        EXPECT_EQ(s.comment, c.comment) << c.name;
        if (c.numbers) {
            EXPECT_EQ(s.frames, c.frames) << c.name;
            EXPECT_FLOAT_EQ(s.averaging, 1.0f) << c.name;
            EXPECT_EQ(s.width, 4) << c.name;
            EXPECT_EQ(s.height, 3) << c.name;
        }
    }
}

// Sizes from the tags and chains of directories the file cannot hold: a
// first page of width or height 0 (or a LONG of 2^31, negative as an int)
// is refused before the chain is walked; directories whose entries run over
// the next ones stop the walk at the first of them. A good chain reads each
// directory once.
TEST(HeaderSummary, TiffSizesAndChainsTheFileCannotHold)
{
    TempDir dir;
    using namespace viewerfx;
    const std::string error3 = " TIFF Format Error3";
    TiffLayout longChain;
    // 300 pages give 299 frames in at most 300 reads. A walk that began again at the first
    // directory for every page would need 300 * 301 / 2 = 45150.
    longChain.pages = 300;
    struct Case {
        const char* name;
        viewerfx::Bytes bytes;
        std::string comment;
        int frames;  // with numbers
        std::uint64_t maxReads;
    };
    // The last number bounds the directory reads: 1 where the first page already fails, 2 or 3
    // where the walk has to reach the first overlapping directory. Frames of -1 mean that no
    // numbers are expected.
    for (const Case& c : {Case{"zero-chain.tif", ZeroPageChainTiff(), error3, -1, 1},
                          Case{"overlapping.tif", OverlappingChainTiff(false), error3, -1, 2},
                          Case{"shared.tif", SharedEntriesChainTiff(), error3, -1, 3},
                          Case{"zero-width.tif", ZeroWidthTiff(), error3, -1, 1},
                          Case{"wide.tif", WideTiff(), error3, -1, 1},
                          Case{"long-chain.tif", TiffBytes(longChain), " ", 299, 300}}) {
        testenv::WriteFile(dir / c.name, c.bytes);
        msg::ScopedMessageCapture capture;
        // The counter runs on from earlier reads, so only its growth during this call is compared.
        const std::uint64_t before = TiffDirectoryReads();
        const HeaderSummary s = ReadHeaderSummary((dir / c.name).string());
        EXPECT_LE(TiffDirectoryReads() - before, c.maxReads) << c.name;
        EXPECT_TRUE(capture.Messages().empty()) << c.name;
        EXPECT_EQ(s.comment, c.comment) << c.name;
        EXPECT_EQ(s.hasNumbers, c.frames >= 0) << c.name;
        if (c.frames >= 0)
            EXPECT_EQ(s.frames, c.frames) << c.name;
    }
}

// A tag the list reads typed other than SHORT or LONG (a RATIONAL strip
// offset, 8 bytes, was read into 4) is a broken directory, on any page.
TEST(HeaderSummary, TiffTagsOfTypesTheyCannotHave)
{
    TempDir dir;
    using Retype = viewerfx::TiffLayout::Retype;
    // Each entry gives a tag the wrong type on one page. The last two put it on a later page, so
    // checking the first directory alone would not be enough.
    for (const Retype& r : {Retype{273, 5, 1}, Retype{273, 10, 1}, Retype{273, 12, 1},
                            Retype{273, 1, 8}, Retype{256, 5, 1}, Retype{258, 2, 1},
                            Retype{262, 11, 1}, Retype{273, 12, 1, 2}, Retype{257, 5, 1, 1}}) {
        // The page belongs in the name because tag 273 with type 12 occurs twice; without it both
        // cases would write the same file.
        const std::string name = "t" + std::to_string(r.tag) + "-" + std::to_string(r.type) + "-" +
                                 std::to_string(r.page) + ".tif";
        viewerfx::TiffLayout shape;
        shape.pages = 3;
        shape.retype = {r};
        viewerfx::WriteTiff(dir / name, shape);
        msg::ScopedMessageCapture capture;
        const HeaderSummary s = ReadHeaderSummary((dir / name).string());
        EXPECT_TRUE(capture.Messages().empty()) << name;
        EXPECT_FALSE(s.hasNumbers) << name;
        EXPECT_EQ(s.comment, " TIFF Format Error3") << name;
    }
}

TEST(HeaderSummary, FailuresReportAndLeaveNumbersEmpty)
{
    TempDir dir;
    // Both files are shorter than the header of their format, so reading stops before a number is
    // known.
    testenv::WriteFile(dir / "short.dml", std::string(40, '\0'));
    testenv::WriteFile(dir / "short.frm", std::string(100, '\0'));
    // The length is given because the text holds zero bytes. Without it the string would end after
    // "XX*", and the file would be too short, like tiny.tif, and not one with a wrong mark.
    testenv::WriteFile(dir / "not.tif", std::string("XX*\0\0\0\0\0", 8));
    testenv::WriteFile(dir / "tiny.tif", "II*");
    const std::string missing = (dir / "missing.dmm").string();
    struct Case {
        std::string path;
        std::string message;
        std::string comment;
    };
    // Wording and comment differ by format, and the comparison is exact: the short .dml leaves a
    // single space as comment, the short .frm an empty one, and the missing .gsd is reported
    // without its path. A change to a message has to be made here too.
    for (const Case& c :
         {Case{(dir / "short.dml").string(),
               "Error:File header cann not read\n" + (dir / "short.dml").string(), " "},
          Case{(dir / "short.frm").string(),
               "File header cann not read" + (dir / "short.frm").string(), ""},
          Case{missing, " Error:File Not Found\n" + missing, ""},
          Case{(dir / "missing.rsh").string(),
               " Error:File Not Found\n" + (dir / "missing.rsh").string(), ""},
          Case{(dir / "missing.gsd").string(), " File Not Found", ""},
          Case{(dir / "missing.tif").string(),
               " File Not Found : " + (dir / "missing.tif").string(), ""},
          Case{(dir / "not.tif").string(), "File Format Error", " not TIFF"},
          Case{(dir / "tiny.tif").string(), "File header cann not read", ""}}) {
        // A fresh capture for each case keeps the messages of one file out of the next comparison.
        msg::ScopedMessageCapture capture;
        const HeaderSummary s = ReadHeaderSummary(c.path);
        EXPECT_FALSE(s.hasNumbers) << c.path;
        EXPECT_EQ(s.comment, c.comment) << c.path;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.path;
    }
    msg::ScopedMessageCapture capture;
    // An extension with no reader is no error: the summary stays without numbers, and no message
    // is raised.
    EXPECT_FALSE(ReadHeaderSummary((dir / "x.txt").string()).hasNumbers);
    EXPECT_TRUE(capture.Messages().empty());
}
