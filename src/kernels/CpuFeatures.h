// What the processor the program runs on offers, asked once.
#pragma once

namespace kernels {

// AVX-512 with its byte/word, doubleword/quadword and vector-length parts
// (the x86-64-v4 level's vector instructions).
bool HasAvx512();

}  // namespace kernels
