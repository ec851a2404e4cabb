// The rmcalc operations of the activation maps.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterActivationOperations(processing::OperationRegistry& registry);
