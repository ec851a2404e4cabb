/*
 * Loads and stores the canvas width, height and page count as three integers in one profile
 * section; reader and writer must use the same key names, or saved values would not come back.
 */
#include "app/CanvasSizes.h"

#include "platform/Profile.h"

namespace {
constexpr const char* kCanvas = "Canvas";
}

SavedCanvas ReadSavedCanvas(const platform::Profile& profile, QSize size, std::int32_t pages)
{
    SavedCanvas c;
    c.size = QSize(profile.GetInt(kCanvas, "Width", size.width()),
                   profile.GetInt(kCanvas, "Height", size.height()));
    c.pages = profile.GetInt(kCanvas, "Page", pages);
    return c;
}

void WriteSavedCanvas(platform::Profile& profile, const SavedCanvas& canvas)
{
    profile.WriteInt(kCanvas, "Width", canvas.size.width());
    profile.WriteInt(kCanvas, "Height", canvas.size.height());
    profile.WriteInt(kCanvas, "Page", canvas.pages);
}
