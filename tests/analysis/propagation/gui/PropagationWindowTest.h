// The fixture of the propagation windows' tests: the folder's windows on a
// canvas view and measurements at 0.5 ms per frame, inverted, monitor gain 10.
#pragma once

#include "analysis/propagation/gui/PropagationWindows.h"
#include "platform/gui/PictureView.h"
#include "support/CanvasWindowFixture.h"

class PropagationWindowTest : public guitest::CanvasWindowFixture {
protected:
    PropagationWindowTest() : CanvasWindowFixture(&RegisterPropagationWindows) {}

    // A W x H measurement of `frames` zero frames titled stem + this process
    // + suffix; the test sets its own display values and frames, then Add()s it.
    std::unique_ptr<CRmData> NewData(const std::string& stem, int W, int H, int frames,
                                     const std::string& suffix = "")
    {
        auto d = CanvasWindowFixture::NewData(Title(stem, suffix), W, H, frames, 0.5f);
        d->m_info.inverse = 1;
        d->m_info.monitorGain = 10;
        return d;
    }

    // The window's left panel, which takes the mouse.
    static PictureView* PanelView(QWidget* window)
    {
        for (QWidget* child : window->findChildren<QWidget*>())
            if (auto* view = dynamic_cast<PictureView*>(child))
                return view;
        return nullptr;
    }
};
