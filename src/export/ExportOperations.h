// The rmcalc operations of the exports: the raw formats, TIFF, AVI, image
// sequences, the wave, image, analog and ADC tables, the analog import, the
// BMP of the main image, the frame-range save and the canvas page image.
#pragma once

namespace processing {
class OperationRegistry;
}

namespace exporting {
void RegisterExportOperations(processing::OperationRegistry& registry);
}
