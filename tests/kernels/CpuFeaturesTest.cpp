// The choice of the kernels' processor forms: the level named by
// QV_CPU_LEVEL or by a test, never above what the processor runs, and the
// AVX-512 forms following it.
#include "kernels/CpuFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Takes the smaller enum value, so it relies on the levels being numbered in ascending order: on
// an AVX2 processor Avx512 becomes Avx2 and Baseline stays.
kernels::CpuLevel AtMostProcessor(kernels::CpuLevel level)
{
    return kernels::CpuLevel(std::min(int(level), int(kernels::ProcessorLevel())));
}

}  // namespace

TEST(CpuLevel, SettingNamesALevelNeverAboveTheProcessors)
{
    using kernels::CpuLevel;
    // Null, empty and unknown settings all fall back to the processor's own level; names match by
    // case.
    const struct {
        const char* setting;
        CpuLevel want;
    } cases[] = {
        {nullptr, kernels::ProcessorLevel()},
        {"", kernels::ProcessorLevel()},
        {"baseline", CpuLevel::Baseline},
        {"avx2", AtMostProcessor(CpuLevel::Avx2)},
        {"avx512", AtMostProcessor(CpuLevel::Avx512)},
        {"AVX2", kernels::ProcessorLevel()},  // not a name: the processor's
        {"sse2", kernels::ProcessorLevel()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(none)");
        EXPECT_EQ(kernels::CpuLevelOfSetting(c.setting), c.want);
    }
    // Names convert back without lowering, so Avx512 must return even on a processor that lacks
    // it.
    for (const CpuLevel level : {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512})
        EXPECT_EQ(kernels::CpuLevelNamed(kernels::CpuLevelName(level)), level);
}

TEST(CpuLevel, UsedLevelIsLoweredToTheProcessorsAndGovernsTheAvx512Forms)
{
    using kernels::CpuLevel;
    const CpuLevel before = kernels::ActiveCpuLevel();
    // Baseline comes before Avx2 so that raising the level after lowering it is covered too.
    for (const CpuLevel level : {CpuLevel::Avx512, CpuLevel::Baseline, CpuLevel::Avx2}) {
        SCOPED_TRACE(kernels::CpuLevelName(level));
        const CpuLevel previous = kernels::ActiveCpuLevel();
        EXPECT_EQ(kernels::UseCpuLevel(level), previous);
        EXPECT_EQ(kernels::ActiveCpuLevel(), AtMostProcessor(level));
        EXPECT_EQ(kernels::HasAvx512(), kernels::ActiveCpuLevel() == CpuLevel::Avx512);
        // Checked one way only: an AVX-512 processor may still lack the byte permutes.
        if (kernels::ActiveCpuLevel() != CpuLevel::Avx512)
            EXPECT_FALSE(kernels::HasAvx512BytePermutes());
    }
    // The level outlives the test; the EXPECT checks above don't return early, so this restore is
    // reached after a failed one.
    kernels::UseCpuLevel(before);
}
