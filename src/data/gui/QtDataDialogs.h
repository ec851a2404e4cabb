// The windows that answer a load's questions in the programs: installed once
// at start-up with SetDataDialogs (see data/DataDialogs.h).
#pragma once

#include "data/DataDialogs.h"

#include <functional>

class QtDataDialogs : public DataDialogs {
public:
    // "Read condensed data" (CDlgDataCompact).
    bool AskCondensedRead(CondensedReadRequest& request) override;
    // The frame-range question of AVI and TIFF stacks goes to the function
    // its dialog installs; without one it is cancelled.
    bool AskFrameRange(FrameRangeRequest& request) override;

    using FrameRangeDialog = std::function<bool(FrameRangeRequest&)>;
    void SetFrameRangeDialog(FrameRangeDialog dialog) { m_frameRange = std::move(dialog); }

private:
    FrameRangeDialog m_frameRange;
};
