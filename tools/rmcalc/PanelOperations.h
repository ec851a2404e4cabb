// rmcalc operations of the side panels (the view's widget-free cores).
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterPanelOperations(processing::OperationRegistry& registry);
