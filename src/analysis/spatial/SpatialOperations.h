// The rmcalc operations of spatial analysis: statistic-csv, roi-waves and
// cell-count.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterSpatialOperations(processing::OperationRegistry& registry);
