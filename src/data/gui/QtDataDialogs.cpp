/*
 * Answers a load's questions: condensed reads through a dialog filled from the request, frame
 * ranges through an installed function.
 */
#include "data/gui/QtDataDialogs.h"

#include "data/gui/CDlgDataCompact.h"
#include "data/gui/RunRangeDialog.h"

bool QtDataDialogs::AskCondensedRead(CondensedReadRequest& request)
{
    CDlgDataCompact dlg(nullptr);
    dlg.m_width = request.width;
    dlg.m_height = request.height;
    dlg.m_frameCount = request.frameCount;
    dlg.m_path = request.path;
    dlg.m_samplingTime = request.samplingTime;
    dlg.m_dual = request.dual;
    return RunRangeDialog(dlg, request);
}

bool QtDataDialogs::AskFrameRange(FrameRangeRequest& request)
{
    // An empty std::function throws when called, hence the test.
    return m_frameRange ? m_frameRange(request) : false;
}
