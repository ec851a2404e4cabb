// CRmData: TIFF and LSM image stacks (.tif, .tiff, .lsm).
#include "data/CRmData.h"

#include "data/TiffStack.h"
#include "platform/Folders.h"

namespace {

// The stack goes straight into the measurement's frame store.
class StackIntoMeasurement : public tiffstack::TiffStackTarget {
public:
    explicit StackIntoMeasurement(CRmData& data) : m_data(data) {}

    bool AllocateFrames(int width, int height, int pageWidth, int count) override
    {
        RmGeometry& g = m_data.m_geometry;
        g.width = std::int16_t(width);
        g.height = std::int16_t(height);
        // The region is the page while reading; the rounded width after.
        g.roiX = 0;
        g.roiY = 0;
        g.roiWidth = std::int16_t(pageWidth);
        g.roiHeight = std::int16_t(height);
        g.origRoiWidth = std::int16_t(pageWidth);
        g.origRoiHeight = std::int16_t(height);
        g.frameCount = std::uint16_t(count);
        g.origFrameCount = std::uint16_t(count);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = 1.0f;
        g.origSamplingTime = 1.0f;
        m_data.m_analogLayout = RmAnalogLayout{};
        m_data.m_analogLayout.samplesPerFrame = 1;
        m_image = std::size_t(width) * std::size_t(height);
        return m_data.AllocateFrames(width, height, count) == 1;
    }
    std::int16_t* Background() override { return m_data.m_background; }
    std::int16_t* Frame(int index) override
    {
        return m_data.m_frames + m_image * std::size_t(index);
    }

private:
    CRmData& m_data;
    std::size_t m_image = 0;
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
