/*
 * Declares the one call that fills a registry with rmcalc's operations.
 */
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterAllOperations(processing::OperationRegistry& registry);
