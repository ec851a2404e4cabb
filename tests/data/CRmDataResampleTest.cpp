// Image resampling about the ROI centres and the in-place size and time
// change of a measurement (with its re-application after loading).
#include "data/CRmData.h"

#include "data/CheckedStore.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace crmdataresampletest {

namespace {

// The process id keeps test programs that run side by side apart, and the atomic counter keeps the
// measurements of one program apart.
std::string UniqueName()
{
    static std::atomic<int> n{0};
    return "qvtest_rs_" + std::to_string(::getpid()) + "_" + std::to_string(n++);
}

// W x H image, ROI (x0, y0, w, h), F frames; value(k, x, y), background k = -1.
std::unique_ptr<CRmData> Make(int W, int H, int x0, int y0, int w, int h, int F,
                              std::function<std::int16_t(int, int, int)> value)
{
    auto d = std::make_unique<CRmData>("/tmp/rs/a.gsd");
    RmGeometry& g = d->m_geometry;
    g.width = std::int16_t(W);
    g.height = std::int16_t(H);
    g.roiX = std::int16_t(x0);
    g.roiY = std::int16_t(y0);
    g.roiWidth = g.origRoiWidth = std::int16_t(w);
    g.roiHeight = g.origRoiHeight = std::int16_t(h);
    g.frameCount = g.origFrameCount = std::uint16_t(F);
    g.averaging = 1;
    g.samplingTime = g.origSamplingTime = 1.0f;
    d->m_info.endFrame = std::uint16_t(F - 1);
    d->m_info.mappingName = UniqueName();
    if (d->AllocateFrames(W, H, F) != 1)
        return nullptr;
    // k = -1 fills the background, k from 0 the frames, stored one after another row by row: with
    // W = 6 and H = 4, pixel (2, 1) of frame 1 is element (1 * 4 + 1) * 6 + 2 = 32.
    for (int k = -1; k < F; ++k)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                (k < 0 ? d->m_background[y * W + x]
                       : d->m_frames[(std::size_t(k) * H + y) * W + x]) = value(k, x, y);
    return d;
}

// Takes whole-image coordinates, so callers add the ROI corner themselves. The strides come from
// the current geometry, which keeps the call right after a size change.
std::int16_t At(const CRmData& d, int k, int x, int y)
{
    const RmGeometry& g = d.m_geometry;
    return k < 0 ? d.m_background[std::size_t(y) * g.width + x]
                 : d.m_frames[(std::size_t(k) * g.height + y) * g.width + x];
}

// In the small images used here no two pixels of a frame share a value, so a sample from a wrong
// place shows up. Frame 1 at (1, 2) gives 1000 + 37 - 22 + 5 = 1020.
std::int16_t Ramp(int k, int x, int y)
{
    return std::int16_t(k * 1000 + 37 * x - 11 * y + 5);
}

}  // namespace

