// The rmcalc operations of propagation maps: conduction-velocity,
// time-constants, timing-map, slope-maps and rise-times.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterPropagationOperations(processing::OperationRegistry& registry);
