#include "kernels/DisplayLevel.h"

#include "data/RmRecords.h"

DisplayLevel DisplayLevel::Make(const RmInfoBlock& info, const RmGeometry& geometry)
{
    DisplayLevel t;
    // The negated gain saturates: INT_MIN has no opposite in int.
    t.G = info.inverse != 0              ? info.imageGain
          : info.imageGain == INT32_MIN ? INT32_MAX
                                        : -info.imageGain;
    t.base = info.displayBase;
    t.offset = double(info.imageOffset) * double(geometry.averaging) * double(geometry.valueScale);
    // Whole, and finite however large the averaging (beyond int64 it
    // saturates, as a NaN gives 0).
    t.offsetTrunc = double(TruncD64(t.offset));
    t.denom = double(geometry.averaging) * 32.0 * double(geometry.valueScale);
    return t;
}
