// The two-data creators in memory: the records they write, what they copy,
// the scale factor without a usable data-2 scale, fitting by a dual record,
// and the floor cells of the sampler they use.
#include "derive/TwoData.h"
#include "derive/Derivation.h"

#include "DeriveFixture.h"
#include "kernels/SampleBilinearRotated.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using derivefx::At;
using derivefx::Make;
using derivefx::DataShape;

DataShape Pair(const char* name, int base)
{
    DataShape s;
    s.name = name;
    s.path = std::string("/tmp/derive/") + name + ".gsd";
    s.width = 9;
    s.height = 7;
    s.roiX = 1;
    s.roiY = 1;
    s.roiWidth = 7;
    s.roiHeight = 5;
    s.frames = 3;
    s.channels = 1;
    s.samplesPerFrame = 2;
    s.value = [base](int k, int x, int y) {
        return std::int16_t(k < 0 ? 1000 + base : base + 10 * x + 100 * y + k);
    };
    return s;
}

}  // namespace

TEST(TwoData, RecordsPositionAnalogAndHeaderSource)
{
    auto d1 = Make(Pair("A", 0));
    auto d2 = Make(Pair("B", 5));
    ASSERT_TRUE(d1 && d2);
    const derive::TwoDataAlignment a{1.5, -2, 30, 1.2, 1.1};
    auto made = derive::RunDerivation(*d1, "A+B", {}, [&](CRmData& m, const CRmData&) {
        return derive::CreateAddSubData(m, 0.5f, *d1, *d2, a);
    });
    ASSERT_TRUE(made);
    EXPECT_EQ(made->m_dualMode, derive::DUAL_MODE_ADD);
    EXPECT_EQ(made->m_dualAdjX, 1.5);
    EXPECT_EQ(made->m_dualAdjY, -2);
    EXPECT_EQ(made->m_dualRotation, 30);
    EXPECT_EQ(made->m_dualGain, 0.5);
    EXPECT_EQ(made->m_dualDistortion, 1.2);
    EXPECT_EQ(made->m_dualNonlin, 1.1);
    EXPECT_EQ(made->m_position, QPoint(10, 20));
    EXPECT_EQ(made->m_analogData, d1->m_analogData);
    EXPECT_EQ(made->m_sourcePath, d1->GetPath());
    // Outside the ROI data 1's values stay.
    EXPECT_EQ(At(*made, 2, 0, 0), At(*d1, 2, 0, 0));
    EXPECT_EQ(At(*made, -1, 8, 6), At(*d1, -1, 8, 6));

    auto fitted = derive::RunDerivation(*d2, "B_fit", {}, [&](CRmData& m, const CRmData& s) {
        return derive::CreateMergeFittedData(m, 0.5f, s, a);
    });
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->m_dualMode, derive::DUAL_MODE_NONE);
    EXPECT_EQ(fitted->m_analogData, d2->m_analogData);
    EXPECT_EQ(fitted->m_sourcePath, d2->GetPath());
    EXPECT_EQ(At(*fitted, 1, 0, 0), 0);  // outside the ROI: 0
}

TEST(TwoData, UnusableDataTwoScaleAddsNothing)
{
    auto d1 = Make(Pair("A", 0));
    auto d2 = Make(Pair("B", 5));
    ASSERT_TRUE(d1 && d2);
    d2->m_geometry.valueScale = 0;  // S2 A2 = 0: K := 0
    auto made = derive::RunDerivation(*d1, "A+B", {}, [&](CRmData& m, const CRmData&) {
        return derive::CreateAddSubData(m, 1.0f, *d1, *d2, {});
    });
    ASSERT_TRUE(made);
    for (int k = 0; k < 3; ++k)
        for (int y = 1; y < 6; ++y)
            for (int x = 1; x < 8; ++x) ASSERT_EQ(At(*made, k, x, y), At(*d1, k, x, y));
}

