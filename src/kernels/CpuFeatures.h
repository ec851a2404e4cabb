// What the processor the program runs on offers, asked once.
#pragma once

// QV_CLONES("avx2", "default") before a function that other files call: GCC
// compiles it once per listed processor, the processor choosing when the
// program loads. Clang 14 names such a function's dispatcher so that other
// files cannot link to it, so under clang (the fuzz build) the function is
// compiled once, for the baseline processor: the same source, the same
// values, only slower. Other attributes (`flatten`) follow the macro.
#if defined(__clang__)
#define QV_CLONES(...)
#else
#define QV_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif

namespace kernels {

// AVX-512 with its byte/word, doubleword/quadword and vector-length parts
// (the x86-64-v4 level's vector instructions).
bool HasAvx512();

// AVX-512's byte permutes (VBMI) with its foundation and byte/word parts, as
// the image render's and the stretch's 64-pixel loops use them.
bool HasAvx512BytePermutes();

}  // namespace kernels
