// CRmData: HX01 (.dml/.dmh) and older HX02 (.dmm) recordings, read by the
// Holvex reader straight into the measurement's frame store.
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "data/FrameStoreTarget.h"
#include "data/HolvexReader.h"
#include "platform/Folders.h"

// ---- HX01 and older HX02 ------------------------------------------------------

std::int32_t CRmData::ReadHolvex01File()
{
    // The reader is handed this adapter and not the measurement itself, so frames reach the store
    // through the target's interface.
    CameraFramesIntoMeasurement target(*this);
    std::string comment;
    if (!holvex::ReadHolvex01(folders::MapWindowsPath(m_path).string(), {GetDataFullMode()},
                              m_geometry, target, comment))
        return 0;
    // A failed read has already returned 0, so its comment text never becomes the read info.
    target.SetReadInfo(comment);
    return 1;
}

// Works on frames already in the store, so the recording has to be read first.
std::int32_t CRmData::ExtractHx01Analog()
{
    return holvex::ExtractHolvex01Analog(m_geometry, m_frames, m_frameBytes, m_analogLayout,
                                         m_analogData);
}

std::int32_t CRmData::ReadDmmFile()
{
    CameraFramesIntoMeasurement target(*this);
    std::string comment;
    // Unlike the HX01 reader, this one also receives the analog layout, next to the geometry.
    if (!holvex::ReadHolvex02Prev(folders::MapWindowsPath(m_path).string(), {GetDataFullMode()},
                                  m_geometry, m_analogLayout, target, comment))
        return 0;
    target.SetReadInfo(comment);
    return 1;
}

// Same inputs as ExtractHx01Analog, handed to the extractor for the older layout.
std::int32_t CRmData::ExtractHx02PrevAnalog()
{
    return holvex::ExtractHolvex02PrevAnalog(m_geometry, m_frames, m_frameBytes, m_analogLayout,
                                             m_analogData);
}