// A shift that is no usable number leaves every pixel without a partner:
// the ROI stores 0 in every frame, by both turned creators (whose pieces read
// data 2 a row of places at a time).
TEST(TwoData, UnusableShiftLeavesNoPartner)
{
    auto d1 = Make(Pair("A", 0));
    auto d2 = Make(Pair("B", 5));
    ASSERT_TRUE(d1 && d2);
    for (const double shift : {1.0e12, std::nan("")}) {
        const derive::TwoDataAlignment a{shift, 0.5, 10, 1, 1};
        for (const bool division : {false, true}) {
            SCOPED_TRACE(testing::Message() << shift << (division ? " division" : " add/sub"));
            auto made = derive::RunDerivation(*d1, "A+B", {}, [&](CRmData& m, const CRmData&) {
                return division ? derive::CreateDivisionData(m, 1.0f, *d1, *d2, a)
                                : derive::CreateAddSubData(m, 1.0f, *d1, *d2, a);
            });
            ASSERT_TRUE(made);
            for (int k = 0; k < 3; ++k)
                for (int y = 1; y < 6; ++y)
                    for (int x = 1; x < 8; ++x) ASSERT_EQ(At(*made, k, x, y), 0) << k;
            EXPECT_EQ(At(*made, 1, 0, 0), At(*d1, 1, 0, 0));  // outside the ROI: data 1's
        }
    }
}

TEST(TwoData, FittedDataAppliesTheRecordSigns)
{
    auto d2 = Make(Pair("B", 0));
    ASSERT_TRUE(d2);
    struct Case {
        double X, Y;
        int x, y, expect;  // image pixel and its value in frame 1
    };
    // Shift x = -X, shift y = +Y: pixel (c, r) takes data 2's (c - X, r + Y).
    const Case cases[] = {
        {0, 0, 3, 2, 10 * 3 + 100 * 2 + 1},   // identity: a copy
        {-1, 0, 3, 2, 10 * 4 + 100 * 2 + 1},  // X = -1 reads one column right
        {0, 1, 3, 2, 10 * 3 + 100 * 3 + 1},   // Y = +1 reads one row down
        {-6, 0, 3, 2, 0},                     // beyond data 2's ROI: 0
    };
    for (const Case& c : cases) {
        RmMergeParams rec;
        rec.xShift = c.X;
        rec.yShift = c.Y;
        rec.zoomX = rec.zoomY = 1;
        auto made = derive::RunDerivation(*d2, "B_fit", {}, [&](CRmData& m, const CRmData& s) {
            return derive::CreateFittedData(m, s, rec);
        });
        ASSERT_TRUE(made);
        EXPECT_EQ(At(*made, 1, c.x, c.y), c.expect) << c.X << "," << c.Y;
        EXPECT_EQ(made->m_dualMode, 0);  // the caller's record
    }
}

TEST(TwoData, AllocationFailureShowsTheCreatorsMessage)
{
    auto d1 = Make(Pair("A", 0));
    auto d2 = Make(Pair("B", 5));
    ASSERT_TRUE(d1 && d2);
    msg::ScopedMessageCapture capture;
    auto made = derive::RunDerivation(*d1, "A(div)B", {}, [&](CRmData& m, const CRmData&) {
        m.m_geometry.frameCount = 0;  // nothing can be allocated
        return derive::CreateDivisionData(m, 1.0f, *d1, *d2, {});
    });
    EXPECT_FALSE(made);
    ASSERT_FALSE(capture.Messages().empty());
    EXPECT_NE(capture.Messages().back().find("Error[RM 0260]: Create Division Memory Error!"),
              std::string::npos);
}

