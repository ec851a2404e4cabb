// Every library's rmcalc operations: one registration line per folder.
#include "Operations.h"
#include "PanelOperations.h"

#include "analysis/activation/ActivationOperations.h"
#include "analysis/frequency/FrequencyOperations.h"
#include "analysis/spatial/SpatialOperations.h"
#include "analysis/spatial/StripeOperations.h"
#include "analysis/propagation/PropagationOperations.h"
#include "export/ExportOperations.h"
#include "derive/DeriveOperations.h"
#include "processing/CalcOperation.h"
#include "processing/RemovalSteps.h"
#include "thumbnails/ThumbnailOperations.h"
#include "tilepanel/TileOperations.h"
#include "viewer/ViewerOperations.h"

// Fills the registry the caller owns. Run calls this before it lists the operations or looks up a
// step, because a name not registered by then is reported as an unknown step. A further library
// needs its header above and its own call here.
void RegisterAllOperations(processing::OperationRegistry& registry)
{
    // The processing namespace has three separate entry points, so leaving one of these lines out
    // would drop only that group of steps.
    processing::RegisterProcessingOperations(registry);
    processing::RegisterRemovalOperations(registry);
    processing::RegisterFilterOperations(registry);
    RegisterActivationOperations(registry);
    viewer::RegisterViewerOperations(registry);
    thumbs::RegisterThumbnailOperations(registry);
    RegisterFrequencyOperations(registry);
    RegisterSpatialOperations(registry);
    RegisterStripeOperations(registry);
    RegisterPropagationOperations(registry);
    RegisterTileOperations(registry);
    exporting::RegisterExportOperations(registry);
    derive::RegisterDeriveOperations(registry);
    RegisterPanelOperations(registry);
}
