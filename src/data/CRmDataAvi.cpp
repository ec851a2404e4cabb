// CRmData: AVI movies (.avi).
#include "data/CRmData.h"

#include "data/AviSource.h"
#include "platform/Folders.h"

namespace {

class MovieIntoMeasurement : public avisource::AviMovieTarget {
public:
    explicit MovieIntoMeasurement(CRmData& data) : m_data(data) {}

    bool AllocateFrames(int width, int height, int count) override
    {
        RmGeometry& g = m_data.m_geometry;
        g.width = std::int16_t(width);
        g.height = std::int16_t(height);
        g.roiX = 0;
        g.roiY = 0;
        g.roiWidth = std::int16_t(width);
        g.roiHeight = std::int16_t(height);
        g.origRoiWidth = std::int16_t(width);
        g.origRoiHeight = std::int16_t(height);
        g.frameCount = std::uint16_t(count);
        g.origFrameCount = std::uint16_t(count);
        g.valueScale = 1;
        g.averaging = 1.0f;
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

std::int32_t CRmData::ReadAviFile()
{
    MovieIntoMeasurement target(*this);
    avisource::AviMovieResult result;
    if (avisource::ReadAviMovie(folders::MapWindowsPath(m_path), target, &result) != 1)
        return 0;

    RmGeometry& g = m_geometry;
    g.samplingTime = result.samplingTime;
    g.origSamplingTime = result.samplingTime;
    m_analogLayout.channelCount = 0;
    m_info.title = m_title;
    m_info.displayName = m_info.mappingName;
    m_info.startFrame = 0;
    m_info.endFrame = std::uint16_t(g.frameCount - 1);
    m_info.displayBase = 128;
    m_info.zoom = 1;
    m_info.monitorGain = 10;  // gain 1.0
    m_info.monitorOffset = 0;
    m_info.pseudoColor = 1;
    m_info.real = 1;
    m_info.zero = 1;
    return 1;
}
