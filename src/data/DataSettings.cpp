/*
 * Keeps settings shared by the whole process in variables private to this unit. The memory limit
 * and the full-mode flag are atomics, while the colour table and both callbacks share one mutex.
 * Callbacks are copied out under the lock and run after its release.
 */
#include "data/DataSettings.h"

#include "data/RmRecords.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<std::int32_t> g_maxMemSizeMb{256};
std::mutex g_mutex;
ColorTable g_palette;
UserDisplayDefaultsFn g_userDefaults;
CameraDefaultGainsFn g_cameraGains;
}  // namespace

std::int32_t GetMaxMemSizeMb()
{
    return g_maxMemSizeMb.load();
}

void SetMaxMemSizeMb(std::int32_t megabytes)
{
    g_maxMemSizeMb.store(megabytes);
}

ColorTable GetAppPalette()
{
    std::lock_guard lock(g_mutex);
    return g_palette;
}

void SetAppPalette(const ColorTable& table)
{
    std::lock_guard lock(g_mutex);
    g_palette = table;
}

void SetUserDisplayDefaults(UserDisplayDefaultsFn fn)
{
    std::lock_guard lock(g_mutex);
    g_userDefaults = std::move(fn);
}

void ApplyUserDisplayDefaults(RmInfoBlock& info)
{
    // Running the copy without the lock lets the callback use GetAppPalette or a setter here;
    // std::mutex must not be locked twice by one thread.
    UserDisplayDefaultsFn fn;
    {
        std::lock_guard lock(g_mutex);
        fn = g_userDefaults;
    }
    if (fn)
        fn(info);
}

void SetCameraDefaultGains(CameraDefaultGainsFn fn)
{
    std::lock_guard lock(g_mutex);
    g_cameraGains = std::move(fn);
}

bool GetCameraDefaultGains(std::int32_t camera, CameraDefaultGains& gains)
{
    CameraDefaultGainsFn fn;
    {
        std::lock_guard lock(g_mutex);
        fn = g_cameraGains;
    }
    // Without a function, gains stays as the caller passed it.
    return fn ? fn(camera, gains) : false;
}

namespace {
std::atomic<bool> g_dataFullMode{false};
}

bool GetDataFullMode()
{
    return g_dataFullMode.load();
}

void SetDataFullMode(bool on)
{
    g_dataFullMode.store(on);
}
