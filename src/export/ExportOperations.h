// The rmcalc operations of the exports: the raw formats, TIFF, AVI, image
// sequences, the wave, image, analog and ADC tables and the analog import.
#pragma once

namespace processing {
class OperationRegistry;
}

namespace exporting {
void RegisterExportOperations(processing::OperationRegistry& registry);
}
