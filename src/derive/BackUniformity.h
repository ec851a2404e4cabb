// The numbers of the back-image uniformity check: the grey level of a
// background value, the size the image is shown at, and the statistics of one
// ROI row or column of the background (values read as unsigned 16-bit).
#pragma once

#include <cstdint>
#include <vector>

class CRmData;

namespace derive {

struct ProfileStats {
    std::vector<std::int32_t> values;  // the background values, unsigned
    double mean = 0;
    double sd = 0;          // population form (divided by the count)
    double largestDev = 1;  // largest |value - mean|; 1 when it is 0
};

// ROI row y over all ROI columns; ROI column x over all ROI rows. Empty
// statistics (no values) for a row or column outside the ROI.
ProfileStats BackRowStats(const CRmData& data, std::int32_t y);
ProfileStats BackColumnStats(const CRmData& data, std::int32_t x);

// The grey level of background value b: ((b + offset) x gain / (scale x 64)) / 10
// with integer divisions truncating toward zero, limited to 0 .. 255; a value
// scale of 0 or below counts as 1.
std::uint8_t UniformityGrey(std::int32_t b, std::int32_t monitorOffset, std::int32_t monitorGain,
                            std::int32_t valueScale);

// The length a ROI side is shown at with zoom z: z x n for z >= 0, n / -z otherwise.
std::int32_t ShownLength(std::int32_t n, std::int32_t zoom);

// The bar length of a profile value: trunc((value - mean) x 100 / largest deviation).
std::int32_t ProfileBar(const ProfileStats& s, std::size_t i);

}  // namespace derive
