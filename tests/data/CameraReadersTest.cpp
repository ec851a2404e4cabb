// The camera readers on their own, into a plain target without a measurement:
// they give what a measurement's load gives, ask for the store once before
// writing, and touch nothing when the store cannot be had.
#include "CameraRecordingFixtures.h"

#include "data/HolvexReader.h"
#include "data/SarnexReader.h"
#include "data/ZiziruzeReader.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace camerareaderstest {

using namespace camfix;
using testenv::TempDir;

namespace {

// Frames and background in plain vectors; counts what the reader asks.
class PlainTarget : public CameraFrameTarget, public sarnex::SarnexTarget {
public:
    bool refuse = false;  // every allocation fails
    int allocations = 0;
    int accessesWithoutStore = 0;
    int width = 0, height = 0, count = 0;
    std::vector<std::int16_t> background, frames;

    bool AllocateFrames(int w, int h, int n) override
    {
        ++allocations;
        if (refuse)
            return false;
        width = w;
        height = h;
        count = n;
        background.assign(std::size_t(w) * h, 0);
        frames.assign(std::size_t(w) * h * n, 0);
        return true;
    }
    bool AllocateFrames(int n) override
    {
        return AllocateFrames(sarnex::kWidth, sarnex::kHeight, n);
    }
    std::int16_t* Background() override
    {
        if (background.empty()) {
            ++accessesWithoutStore;
            return nullptr;
        }
        return background.data();
    }
    std::int16_t* Frame(int index) override
    {
        if (frames.empty()) {
            ++accessesWithoutStore;
            return nullptr;
        }
        return frames.data() + std::size_t(index) * std::size_t(width) * height;
    }
    std::size_t FrameSlots() const override { return std::size_t(count); }
};

std::vector<std::uint8_t> Le16(const std::vector<std::int16_t>& values)
{
    std::vector<std::uint8_t> b(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) PutI16(b, 2 * i, values[i]);
    return b;
}

// An HX01 file of a 96 x 64 background and two frames (size word 0).
void WriteHx01(const fs::path& path)
{
    std::vector<std::int16_t> v(std::size_t(96) * 64 * 3);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = std::int16_t((i * 7) % 3000 - 1000);
    v[1] = 3;    // images in all (header offset 2)
    v[4] = 0;    // size word
    v[5] = 1;    // scale exponent
    v[6] = 50;   // sampling, 1/100 ms
    v[13] = 2;   // averages
    WriteBytes(path, Le16(v));
}

// An .afm: two headers (4 frames), background image, two skipped images and
// the frames, one byte per pixel.
void WriteAfm(const fs::path& path)
{
    std::vector<std::uint8_t> b(254, 0);
    PutI16(b, 70, 1);   // averaging 2^1
    PutI16(b, 76, 5);   // exposure
    PutI16(b, 230, 4);  // frames
    for (int image = 0; image < 7; ++image)
        for (std::size_t i = 0; i < 128 * 128; ++i) b.push_back(std::uint8_t(i * 3 + image * 11));
    WriteBytes(path, b);
}

void WriteSarnex(const TempDir& dir)
{
    std::vector<std::int16_t> frames(6 * kFrameValues), reference(kFrameValues);
    for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = std::int16_t(i % 4001);
    for (std::size_t i = 0; i < reference.size(); ++i) reference[i] = std::int16_t(i % 77);
    WriteInt16(dir / "s.rsd", frames);
    WriteInt16(dir / "s.rsm", reference);
    WriteRsh(dir.Path(), "s.rsh", {"page_frames=6", "sample_time=2msec", "average=4"}, "s.rsm",
             {"s.rsd"});
}

struct Case {
    const char* name;
    const char* file;
    // Reads the file into the target and the geometry; false: failed.
    std::function<bool(const std::string&, RmGeometry&, PlainTarget&)> read;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"sarnex", "s.rsh",
         [](const std::string& path, RmGeometry& g, PlainTarget& t) {
             const auto h = sarnex::ReadSarnexHeader(path);
             if (!h)
                 return false;
             const auto files = sarnex::SarnexFiles::FromHeader(*h, path);
             return sarnex::ReadSarnexRecording(*h, files, path, {}, g, t).value >= 0;
         }},
        {"hx01", "h.dml",
         [](const std::string& path, RmGeometry& g, PlainTarget& t) {
             std::string comment;
             return holvex::ReadHolvex01(path, {}, g, t, comment);
         }},
        {"afm", "z.afm",
         [](const std::string& path, RmGeometry& g, PlainTarget& t) {
             RmAnalogLayout layout;
             std::string comment;
             return ziziruze::ReadAfm(path, g, layout, t, comment);
         }},
    };
    return cases;
}

}  // namespace

TEST(CameraReaders, PlainTargetGetsWhatTheMeasurementGets)
{
    testenv::ScopedDataRoot root;
    TempDir dir;
    ScopedLoadSettings settings;
    WriteSarnex(dir);
    WriteHx01(dir / "h.dml");
    WriteAfm(dir / "z.afm");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / c.file;
        const Loaded l = Load(path);
        ASSERT_GE(l.result, 0);
        ASSERT_TRUE(l.messages.empty());
        const CRmData& d = *l.data;

        PlainTarget t;
        RmGeometry g;
        msg::ScopedMessageCapture capture;
        ASSERT_TRUE(c.read(path.string(), g, t));
        EXPECT_TRUE(capture.Messages().empty());
        EXPECT_EQ(t.allocations, 1);
        EXPECT_EQ(t.accessesWithoutStore, 0);
        EXPECT_EQ(g.width, d.m_geometry.width);
        EXPECT_EQ(g.height, d.m_geometry.height);
        EXPECT_EQ(g.roiX, d.m_geometry.roiX);
        EXPECT_EQ(g.roiWidth, d.m_geometry.roiWidth);
        EXPECT_EQ(g.frameCount, d.m_geometry.frameCount);
        EXPECT_EQ(g.valueScale, d.m_geometry.valueScale);
        EXPECT_FLOAT_EQ(g.averaging, d.m_geometry.averaging);
        EXPECT_FLOAT_EQ(g.samplingTime, d.m_geometry.samplingTime);
        ASSERT_EQ(t.count, g.frameCount);
        const std::size_t image = std::size_t(g.width) * g.height;
        EXPECT_TRUE(std::equal(t.background.begin(), t.background.end(), d.m_background));
        EXPECT_TRUE(std::equal(t.frames.begin(), t.frames.end(), d.m_frames));
        EXPECT_EQ(t.frames.size(), image * g.frameCount);
    }
}

TEST(CameraReaders, RefusedStoreIsNeverWritten)
{
    TempDir dir;
    WriteSarnex(dir);
    WriteHx01(dir / "h.dml");
    WriteAfm(dir / "z.afm");
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        PlainTarget t;
        t.refuse = true;
        RmGeometry g;
        msg::ScopedMessageCapture capture;
        EXPECT_FALSE(c.read((dir / c.file).string(), g, t));
        EXPECT_EQ(t.allocations, 1);
        EXPECT_EQ(t.accessesWithoutStore, 0);
    }
}

}  // namespace camerareaderstest
