// Tests run once per processor level of the kernels' forms
// (kernels/CpuFeatures.h), with that level's forms in use: every form the
// processor runs is checked against the scalar rule. A level the processor
// lacks is skipped with a message, never failed.
#pragma once

#include "kernels/CpuFeatures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kernels {
inline void PrintTo(CpuLevel level, std::ostream* os)
{
    *os << CpuLevelName(level);
}
}  // namespace kernels

class EveryCpuLevel : public ::testing::TestWithParam<kernels::CpuLevel> {
protected:
    void SetUp() override
    {
        if (int(GetParam()) > int(kernels::ProcessorLevel()))
            GTEST_SKIP() << "this processor runs no " << kernels::CpuLevelName(GetParam())
                         << " forms (its level is " << kernels::CpuLevelName(kernels::ProcessorLevel())
                         << "): they are tested on a processor that has them";
        m_before = kernels::UseCpuLevel(GetParam());
        m_used = true;
    }
    void TearDown() override
    {
        if (m_used)
            kernels::UseCpuLevel(m_before);
    }

private:
    kernels::CpuLevel m_before = kernels::CpuLevel::Baseline;
    bool m_used = false;
};

// The tests of `Fixture` (EveryCpuLevel or a class derived from it) at each
// level, named by it (.../baseline, .../avx2, .../avx512).
#define QV_EVERY_CPU_LEVEL(Fixture)                                                                          \
    INSTANTIATE_TEST_SUITE_P(Level, Fixture,                                                                  \
                             ::testing::Values(kernels::CpuLevel::Baseline, kernels::CpuLevel::Avx2,          \
                                               kernels::CpuLevel::Avx512),                                    \
                             [](const ::testing::TestParamInfo<kernels::CpuLevel>& info) {                    \
                                 return std::string(kernels::CpuLevelName(info.param));                       \
                             })
