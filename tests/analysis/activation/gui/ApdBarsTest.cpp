// The scroll bars of the APD windows, pressed as a user presses them: a press
// below (or right of) the thumb is a page down and one above (left of) it a
// page up, each by the window's own rule, and every bar leaves room for both
// beside a thumb that shows.
#include "analysis/activation/gui/ActivationWindows.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgAPD_manual.h"
#include "app/CommandTable.h"
#include "support/CanvasWindowFixture.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/gui/CModelessWindow.h"

#include <QAbstractButton>

#include <QScrollBar>

#include <gtest/gtest.h>

namespace apdbarstest {
namespace {

class ApdBarsTest : public guitest::CanvasWindowFixture {
protected:
    ApdBarsTest() : CanvasWindowFixture(&RegisterActivationWindows) {}
};

// The window a row presses the bars of, as its command (and a button) opens it.
CModelessWindow* MultiBeat(CTarqoView& view, msg::ScopedMessageCapture&)
{
    EXPECT_TRUE(view.Doc().Commands().Run(ID_SHOW_APD_MULTI));
    return view.Windows().Find<CDlgAPD2>();
}
CModelessWindow* SingleBeat(CTarqoView& view, msg::ScopedMessageCapture& messages)
{
    messages.QueueAnswer(msg::Answer::No);  // no region of interest
    EXPECT_TRUE(view.Doc().Commands().Run(ID_SHOW_APD_SINGLE));
    return view.Windows().Find<CDlgAPD>();
}
CModelessWindow* ManualCorrection(CTarqoView& view, msg::ScopedMessageCapture& messages)
{
    CDlgAPD* single = static_cast<CDlgAPD*>(SingleBeat(view, messages));
    if (!single)
        return nullptr;
    auto* manual = static_cast<QAbstractButton*>(single->Control(1536));
    EXPECT_TRUE(guitest::WaitFor([&] { return manual->isVisible() && single->windowHandle(); }));
    guitest::ClickAt(manual, manual->rect().center());
    return single->ManualWindow();
}

TEST_F(ApdBarsTest, PressesBesideTheThumbPageByTheWindowsRules)
{
    auto d = NewData(Title("bars"), 24, 20, 60, 0.5f);
    d->m_info.inverse = 1;
    d->m_info.monitorGain = 10;
    d->m_info.waveGain = 8;  // gain bar at position 38, the derivative's (80) at 26
    d->m_info.startFrame = 15;
    for (int k = 0; k < 60; ++k)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 24; ++x)
                At(*d, k, x, y) = std::int16_t((k % 20) < 8 ? 800 : 0);
    Add(std::move(d));
    struct Case {
        const char* window;
        CModelessWindow* (*open)(CTarqoView&, msg::ScopedMessageCapture&);
        const char* bar;
        guitest::BarPresses presses;
    } cases[] = {
        // Multi-beat window. Gain 8 (position 38): no page down from 36 on,
        // a page up to 28.
        {"multi-beat raw gain", MultiBeat, "1218", {38, 38, 28}},
        // Start frame 15 of 60: down to 25, up to 15 again.
        {"multi-beat start frame", MultiBeat, "1176", {15, 25, 15}},
        // Gain 80 (position 26): down to 36, up to 26.
        {"multi-beat derivative gain", MultiBeat, "1561", {26, 36, 26}},
        // Threshold 50 % (position 51, the bar runs reversed): down to 61
        // (40 %), up again.
        {"multi-beat threshold", MultiBeat, "1220", {51, 61, 51}},
        // 90 %: no page down from 90, a page up to 80.
        {"multi-beat repolarisation", MultiBeat, "1221", {90, 90, 80}},
        // Single-beat window: the gain as above, and 90 %.
        {"single-beat gain", SingleBeat, "1218", {38, 38, 28}},
        {"single-beat repolarisation", SingleBeat, "1221", {90, 90, 80}},
        // Its manual correction: the gain as above.
        {"manual correction gain", ManualCorrection, "1218", {38, 38, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        CModelessWindow* w = c.open(*view, messages);
        ASSERT_TRUE(w && w->IsOpen());
        auto* bar = w->findChild<QScrollBar*>(c.bar);
        ASSERT_TRUE(bar);
        ASSERT_TRUE(guitest::WaitFor([&] { return bar->isVisible() && w->windowHandle(); }));
        guitest::ExpectPagesBesideTheThumb(*bar, c.presses);
        for (CModelessWindow* open : {static_cast<CModelessWindow*>(view->Windows().Find<CDlgAPD2>()),
                                      static_cast<CModelessWindow*>(view->Windows().Find<CDlgAPD>())})
            if (open && open->IsOpen()) {
                open->OnCloseButton();
                ASSERT_TRUE(guitest::WaitFor([&] { return !open->IsOpen(); }));
            }
    }
}

}  // namespace
}  // namespace apdbarstest