TEST(CheckedStore, TruncatesWrapsAndZeroesWhatIsNotANumber)
{
    // The fraction is cut towards zero, a result outside 32 bits gives 0, and the low 16 bits are
    // kept. So 40000 becomes 40000 - 65536 = -25536, -32769.5 becomes -32769 and wraps to 32767,
    // and -2147483648 fits but has zero low bits.
    struct Case {
        double v;
        std::int16_t expect;
    };
    const Case cases[] = {{1.9, 1},           {-1.9, -1},        {40000, -25536},
                          {65535, -1},        {-32769.5, 32767}, {2147483648.0, 0},
                          {-2147483649.0, 0}, {std::nan(""), 0}, {1.0 / 0.0, 0},
                          {-2147483648.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(rm::StoreInt16(c.v), c.expect) << c.v;
    EXPECT_EQ(rm::Wrap16(4 * 10000), -25536);
}

TEST(Resample, ScaleOneEdgesOfEachRoutine)
{
    // Source ROI 6 x 4 at (1, 2) of a 9 x 7 image.
    auto src = Make(9, 7, 1, 2, 6, 4, 2, Ramp);
    // The fill of -7 makes a pixel that the resampling skipped fail the comparison below.
    auto dst = Make(6, 4, 0, 0, 6, 4, 2, [](int, int, int) { return std::int16_t(-7); });
    ASSERT_EQ(dst->ResampleFrom(*src, 1.0f, 1.0f), 1);
    for (int k = -1; k < 2; ++k)
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // At scale 1 the first row, the first column and the last corner pixel are
                // cleared; elsewhere target (x, y) is source image pixel (1 + x, 2 + y), the ROI
                // corner added.
                const bool zero = y == 0 || x == 0 || (x == 5 && y == 3);
                EXPECT_EQ(At(*dst, k, x, y), zero ? 0 : At(*src, k, 1 + x, 2 + y))
                    << k << " " << x << "," << y;
            }

    // Stretch repeats the second row and column into the first; Fit clears
    // the outer rows and columns.
    std::vector<std::int16_t> back(6 * 4), frames(6 * 4 * 2);
    src->StretchFromBuffers(6, 4, src->m_background, src->m_frames, 1, 1, back.data(),
                            frames.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(frames[6 * 4 + y * 6 + x],
                      At(*src, 1, 1 + std::max(x, 1), 2 + std::max(y, 1)));
    src->FitFromBuffers(6, 4, src->m_background, src->m_frames, 1, 1, back.data(), frames.data());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Unlike ResampleFrom, which clears one pixel at the far end, Fit clears the whole
            // last row and column too.
            const bool zero = y == 0 || x == 0 || y == 3 || x == 5;
            EXPECT_EQ(back[y * 6 + x], zero ? 0 : At(*src, -1, 1 + x, 2 + y));
        }
}

TEST(Resample, ReplicateIsAKroneckerProductFromTheImageCorner)
{
    auto src = Make(4, 4, 0, 0, 4, 4, 1, Ramp);
    std::vector<std::int16_t> back(8 * 8), frames(8 * 8);
    src->ReplicateFromBuffers(8, 8, src->m_background, src->m_frames, back.data(), frames.data());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(frames[y * 8 + x], At(*src, 0, x / 2, y / 2));
    // A target that is no whole multiple reads inside the old image.
    std::vector<std::int16_t> b2(10 * 9), f2(10 * 9);
    // With a factor of 2, column 9 would map to 4, one past the last source column 3; the last
    // target pixel has to read source (3, 3).
    src->ReplicateFromBuffers(10, 9, src->m_background, src->m_frames, b2.data(), f2.data());
    EXPECT_EQ(f2[8 * 10 + 9], At(*src, 0, 3, 3));
}

TEST(Resample, ModesChooseTheScalesAndOddTargetsLeaveTheLastColumn)
{
    // 100 x 50 into 100 x 100: inscription scales by 2, circumscribing by 1.
    auto src = Make(100, 50, 0, 0, 100, 50, 1,
                    [](int, int x, int y) { return std::int16_t(x + 100 * y); });
    for (std::int16_t mode : {1, 2}) {
        auto dst = Make(100, 100, 0, 0, 100, 100, 1, [](int, int, int) { return std::int16_t(0); });
        dst->m_resizeSettings.method = mode;
        dst->ResampleByMode(*src);
        // At scale 1 the source row is 25 + (y - 50): y = 10 gives -15, outside the image, and y =
        // 50 gives 25. At scale 2 it is 25 + (y - 50) / 2, so y = 10 gives 5.
        if (mode == 2) {
            EXPECT_EQ(At(*dst, 0, 50, 10), 0);                    // above the image
            EXPECT_EQ(At(*dst, 0, 50, 50), At(*src, 0, 50, 25));  // centre
        } else {
            EXPECT_EQ(At(*dst, 0, 50, 10), At(*src, 0, 50, 5));  // scale 2 about the centre
        }
    }
    auto odd = Make(7, 4, 0, 0, 7, 4, 1, [](int, int, int) { return std::int16_t(-3); });
    // The source values start at 1, so neither a cleared nor a copied pixel can equal the -3 in
    // the target.
    auto s2 =
        Make(7, 4, 0, 0, 7, 4, 1, [](int, int x, int y) { return std::int16_t(10 * x + y + 1); });
    odd->ResampleFrom(*s2, 1, 1);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(At(*odd, 0, 6, y), -3);  // not written
}

TEST(Resample, BackImageReadsUnsignedSamples)
{
    auto src =
        Make(6, 6, 0, 0, 6, 6, 1, [](int k, int, int) { return std::int16_t(k < 0 ? -1 : 0); });
    // The 9 tells an untouched pixel from one cleared to 0 or copied from the source, which holds
    // 0 and -1.
    auto dst = Make(8, 8, 1, 1, 6, 6, 1, [](int, int, int) { return std::int16_t(9); });
    dst->ResampleBackImageFrom(*src);
    EXPECT_EQ(At(*dst, -1, 3, 3), -1);  // 65535 stored modulo 65536
    EXPECT_EQ(At(*dst, -1, 1, 1), 0);   // outside the usable source
    EXPECT_EQ(At(*dst, -1, 0, 0), 9);   // outside this ROI: untouched
    EXPECT_EQ(At(*dst, 0, 3, 3), 9);    // frames untouched
}

class SizeChange : public ::testing::Test {
protected:
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
};

TEST_F(SizeChange, MoreFramesInterpolate)
{
    auto d = Make(3, 2, 0, 0, 3, 2, 100,
                  [](int k, int x, int y) { return std::int16_t(k * 7 + x - y); });
    d->m_analogLayout.channelCount = 1;
    d->m_analogLayout.samplesPerFrame = 1;
    d->m_analogLayout.frameCount = 100;
    d->m_analogData.resize(100);
    for (int i = 0; i < 100; ++i) d->m_analogData[std::size_t(i)] = std::int16_t(3 * i + 1);
    d->m_info.frameCursors = {150, 20, -1, 120, -1, -1, -1, -1};
    // Time mode 0 takes the frame count as given, and the sampling time follows so that the
    // duration stays: 100 * 1.0 / 200 = 0.5.
    d->m_resizeSettings.timeMode = 0;
    d->m_resizeSettings.frameCount = 200;
    const std::string oldName = d->m_info.mappingName;
    ASSERT_EQ(d->ApplyFrameTimeChange(), 1);
    EXPECT_EQ(d->m_geometry.frameCount, 200);
    EXPECT_FLOAT_EQ(d->m_geometry.samplingTime, 0.5f);
    EXPECT_EQ(d->m_info.endFrame, 199);
    // Old frame i lands on 2i, and 2i + 1 is the mean of old frames i and i + 1, cut towards zero:
    // for i = 0, pixel (2, 0) has 2 and 9, so 5.5 becomes 5. Old frame 99 has no successor, which
    // ends the loop at 98 and leaves new frame 199 zero.
    for (int i = 0; i < 99; ++i) {
        EXPECT_EQ(At(*d, 2 * i, 1, 1), i * 7);
        EXPECT_EQ(At(*d, 2 * i + 1, 2, 0),
                  std::int16_t(float(i * 7 + 2) * 0.5f + float(i * 7 + 9) * 0.5f));
        EXPECT_EQ(d->m_analogData[std::size_t(2 * i + 1)],
                  std::int16_t((3 * i + 1 + 3 * i + 4) / 2));
    }
    EXPECT_EQ(At(*d, 198, 1, 1), 99 * 7);
    EXPECT_EQ(At(*d, 199, 1, 1), 0);
    EXPECT_EQ(d->m_info.frameCursors[0], 150);  // still inside
    EXPECT_EQ(d->m_info.frameCursors[3], 120);  // after an unused cursor: untouched
    // The old store is released; the new one lives under a fresh name.
    EXPECT_NE(d->m_info.mappingName, oldName);
    EXPECT_FALSE(platform::SharedSection::Exists(oldName));
    EXPECT_TRUE(platform::SharedSection::Exists(d->m_info.mappingName + "back"));

    // Back to 100 frames: a cursor at 150 becomes 99.
    d->m_resizeSettings.frameCount = 100;
    ASSERT_EQ(d->ApplyFrameTimeChange(), 1);
    EXPECT_EQ(d->m_info.frameCursors[0], 99);
    EXPECT_EQ(d->m_info.frameCursors[1], 20);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(SizeChange, LongerSamplingIntegrates)
{
    auto d = Make(2, 1, 0, 0, 2, 1, 10,
                  [](int k, int x, int) { return std::int16_t(k < 0 ? 0 : 10 * k + 1 + x); });
    d->m_geometry.averaging = 2;
    d->m_analogLayout.channelCount = 1;
    d->m_analogLayout.samplesPerFrame = 2;
    d->m_analogLayout.frameCount = 10;
    d->m_analogData.resize(20);
    for (int i = 0; i < 20; ++i) d->m_analogData[std::size_t(i)] = std::int16_t(i + 1);
    // Time mode 2 takes the sampling time instead: 10 / 2.5 = 4 frames, and the averaging grows by
    // the same factor, 2 * 2.5 = 5.
    d->m_resizeSettings.timeMode = 2;
    d->m_resizeSettings.samplingTime = 2.5f;
    ASSERT_EQ(d->ApplyFrameTimeChange(), 1);
    EXPECT_EQ(d->m_geometry.frameCount, 4);
    EXPECT_FLOAT_EQ(d->m_geometry.averaging, 5.0f);
    auto old = [](int k) { return 10 * k + 1; };
    // An old frame that straddles two new ones is halved and cut for each: old(2) = 21 gives 10 to
    // both, so new frame 0 is 1 + 11 + 10 = 22 and frame 1 is 10 + 31 + 41 = 82.
    auto half = [](int v) { return int(float(v) * 0.5f); };
    EXPECT_EQ(At(*d, 0, 0, 0), old(0) + old(1) + half(old(2)));
    EXPECT_EQ(At(*d, 1, 0, 0), half(old(2)) + old(3) + old(4));
    EXPECT_EQ(At(*d, 2, 0, 0), old(5) + old(6) + half(old(7)));
    EXPECT_EQ(At(*d, 3, 0, 0), half(old(7)) + old(8) + old(9));
    // Analog: 20 samples become 8, integrated the same way, not scaled.
    ASSERT_EQ(d->m_analogData.size(), 8u);
    // The samples form one series across frame borders, 2.5 old ones to each new one: 1 + 2 + 1 =
    // 4, then 1 + 4 + 5 = 10.
    EXPECT_EQ(d->m_analogData[0], 1 + 2 + half(3));
    EXPECT_EQ(d->m_analogData[1], half(3) + 4 + 5);
    EXPECT_EQ(d->m_analogLayout.frameCount, 4);

    // The current sampling time again changes nothing.
    const std::string name = d->m_info.mappingName;
    ASSERT_EQ(d->ApplyFrameTimeChange(), 1);
    EXPECT_EQ(d->m_info.mappingName, name);
}

TEST_F(SizeChange, ImageChangeIsTransactional)
{
    auto d = Make(6, 4, 1, 1, 4, 2, 3, Ramp);
    // m_frameBytes counts bytes, so half of it is the number of 16-bit values: 3 frames of 24
    // pixels, 72.
    const std::vector<std::int16_t> before(d->m_frames, d->m_frames + d->m_frameBytes / 2);
    const std::string name = d->m_info.mappingName;

    // Too large for a 32-bit section: refused, the measurement untouched.
    d->m_resizeSettings.sizeMode = 0;
    // 32000 * 32000 pixels * 3 frames * 2 bytes is about 6.1 billion bytes, above the
    // 4,294,967,296 that 32 bits can count.
    d->m_resizeSettings.width = 32000;
    d->m_resizeSettings.height = 32000;
    EXPECT_EQ(d->ApplyImageSizeChange(), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].rfind(
                  "Error[RM 0318]:Shared Memory can not create for DiffData!\n", 0),
              0u);
    EXPECT_EQ(d->m_info.mappingName, name);
    EXPECT_EQ(std::vector<std::int16_t>(d->m_frames, d->m_frames + d->m_frameBytes / 2), before);

    // Replicate to 8 x 4 from the old image's corner; sizes <= 0 refused.
    messages.Clear();
    d->m_resizeSettings.width = 8;
    d->m_resizeSettings.height = 4;
    d->m_resizeSettings.method = 3;
    ASSERT_EQ(d->ApplyImageSizeChange(), 1);
    EXPECT_EQ(d->m_geometry.width, 8);
    EXPECT_EQ(d->m_geometry.roiWidth, 8);
    EXPECT_EQ(d->m_geometry.roiX, 0);
    // The factor is the new size over the old ROI, 8 / 4 and 4 / 2, but reading starts at the
    // image corner: (7, 3) maps to (3, 1), not to (4, 2) as a start at the ROI corner (1, 1) would
    // give.
    EXPECT_EQ(At(*d, 2, 7, 3), before[std::size_t(2 * 24 + 1 * 6 + 3)]);
    d->m_resizeSettings.width = 0;
    EXPECT_EQ(d->ApplyImageSizeChange(), 0);
    EXPECT_EQ(messages.Messages().back(), CRmData::kSizeChangeRefusal);
}

TEST_F(SizeChange, SavedRecordIsAppliedAfterLoading)
{
    testenv::TempDir dir;
    auto d = Make(8, 6, 0, 0, 8, 6, 4, Ramp);
    std::string path = (dir / "rec.gsd").string();
    ASSERT_EQ(d->SaveGsd(path, 1), 1);

    CRmData plain(path);
    plain.m_info.mappingName = UniqueName();
    ASSERT_EQ(plain.Load(0), 0);
    EXPECT_EQ(plain.m_geometry.width, 8);  // the default record changes nothing

    CRmData back(path);
    back.m_info.mappingName = UniqueName();
    // The settings are filled in before Load, which reads the saved 8 x 6 x 4 record and then
    // applies them.
    back.m_resizeSettings.sizeMode = 0;
    back.m_resizeSettings.width = 16;
    back.m_resizeSettings.height = 12;
    back.m_resizeSettings.timeMode = 0;
    back.m_resizeSettings.frameCount = 8;
    ASSERT_EQ(back.Load(0), 0);
    EXPECT_EQ(back.m_geometry.width, 16);
    EXPECT_EQ(back.m_geometry.height, 12);
    EXPECT_EQ(back.m_geometry.frameCount, 8);
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace crmdataresampletest
