// The rmcalc operations of the APD maps.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterApdOperations(processing::OperationRegistry& registry);
