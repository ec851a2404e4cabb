// CRmData: AVI movies (.avi).
#include "data/CRmData.h"

#include "data/AviSource.h"
#include "data/FrameStoreTarget.h"
#include "platform/Folders.h"

namespace {

// Reads an AVI movie straight into the measurement's frame store. ReadAviFile hands ReadAviMovie
// an adapter whose AllocateFrames passes the memory request on to the store, and fills in the
// sampling time and display settings only once the read has returned 1.
class MovieIntoMeasurement : public FrameStoreTarget<avisource::AviMovieTarget> {
public:
    using FrameStoreTarget::FrameStoreTarget;

    bool AllocateFrames(int width, int height, int count) override
    {
        return AllocateStore(width, height, width, count);
    }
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
    // The last frame is inclusive and counted from 0, so 100 frames give 99.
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
