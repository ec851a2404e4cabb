// TEMPORARY: stand-ins for operations of CRmData whose real definitions are
// still being written in their own files, so that the load dispatch
// (CRmDataGsd.cpp) links while those files are missing.
//
// Whoever adds the real definition deletes its stand-in here in the same
// change (and this file once it is empty):
//   ApplySavedSizeChange  -> the data-size change (derived data)
#include "data/CRmData.h"

// Nothing recorded can be re-applied until the data-size change exists:
// every load keeps the size it read.
std::int32_t CRmData::ApplySavedSizeChange() { return 1; }
