#include "data/gui/QtDataDialogs.h"

#include "data/gui/CDlgDataCompact.h"

bool QtDataDialogs::AskCondensedRead(CondensedReadRequest& request)
{
    CDlgDataCompact dlg(nullptr);
    dlg.m_width = request.width;
    dlg.m_height = request.height;
    dlg.m_frameCount = request.frameCount;
    dlg.m_path = request.path;
    dlg.m_samplingTime = request.samplingTime;
    dlg.m_dual = request.dual;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    request.startFrame = dlg.m_startFrame;
    request.endFrame = dlg.m_endFrame;
    request.step = dlg.m_step;
    return true;
}

bool QtDataDialogs::AskFrameRange(FrameRangeRequest& request)
{
    return m_frameRange ? m_frameRange(request) : false;
}
