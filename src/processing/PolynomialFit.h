// Polynomial least squares: the normal equations of a polynomial fit and the
// Gauss-Jordan solve behind them. Plain double arithmetic; no messages (the
// callers report a failed fit in their own words).
#pragma once

#include <optional>
#include <vector>

namespace processing {

// Solves the augmented system in place: rows[r] holds n coefficients
// followed by m right-hand-side columns. Partial pivoting by the largest
// magnitude (the upper row on ties); a pivot whose magnitude is below
// `limit` fails the solve (1). On success (0) the right-hand-side column j of
// row r holds variable r of solution j. n <= 0 returns 0 and touches nothing.
int SolveGaussJordan(double* const* rows, int n, int m, double limit);

// Least-squares polynomial of `degree` (at least 1) through the points
// (x[i], y[i]), i < count: degree + 1 coefficients, highest power first
// (c[0] x^d + ... + c[d]). nullopt when the normal equations cannot be solved
// (a pivot below 1e-10) or the degree is below 1.
std::optional<std::vector<double>> FitPolynomial(int degree, int count, const double* x,
                                                 const double* y);

// c[0] x^d + ... + c[d] by Horner's rule.
double EvaluatePolynomial(const std::vector<double>& coefficients, double x);

}  // namespace processing