TEST(TwoData, FloorCellsKeepTheFirstRowAndColumn)
{
    RmGeometry g;
    g.width = 6;
    g.height = 5;
    g.roiWidth = 6;
    g.roiHeight = 5;
    std::vector<std::int16_t> plane(30);
    for (int i = 0; i < 30; ++i) plane[std::size_t(i)] = std::int16_t(i);
    bool valid = false;
    const BilinearRotatedSampler floorCells(0, 0, 0, 1, 1, g, BilinearRotatedSampler::Cell::Floor);
    EXPECT_EQ(floorCells.Sample(plane.data(), 0, 0, valid), 0);
    EXPECT_TRUE(valid);
    EXPECT_EQ(floorCells.Sample(plane.data(), 4, 3, valid), 22);
    EXPECT_TRUE(valid);
    floorCells.Sample(plane.data(), 5, 3, valid);  // right neighbour outside
    EXPECT_FALSE(valid);
    const BilinearRotatedSampler below(0, 0, 0, 1, 1, g);
    below.Sample(plane.data(), 0, 0, valid);  // 0 goes one below: outside
    EXPECT_FALSE(valid);
}

// The percentage division by every kind of averaging and scale: powers of two
// (taken by their inverses) and others give the quotients' values; rows
// longer than a vector with a tail, zero references and zero changes.
TEST(TwoData, PercentDivisionByEachAveragingAndScale)
{
    struct Case {
        float avg1;
        int scale1;
        float avg2;
        int scale2;
        float gain;
    };
    const Case cases[] = {
        {1, 1, 1, 1, 1.0f},
        {4, 2, 0.5f, 1, 1.5f},
        {3, 1, 1, 1, 1.0f},
        {1, 1, 0.1f, 3, 2.0f},
        {1048576.0f, 1, 1.0f / 1048576.0f, 8, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.avg1 << " " << c.scale1 << " " << c.avg2 << " " << c.scale2);
        // Data 2's changes much smaller than data 1's: quotients up to the
        // saturation, where the last bit of a change moves the stored value.
        auto shape = [](const char* name, int salt, int span) {
            DataShape s;
            s.name = name;
            s.path = std::string("/tmp/derive/") + name + ".gsd";
            s.width = 41;
            s.height = 8;
            s.roiX = 2;
            s.roiY = 1;
            s.roiWidth = 37;
            s.roiHeight = 6;
            s.frames = 16;
            s.value = [salt, span](int k, int x, int y) {
                if (k < 0)  // every 5th reference is 0
                    return std::int16_t((x + salt) % 5 == 0 ? 0 : 500 + 37 * x + 11 * y);
                if ((x + y + k + salt) % 7 == 0)
                    return std::int16_t(0);
                return std::int16_t(((x * 131 + y * 17 + k * 7 + salt) % (2 * span + 1)) - span);
            };
            return s;
        };
        auto d1 = Make(shape("P1", 0, 3000));
        auto d2 = Make(shape("P2", 3, 40));
        ASSERT_TRUE(d1 && d2);
        d1->m_geometry.averaging = c.avg1;
        d1->m_geometry.valueScale = std::int16_t(c.scale1);
        d2->m_geometry.averaging = c.avg2;
        d2->m_geometry.valueScale = std::int16_t(c.scale2);
        auto made = derive::RunDerivation(*d1, "P", {}, [&](CRmData& m, const CRmData&) {
            return derive::CreateDivisionPercentData(m, c.gain, *d1, *d2);
        });
        ASSERT_TRUE(made);
        auto percent = [](float f, float avg, float scale, float ref) {
            return ref == 0.0f ? 0.0f : f / avg / scale * 100.0f / ref;
        };
        for (int k = 0; k < 16; ++k)
            for (int y = 1; y < 7; ++y)
                for (int x = 2; x < 39; ++x) {
                    const float r1 = At(*d1, -1, x, y), r2 = At(*d2, -1, x, y);
                    const float p1 = percent(At(*d1, k, x, y), c.avg1, float(c.scale1), r1);
                    const float p2 = percent(At(*d2, k, x, y), c.avg2, float(c.scale2), r2);
                    const float den = c.gain * p2;
                    const float q = r2 != 0.0f && p2 != 0.0f && den != 0.0f ? p1 / den : 0.0f;
                    float v = 100.0f * q + 0.5f;
                    v = std::isnan(v) ? 0.0f : std::clamp(v, -32000.0f, 32000.0f);
                    ASSERT_EQ(At(*made, k, x, y), std::int16_t(std::int32_t(v)))
                        << k << " " << x << "," << y;
                }
    }
}
