// Return, Enter and Escape in the main window's dialogs, typed as the user
// types them: the dialogs whose only ways out are their buttons and the
// close box stay open when Tab has put the focus on a button and Return,
// keypad Enter or Escape follows; Space on that button still presses it.
// The dialogs that end with the keyboard keep doing so.
//
// Then one rule for every window, by its class: the windows that bind the
// key filter drop the keys (on their own widgets only: a window they open
// keeps its keys), every other dialog has the usual dialog keys (Return on
// a focused button presses it, elsewhere its OK; Escape cancels). Tables
// name the rule of each class of the window set and its panels, of the
// windows a command or a button opens outside it, of each modal dialog of
// the commands, and of the acquisition window with its side windows.
#include "CanvasMeasurement.h"
#include "analysis/activation/ActivationFixture.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "processing/gui/CCalcView.h"
#include "support/GuiInput.h"
#include "support/ModalDialogs.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "analysis/frequency/gui/CDlgCorrelOfWave.h"
#include "analysis/frequency/gui/CDlgPhaseMap.h"
#include "data/RmRecords.h"
#include "processing/Progress.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CMemListView.h"
#include "view/gui/CDlgControlOption.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/SimHx02Camera.h"
#include "acquisition/gui/CAcquisView.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "acquisition/gui/CDlgCardiac.h"
#include "acquisition/gui/CDlgAcquisHistgram.h"
#include "acquisition/gui/CDlgSpecialPreview.h"
#include "support/GuiWait.h"
#include "platform/FileDialogs.h"
#include "view/gui/CModelessWindow.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>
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
        data = apptest::AddDriftUnderBeat(*view, "keys", "k");
        ASSERT_TRUE(data);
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

// ---- One rule for every window: the keys its class takes ----------------

// What Return, keypad Enter and Escape do in a window of a class.
enum class Keys {
    // The window binds the filter: the keys press no button, close nothing
    // and leave an edit as it was.
    Dropped,
    // The usual dialog keys: Return on a focused push button presses it,
    // Return elsewhere runs the window's OK (its default button: the one
    // kDefaultButtons names, else its OK button, id 1; none: it does
    // nothing), Escape closes the window.
    Dialog,
    // The usual dialog keys, and the window's OK command closes it (Wave
    // Size Fix: Return closes it wherever the focus is).
    DialogOkCloses,
    // The usual dialog keys of a map window that lives until its owner
    // closes (its close only tells its owner, or it has no close of its
    // own): Escape leaves it shown.
    DialogCloseNotifies,
    // A panel with the usual dialog keys that has neither OK nor cancel of
    // its own, nor a default button: Return on a focused button presses it,
    // nothing else ends it.
    PanelButtonsOnly,
    // A plain window (no dialog): the keys do nothing.
    Plain,
};

// Every window and panel that the window set opens, by class; a class
// missing here fails the test.
const std::map<std::string, Keys> kWindowKeys = {
    // The windows that bind the filter.
    {"CDlgActivationMap", Keys::Dropped},
    {"CDlgAPD", Keys::Dropped},
    {"CDlgAPD2", Keys::Dropped},
    {"CDlgColorEdit_2dim", Keys::Dropped},
    {"CDlgColorTbl", Keys::Dropped},
    {"CDlgCorrelOfWave", Keys::Dropped},
    {"CDlgDFMap", Keys::Dropped},
    {"CDlgDFMapMap", Keys::Dropped},
    {"CDlgExtractByIntensity", Keys::Dropped},
    {"CDlgLabelingTest", Keys::Dropped},
    {"CDlgRemoveROI", Keys::Dropped},
    {"CDlgReplacePixValue", Keys::Dropped},
    {"CDlgStripeMain", Keys::Dropped},
    {"CDlgThresBySD", Keys::Dropped},
    {"CDlgTimeConst", Keys::Dropped},
    {"CDlgTimeMap", Keys::Dropped},
    {"CDlgTRiseMap", Keys::Dropped},
    {"CDlgAcquis", Keys::Dropped},
    // The windows and panels that keep the dialog keys.
    {"CDlgActivationMapMap", Keys::DialogCloseNotifies},
    {"CDlgApdMap", Keys::Dialog},
    {"CDlgAPD2Map", Keys::DialogCloseNotifies},
    {"CDlgSlopeMap", Keys::Dialog},
    {"CDlgPeekTimeVector", Keys::Dialog},
    {"CDlgPhaseMap", Keys::Dialog},
    {"CDlgStatistic", Keys::Dialog},
    {"CDlgPLOQ", Keys::Dialog},
    {"CDlgWaveOfROI", Keys::Dialog},
    {"CDlgExtraction", Keys::Dialog},
    {"CDlgUniformBackImg", Keys::Dialog},
    {"CDlgExportImgByFrm", Keys::Dialog},
    {"CDlgAcquisAuto", Keys::Dialog},
    {"CDlgWaveSizeFix", Keys::DialogOkCloses},
    {"CDlgPeekTimeVectorCtrl", Keys::PanelButtonsOnly},
    // The map tool windows of the time-constant and slope windows.
    {"QWidget", Keys::Plain},
};

// The windows whose default button is not their OK (id 1), by class: the id
// of the button that Return outside a push button presses.
const std::map<std::string, QString> kDefaultButtons = {
    {"CDlgAcquisAuto", "1214"},  // "Start", once a Test has enabled it
};

// The push buttons of `window` that a key presses, in order, while it lives.
class PressedButtons {
public:
    explicit PressedButtons(QWidget& window)
    {
        for (QPushButton* b : window.findChildren<QPushButton*>())
            if (b->window() == &window)
                m_connections.push_back(QObject::connect(b, &QPushButton::clicked, [this, b] {
                    m_pressed.push_back(b->objectName().isEmpty() ? b->text() : b->objectName());
                }));
    }
    ~PressedButtons()
    {
        for (const auto& c : m_connections) QObject::disconnect(c);
    }
    std::string Names() const { return m_pressed.join(",").toStdString(); }
    void Clear() { m_pressed.clear(); }

private:
    QStringList m_pressed;
    std::vector<QMetaObject::Connection> m_connections;
};

