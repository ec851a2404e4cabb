// CRmData: Sarnex recordings (.rsh with its .rsm and .rsd files), read by the
// Sarnex reader straight into the measurement's frame store.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/FrameStoreTarget.h"
#include "data/SarnexReader.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"

namespace {

// Passes the Sarnex reader's storage requests on to the measurement. The reader supplies just the
// frame count; the image size is the fixed Sarnex size.
class RecordingIntoMeasurement : public FrameStoreTarget<sarnex::SarnexTarget> {
public:
    // A thinned read replaces the store (and the analog channels) of a read
    // before it.
    RecordingIntoMeasurement(CRmData& data, bool replaceStore)
        : FrameStoreTarget(data), m_replaceStore(replaceStore)
    {
    }

    bool AllocateFrames(int count) override
    {
        if (m_replaceStore) {
            // The old store is released before the new one is requested, so the two do not exist
            // side by side.
            if (m_data.HasFrameStore())
                m_data.ReleaseFrames();
            m_data.m_analogData.clear();
        }
        return Allocate(sarnex::kWidth, sarnex::kHeight, count);
    }
    std::size_t FrameSlots() const override { return StoreSlots(); }

private:
    bool m_replaceStore;
};

}  // namespace

// Works in two stages: the header sets the measurement's mode fields and file names, then the
// recording is read into the store. If the header cannot be read, the result is -1 and the mode
// fields keep their earlier values.
std::int32_t CRmData::ReadRshFile(std::int32_t cameraIndex, std::int32_t& hx05Marker)
{
    // Set before anything can fail, so the caller's variable is defined on each return.
    hx05Marker = 0;
    const std::string headerPath = folders::MapWindowsPath(m_path).string();
    const auto h = sarnex::ReadSarnexHeader(headerPath);
    if (!h) {
        msg::Report("Error[RM 0215]: Sarnex Data File can not open!");
        return -1;
    }

    hx05Marker = h->hx05Marker ? 1 : 0;
    m_dualMode = h->dualMode;
    m_isDifferenceData = h->isDifferenceData;
    m_isFpnMode = h->isFpnMode;
    if (h->unitGains) {
        m_info.imageGain = 1;
        m_info.waveGain = 1;
    }
    // For this and the following dual values, an entry the header does not contain leaves the
    // current setting alone.
    if (h->dualGainSeen)
        m_dualGain = h->dualGain;
    if (h->dualAdjXSeen)
        m_dualAdjX = h->dualAdjX;
    if (h->dualAdjYSeen)
        m_dualAdjY = h->dualAdjY;
    if (h->dualRotationSeen)
        m_dualRotation = h->dualRotation;
    if (h->dualDistortionSeen)
        m_dualDistortion = h->dualDistortion;
    if (h->dualNonlinSeen)
        m_dualNonlin = h->dualNonlin;
    const sarnex::SarnexFiles files = sarnex::SarnexFiles::FromHeader(*h, headerPath);
    // Kept in the measurement because ReadRshFileThinned rebuilds its file set from these names
    // without reading the header again.
    m_rsmName = files.rsmName;
    m_rsdFiles = files.frameFiles;
    // The header's reference file and every data file it lists are the
    // recording's files, also those a thinned read never opens.
    OpenedFiles::Note(files.ReferencePath());
    for (const std::string& f : files.frameFiles) OpenedFiles::Note(f);

    RecordingIntoMeasurement target(*this, false);
    const sarnex::SarnexLoadOptions options{cameraIndex, m_limit2048 != 0, GetDataFullMode()};
    const sarnex::SarnexLoadResult r =
        sarnex::ReadSarnexRecording(*h, files, m_path, options, m_geometry, target);
    // The flag survives only if the reader reports that the limit took effect.
    if (!r.limited)
        m_limit2048 = 0;
    // Frame-dependent fields are filled in only after the reader has asked for a store. The end
    // frame is an index: 1000 frames give 999.
    if (r.storeAsked) {
        m_info.title = m_title;
        m_info.displayName = m_info.mappingName;
        m_info.startFrame = 0;
        m_info.endFrame = std::uint16_t(m_geometry.frameCount - 1);
        m_info.displayBase = 128;
        if (h->commentSeen)
            m_info.comment = h->comment;
    }
    // A negative camera in the result leaves the current selection unchanged.
    if (r.camera >= 0)
        m_cameraIndex = r.camera;
    return r.value;
}

// Needs an earlier ReadRshFile on this object, which leaves behind the file names and the dual and
// difference modes used here.
std::int32_t CRmData::ReadRshFileThinned(std::int32_t cameraIndex, std::int32_t start,
                                         std::int32_t end, std::int32_t step)
{
    sarnex::SarnexFiles files;
    files.folder = SarnexFolderOf(folders::MapWindowsPath(m_path).string());
    files.rsmName = m_rsmName;
    files.frameFiles = m_rsdFiles;
    files.dual = m_dualMode != 0;
    files.differenceData = m_isDifferenceData == 1;

    RecordingIntoMeasurement target(*this, true);
    const sarnex::SarnexLoadResult r = sarnex::ReadSarnexRecordingThinned(
        files, m_path, cameraIndex, start, end, step, m_geometry, target);
    // Only the end frame follows the thinned count; title, comment and the other display fields
    // stay as the full read set them.
    if (r.storeAsked)
        m_info.endFrame = std::uint16_t(m_geometry.frameCount - 1);
    if (r.camera >= 0)
        m_cameraIndex = r.camera;
    return r.value;
}

// Differs from ExtractSarnexAnalog4 solely in the channel arrangement passed on; both take their
// samples from the loaded frame store.
std::int32_t CRmData::ExtractSarnexAnalog()
{
    return sarnex::ExtractSarnexAnalog(sarnex::SarnexAnalog::TwoChannels, m_geometry, m_frames,
                                       m_frameBytes, m_analogLayout, m_analogData);
}

std::int32_t CRmData::ExtractSarnexAnalog4()
{
    return sarnex::ExtractSarnexAnalog(sarnex::SarnexAnalog::FourChannelsHx05, m_geometry,
                                       m_frames, m_frameBytes, m_analogLayout, m_analogData);
}
