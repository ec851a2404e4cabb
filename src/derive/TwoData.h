// The creators that combine two measurements of one ROI size: data 1 (the
// base) and data 2, laid over data 1 by an alignment of shift, rotation and
// zoom. Each is called on a new measurement that holds copies of data 1's
// records (data 2's for the two fitting creators), allocates its frame store
// and analog buffer, fills them, records how it was made and sets its header
// source path; 1 on success, 0 after its message (nothing computed). Data 1
// and data 2 are only read. Frame loops stop at data 2's frame count.
//
// Values are stored with the checked 16-bit store: sums wrap, a quotient with
// a zero denominator stores 0, only the percentage division saturates.
#pragma once

#include <cstdint>

class CRmData;
struct RmMergeParams;

namespace derive {

// The alignment as the creators apply it: data 2's ROI point that ROI pixel
// (c, r) of data 1 takes is (c + shiftX, r + shiftY), turned by `rotation`
// degrees and divided by the zooms about data 2's ROI centre.
struct TwoDataAlignment {
    double shiftX = 0, shiftY = 0, rotation = 0, zoomX = 1, zoomY = 1;

    bool IsIdentity() const;
    // The merge settings applied: shift x = -X, shift y = +Y, rotation = -R,
    // zooms as they are.
    static TwoDataAlignment FromMerge(const RmMergeParams& params);
};

// Modes of the dual record (m_dualMode).
enum : std::int16_t {
    DUAL_MODE_NONE = 0,
    DUAL_MODE_ADD = 1,
    DUAL_MODE_DIVISION = 2,
    DUAL_MODE_DIVISION_PERCENT = 3,
};

// Data 1 plus gain x data 2 brought to data 1's scale.
std::int32_t CreateAddSubData(CRmData& made, float gain, const CRmData& data1,
                              const CRmData& data2, const TwoDataAlignment& align);
// Per mille change of the intensity ratio against the background ratio.
std::int32_t CreateDivisionData(CRmData& made, float gain, const CRmData& data1,
                                const CRmData& data2, const TwoDataAlignment& align);
// Ratio frames over a ratio background (identity alignment).
std::int32_t CreateDivision2Data(CRmData& made, float gain, const CRmData& data1,
                                 const CRmData& data2);
// Ratio of percentage changes x 100, within -32000 .. 32000.
std::int32_t CreateDivisionPercentData(CRmData& made, float gain, const CRmData& data1,
                                       const CRmData& data2);
// Data 2 moved into data 1's place (never the identity shortcut); `made`
// carries data 2's records.
std::int32_t CreateMergeFittedData(CRmData& made, float gain, const CRmData& data2,
                                   const TwoDataAlignment& align);
// Data 2 moved by a record in the merge-settings layout (the dual camera's
// fitting); the dual record is the caller's.
std::int32_t CreateFittedData(CRmData& made, const CRmData& data2, const RmMergeParams& record);

}  // namespace derive
