// The rmcalc operations of propagation maps: conduction-velocity and
// time-constants.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterPropagationOperations(processing::OperationRegistry& registry);
