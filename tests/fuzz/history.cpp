// The history file (.hst): read, shown as "Hist Load" shows it, and replayed
// on a small measurement both as Apply All of the History File group and as
// the canvas reader replays a stored history.
#include "FuzzSupport.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "processing/HistoryFile.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"

#include <memory>
#include <string>

namespace {

// 8 x 6 pixels, 24 frames, with a background: enough for every step's windows.
std::unique_ptr<CRmData> Small()
{
    static int n = 0;
    auto d = std::make_unique<CRmData>("small.gsd");
    d->m_info.mappingName = "hst" + std::to_string(n++);
    if (!d->AllocateFrames(8, 6, 24))
        return nullptr;
    for (int i = 0; i < 8 * 6 * 24; ++i) d->m_frames[i] = std::int16_t((i * 37) % 2000 - 600);
    for (int i = 0; i < 8 * 6; ++i) d->m_background[i] = std::int16_t(1000 + i);
    d->m_info.endFrame = 23;
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Scratch();
    static const bool ready = [] {
        processing::RegisterProcessing();
        return true;
    }();
    (void)ready;
    const std::string path = fuzz::WriteInput("input.hst", std::span<const std::uint8_t>(data, size));
    const auto entries = processing::ReadHistoryFile(path);
    if (!entries || entries->size() > 64)
        return 0;
    processing::HistoryFileText(*entries);
    if (auto d = Small())
        processing::ApplyHistory(*d, *entries, processing::RunKind::ApplyAllHistoryFile, nullptr);
    if (auto d = Small()) {
        for (const RmHistoryEntry& e : *entries) d->m_history.push_back(std::make_unique<RmHistoryEntry>(e));
        processing::ReplayCanvasHistory(*d, 0);
    }
    return 0;
}
