// The derivations as rmcalc operations: each makes a new measurement from the
// current one (which it replaces for the following steps and OUT), with the
// parameters of its window or dialog; "averaging" writes a .gsd from files.
#pragma once

namespace processing {
class OperationRegistry;
}

namespace derive {
void RegisterDeriveOperations(processing::OperationRegistry& registry);
}  // namespace derive
