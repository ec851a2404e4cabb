#include "viewer/ViewerPreview.h"

#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"
#include "viewer/TiffDirectories.h"
#include "ViewerFixtures.h"
#include "data/CameraRecordingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewer;

namespace {

// Private frame stores and an installation with a colour table.
struct PreviewEnv {
    testenv::ScopedDataRoot root;
    testenv::ScopedInstallFolder install;
    testenv::TempDir dir;
    PreviewEnv()
    {
        platform::SharedSection::SetPrivateMemory(true);
        std::string table;
        for (int i = 0; i < 256; ++i)
            table += std::to_string(i) + ",0," + std::to_string(255 - i) + "\r\n";
        testenv::WriteFile(install.Path() / "setup" / "color.csv", table);
    }
    ~PreviewEnv() { platform::SharedSection::SetPrivateMemory(false); }
};

// A 64 x 48 stack: background 1000, frame k = 30 + one smooth peak at 40.
int PeakValue(int k)
{
    return 30 + int(500.0 * std::exp(-std::pow((k - 40) / 12.0, 2)));
}

void WritePeakTiff(const std::filesystem::path& p)
{
    viewerfx::TiffLayout s;
    s.w = 64;
    s.h = 48;
    s.pages = 121;
    s.value = [](int page, int) {
        return std::uint16_t(page == 0 ? 1000 : 1000 + PeakValue(page - 1));
    };
    viewerfx::WriteTiff(p, s);
}

}  // namespace

TEST(ViewerPreview, StartValuesAndEditRanges)
{
    PreviewEnv env;
    ViewerPreview preview;
    EXPECT_EQ(preview.GetGainInfo(), (GainInfo{5, 50, 50, 1, 0, 0}));
    EXPECT_TRUE(preview.AutoSet());
    EXPECT_EQ(preview.EndFrame(), 511);
    EXPECT_FALSE(preview.SetMonitorGainText("0"));
    EXPECT_FALSE(preview.SetMonitorGainText("101"));
    EXPECT_EQ(preview.GetGainInfo().monitorGain, 5);
    EXPECT_TRUE(preview.SetMonitorGainText("100"));
    EXPECT_EQ(preview.GetGainInfo().monitorGain, 100);
    EXPECT_FALSE(preview.SetImageGainText("1001"));
    EXPECT_TRUE(preview.SetImageOffsetText("-20000"));
    EXPECT_TRUE(preview.SetWaveGainText("1000"));
    EXPECT_FALSE(preview.SetWaveGainText("abc"));
    EXPECT_EQ(preview.GetGainInfo(), (GainInfo{100, 50, 1000, 1, -20000, 0}));

    preview.Scroll(ScrollCode::ThumbTrack, 500);
    EXPECT_EQ(preview.Scroll(ScrollCode::PageRight, 0), 510);
    preview.Scroll(ScrollCode::ThumbTrack, 501);
    EXPECT_EQ(preview.Scroll(ScrollCode::PageRight, 0), 501);
}

TEST(ViewerPreview, MissingColourTableIsReportedAndGrey)
{
    testenv::ScopedInstallFolder install;
    msg::ScopedMessageCapture capture;
    ViewerPreview preview;
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0], " ERROR :カラーテーブルﾌｧｲﾙがありません" +
                                         (install.Path() / "setup" / "color.csv").string());
    EXPECT_EQ(preview.Data()->m_palette.Red(77), 77);
    EXPECT_EQ(preview.Data()->m_palette.Blue(200), 200);
}

TEST(ViewerPreview, AutoSetOnASyntheticRecording)
{
    PreviewEnv env;
    const auto path = env.dir / "peak.tif";
    WritePeakTiff(path);
    ViewerPreview preview;
    msg::ScopedMessageCapture capture;
    ASSERT_TRUE(preview.Load(path.string()));
    EXPECT_TRUE(capture.Messages().empty());
    EXPECT_EQ(preview.FrameCount(), 120);
    const GainInfo g = preview.GetGainInfo();
    EXPECT_EQ(g.imageOffset, -PeakValue(0));
    EXPECT_EQ(g.waveOffset, g.imageOffset);
    EXPECT_NEAR(g.frame, 40, 2);
    const RmGeometry& geo = preview.Data()->m_geometry;
    const int divisor = int(std::trunc(0.8 * 1000 - preview.Data()->m_info.monitorOffset));
    EXPECT_EQ(g.monitorGain, geo.valueScale * 16320 / divisor);
    ASSERT_EQ(preview.Data()->m_waves.size(), 4u);
}

// "Auto set" on a Holvex01 recording with the largest value scale (2^14)
// over a background of 1 and 2 (after the reader's shift): the monitor gain
// 16384 x 16320 / 1 is kept to the edit's 100, and the image is drawn with
// ten times that, not with a product wrapped negative.
TEST(ViewerPreview, AutoSetWithTheLargestValueScale)
{
    PreviewEnv env;
    const int w = 96, h = 64, images = 4;
    viewerfx::Bytes b(std::size_t(w * h * images * 2), 0);
    for (int i = 0; i < w * h * images; ++i)
        rec::Put<std::int16_t>(b, std::size_t(i) * 2, std::int16_t(100 + (i % 7 == 0)));
    rec::Put<std::int16_t>(b, 2, std::int16_t(images));
    std::span<std::uint8_t> hd(b.data() + 4, 128);
    rec::Put<std::int16_t>(hd, 4, 0);     // 96 x 64
    rec::Put<std::int16_t>(hd, 6, 14);    // value scale 2^15, bounded to 2^14
    rec::Put<std::int16_t>(hd, 8, 100);   // 1 ms
    rec::Put<std::int16_t>(hd, 22, 1);    // averaging
    std::fill(hd.begin() + 76, hd.end(), 0);
    testenv::WriteFile(env.dir / "scale.dml", b);
    ViewerPreview preview;
    msg::ScopedMessageCapture capture;  // the flat waves have no turn to fit
    ASSERT_TRUE(preview.Load((env.dir / "scale.dml").string()));
    ASSERT_EQ(preview.Data()->m_geometry.valueScale, 16384);
    EXPECT_EQ(preview.GetGainInfo().monitorGain, 100);
    EXPECT_EQ(preview.Data()->m_info.monitorGain, 1000);
}

