// The marks of a region mask: 1 inside the region, WAVE_REGION_SEED on the
// cells grown from the seed (GrowRegionMask).
#pragma once

#include <cstdint>

constexpr std::uint8_t WAVE_REGION_SEED = 50;
