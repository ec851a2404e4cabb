/*
 * Fits a polynomial by summing the normal equations into an augmented matrix and reducing it in
 * place. The solver leaves the solution in the last column, and the evaluator expects the same
 * highest-power-first order.
 */
#include "processing/PolynomialFit.h"

#include <cmath>
#include <utility>

namespace processing {

int SolveGaussJordan(double* const* rows, int n, int m, double limit)
{
    if (n <= 0)
        return 0;
    const int width = n + m;
    for (int i = 0; i < n; ++i) {
        int pivot = i;
        double largest = 0.0;
        for (int r = i; r < n; ++r) {
            const double magnitude = std::fabs(rows[r][i]);
            if (magnitude > largest) {
                largest = magnitude;
                pivot = r;
            }
        }
        // The limit should be positive, or a zero pivot would pass and be divided by. A magnitude
        // equal to the limit is accepted.
        if (limit > largest)
            return 1;
        // The contents are swapped, not the row pointers, so variable r ends up in the caller's
        // row r.
        if (pivot != i)
            for (int c = i; c < width; ++c)
                std::swap(rows[pivot][c], rows[i][c]);
        const double inverse = 1.0 / rows[i][i];
        // The pivot column is not written, as it is not read again; after the solve only the
        // right-hand columns are meaningful.
        for (int c = i + 1; c < width; ++c)
            rows[i][c] *= inverse;
        // Rows above the pivot are cleared too, which makes back substitution unnecessary.
        for (int k = 0; k < n; ++k) {
            if (k == i)
                continue;
            const double f = rows[k][i];
            for (int c = i + 1; c < width; ++c)
                rows[k][c] -= f * rows[i][c];
        }
    }
    return 0;
}

std::optional<std::vector<double>> FitPolynomial(int degree, int count, const double* x,
                                                 const double* y)
{
    if (degree < 1)
        return std::nullopt;
    const int n = degree + 1;
    std::vector<double> matrix(std::size_t(n) * std::size_t(n + 1), 0.0);
    std::vector<double*> rows(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        rows[std::size_t(r)] = matrix.data() + std::size_t(r) * std::size_t(n + 1);

    std::vector<double> power(static_cast<std::size_t>(n));
    for (int i = 0; i < count; ++i) {
        // Filled from the constant term upwards: degree 2 and x = 3 give 9, 3, 1.
        power[std::size_t(degree)] = 1.0;
        for (int k = degree - 1; k >= 0; --k)
            power[std::size_t(k)] = power[std::size_t(k + 1)] * x[i];
        for (int r = 0; r < n; ++r) {
            double* row = rows[std::size_t(r)];
            const double pr = power[std::size_t(r)];
            for (int c = 0; c < n; ++c)
                row[c] += pr * power[std::size_t(c)];
            row[n] += pr * y[i];
        }
    }
    // Without points the sums stay 0 and the first pivot fails, so the result is nullopt.
    if (SolveGaussJordan(rows.data(), n, 1, 1e-10) != 0)
        return std::nullopt;
    std::vector<double> coefficients(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k)
        coefficients[std::size_t(k)] = rows[std::size_t(k)][n];
    return coefficients;
}

double EvaluatePolynomial(const std::vector<double>& coefficients, double x)
{
    double v = 0.0;
    // For coefficients 2, 3, 4 and x = 5, v runs 2, 13, 69. An empty list gives 0.
    for (double c : coefficients)
        v = v * x + c;
    return v;
}

}  // namespace processing
