// The frame store: the frames and the background image of a measurement in
// two named shared sections that another process can open read-only by name
// (the frames under the mapping name, the background under that name
// followed by "back"). Both names are taken when the store is made; the
// bytes live in private memory on huge pages until a message gives the names
// to another program (rm::PublishFrameStore).
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/FrameStorePublish.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"

#include <cstdint>
#include <limits>

namespace {

using platform::SharedSection;

// The exact size check of a new store: 2 x W x H x (F + 1) bytes (frames and
// background) against the limit in megabytes. x * y <= c is tested as
// x <= c / y in 64-bit integers, so no product can overflow.
bool FitsMemoryLimit(std::int32_t w, std::int32_t h, std::int32_t f, std::int32_t limitMb)
{
    if (w < 0 || h < 0 || f < 0 || limitMb < 0)
        return false;
    const std::uint64_t limit = std::uint64_t(limitMb) * 1048576u;
    const std::uint64_t image = 2u * std::uint64_t(w) * std::uint64_t(h);  // < 2^63
    return image <= limit / (std::uint64_t(f) + 1);
}

}  // namespace

std::int32_t CRmData::AllocateFrames(std::int32_t width, std::int32_t height,
                                     std::int32_t frameCount)
{
    const std::string& name = m_info.mappingName;
    const std::uint64_t frameBytes =
        (width >= 0 && height >= 0 && frameCount >= 0)
            ? 2ull * std::uint64_t(width) * std::uint64_t(height) * std::uint64_t(frameCount)
            : 0;
    // Each section is addressed with a 32-bit size.
    if (!FitsMemoryLimit(width, height, frameCount, GetMaxMemSizeMb()) ||
        frameBytes > std::numeric_limits<std::uint32_t>::max()) {
        msg::Report("Error[RM 0280]: Memory Size Error!\n" + name + "\n" +
                    "Go [utility]-[memory control]");
        return 0;
    }

    const std::size_t backBytes = 2ull * std::size_t(width) * std::size_t(height);
    SharedSection::Error err = SharedSection::Error::None;
    auto back = SharedSection::Reserve(name + "back", backBytes, &err);
    if (!back) {
        if (err == SharedSection::Error::MapFailed)
            msg::Report("Error[RM 0282]:Shared Memory can not Mappinng for BcakImage!");
        else
            msg::Report("Error[RM 0281]:Shared Memory can not create for BcakImage!\n " + name);
        return 0;
    }
    auto frames = SharedSection::Reserve(name, std::size_t(frameBytes), &err);
    if (!frames) {
        back.reset();  // unmap and close the background: nothing stays behind
        if (err == SharedSection::Error::MapFailed)
            msg::Report("Error[RM 0284]:Shared Memory can not Mappinng for DiffData!");
        else
            msg::Report("Error[RM 0283]:Shared Memory can not create for DiffData!\n " + name);
        return 0;
    }

    m_backgroundMapping = std::move(back);
    m_background = reinterpret_cast<std::int16_t*>(m_backgroundMapping->WritableData());
    m_frameMapping = std::move(frames);
    m_frames = reinterpret_cast<std::int16_t*>(m_frameMapping->WritableData());
    m_frameBytes = std::uint32_t(frameBytes);
    return 1;
}

bool rm::PublishFrameStore(const CRmData& data)
{
    if (!data.m_frameMapping || !data.m_backgroundMapping)
        return false;
    const bool back = data.m_backgroundMapping->Publish();
    return data.m_frameMapping->Publish() && back;
}

void CRmData::ReleaseFrames()
{
    m_background = nullptr;
    m_backgroundMapping.reset();
    m_frames = nullptr;
    m_frameMapping.reset();
}
