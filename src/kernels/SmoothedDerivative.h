// The smoothed derivative of a wave in the sign the analysis asks for:
//   s[t] = sign x w[t]                                       (t < T)
//   D[t] = (s[t + 1] - s[t - 1]) x 0.5                       (0 < t < T - 1)
//   D[0] = D[1], D[T - 1] = D[T - 2]
//   S[t] = (D[t - 1] + D[t - 2] + D[t] + D[t + 1] + D[t + 2]) / 5   (2 <= t < T - 2),
// each sum in that order, S[0] = S[1] = S[2], S[T - 2] = S[T - 1] = S[T - 3];
// and the smallest inner value of S (chainextremes::SerialMin of S[2 ..
// T - 3] from a start value).
//
// Where the processor has AVX-512 the values are made eight at a time and
// the division by 5 by a product with its remainder: q = x * RN(0.2),
// r = x - 5q by a fused multiply-add, q + r * RN(0.2) by another. RN(0.2) is
// 0.2 (1 + 2^-54) and so q lies within one unit in the last place of x / 5;
// then r is exact and the corrected q is x / 5 rounded to nearest
// (Markstein's theorem), bit for bit what the division gives. The lanes whose
// x could leave the theorem's range (|x| below 2^-1000 or above 2^1000, NaN,
// infinite; a zero other than +0, whose sign the fused form would not keep)
// are divided.
#pragma once

namespace smoothedderivative {

// T >= 5; s, D (work) and S hold T values each, all written. Returns the
// smallest of S[2 .. T - 3] from `start`.
double Compute(const double* w, double sign, int T, double* s, double* D, double* S, double start);

// The two forms themselves, for tests: the plain one (in the active
// processor level's form, kernels/CpuFeatures.h), and the eight-lane one
// (only where kernels::HasAvx512()).
double ComputePlain(const double* w, double sign, int T, double* s, double* D, double* S, double start);
double ComputeWide(const double* w, double sign, int T, double* s, double* D, double* S, double start);

}  // namespace smoothedderivative
