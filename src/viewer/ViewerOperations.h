// The viewer's rmcalc operations.
//
//   rmcalc - - viewer-list folder=DIR kind=K csv=FILE
//
// lists the data files of a folder for a DataKind with their header
// summaries, as Glimsett's list shows them, and writes the list's CSV.
#pragma once

namespace processing {
class OperationRegistry;
}

namespace viewer {

void RegisterViewerOperations(processing::OperationRegistry& registry);

}  // namespace viewer