// A TIFF whose first directory types a tag as it cannot be (a RATIONAL strip
// offset) is refused with the reader's format error before it is read.
TEST(ViewerPreview, TiffTagOfATypeItCannotHave)
{
    PreviewEnv env;
    for (const std::uint16_t type : {5, 10, 12}) {
        viewerfx::TiffLayout shape;
        shape.retype = {{273, type, 1}};
        const auto path = env.dir / ("t" + std::to_string(type) + ".tif");
        viewerfx::WriteTiff(path, shape);
        ViewerPreview preview;
        msg::ScopedMessageCapture capture;
        EXPECT_FALSE(preview.Load(path.string())) << type;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"File Format Error"}) << type;
    }
}

// Every directory the reader would read is walked first, as the list walks
// them: a tag typed as it cannot be on a later page, a first page of width
// 0 or 2^31, and a chain of directories that run over each other (walked at
// the cost of the file's size) are refused with the reader's format error.
TEST(ViewerPreview, TiffDirectoriesWalkedBeforeTheRead)
{
    PreviewEnv env;
    using namespace viewerfx;
    TiffLayout laterPage;
    laterPage.pages = 3;
    laterPage.retype = {{273, 5, 1, 1}};
    TiffLayout lastPage;
    lastPage.pages = 3;
    lastPage.retype = {{257, 10, 1, 2}};
    struct Case {
        const char* name;
        viewerfx::Bytes bytes;
        std::uint64_t maxReads;
    };
    for (const Case& c : {Case{"later-page.tif", TiffBytes(laterPage), 3},
                          Case{"last-page.tif", TiffBytes(lastPage), 3},
                          Case{"zero-width.tif", ZeroWidthTiff(), 1},
                          Case{"wide.tif", WideTiff(), 1},
                          Case{"zero-chain.tif", ZeroPageChainTiff(), 1},
                          Case{"backward.tif", OverlappingChainTiff(true), 3},
                          Case{"shared.tif", SharedEntriesChainTiff(), 3}}) {
        const auto path = env.dir / c.name;
        testenv::WriteFile(path, c.bytes);
        ViewerPreview preview;
        msg::ScopedMessageCapture capture;
        const std::uint64_t before = TiffDirectoryReads();
        EXPECT_FALSE(preview.Load(path.string())) << c.name;
        EXPECT_LE(TiffDirectoryReads() - before, c.maxReads) << c.name;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"File Format Error"}) << c.name;
    }
}

TEST(ViewerPreview, ManualValuesCarryOverAndFailedLoadsKeepThePath)
{
    PreviewEnv env;
    const auto a = env.dir / "a.tif";
    WritePeakTiff(a);
    ViewerPreview preview;
    preview.SetAutoSet(false);
    ASSERT_TRUE(preview.Load(a.string()));
    ASSERT_TRUE(preview.SetMonitorGainText("7"));
    ASSERT_TRUE(preview.SetImageGainText("300"));
    ASSERT_TRUE(preview.SetWaveGainText("90"));
    preview.Scroll(ScrollCode::ThumbTrack, 12);
    ASSERT_TRUE(preview.Load(a.string()));
    const GainInfo g = preview.GetGainInfo();
    EXPECT_EQ(g.monitorGain, 7);
    EXPECT_EQ(g.imageGain, 300);
    EXPECT_EQ(g.waveGain, 90);
    EXPECT_EQ(g.frame, 12);

    msg::ScopedMessageCapture capture;
    EXPECT_FALSE(preview.Load((env.dir / "missing.dml").string()));
    EXPECT_FALSE(capture.Messages().empty());
    EXPECT_TRUE(preview.Loaded());
    EXPECT_FALSE(preview.LastLoadOk());
    EXPECT_EQ(preview.FilePath(), (env.dir / "missing.dml").string());
    EXPECT_FALSE(preview.Load((env.dir / "notes.txt").string()));
}

// A Sarnex recording with difference frames needs no offset; one with
// absolute images gets minus the mean of the start frame's central area.
TEST(ViewerPreview, SarnexOffsetFollowsTheSampleMode)
{
    struct Case {
        const char* mode;
        int offset;
    };
    for (const Case c : {Case{"sample_mode=DIF", 0}, Case{"sample_mode=CDS", -500}}) {
        SCOPED_TRACE(c.mode);
        PreviewEnv env;
        camfix::WriteInt16(env.dir / "r.rsm", std::vector<std::int16_t>(camfix::kFrameValues, 100));
        camfix::WriteInt16(env.dir / "r000.rsd",
                           std::vector<std::int16_t>(camfix::kFrameValues * 256, 500));
        const auto rsh = camfix::WriteRsh(env.dir.Path(), "r.rsh", {c.mode}, "r.rsm", {"r000.rsd"});
        ViewerPreview preview;
        ASSERT_TRUE(preview.Load(rsh.string()));
        preview.Data()->m_info.startFrame = 1;
        preview.AutoSetGains();
        EXPECT_EQ(preview.GetGainInfo().imageOffset, c.offset);
        EXPECT_EQ(preview.GetGainInfo().waveOffset, c.offset);
    }
}
