// The fixture of the propagation windows' tests: the folder's windows on a
// canvas view and measurements at 0.5 ms per frame, inverted, monitor gain 10.
#pragma once

#include "analysis/propagation/gui/PropagationWindows.h"
#include "platform/gui/PictureView.h"
#include "support/CanvasWindowFixture.h"
#include "support/FailingAllocation.h"
#include "support/GuiWait.h"

#include <QComboBox>
#include <QSize>

#include <initializer_list>
#include <string>
#include <vector>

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

    // A picture buffer that cannot be had while the window opens by its
    // command (and, with zoom > 1, while that zoom is chosen): the window
    // shows `message` once, stays open with an empty picture, and the next
    // drawing that gets memory shows the maps.
    struct MemoryCase {
        QSize failing;
        int zoom;  // the zoom chosen after the opening (1: none)
        const char* message;
    };
    template <typename Window, typename PictureOf>
    void ExpectMemoryErrorsLeaveTheWindowUsable(CommandId command, std::initializer_list<MemoryCase> cases,
                                                PictureOf picture)
    {
        for (const MemoryCase& c : cases) {
            SCOPED_TRACE(c.message);
            messages.Clear();
            auto* w = view->Windows().Find<Window>();
            ASSERT_TRUE(w);
            QComboBox* zoom = nullptr;
            {
                testenv::ScopedFailingDibSizes fail({c.failing});
                ASSERT_TRUE(Doc().Commands().Run(command));
                ASSERT_TRUE(w->IsOpen());
                zoom = w->template findChild<QComboBox*>("1535");
                ASSERT_TRUE(zoom);
                if (c.zoom > 1)
                    zoom->setCurrentIndex(c.zoom - 1);
                EXPECT_EQ(messages.Messages(), std::vector<std::string>{c.message});
                EXPECT_TRUE(w->IsOpen());
                EXPECT_FALSE(picture(*w).isNull());
                EXPECT_TRUE(testenv::AllWhite(picture(*w)));
            }
            zoom->setCurrentIndex(c.zoom == 4 ? 0 : c.zoom);
            EXPECT_FALSE(testenv::AllWhite(picture(*w)));
            EXPECT_EQ(messages.Messages().size(), 1u);
            w->OnCloseButton();
            ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
        }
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