// A widget the user types into: a line edit or spin box shown and enabled in
// `window` (nullptr: none). An editable line edit comes first.
QWidget* EditIn(QWidget& window)
{
    QWidget* readOnly = nullptr;
    for (QLineEdit* e : window.findChildren<QLineEdit*>())
        if (e->window() == &window && e->isVisible() && e->isEnabled() && e->focusPolicy() != Qt::NoFocus &&
            !qobject_cast<QAbstractSpinBox*>(e->parentWidget()) && !qobject_cast<QComboBox*>(e->parentWidget())) {
            if (!e->isReadOnly())
                return e;
            readOnly = readOnly ? readOnly : e;
        }
    for (QAbstractSpinBox* e : window.findChildren<QAbstractSpinBox*>())
        if (e->window() == &window && e->isVisible() && e->isEnabled())
            return e;
    return readOnly;
}

// The window's close (or cancel) push button, shown and enabled.
QPushButton* CloseButtonIn(QWidget& window)
{
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->window() == &window && b->isVisible() && b->isEnabled() &&
            (b->text() == "Close" || b->text() == "Cancel"))
            return b;
    return nullptr;
}

// The focus put on `target` in its window, as Tab or a click leaves it.
bool FocusOn(QWidget* target)
{
    target->setFocus(Qt::TabFocusReason);
    return target->window()->focusWidget() == target || TabTo(target);
}

QString TextOf(QWidget* w)
{
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* e = qobject_cast<QAbstractSpinBox*>(w))
        return e->text();
    return {};
}

// Lets posted close messages reach the window's owner.
void Settle()
{
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

bool Shown(QWidget& w)
{
    if (auto* m = qobject_cast<CModelessWindow*>(&w))
        return m->IsOpen() && m->isVisible();
    return w.isVisible();
}

struct KeyPress {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};
const KeyPress kReturn{Qt::Key_Return, Qt::NoModifier, "Return"};
const KeyPress kEnter{Qt::Key_Enter, Qt::KeypadModifier, "keypad Enter"};
const KeyPress kEscape{Qt::Key_Escape, Qt::NoModifier, "Escape"};
const KeyPress kShiftReturn{Qt::Key_Return, Qt::ShiftModifier, "Shift+Return"};

// The push buttons of `window` that are its default button, by id.
std::string DefaultsIn(QWidget& window)
{
    QStringList ids;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->window() == &window && b->isDefault())
            ids << (b->objectName().isEmpty() ? b->text() : b->objectName());
    return ids.join(",").toStdString();
}

// A key on `target` in the modal dialog `open` shows, and how the dialog
// takes it: `result` is how the key ends the dialog (kOpen: it stays, its
// target's text as it was). Where given, before the key `defaultId` alone
// is its default button, the key presses the buttons `pressed` ("" none),
// and `files` file dialogs are asked for on the way (each cancelled).
constexpr int kOpen = -1;
struct ModalKeyCase {
    const char* className;
    const std::function<void()>& open;
    const char* where;
    std::function<QWidget*(QDialog&)> target;
    KeyPress key;
    int result;
    const char* defaultId = nullptr;
    const char* pressed = nullptr;
    int files = -1;
    std::function<void(QDialog&)> prepare = {};  // what the user does first
};

class WindowKeysTest : public DialogKeysTest {
protected:
    // From now on a message box or other modal dialog that a key brings up
    // is counted and dismissed.
    void WatchModals()
    {
        QObject::connect(&m_modalWatch, &QTimer::timeout, [this] {
            if (auto* m = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++m_modals;
                m->reject();
            }
        });
        m_modalWatch.start(20);
    }
    void TearDown() override
    {
        m_modalWatch.stop();
        view->Windows().DestroyAll();
        DialogKeysTest::TearDown();
    }

