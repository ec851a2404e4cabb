/*
 * Keeps the process-wide pointer to the handler that answers a load's questions, and computes the
 * proposal and texts for a thinned read. The pointer is swapped atomically and never deleted here,
 * so whoever installs a handler keeps it alive; the swap returns the previous one, which lets a
 * caller restore it.
 */
#include "data/DataDialogs.h"

#include "platform/TextFile.h"

#include <atomic>
#include <climits>
#include <cmath>

namespace {
std::atomic<DataDialogs*> g_dialogs{nullptr};
}

DataDialogs* GetDataDialogs()
{
    return g_dialogs.load();
}

DataDialogs* SetDataDialogs(DataDialogs* dialogs)
{
    return g_dialogs.exchange(dialogs);
}

int CondensedReadEndFrame(int start, int step, int width, int height, int frameCount, int limitMb)
{
    const double frameBytes = double(width) * double(height) * 2.0;
    if (frameBytes <= 0)
        return frameCount - 1;
    // With 400 x 400 frames and a limit of 100, 327.68 - 1 truncates to 326; start 0 and step 2
    // then give 652 - 10 = 642.
    const double perLimit = std::trunc(double(limitMb) * 1048576.0 / frameBytes - 1.0);
    const double end = double(start) + perLimit * double(step) - 10.0;
    int e;
    // Converting a double outside int's range is undefined, so both ends are clamped before the
    // cast.
    if (end >= double(INT_MAX))
        e = INT_MAX;
    else if (end <= double(INT_MIN))
        e = INT_MIN;
    else
        e = int(end);  // toward zero
    if (e >= frameCount)
        e = frameCount - 1;
    return e;
}

std::string CondensedReadDescription(const CondensedReadRequest& r, int limitMb)
{
    return std::string(r.dual ? "Dual Camera:\n" : "Single Camera:\n") +
           text::FormatC("%s\nsize(%d x %d),  frm= %d,  Max Size =%dMbyte", r.path.c_str(), r.width,
                         r.height, r.frameCount, limitMb);
}

std::string CondensedReadBlockText(int start, int end, int step, double samplingTime)
{
    return text::FormatC("%d frm - %d frm\n%.2fmsec - %.2fmsec: interval= %.2fmsec", start, end,
                         start * samplingTime, end * samplingTime, step * samplingTime);
}
