// What the processor the program runs on offers, asked once, and which of
// the kernels' processor forms the program uses.
#pragma once

#include <optional>
#include <string_view>

namespace kernels {

// The processor levels the kernels have forms for, each computing in
// vectors of its own registers' width: the x86-64 baseline (SSE2, 16
// bytes), AVX2 (with FMA, 32 bytes) and AVX-512 (the x86-64-v4 level, 64
// bytes). Every form of a kernel gives the same values.
enum class CpuLevel : int { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// The highest level this processor runs.
CpuLevel ProcessorLevel();

// The level whose forms the kernels use: the processor's, or a lower one
// named by the environment variable QV_CPU_LEVEL ("baseline", "avx2" or
// "avx512", read once, at the first call) or by UseCpuLevel; never above the
// processor's. A name not known, or a level the processor lacks, is
// reported once on the standard error and the processor's level used.
CpuLevel ActiveCpuLevel();

// From now on the kernels use the forms of `level`, lowered to the
// processor's; returns the level used before. For the tests and
// benchmarks, which run every form a processor has: not while kernels run
// on other threads.
CpuLevel UseCpuLevel(CpuLevel level);

// The level a QV_CPU_LEVEL setting names (null or empty: none), as
// ActiveCpuLevel starts from it: the processor's for none or an unknown
// name, and lowered to the processor's.
CpuLevel CpuLevelOfSetting(const char* text);

// "baseline", "avx2", "avx512"; and back (nothing for another text).
const char* CpuLevelName(CpuLevel level);
std::optional<CpuLevel> CpuLevelNamed(std::string_view name);

// The active level is AVX-512 (with its byte/word, doubleword/quadword and
// vector-length parts): the explicit AVX-512 forms run.
bool HasAvx512();

// And the processor has AVX-512's byte permutes (VBMI), as the image
// render's and the stretch's 64-pixel loops use them.
bool HasAvx512BytePermutes();

}  // namespace kernels

// The target of a function's AVX2 and AVX-512 forms (the baseline form has
// none). Each form is a separately named function (FormName##Baseline,
// ##Avx2, ##Avx512) whose body is one always_inline template, and a plain
// dispatcher calls the form of ActiveCpuLevel(): GCC's target_clones would
// choose by the processor alone, so no other form could be run or tested
// on it. No vector value crosses a call between forms.
#if defined(__x86_64__)
#define QV_FORM_AVX2 __attribute__((target("avx2")))
#define QV_FORM_AVX512 __attribute__((target("arch=x86-64-v4")))
#else
#define QV_FORM_AVX2
#define QV_FORM_AVX512
#endif

// Defines the three forms of `Name`: Ret Name##Baseline Params ..., each
// returning Body<level> Args (Body an always_inline template over
// kernels::CpuLevel), and the dispatcher Ret Name Params.
#define QV_CPU_FORMS(Ret, Name, Body, Params, Args)                                           \
    __attribute__((flatten)) static Ret Name##Baseline Params                                  \
    {                                                                                         \
        return Body<kernels::CpuLevel::Baseline> Args;                                        \
    }                                                                                         \
    QV_FORM_AVX2 __attribute__((flatten)) static Ret Name##Avx2 Params                        \
    {                                                                                         \
        return Body<kernels::CpuLevel::Avx2> Args;                                            \
    }                                                                                         \
    QV_FORM_AVX512 __attribute__((flatten)) static Ret Name##Avx512 Params                    \
    {                                                                                         \
        return Body<kernels::CpuLevel::Avx512> Args;                                          \
    }                                                                                         \
    Ret Name Params                                                                           \
    {                                                                                         \
        switch (kernels::ActiveCpuLevel()) {                                                  \
        case kernels::CpuLevel::Avx512: return Name##Avx512 Args;                             \
        case kernels::CpuLevel::Avx2: return Name##Avx2 Args;                                 \
        default: return Name##Baseline Args;                                                  \
        }                                                                                     \
    }
