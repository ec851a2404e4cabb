/*
 * Sums the products directly over a zero-padded copy of the values, so the work grows with the
 * square of n.
 */
#include "analysis/frequency/Autocorrelation.h"

#include <algorithm>

int AutocorrelationLags(int startFrame, int endFrame)
{
    return std::max(0, endFrame - startFrame);
}

std::vector<double> Autocorrelation(const std::vector<double>& x, int n)
{
    std::vector<double> v(std::size_t(std::max(n, 0)), 0.0);
    std::copy_n(x.begin(), std::min(v.size(), x.size()), v.begin());
    std::vector<double> r(v.size(), 0.0);
    for (int j = 0; j < n; ++j) {
        double sum = 0;
        for (int k = 0; k + j < n; ++k)
            sum += v[std::size_t(k)] * v[std::size_t(k + j)];
        // For x = {1, 2, 3} and n = 3 this gives 14/3, 4 and 3.
        r[std::size_t(j)] = sum / (n - j);
    }
    return r;
}
