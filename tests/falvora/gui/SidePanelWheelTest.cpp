// The mouse wheel over the side panels: a slider, a scroll bar or a combo
// box of the Control page that has no focus keeps its value and the page
// scrolls; with the focus, a slider and a combo box take the wheel.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "falvora/gui/CMainFrame.h"
#include "support/GuiInput.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <functional>

using SidePanelWheelTest = StartedAppTest;

TEST_F(SidePanelWheelTest, AControlWithoutTheFocusLeavesTheWheelToThePage)
{
    CMainFrame frame;
    frame.resize(1000, 520);  // lower than the Control page: it scrolls
    frame.show();
    QApplication::setActiveWindow(&frame);
    CTarqoView& view = *frame.View();
    ASSERT_TRUE(apptest::AddMeasurement(view, "wheel", "w", 16, 12, 40, [](int k, int p) {
        return std::int16_t(100 + k + p % 5);
    }));
    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    auto* control = frame.findChild<CControlView*>();
    auto* area = frame.findChild<QScrollArea*>("ControlPage");
    ASSERT_TRUE(sheet && control && area);
    sheet->ShowPage(CInfoSheet::ControlPage);
    QScrollBar* pageBar = area->verticalScrollBar();
    ASSERT_GT(pageBar->maximum(), 0);

    const struct {
        const char* what;
        QWidget* widget;
        std::function<int()> value;
        // A notch of the wheel that changes the value when the control takes it.
        std::function<int()> changingNotch;
        bool takesFocus;
    } controls[] = {
        {"the movie speed slider", control->speedSlider,
         [&] { return control->speedSlider->value(); },
         [&] { return control->speedSlider->value() < control->speedSlider->maximum() ? 1 : -1; },
         true},
        {"a gain bar", control->vbars[0], [&] { return control->vbars[0]->value(); },
         [&] { return control->vbars[0]->value() < control->vbars[0]->maximum() ? -1 : 1; }, false},
        {"the zoom list", control->zoomCombo, [&] { return control->zoomCombo->currentIndex(); },
         [&] {
             return control->zoomCombo->currentIndex() + 1 < control->zoomCombo->count() ? -1 : 1;
         },
         true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.widget && c.widget->isEnabled());
        view.setFocus();
        ASSERT_FALSE(c.widget->hasFocus());
        const int value = c.value();
        const int notch = c.changingNotch();
        pageBar->setValue(pageBar->maximum() / 2);
        area->ensureWidgetVisible(c.widget);
        const int scrolled = pageBar->value();
        ASSERT_TRUE(notch < 0 ? scrolled < pageBar->maximum() : scrolled > 0);
        guitest::WheelAt(c.widget, c.widget->rect().center(), notch);
        EXPECT_EQ(c.value(), value);
        EXPECT_FALSE(c.widget->hasFocus());
        EXPECT_NE(pageBar->value(), scrolled);
        if (!c.takesFocus)
            continue;
        area->ensureWidgetVisible(c.widget);
        c.widget->setFocus();
        ASSERT_TRUE(c.widget->hasFocus());
        const int page = pageBar->value();
        guitest::WheelAt(c.widget, c.widget->rect().center(), notch);
        EXPECT_NE(c.value(), value);
        EXPECT_EQ(pageBar->value(), page);
    }
}
