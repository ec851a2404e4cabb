// The rmcalc operations of propagation maps: conduction-velocity,
// time-constants and timing-map.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterPropagationOperations(processing::OperationRegistry& registry);