    // The main window anew, with a camera (the simulated one) on line, and
    // its Acquisition page shown, set to `channel` ("Camera1" 0, "Camera2"
    // 1, "Dual" 2) with `averages` recordings a page. Null when it does not
    // show.
    CAcquisView* ShowAcquisitionPage(int channel, int averages = 1)
    {
        view->Windows().DestroyAll();
        frame.reset();
        m_camera = PutCameraOnLine();
        frame = std::make_unique<CMainFrame>();
        frame->show();
        view = frame->View();
        auto* sheet = CInfoSheet::Find(frame.get());
        if (!sheet)
            return nullptr;
        sheet->ShowPage(CInfoSheet::AcquisitionPage);
        QWidget* acquisitionPage = sheet->GetPage(CInfoSheet::AcquisitionPage);
        if (!acquisitionPage)
            return nullptr;
        auto* acquisPage = qobject_cast<CAcquisView*>(acquisitionPage);
        if (!acquisPage)
            acquisPage = acquisitionPage->findChild<CAcquisView*>();
        if (!acquisPage)
            return nullptr;
        acquisPage->samplingEdit->setText("1.00");
        emit acquisPage->samplingEdit->textEdited("1.00");
        acquisPage->averageEdit->setText(QString::number(averages));
        emit acquisPage->averageEdit->textEdited(acquisPage->averageEdit->text());
        acquisPage->channelList->setCurrentIndex(channel);
        emit acquisPage->channelList->activated(channel);
        return acquisPage;
    }
    // The same, and the acquisition window opened from the page. Null when it
    // does not open.
    CDlgAcquis* OpenAcquisitionWindow(int channel, int averages = 1)
    {
        CAcquisView* acquisPage = ShowAcquisitionPage(channel, averages);
        if (!acquisPage)
            return nullptr;
        QPushButton* open = ButtonIn(*acquisPage, "Open Acquisition Window");
        if (!open)
            return nullptr;
        open->click();
        return TheAcquisitionWindow();
    }
    static QPushButton* ButtonIn(QWidget& w, const QString& text)
    {
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // The keys of `w` (shown) by its rule; `reopen` shows it again after a
    // key closed it (null for a panel: its checks then end with the key that
    // closes it).
    void CheckWindow(QWidget& w, Keys rule, const std::function<bool()>& reopen)
    {
        const std::string cls = w.metaObject()->className();
        SCOPED_TRACE(cls);
        QWidget* edit = EditIn(w);
        QPushButton* close = CloseButtonIn(w);
        switch (rule) {
        case Keys::Dropped: {
            QPushButton* button = close;
            if (!button)
                for (QPushButton* b : w.findChildren<QPushButton*>())
                    if (b->window() == &w && b->isVisible() && b->isEnabled() && b->focusPolicy() != Qt::NoFocus) {
                        button = b;
                        break;
                    }
            // A window without either (a picture alone) takes them itself.
            QWidget* const self = edit || button ? nullptr : &w;
            for (QWidget* target : {edit, static_cast<QWidget*>(button), self}) {
                if (!target)
                    continue;
                SCOPED_TRACE(target->metaObject()->className());
                if (target != self) {
                    ASSERT_TRUE(FocusOn(target));
                }
                const QString before = TextOf(target);
                PressedButtons pressed(w);
                for (const KeyPress& k : {kReturn, kEnter, kEscape, kShiftReturn}) {
                    guitest::KeyTo(target, k.key, k.modifiers);
                    Settle();
                    EXPECT_TRUE(Shown(w)) << k.name;
                    EXPECT_EQ(pressed.Names(), "") << k.name;
                    EXPECT_EQ(TextOf(target), before) << k.name;
                    if (target != self)
                        EXPECT_EQ(w.focusWidget(), target) << k.name;
                }
            }
            ++m_checked[rule];
            return;
        }
        case Keys::Plain:
            for (const KeyPress& k : {kReturn, kEscape}) {
                guitest::KeyTo(&w, k.key, k.modifiers);
                Settle();
                EXPECT_TRUE(Shown(w)) << k.name;
            }
            ++m_checked[rule];
            return;
        case Keys::PanelButtonsOnly: {
            // It has no default button.
            EXPECT_EQ(DefaultsIn(w), "");
            PressedButtons pressed(w);
            for (QWidget* target : {edit, w.focusWidget(), static_cast<QWidget*>(&w)}) {
                if (!target || qobject_cast<QPushButton*>(target))
                    continue;
                for (const KeyPress& k : {kReturn, kEscape}) {
                    guitest::KeyTo(target, k.key, k.modifiers);
                    Settle();
                    EXPECT_TRUE(Shown(w)) << k.name;
                    EXPECT_EQ(pressed.Names(), "") << k.name;
                }
            }
            // Return on the focused "Close" presses it.
            ASSERT_TRUE(close);
            ASSERT_TRUE(FocusOn(close));
            guitest::KeyTo(close, Qt::Key_Return);
            Settle();
            EXPECT_EQ(pressed.Names(), close->objectName().isEmpty() ? close->text().toStdString()
                                                                        : close->objectName().toStdString());
            ++m_checked[rule];
            return;
        }
        case Keys::Dialog:
        case Keys::DialogOkCloses:
        case Keys::DialogCloseNotifies: {
            const bool okCloses = rule == Keys::DialogOkCloses;
            // Return in an edit: the window's OK, its default button.
            if (edit) {
                const auto named = kDefaultButtons.find(cls);
                const QString okId = named == kDefaultButtons.end() ? "1" : named->second;
                QPushButton* ok = nullptr;
                for (QPushButton* b : w.findChildren<QPushButton*>(okId))
                    if (b->window() == &w && b->isVisible())
                        ok = b;
                ASSERT_TRUE(FocusOn(edit));
                PressedButtons pressed(w);
                const int modals = m_modals;
                guitest::KeyTo(edit, Qt::Key_Return);
                Settle();
                EXPECT_EQ(pressed.Names(), ok && ok->isEnabled() ? okId.toStdString() : "") << "Return in an edit";
                if (okCloses) {
                    EXPECT_TRUE(guitest::WaitFor([&] { return !Shown(w); }, 5000)) << "Return in an edit";
                    if (!reopen || !reopen())
                        break;
                } else if (!ok) {
                    EXPECT_TRUE(Shown(w)) << "Return in an edit";
                    EXPECT_EQ(m_modals, modals);
                }
                if (!Shown(w) && (!reopen || !reopen()))
                    break;
            }
            // Return on its focused close button presses it: the window closes.
            if (close && reopen) {
                ASSERT_TRUE(FocusOn(close));
                PressedButtons pressed(w);
                guitest::KeyTo(close, Qt::Key_Return);
                EXPECT_TRUE(guitest::WaitFor([&] { return !Shown(w); }, 5000)) << "Return on " << close->text().toStdString();
                EXPECT_FALSE(pressed.Names().empty());
                if (!reopen())
                    break;
            }
            // Escape closes it, wherever the focus is.
            QWidget* target = edit ? edit : (close ? static_cast<QWidget*>(close) : &w);
            if (target != &w) {
                ASSERT_TRUE(FocusOn(target));
            }
            guitest::KeyTo(target, Qt::Key_Escape);
            if (rule == Keys::DialogCloseNotifies) {
                Settle();
                EXPECT_TRUE(Shown(w)) << "Escape";
            } else {
                EXPECT_TRUE(guitest::WaitFor([&] { return !Shown(w); }, 5000)) << "Escape";
            }
            ++m_checked[rule];
            return;
        }
        }
        ADD_FAILURE() << "not reopened";
    }

    // Each case in turn, `before` first.
    void CheckModalKeyCases(const std::vector<ModalKeyCase>& cases, const std::function<void()>& before)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.className) + " " + c.where + " " + c.key.name);
            before();
            filedialog::ScopedFileAnswers answers({});
            int finished = kOpen;
            bool shown = false;
            guitest::WhenModal<QDialog>(
                [&](QDialog& dlg) {
                    shown = true;
                    EXPECT_STREQ(dlg.metaObject()->className(), c.className);
                    QObject::connect(&dlg, &QDialog::finished, [&finished](int r) { finished = r; });
                    if (c.defaultId)
                        EXPECT_EQ(DefaultsIn(dlg), c.defaultId);
                    if (c.prepare)
                        c.prepare(dlg);
                    QWidget* target = c.target(dlg);
                    ASSERT_TRUE(target);
                    ASSERT_TRUE(FocusOn(target));
                    const QString before = TextOf(target);
                    PressedButtons pressed(dlg);
                    guitest::KeyTo(target, c.key.key, c.key.modifiers);
                    if (c.pressed)
                        EXPECT_EQ(pressed.Names(), c.pressed);
                    EXPECT_EQ(finished, c.result);
                    if (c.files >= 0)
                        EXPECT_EQ(answers.Requests().size(), std::size_t(c.files));
                    if (c.result == kOpen) {
                        EXPECT_TRUE(dlg.isVisible());
                        EXPECT_EQ(TextOf(target), before);
                        dlg.reject();
                    }
                },
                c.className);
            c.open();
            EXPECT_TRUE(shown);
            EXPECT_EQ(finished, c.result == kOpen ? int(QDialog::Rejected) : c.result);
            QApplication::processEvents();
            EXPECT_FALSE(QApplication::activeModalWidget());
            messages.Clear();
        }
    }

    QTimer m_modalWatch;
    int m_modals = 0;
    std::shared_ptr<SimHx02Camera> m_camera;
    std::map<Keys, int> m_checked;
};

