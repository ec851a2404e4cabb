// Return, Enter and Escape in the main window's dialogs, typed as the user
// types them: the dialogs whose only ways out are their buttons and the
// close box stay open when Tab has put the focus on a button and Return,
// keypad Enter or Escape follows; Space on that button still presses it.
// The dialogs that end with the keyboard keep doing so.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiInput.h"
#include "support/ModalDialogs.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDlgControlOption.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

class DialogKeysTest : public StartedAppTest {
protected:
    void SetUp() override
    {
        StartedAppTest::SetUp();
        frame = std::make_unique<CMainFrame>();
        frame->show();
        view = frame->View();
        // 40 x 30 pixels, 120 frames shown upright: a drift rising to 300
        // (tau 20 frames) under a slow beat, over a background of 1000.
        data = apptest::AddMeasurement(*view, "keys", "k", 40, 30, 120, [](int k, int p) {
            return std::int16_t(std::lround(300 * (1 - std::exp(-k / 20.0)) +
                                            40 * std::sin(2 * M_PI * k / 40.0) + p % 7));
        });
        ASSERT_TRUE(data);
        data->m_info.inverse = 1;
        std::fill(data->m_background, data->m_background + 40 * 30, std::int16_t(1000));
        page = frame->findChild<CCalcView*>();
        control = frame->findChild<CControlView*>();
        ASSERT_TRUE(page && control);
        page->RefreshForSelection();
    }
    void TearDown() override
    {
        frame.reset();
        StartedAppTest::TearDown();
    }

    QPushButton* PageButton(const char* id) const { return page->findChild<QPushButton*>(id); }

    std::unique_ptr<CMainFrame> frame;
    CTarqoView* view = nullptr;
    CRmData* data = nullptr;
    CCalcView* page = nullptr;
    CControlView* control = nullptr;
};

// Tab, as the user presses it, until `target` has the focus in its window
// (false when it never comes).
bool TabTo(QWidget* target)
{
    for (int i = 0; i < 60 && target->window()->focusWidget() != target; ++i)
        guitest::KeyTo(target, Qt::Key_Tab);
    return target->window()->focusWidget() == target;
}

QPushButton* ByText(QDialog& dlg, const QString& text)
{
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST_F(DialogKeysTest, EnterAndEscapeOnTheFocusedButtonLeaveTheModalDialogOpen_SpacePressesIt)
{
    const struct {
        const char* what;
        const char* className;
        std::function<void()> open;                    // the user's way to the dialog
        std::function<QPushButton*(QDialog&)> button;  // the button Tab goes to
        int result;                                    // how Space on it ends the dialog
    } cases[] = {
        {"Background Image Level Correction", "CDlgHistgramBack",
         [&] { control->backgroundSet->click(); },
         [](QDialog& d) { return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok); },
         QDialog::Accepted},
        {"Bleaching Remove", "CDlgBleach", [&] { PageButton("1354")->click(); },
         [](QDialog& d) { return d.findChild<QPushButton*>("1"); }, QDialog::Accepted},
        {"Drift Remove2", "CDlgDrift2", [&] { PageButton("33020")->click(); },
         [](QDialog& d) { return d.findChild<QPushButton*>("1"); }, QDialog::Accepted},
        {"Calculation of User Function", "CDlgCalcUserFunc", [&] { PageButton("1185")->click(); },
         [](QDialog& d) { return d.findChild<QPushButton*>("1"); }, QDialog::Accepted},
        {"Data Separate", "CDlgDataSep",
         [&] { frame->Actions().Action(ID_SEPARATE_DATA_FILE)->trigger(); },
         [](QDialog& d) { return ByText(d, "Close"); }, QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view->SetCurrentData(data);
        page->RefreshForSelection();
        control->ShowCurrentData();
        bool shown = false;
        int finished = -1;
        guitest::WhenModal<QDialog>([&](QDialog& dlg) {
            shown = true;
            EXPECT_STREQ(dlg.metaObject()->className(), c.className);
            QObject::connect(&dlg, &QDialog::finished, [&finished](int r) { finished = r; });
            QPushButton* button = c.button(dlg);
            ASSERT_TRUE(button);
            ASSERT_TRUE(TabTo(button));
            const struct {
                int key;
                Qt::KeyboardModifiers modifiers;
            } keys[] = {{Qt::Key_Return, Qt::NoModifier},
                        {Qt::Key_Enter, Qt::KeypadModifier},
                        {Qt::Key_Escape, Qt::NoModifier},
                        {Qt::Key_Return, Qt::ShiftModifier}};
            for (const auto& k : keys) {
                guitest::KeyTo(button, k.key, k.modifiers);
                EXPECT_TRUE(dlg.isVisible()) << std::hex << k.key;
                EXPECT_EQ(finished, -1) << std::hex << k.key;
                EXPECT_EQ(dlg.focusWidget(), button);
            }
            // Space on the button presses it.
            guitest::KeyTo(button, Qt::Key_Space);
            EXPECT_EQ(finished, c.result);
        });
        c.open();
        EXPECT_TRUE(shown);
        EXPECT_EQ(finished, c.result);
        QApplication::processEvents();
        EXPECT_FALSE(QApplication::activeModalWidget());
        // What the button started ran without a refusal.
        EXPECT_TRUE(messages.Messages().empty());
        messages.Clear();
    }
}

TEST_F(DialogKeysTest, TheOptionWindowStaysOpenOnEnterOnItsCloseButton)
{
    control->ShowCurrentData();
    control->showOption->click();
    CDlgControlOption& w = control->OptionWindow();
    ASSERT_TRUE(w.isVisible());
    ASSERT_TRUE(TabTo(w.closeButton));
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        guitest::KeyTo(w.closeButton, key);
        EXPECT_TRUE(w.isVisible()) << std::hex << key;
    }
    guitest::KeyTo(w.closeButton, Qt::Key_Space);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DialogKeysTest, DialogsThatEndWithTheKeyboardStillDo)
{
    // Escape cancels "HPF / LPF" and "Drift Remove"; after a preview has
    // enabled "Drift OK", the default button, Return presses it. The
    // filter above catches neither.
    const struct {
        const char* what;
        const char* id;
        const char* first;  // a button clicked before the key (nullptr: none)
        int key;
        int result;
    } cases[] = {
        {"HPF / LPF", "1182", nullptr, Qt::Key_Escape, QDialog::Rejected},
        {"Drift Remove", "1146", nullptr, Qt::Key_Escape, QDialog::Rejected},
        {"Drift Remove after Preview", "1146", "1237", Qt::Key_Return, QDialog::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int finished = -1;
        guitest::WhenModal<QDialog>([&](QDialog& dlg) {
            QObject::connect(&dlg, &QDialog::finished, [&finished](int r) { finished = r; });
            if (c.first)
                dlg.findChild<QPushButton*>(c.first)->click();
            guitest::KeyTo(&dlg, c.key);
            EXPECT_EQ(finished, c.result);
        });
        PageButton(c.id)->click();
        EXPECT_EQ(finished, c.result);
    }
}

}  // namespace
