// Autocorrelation of the optical waves of a measurement against the delay.
#pragma once

#include <vector>

// Lags of a display range: end frame - start frame (0 when not positive).
int AutocorrelationLags(int startFrame, int endFrame);

// r[j] = (x[0] x[j] + ... + x[n-1-j] x[n-1]) / (n - j) for j = 0 .. n-1,
// over frames 0 .. n-1 of the values (the range's length, not its start).
// No mean is removed. Values beyond x count as 0.
std::vector<double> Autocorrelation(const std::vector<double>& x, int n);