TEST_F(WindowKeysTest, EveryWindowOfTheWindowSetTakesTheKeysOfItsClass)
{
    WatchModals();
    CWindowSet& windows = view->Windows();
    std::set<std::string> seen;
    for (const auto& owned : windows.Windows()) {
        CModelessWindow& w = *owned;
        const std::string cls = w.metaObject()->className();
        SCOPED_TRACE(cls);
        // The OpenGL windows draw on a display with OpenGL only: their keys
        // are checked in the spatial analysis OpenGL tests.
        if (cls == "CDlg3DGL" || cls == "CDlgStripeMapGL")
            continue;
        const auto open = [&] {
            view->SetCurrentData(data);
            std::vector<QPointer<QWidget>> before;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t->isVisible())
                    before.emplace_back(t);
            if (!windows.OpenOnCurrent(w))
                return std::vector<QPointer<QWidget>>{};
            Settle();
            std::vector<QPointer<QWidget>> opened{&w};
            for (QWidget* t : QApplication::topLevelWidgets())
                if (t != &w && t->isVisible() && std::find(before.begin(), before.end(), t) == before.end())
                    opened.emplace_back(t);
            return opened;
        };
        const std::vector<QPointer<QWidget>> opened = open();
        ASSERT_FALSE(opened.empty()) << "not opened";
        // Its panels first, while the window is open; then the window.
        for (std::size_t i = opened.size(); i-- > 0;) {
            // A panel's close button may have closed the window with it.
            if (i == 0 && !Shown(w)) {
                ASSERT_FALSE(open().empty()) << "not reopened";
            }
            QWidget* top = opened[i];
            if (!top || !top->isVisible())
                continue;
            const std::string name = top->metaObject()->className();
            const auto rule = kWindowKeys.find(name);
            if (rule == kWindowKeys.end()) {
                ADD_FAILURE() << name << " (" << top->windowTitle().toStdString() << ") is not in the table";
                continue;
            }
            seen.insert(name);
            CheckWindow(*top, rule->second, i == 0 ? std::function<bool()>([&] { return !open().empty(); })
                                                   : std::function<bool()>());
        }
        if (w.IsOpen())
            w.DestroyWindow();
        for (const QPointer<QWidget>& t : opened)
            if (t && t->isVisible())
                t->hide();
        Settle();
    }
    // Every class of the table came up, and had its keys checked.
    for (const auto& [name, rule] : kWindowKeys)
        EXPECT_TRUE(seen.count(name)) << name << " never opened";
    EXPECT_GE(m_checked[Keys::Dropped], 18);
    EXPECT_GE(m_checked[Keys::Dialog], 13);
    EXPECT_EQ(m_checked[Keys::DialogOkCloses], 1);
    EXPECT_EQ(m_checked[Keys::DialogCloseNotifies], 3);
    EXPECT_EQ(m_checked[Keys::PanelButtonsOnly], 1);
}

