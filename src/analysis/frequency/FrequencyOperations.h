// The rmcalc operations of frequency analysis: fft-spectrum, fft-filter,
// pulse-noise, autocorrelation and df-map.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterFrequencyOperations(processing::OperationRegistry& registry);
