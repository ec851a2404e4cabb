/*
 * Finds the highest vector level the processor runs and keeps the level in use in one process-wide
 * atomic integer. That integer starts from the environment setting and is later changed only by
 * UseCpuLevel. Both ways in are capped at the processor's level, so a dispatcher reading it never
 * picks a form the processor lacks.
 */
#include "kernels/CpuFeatures.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kernels {

namespace {

CpuLevel DetectLevel()
{
#if defined(__x86_64__)
    // Fills the feature data that the queries below read; needed should this run before the
    // program's constructors.
    __builtin_cpu_init();
    // The AVX-512 form is compiled for x86-64-v4, which also lets the
    // compiler use the x86-64-v3 instructions beside AVX2.
    const bool v3 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                    __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    if (v3 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl"))
        return CpuLevel::Avx512;
    // Reached also by a processor with AVX-512 but without BMI or one of the listed parts: it gets
    // the AVX2 forms.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return CpuLevel::Avx2;
#endif
    return CpuLevel::Baseline;
}

// Relies on the enum values rising with the level: Avx512 (2) on an AVX2 processor (1) gives Avx2.
CpuLevel Lowered(CpuLevel level)
{
    return int(level) < int(ProcessorLevel()) ? level : ProcessorLevel();
}

std::atomic<int>& Active()
{
    // The static's initialisation runs once even when threads race here, so the environment is
    // read, and a bad setting reported, a single time.
    static std::atomic<int> level{int(CpuLevelOfSetting(std::getenv("QV_CPU_LEVEL")))};
    return level;
}

}  // namespace

CpuLevel CpuLevelOfSetting(const char* text)
{
    if (!text || !*text)
        return ProcessorLevel();
    const std::optional<CpuLevel> named = CpuLevelNamed(text);
    if (!named) {
        std::fprintf(stderr, "QV_CPU_LEVEL \"%.40s\" is not baseline, avx2 or avx512: the processor's level (%s) is used\n",
                     text, CpuLevelName(ProcessorLevel()));
        return ProcessorLevel();
    }
    if (int(*named) > int(ProcessorLevel()))
        std::fprintf(stderr, "QV_CPU_LEVEL %.40s: this processor runs only up to %s, which is used\n", text,
                     CpuLevelName(ProcessorLevel()));
    return Lowered(*named);
}

CpuLevel ProcessorLevel()
{
    static const CpuLevel level = DetectLevel();
    return level;
}

CpuLevel ActiveCpuLevel()
{
    return CpuLevel(Active().load(std::memory_order_relaxed));
}

CpuLevel UseCpuLevel(CpuLevel level)
{
    // One exchange stores the new level and yields the old, which a caller can pass back to
    // restore it.
    return CpuLevel(Active().exchange(int(Lowered(level)), std::memory_order_relaxed));
}

const char* CpuLevelName(CpuLevel level)
{
    switch (level) {
    case CpuLevel::Avx512: return "avx512";
    case CpuLevel::Avx2: return "avx2";
    default: return "baseline";
    }
}

std::optional<CpuLevel> CpuLevelNamed(std::string_view name)
{
    // Comparing with CpuLevelName keeps both directions in step; the match is exact, so "AVX2"
    // gives nothing.
    for (const CpuLevel level : {CpuLevel::Baseline, CpuLevel::Avx2, CpuLevel::Avx512})
        if (name == CpuLevelName(level))
            return level;
    return std::nullopt;
}

bool HasAvx512()
{
    return ActiveCpuLevel() == CpuLevel::Avx512;
}

bool HasAvx512BytePermutes()
{
#if defined(__x86_64__)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512vbmi");
    }();
    // Checked with the active level on each call, so lowering the level turns these loops off too.
    return has && HasAvx512();
#else
    return false;
#endif
}

}  // namespace kernels
