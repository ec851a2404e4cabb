#include "viewer/ViewerPreview.h"

#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"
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
