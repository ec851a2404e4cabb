// The bars of the conduction velocity panel and the slope, rise-time and
// time-constant windows, pressed as a user presses them: a press below (or
// right of) the thumb is a page down and one above it a page up, each by the
// window's own rule, and the bar leaves room for both beside a thumb that
// shows.
#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QScrollBar>

#include <gtest/gtest.h>

class StepBarsTest : public PropagationWindowTest {};

TEST_F(StepBarsTest, PressesBesideTheThumbPageByTheWindowsRules)
{
    auto d = NewData("bars", 24, 20, 40);
    d->m_info.imageGain = 50;
    d->m_info.threshold = 20;
    d->m_info.waveGain = 8;  // the time-constant gain bar at position 38
    for (int k = 0; k < 40; ++k)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                d->m_frames[std::size_t(k) * 24 * 20 + std::size_t(y) * 24 + std::size_t(x)] =
                    std::int16_t((k % 10) == (x % 10) ? 800 : 0);
    Add(std::move(d));
    struct Case {
        const char* window;
        CommandId command;
        const char* bar;
        int opening, afterDown, afterUp;  // bar positions
    } cases[] = {
        // Limit 100 at the top; a page up only from more than 10 below the top.
        {"conduction velocity", ID_SHOW_CONDUCTION_VECTOR, "1422", 0, 10, 10},
        // Threshold 20 (position 108): down to 118, up again.
        {"slope", ID_SHOW_SLOPE_MAP, "1221", 108, 118, 108},
        // 50 %: page down 10 points (position 61), page up back.
        {"rise time", ID_SHOW_TRISE_MAP, "1220", 51, 61, 51},
        // Gain 8 (position 38): no page down from 36 on, a page up to 28.
        {"time constant", ID_SHOW_TIME_CONST, "1218", 38, 38, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(Doc().Commands().Run(c.command));
        QScrollBar* bar = nullptr;
        // The window's bar (or its panel's): the analysis windows and the
        // panels they own.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            const bool analysis = dynamic_cast<CModelessWindow*>(top) ||
                                  (top->parentWidget() && dynamic_cast<CModelessWindow*>(top->parentWidget()));
            if (!bar && top->isVisible() && analysis)
                bar = top->findChild<QScrollBar*>(c.bar);
        }
        ASSERT_TRUE(bar);
        ASSERT_TRUE(guitest::WaitFor([&] { return bar->isVisible() && bar->window()->windowHandle(); }));
        guitest::ExpectPagesBesideTheThumb(*bar, {c.opening, c.afterDown, c.afterUp});
        auto* w = dynamic_cast<CModelessWindow*>(bar->window());
        if (!w)  // the vector panel: its window is its parent's
            w = dynamic_cast<CModelessWindow*>(bar->window()->parentWidget());
        ASSERT_TRUE(w);
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}
