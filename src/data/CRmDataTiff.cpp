// CRmData: TIFF and LSM image stacks (.tif, .tiff, .lsm).
#include "data/CRmData.h"

#include "data/FrameStoreTarget.h"
#include "data/TiffStack.h"
#include "platform/Folders.h"

namespace {

// The stack goes straight into the measurement's frame store.
class StackIntoMeasurement : public FrameStoreTarget<tiffstack::TiffStackTarget> {
public:
    using FrameStoreTarget::FrameStoreTarget;

    bool AllocateFrames(int width, int height, int pageWidth, int count) override
    {
        RmGeometry& g = m_data.m_geometry;
        g.samplingTime = 1.0f;
        g.origSamplingTime = 1.0f;
        m_data.m_analogLayout = RmAnalogLayout{};
        m_data.m_analogLayout.samplesPerFrame = 1;
        // The region is the page while reading; the rounded width after.
        return AllocateStore(width, height, pageWidth, count);
    }
};

}  // namespace

std::int32_t CRmData::ReadTiffFile()
{
    StackIntoMeasurement target(*this);
    if (tiffstack::ReadTiffStack(folders::MapWindowsPath(m_path), target) != 1)
        return 0;

    RmGeometry& g = m_geometry;
    g.roiWidth = g.width;
    g.origRoiWidth = g.width;
    m_info.title = m_title;
    m_info.displayName = m_info.mappingName;
    m_info.startFrame = 0;
    m_info.endFrame = std::uint16_t(g.frameCount - 1);
    m_info.displayBase = 128;
    m_info.comment.clear();
    return 1;
}
