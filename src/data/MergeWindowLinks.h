// How a measurement reaches its merge window (CDlgMerge, which comes with
// the derived-data windows). The measurement only keeps the window object;
// what it asks of the window goes through these functions, which the window's
// code installs at start-up. Until then a measurement opens no merge window.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

class CDlgMerge;
class CRmData;
class QWidget;
struct RmMergeParams;

struct MergeWindowLinks {
    // A new window object (no window yet) with the view as its owner.
    std::function<CDlgMerge*(QWidget* view)> create;
    // Whether the object's window exists.
    std::function<bool(const CDlgMerge& window)> isOpen;
    // Hands the window its base measurement and a copy of the merge
    // settings, then creates its modeless window.
    std::function<void(CDlgMerge& window, CRmData& base, const RmMergeParams& params,
                       std::uint8_t backgroundOnly)>
        open;
    // Destroys the window (the object is deleted by the measurement after).
    std::function<void(CDlgMerge& window)> destroyWindow;
    // The window's partner measurement, merge settings and background-only switch.
    std::function<void(const CDlgMerge& window, CRmData*& partner, RmMergeParams& params,
                       std::uint8_t& backgroundOnly)>
        read;
};

void SetMergeWindowLinks(MergeWindowLinks links);
const MergeWindowLinks& GetMergeWindowLinks();
