// The rmcalc operations of the stripes: stripe-map (space-time samples, the
// stripe CSV, the setup file) and stripe-profile (the profile along a stripe,
// its width at half maximum and its CSVs).
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterStripeOperations(processing::OperationRegistry& registry);
