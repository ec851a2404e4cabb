// What the processor the program runs on offers, asked once.
#pragma once

namespace kernels {

// AVX-512 with its byte/word, doubleword/quadword and vector-length parts
// (the x86-64-v4 level's vector instructions).
bool HasAvx512();

// AVX-512's byte permutes (VBMI) with its foundation and byte/word parts, as
// the image render's and the stretch's 64-pixel loops use them.
bool HasAvx512BytePermutes();

}  // namespace kernels
