// CRmData: Ziziruze recordings (.frm with its .FRI reference, .afm), read by
// the Ziziruze reader straight into the measurement's frame store.
#include "data/CRmData.h"

#include "data/FrameStoreTarget.h"
#include "data/ZiziruzeReader.h"

namespace {

using Read = bool (*)(const std::string&, RmGeometry&, RmAnalogLayout&, CameraFrameTarget&,
                      std::string&);

std::int32_t ReadInto(CRmData& d, Read read)
{
    CameraFramesIntoMeasurement target(d);
    std::string comment;
    if (!read(d.GetPath(), d.m_geometry, d.m_analogLayout, target, comment))
        return 0;
    target.SetReadInfo(comment);
    return 1;
}

}  // namespace

std::int32_t CRmData::ReadFrmFile()
{
    return ReadInto(*this, &ziziruze::ReadFrm);
}

std::int32_t CRmData::ReadAfmFile()
{
    return ReadInto(*this, &ziziruze::ReadAfm);
}
