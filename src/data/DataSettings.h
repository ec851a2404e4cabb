// The application's settings as a measurement reads them.
//
// A measurement needs a few things the application object owns: the memory
// limit of one frame store ("MaxMemSize", megabytes), the current colour
// table, and the current user's display defaults. The data layer does not
// depend on the application: the application hands them over here at
// start-up and whenever they change, and tools and tests set what they need.
// Until then the limit is 256 MB, the colour table is all black and no user
// defaults are applied. Safe to read from any thread (the pipe receivers read
// them on their own threads).
#pragma once

#include "data/ColorTable.h"

#include <cstdint>
#include <functional>

struct RmInfoBlock;

// Memory limit of one measurement in megabytes (default 256).
std::int32_t GetMaxMemSizeMb();
void SetMaxMemSizeMb(std::int32_t megabytes);

// The application's current colour table (copied by CRmData::CopyAppPalette).
ColorTable GetAppPalette();
void SetAppPalette(const ColorTable& table);

// The current user's display defaults, applied to every new measurement by
// CRmData::SetDefaultInfo. Null: none.
using UserDisplayDefaultsFn = std::function<void(RmInfoBlock& info)>;
void SetUserDisplayDefaults(UserDisplayDefaultsFn fn);
void ApplyUserDisplayDefaults(RmInfoBlock& info);

// The current user's per-camera default gains (camera 0 = a, 1 = b). The
// function returns false when the user's default view does not enable them.
struct CameraDefaultGains {
    std::int32_t monitorGain = 0;  // tenths
    std::int32_t imageGain = 0;
    std::int32_t waveGain = 0;
};
using CameraDefaultGainsFn = std::function<bool(std::int32_t camera, CameraDefaultGains& gains)>;
void SetCameraDefaultGains(CameraDefaultGainsFn fn);
bool GetCameraDefaultGains(std::int32_t camera, CameraDefaultGains& gains);

// "Data full mode" of the application: when on, the camera recording readers
// take the whole image as the region of interest instead of their inset
// region (default off).
bool GetDataFullMode();
void SetDataFullMode(bool on);
