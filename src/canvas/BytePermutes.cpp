/*
 * Answers from a function-local static, so the processor query runs once, even when threads call
 * together.
 */
#include "canvas/BytePermutes.h"

namespace canvas {

bool HasBytePermutes()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vbmi");
    }();
    return has;
}

}  // namespace canvas
