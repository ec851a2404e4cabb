// The load questions that ask for a span of frames end the same way: the
// dialog runs modally and, on OK, its chosen start, end and step become the
// request's answers.
#pragma once

#include <QDialog>

// Runs `dialog` (already filled from the request); false when cancelled,
// otherwise true with request.startFrame/endFrame/step set from the dialog's
// m_startFrame/m_endFrame/m_step.
template <class Dialog, class Request>
bool RunRangeDialog(Dialog& dialog, Request& request)
{
    if (dialog.exec() != QDialog::Accepted)
        return false;
    request.startFrame = dialog.m_startFrame;
    request.endFrame = dialog.m_endFrame;
    request.step = dialog.m_step;
    return true;
}