// The windows outside the window set, each opened by its user's way there: a
// command, a button of the window that owns it, the Control page, or a
// calculation that shows its progress.
TEST_F(WindowKeysTest, EveryWindowACommandOrAButtonOpensTakesTheKeysOfItsClass)
{
    WatchModals();
    CWindowSet& windows = view->Windows();
    // Two point waves for the frequency windows, as a click on the picture adds them.
    data->AddPointWave(QPoint(10, 10));
    data->AddPointWave(QPoint(25, 20));
    // A window of the window set opened on the measurement, then its control `id` clicked.
    const auto clickIn = [&](CModelessWindow* owner, const char* id) {
        return std::function<void()>([&windows, owner, id] {
            ASSERT_TRUE(owner);
            if (!owner->IsOpen())
                ASSERT_TRUE(windows.OpenOnCurrent(*owner));
            Settle();
            auto* control = owner->findChild<QAbstractButton*>(id);
            ASSERT_TRUE(control && control->isEnabled()) << id;
            control->click();
        });
    };
    const auto command = [&](CommandId id) { return std::function<void()>([this, id] { frame->OnCommand(id); }); };
    std::optional<processing::ScopedProgress> progress;
    // The APD windows measure beats.
    CRmData* const heart = apptest::AddBeats(*view);
    ASSERT_NE(heart, data);
    const struct {
        const char* className;
        Keys rule;
        std::function<void()> open;
        CRmData* on = nullptr;  // the measurement it opens on (null: the drift)
    } rows[] = {
        {"CDlgFFT", Keys::Dropped, command(ID_WAVE_FFT)},
        {"CDlgAutocorrelation", Keys::Dropped, command(ID_AUTOCORRELATION)},
        {"CDlgMerge", Keys::Dropped, command(ID_SHOW_MERGE_WINDOW)},
        {"CDlgCanvasMap", Keys::Dropped,
         [&] {
             if (!CDlgCanvasMap::Of(*view).IsOpen())
                 frame->OnCommand(ID_CANVAS_MAP);
         }},
        {"CDlgActivationGraph", Keys::Dropped, clickIn(windows.Find<CDlgActivationMap>(), "1530")},
        {"CDlgAPD_Histogram", Keys::Dropped, clickIn(windows.Find<CDlgAPD>(), "1558"), heart},
        {"CDlgAPD_manual", Keys::Dropped, clickIn(windows.Find<CDlgAPD>(), "1536"), heart},
        {"CDlgPhaseMapMap", Keys::Dropped, clickIn(windows.Find<CDlgPhaseMap>(), "1718")},
        {"CDlgCorrelMap", Keys::Dropped, clickIn(windows.Find<CDlgCorrelOfWave>(), "1028")},
        {"CDlgAnaDetail", Keys::Dropped,
         [&] {
             control->ShowCurrentData();
             if (!control->analogDetail->isChecked())
                 control->analogDetail->click();
             ASSERT_TRUE(control->analogDetailSet->isEnabled());
             control->analogDetailSet->click();
         }},
        {"CDlgCalcProcess", Keys::Dropped, [&] { progress.emplace(100).Set(50); }},
        {"CDlgDefViewSetup", Keys::Dialog, command(ID_DEFAULT_VIEW_SETUP)},
    };
    const auto find = [](const char* className) -> QWidget* {
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && qstrcmp(t->metaObject()->className(), className) == 0)
                return t;
        return nullptr;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.className);
        view->SetCurrentData(row.on ? row.on : data);
        std::vector<QPointer<QWidget>> before;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                before.emplace_back(t);
        const auto open = [&] {
            row.open();
            Settle();
            return find(row.className);
        };
        QWidget* w = open();
        ASSERT_TRUE(w) << "not opened";
        CheckWindow(*w, row.rule, [&] { return open() == w; });
        progress.reset();
        windows.DestroyAll();
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && std::find(before.begin(), before.end(), t) == before.end())
                t->hide();
        Settle();
    }
    EXPECT_EQ(m_checked[Keys::Dropped], 11);
    EXPECT_EQ(m_checked[Keys::Dialog], 1);
}

