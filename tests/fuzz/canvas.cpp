// The canvas file (.rmg) read into an empty document, with the stored
// histories replayed as the canvas reader replays them.
#include "FuzzSupport.h"

#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "view/CTarqoDoc.h"
#include "view/CanvasFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    static const bool ready = [] {
        processing::RegisterProcessing();
        processing::InstallCanvasReplay();
        return true;
    }();
    (void)ready;
    CTarqoDoc doc;
    view::CanvasSettings settings;
    view::ReadCanvasBytes(doc, std::span<const std::uint8_t>(data, size), settings);
    return 0;
}
