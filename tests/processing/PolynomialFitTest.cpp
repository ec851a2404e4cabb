#include "processing/PolynomialFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using processing::EvaluatePolynomial;
using processing::FitPolynomial;
using processing::SolveGaussJordan;

TEST(PolynomialFit, StraightLineGivesSlopeThenIntercept)
{
    const double x[] = {0, 1, 2}, y[] = {1, 3, 5};
    const auto c = FitPolynomial(1, 3, x, y);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->size(), 2u);
    EXPECT_NEAR((*c)[0], 2.0, 1e-12);
    EXPECT_NEAR((*c)[1], 1.0, 1e-12);
}

TEST(PolynomialFit, RecoversCubicAndLeastSquaresOfNoisyLine)
{
    std::vector<double> x, y;
    for (int i = 0; i < 20; ++i) {
        x.push_back(i);
        y.push_back(0.5 * i * i * i - 2.0 * i * i + 3.0 * i - 7.0);
    }
    const auto c = FitPolynomial(3, 20, x.data(), y.data());
    ASSERT_TRUE(c);
    const double want[] = {0.5, -2.0, 3.0, -7.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR((*c)[std::size_t(k)], want[k], 1e-6) << k;
    EXPECT_NEAR(EvaluatePolynomial(*c, 10.0), 500 - 200 + 30 - 7, 1e-6);

    // Alternating +-1 around y = x: the least-squares line is y = x exactly.
    const double xs[] = {0, 1, 2, 3}, ys[] = {1, 0, 3, 2};
    const auto line = FitPolynomial(1, 4, xs, ys);
    ASSERT_TRUE(line);
    EXPECT_NEAR((*line)[0], 0.6, 1e-12);  // sxy/sxx of the centred data: 3/5
    EXPECT_NEAR((*line)[1], 0.6, 1e-12);
}

TEST(PolynomialFit, UnsolvableSystemsGiveNoCoefficients)
{
    const double x[] = {3, 3, 3}, y[] = {1, 2, 3};
    EXPECT_FALSE(FitPolynomial(1, 0, x, y));  // no points: every entry 0
    EXPECT_FALSE(FitPolynomial(1, 3, x, y));  // one distinct x: singular
    EXPECT_FALSE(FitPolynomial(0, 3, x, y));  // degree 0 is refused
}

TEST(SolveGaussJordan, PivotRulesAndLimit)
{
    // Equal magnitudes in column 0: the upper row stays the pivot, so row 0
    // is scaled in place and the solution is x = 1, y = 2.
    double r0[] = {2, 1, 4}, r1[] = {-2, 3, 4};
    double* rows[] = {r0, r1};
    ASSERT_EQ(SolveGaussJordan(rows, 2, 1, 1e-10), 0);
    EXPECT_DOUBLE_EQ(r0[2], 1.0);
    EXPECT_DOUBLE_EQ(r1[2], 2.0);

    // A pivot exactly at the limit passes; just below fails.
    double a0[] = {0.5, 1.0};
    double* one[] = {a0};
    EXPECT_EQ(SolveGaussJordan(one, 1, 1, 0.5), 0);
    EXPECT_DOUBLE_EQ(a0[1], 2.0);
    double b0[] = {0.5, 1.0};
    double* other[] = {b0};
    EXPECT_EQ(SolveGaussJordan(other, 1, 1, 0.5000001), 1);

    // n = 0 touches nothing.
    double c0[] = {7, 7};
    double* none[] = {c0};
    EXPECT_EQ(SolveGaussJordan(none, 0, 1, 1e-10), 0);
    EXPECT_EQ(c0[0], 7);
    EXPECT_EQ(c0[1], 7);
}