// A left-button drag on the canvas from `from` to `to` (canvas points).
void DragOnCanvas(CTarqoView& view, QPoint from, QPoint to)
{
    auto send = [&view](QEvent::Type type, QPoint canvasPoint, Qt::MouseButtons held) {
        const QPointF local = canvasPoint - view.ScrollPosition();
        QMouseEvent e(type, local, view.viewport()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

TEST_F(WindowKeysTest, EveryModalDialogOfTheCommandsTakesTheKeysOfItsClass)
{
    const auto named = [](const char* id) {
        return [id](QDialog& d) -> QWidget* { return d.findChild<QPushButton*>(id); };
    };
    const auto edit = [](QDialog& d) { return EditIn(d); };
    const auto boxButton = [](QDialogButtonBox::StandardButton which) {
        return [which](QDialog& d) -> QWidget* { return d.findChild<QDialogButtonBox*>()->button(which); };
    };
    const std::function<void()> lpf = [&] { PageButton("1182")->click(); };
    const std::function<void()> bleach = [&] { PageButton("1354")->click(); };
    const std::function<void()> drift2 = [&] { PageButton("33020")->click(); };
    const std::function<void()> userFunc = [&] { PageButton("1185")->click(); };
    const std::function<void()> dataSep = [&] { frame->Actions().Action(ID_SEPARATE_DATA_FILE)->trigger(); };
    const std::function<void()> background = [&] { control->backgroundSet->click(); };
    // An area dragged over an empty spot of the canvas.
    const std::function<void()> areaAvi = [&] {
        const QPoint from = data->GetImageRect().bottomRight() + QPoint(200, 200);
        DragOnCanvas(*view, from, from + QPoint(80, 60));
    };
    const auto byName = [](const char* id) {
        return [id](QDialog& d) -> QWidget* { return d.findChild<QWidget*>(id); };
    };
    // A check box of the dialog (one without an edit).
    const auto checkBox = [](QDialog& d) -> QWidget* {
        for (QCheckBox* b : d.findChildren<QCheckBox*>())
            if (b->isVisible() && b->isEnabled())
                return b;
        return nullptr;
    };
    const std::function<void()> movieExport = [&] { control->movieExport->click(); };
    const std::function<void()> waveCsv = [&] { frame->OnCommand(ID_EXPORT_WAVE_CSV); };
    // The toolbar dialog opens from the user dialog's "User customize Toolbar".
    const std::function<void()> toolbar = [&] {
        guitest::WhenModal<QDialog>([](QDialog& users) { users.findChild<QPushButton*>("1671")->click(); },
                                    "CDlgUserSelect");
        frame->OnCommand(ID_USER_SELECT);
    };
    // The memory list's "Save As" of new, processed data asks which parts
    // to save.
    const std::function<void()> saveParts = [&] {
        data->m_state = DATA_STATE_NEW;
        if (data->m_history.empty()) {
            auto step = std::make_unique<RmHistoryEntry>();
            step->type = HIST_DF_FMAX;
            step->param1 = 1;
            data->m_history.push_back(std::move(step));
        }
        auto* memList = frame->findChild<CMemListView*>();
        ASSERT_TRUE(memList);
        memList->RefreshList();
        ASSERT_TRUE(memList->saveAsButton->isEnabled());
        memList->saveAsButton->click();
    };
    const std::vector<ModalKeyCase> cases = {
        // Dialogs without the filter: Return presses the focused button,
        // elsewhere OK; Escape cancels.
        {"CDlgLPF", lpf, "on OK", named("1"), kReturn, QDialog::Accepted},
        {"CDlgLPF", lpf, "on OK", named("1"), kEnter, QDialog::Accepted},
        {"CDlgLPF", lpf, "on Cancel", named("2"), kReturn, QDialog::Rejected},
        {"CDlgLPF", lpf, "in an edit", edit, kReturn, QDialog::Accepted},
        {"CDlgLPF", lpf, "on OK", named("1"), kEscape, QDialog::Rejected},
        {"CDlgAreaExport", areaAvi, "on OK", named("1"), kReturn, QDialog::Accepted},
        {"CDlgAreaExport", areaAvi, "on Cancel", named("2"), kReturn, QDialog::Rejected},
        {"CDlgAreaExport", areaAvi, "in an edit", edit, kReturn, QDialog::Accepted},
        {"CDlgAreaExport", areaAvi, "in an edit", edit, kEscape, QDialog::Rejected},
        {"CDlgMultiExport", movieExport, "on OK", named("1"), kReturn, QDialog::Accepted},
        {"CDlgMultiExport", movieExport, "on Cancel", named("2"), kReturn, QDialog::Rejected},
        {"CDlgMultiExport", movieExport, "on a check box", checkBox, kReturn, QDialog::Accepted},
        {"CDlgMultiExport", movieExport, "on a check box", checkBox, kEscape, QDialog::Rejected},
        {"CDlgExportWaveCSV", waveCsv, "on OK", named("1"), kEnter, QDialog::Accepted},
        {"CDlgExportWaveCSV", waveCsv, "on Cancel", named("2"), kReturn, QDialog::Rejected},
        {"CDlgExportWaveCSV", waveCsv, "on a check box", checkBox, kReturn, QDialog::Accepted},
        {"CDlgExportWaveCSV", waveCsv, "on OK", named("1"), kEscape, QDialog::Rejected},
        // Dialogs with the filter: nothing ends them but their buttons.
        {"CDlgBleach", bleach, "on OK", named("1"), kReturn, kOpen},
        {"CDlgBleach", bleach, "in an edit", edit, kReturn, kOpen},
        {"CDlgBleach", bleach, "in an edit", edit, kEscape, kOpen},
        {"CDlgDrift2", drift2, "on OK", named("1"), kEnter, kOpen},
        {"CDlgDrift2", drift2, "in an edit", edit, kReturn, kOpen},
        {"CDlgDrift2", drift2, "in an edit", edit, kEscape, kOpen},
        {"CDlgCalcUserFunc", userFunc, "on OK", named("1"), kReturn, kOpen},
        {"CDlgCalcUserFunc", userFunc, "in an edit", edit, kReturn, kOpen},
        {"CDlgCalcUserFunc", userFunc, "on Cancel", named("2"), kEscape, kOpen},
        {"CDlgDataSep", dataSep, "in an edit", edit, kReturn, kOpen},
        {"CDlgDataSep", dataSep, "in an edit", edit, kEscape, kOpen},
        {"CDlgHistgramBack", background, "on OK", boxButton(QDialogButtonBox::Ok), kReturn, kOpen},
        {"CDlgHistgramBack", background, "in an edit", edit, kReturn, kOpen},
        {"CDlgHistgramBack", background, "in an edit", edit, kEscape, kOpen},
        // The toolbar dialog keeps its keys: Escape is its own cancel.
        {"CDlgCustomToolBar", toolbar, "on Apply for Toolbar", named("1242"), kReturn, QDialog::Accepted},
        {"CDlgCustomToolBar", toolbar, "in the list", byName("1670"), kEscape, QDialog::Rejected},
        {"CDlgSelectDataSave", saveParts, "on OK", boxButton(QDialogButtonBox::Ok), kReturn, kOpen},
        {"CDlgSelectDataSave", saveParts, "in an edit", edit, kReturn, kOpen},
        {"CDlgSelectDataSave", saveParts, "in an edit", edit, kEscape, kOpen},
    };
    // OK of the area dialog goes on to the save dialog, which is cancelled.
    CheckModalKeyCases(cases, [&] {
        view->SetCurrentData(data);
        page->RefreshForSelection();
        control->ShowCurrentData();
    });
}

// The acquisition window binds the filter; the Brightness/Gain window it
// opens has keys of its own: outside its edits Return applies the markers to
// the camera's monitor (Gain1) and Escape closes it.
TEST_F(WindowKeysTest, TheBrightnessGainWindowKeepsItsKeysUnderTheAcquisitionWindow)
{
    CDlgAcquis* acquis = OpenAcquisitionWindow(0);
    ASSERT_TRUE(acquis && acquis->IsOpen());
    QPushButton* bright = acquis->findChild<QPushButton*>("1057");
    if (!bright)
        bright = ButtonIn(*acquis, "Bright/Gain(F3)");
    ASSERT_TRUE(bright && bright->isEnabled());
    bright->click();
    CDlgAcquisHistgram* h = acquis->HistogramWindow();
    ASSERT_TRUE(h && h->IsOpen() && h->isVisible());
    ASSERT_EQ(acquis->gain[0], 10);
    // The window the user works in (its edits tell by their focus).
    QApplication::setActiveWindow(h);
    ASSERT_EQ(QApplication::activeWindow(), h);

    // The gain marker dragged 100 pixels left: a steeper ramp.
    const int y = 150;
    QWidget* box = h->PictureBox();
    const int gx = h->model.gainMarker + 50;
    guitest::Mouse(box, QEvent::MouseButtonPress, QPoint(gx, y));
    guitest::Mouse(box, QEvent::MouseMove, QPoint(gx - 100, y));
    guitest::Mouse(box, QEvent::MouseButtonRelease, QPoint(gx - 100, y));
    const int marked = h->model.gain;
    ASSERT_GT(marked, 10);

    // Return in the gain edit applies nothing (the edit keeps its keys).
    ASSERT_TRUE(FocusOn(h->GainEdit()));
    guitest::KeyTo(h->GainEdit(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(acquis->gain[0], 10);
    EXPECT_TRUE(h->isVisible());

    // Return on a button (no default): the markers go to Gain1.
    QPushButton* set = ButtonIn(*h, "Set Value");
    ASSERT_TRUE(set);
    ASSERT_TRUE(FocusOn(set));
    guitest::KeyTo(set, Qt::Key_Return);
    // (The camera takes the nearest gain step it has.)
    EXPECT_TRUE(guitest::WaitFor([&] { return acquis->gain[0] > 10; }, 5000)) << acquis->gain[0];
    EXPECT_TRUE(h->isVisible());
    // Escape closes it; the acquisition window stays.
    guitest::KeyTo(set, Qt::Key_Escape);
    EXPECT_TRUE(guitest::WaitFor([&] { return !h->IsOpen() && !h->isVisible(); }, 5000));
    EXPECT_TRUE(acquis->IsOpen() && acquis->isVisible());
    // The acquisition window itself drops the keys.
    QPushButton* monitor = ButtonIn(*acquis, "Monitor(F2)");
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(FocusOn(monitor));
    for (const KeyPress& k : {kReturn, kEscape}) {
        guitest::KeyTo(monitor, k.key, k.modifiers);
        Settle();
        EXPECT_TRUE(acquis->IsOpen() && acquis->isVisible()) << k.name;
    }
    acquis->close();
    Settle();
    TheCamera().SetTransport(nullptr);
}

// The side windows of the acquisition window (a camera on line, the
// simulated one): each opened as the user opens it, each dropping the keys.
TEST_F(WindowKeysTest, TheSideWindowsOfTheAcquisitionWindowTakeTheKeysOfTheirClass)
{
    WatchModals();
    // Ticks the acquisition window's check box `text`.
    const auto tick = [](const char* text) {
        return [text](CDlgAcquis& a) {
            QCheckBox* box = nullptr;
            for (QCheckBox* b : a.findChildren<QCheckBox*>())
                if (b->text() == text)
                    box = b;
            ASSERT_TRUE(box && box->isEnabled()) << text;
            if (!box->isChecked())
                box->click();
        };
    };
    const struct {
        const char* className;
        int channel;
        std::function<void(CDlgAcquis&)> open;
        int averages = 1;
    } rows[] = {
        {"CDlgROI_Monitor", 0, tick("ROI Monitor")},
        {"CDlgDualProc", 2, tick("dual calculation process")},
        // The preview ticked, then a recording of two passes: the preview
        // shows from the first finished page until the recording ends.
        {"CDlgSpecialPreview", 0,
         [&](CDlgAcquis& a) {
             tick("show preview2(wave included)")(a);
             QPushButton* start = ButtonIn(a, "Acquisition(F5)");
             ASSERT_TRUE(start && start->isEnabled());
             start->click();
             // The engine's timer, ticked as the recording tests tick it.
             for (int k = 0; k < 20000 && !a.SpecialPreviewWindow()->IsOpen(); ++k)
                 a.Engine().OnTimer();
             ASSERT_TRUE(a.SpecialPreviewWindow()->IsOpen());
         },
         2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.className);
        CDlgAcquis* acquis = OpenAcquisitionWindow(row.channel, row.averages);
        ASSERT_TRUE(acquis && acquis->IsOpen());
        row.open(*acquis);
        Settle();
        QWidget* w = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && qstrcmp(t->metaObject()->className(), row.className) == 0)
                w = t;
        ASSERT_TRUE(w) << "not opened";
        CheckWindow(*w, Keys::Dropped, {});
        if (QPushButton* abort = ButtonIn(*acquis, "Abort"); abort && abort->isEnabled())
            abort->click();
        acquis->close();
        Settle();
        TheCamera().SetTransport(nullptr);
    }
    EXPECT_EQ(m_checked[Keys::Dropped], 3);
}

// ---- The default button each dialog's table names --------------------------

// The dialogs of the main window's commands whose tables name their default
// button: Return in an edit (or a list) presses it, Return on any other
// focused button presses that one, and no other button is ever the default.
TEST_F(WindowKeysTest, EveryCommandDialogTakesReturnOnTheDefaultButtonItsTableNames)
{
    const auto named = [](const char* id) {
        return [id](QDialog& d) -> QWidget* { return d.findChild<QWidget*>(id); };
    };
    const auto command = [&](CommandId id) { return std::function<void()>([this, id] { frame->OnCommand(id); }); };
    const std::function<void()> users = command(ID_USER_SELECT);
    const std::function<void()> refImage = command(ID_REF_IMAGE_SUBSTITUTE);
    const std::function<void()> backImage = command(ID_BACK_IMAGE_SUBSTITUTE);
    const std::function<void()> bmpBack = command(ID_IMPORT_BACK_BMP);
    const std::function<void()> averaging = command(ID_AVERAGING);
    const std::function<void()> bleach = [&] { PageButton("1354")->click(); };
    const std::vector<ModalKeyCase> cases = {
        // "Cancel" is the default of "User Select"; its other buttons take
        // Return when they have the focus.
        {"CDlgUserSelect", users, "in an edit", named("1294"), kReturn, QDialog::Rejected, "2", "2"},
        {"CDlgUserSelect", users, "on Apply", named("1"), kReturn, QDialog::Accepted, "2", "1"},
        // "Ref Image Substitute": "Cancel".
        {"CDlgRefImageChange", refImage, "in an edit", named("1169"), kReturn, QDialog::Rejected, "2", "2"},
        // "Substitute Back Image" and "Change background image as BMP": OK
        // (the first asks for a choice of data first; the second enables it
        // once a picture is chosen); the browse button takes Return when it
        // has the focus.
        {"CDlgSubstituteBackImage", backImage, "in the list", named("1484"), kReturn, kOpen, "1", "1"},
        {"CDlgChangeBackImgBMP", bmpBack, "on the browse button", named("1232"), kReturn, kOpen, "1", "1232", 1},
        {"CDlgChangeBackImgBMP", bmpBack, "in the file edit", named("1510"), kReturn, kOpen, "1", "", 0},
        // The averaging window: "Close".
        {"CDlgAveraging", averaging, "in an edit", named("1001"), kReturn, QDialog::Accepted, "1", "1"},
        // "Bleaching Remove" (keys dropped): its OK is the default all the same.
        {"CDlgBleach", bleach, "in an edit", [](QDialog& d) { return EditIn(d); }, kReturn, kOpen, "1", ""},
    };
    CheckModalKeyCases(cases, [&] {
        view->SetCurrentData(data);
        page->RefreshForSelection();
        control->ShowCurrentData();
    });

    // The display option window (keys dropped) names none: no button is
    // its default.
    control->ShowCurrentData();
    control->showOption->click();
    ASSERT_TRUE(control->OptionWindow().isVisible());
    EXPECT_EQ(DefaultsIn(control->OptionWindow()), "");
    control->OptionWindow().close();

    // The merge window (keys dropped): "Merge Exit" is its default.
    frame->OnCommand(ID_SHOW_MERGE_WINDOW);
    Settle();
    QWidget* merge = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->isVisible() && qstrcmp(t->metaObject()->className(), "CDlgMerge") == 0)
            merge = t;
    ASSERT_TRUE(merge);
    EXPECT_EQ(DefaultsIn(*merge), "1");
}

// The windows of the acquisition page whose tables name their default
// button. The cardiac dialog's is a hidden button: Return in its S1 and S2
// edits presses nothing (no save dialog opens), while its other buttons
// take Return when they have the focus. The sequencer's is "Start".
TEST_F(WindowKeysTest, TheAcquisitionDialogsTakeReturnOnTheDefaultButtonTheirTablesName)
{
    CAcquisView* acquisPage = ShowAcquisitionPage(0);
    ASSERT_TRUE(acquisPage);
    const std::function<void()> cardiac = [&] { ButtonIn(*acquisPage, "Cardiac")->click(); };
    const auto edit = [](int i) {
        return [i](QDialog& d) -> QWidget* { return static_cast<CDlgCardiac&>(d).s[i]; };
    };
    const auto named = [](const char* id) {
        return [id](QDialog& d) -> QWidget* { return d.findChild<QWidget*>(id); };
    };
    // The stimulation used, with S2: their edits take input.
    const auto useS2 = [](QDialog& d) {
        auto& dlg = static_cast<CDlgCardiac&>(d);
        if (!dlg.useBox->isChecked())
            dlg.useBox->click();
        if (!dlg.on[0]->isChecked())
            dlg.on[0]->click();
    };
    const std::vector<ModalKeyCase> cases = {
        {"CDlgCardiac", cardiac, "in S1", edit(0), kReturn, kOpen, "1335", "", 0, useS2},
        {"CDlgCardiac", cardiac, "in S2", edit(1), kReturn, kOpen, "1335", "", 0, useS2},
        {"CDlgCardiac", cardiac, "on Save to File", named("1334"), kReturn, kOpen, "1335", "1334", 1, useS2},
        {"CDlgCardiac", cardiac, "on OK", named("1"), kReturn, QDialog::Accepted, "1335", "1", 0, useS2},
    };
    CheckModalKeyCases(cases, [] {});

    // The acquisition window: "Acquisition(F5)" alone is its default button.
    QPushButton* openAcquis = ButtonIn(*acquisPage, "Open Acquisition Window");
    ASSERT_TRUE(openAcquis);
    openAcquis->click();
    CDlgAcquis* acquis = TheAcquisitionWindow();
    ASSERT_TRUE(acquis && acquis->IsOpen());
    EXPECT_EQ(DefaultsIn(*acquis), "10013");
    acquis->close();
    Settle();

    // The sequencer, a window of its own: "Start" (enabled as it opens)
    // alone is its default, and Return in its file edit presses it.
    QPushButton* autoExec = ButtonIn(*acquisPage, "AutoExec");
    ASSERT_TRUE(autoExec);
    autoExec->click();
    Settle();
    CDlgAcquisAuto* sequencer = TheSequencerWindow();
    ASSERT_TRUE(sequencer && sequencer->IsOpen() && sequencer->isVisible());
    EXPECT_EQ(DefaultsIn(*sequencer), "1214");
    ASSERT_TRUE(sequencer->startButton->isEnabled());
    ASSERT_TRUE(FocusOn(sequencer->fileBox));
    PressedButtons pressed(*sequencer);
    guitest::KeyTo(sequencer->fileBox, Qt::Key_Return);
    Settle();
    EXPECT_EQ(pressed.Names(), "1214");
    if (CDlgAcquis* acquis = TheAcquisitionWindow(); acquis && acquis->IsOpen())
        acquis->close();
    sequencer->close();
    Settle();
    TheCamera().SetTransport(nullptr);
}

}  // namespace
