// The base of every modeless window of Falvora (analysis windows, editors).
//
// What it gives each window, once for all:
//  * Measurement: the window holds its measurement by registry id (SetData,
//    GetData), never by pointer, and hears when it goes away
//    (OnDataRemoved, while the measurement still exists; by default the
//    window closes).
//  * Messages: the window registers with the document's message hub
//    (HubId()); its owner (the window set) receives its closed message.
//  * Keys: Return, keypad Enter and Escape are dropped on the window and on
//    every widget of it (dialogs::IgnoreEnterEsc, the filter the modal
//    dialogs that must not close on them use too): they press no button,
//    close nothing and put no line break into an edit; any other window
//    (a side window the window opens, a dialog or message box over it)
//    keeps its own keys. A window whose dialog keys must work opts out
//    (Options::keyFilter); it then has the usual dialog keys: Return on a
//    focused push button presses it, elsewhere it runs the window's OK (its
//    default button, dialogs::DefaultButton: the one made with
//    dialogs::MakeDefaultButton, else its OK button, id 1; without one
//    accept(), which does nothing unless the window has an OK command of its
//    own), and Escape is the window's cancel (reject(): the close below).
//    Only that default button is ever the window's default: no other push
//    button takes Return unless it has the focus.
//  * Openings: each opening starts from the window's template, as a window
//    made afresh would: what its controls showed when they were built
//    (their text, check, selection, entries, range, enabled and shown
//    state; dialogs::ControlTemplate), noted at the first opening and put
//    back before OnInitDialog at every later one. So a control that the
//    window's opening steps do not set shows what it was built with, never
//    what the last opening left; only the window object's own members last
//    from one opening to the next. Build every control's starting state in
//    the constructor, and what depends on settings or the measurement in
//    OnInitDialog. A control whose content is meant to last between
//    openings is named with KeepAcrossOpenings (from the constructor).
//  * Closing, one way only: the close box, OnCloseButton (the handler a
//    window binds to its "Close" or "Cancel" button) and reject() all reach
//    closeEvent, the one close handling: OnClose stores settings and frees
//    buffers, then the closed message goes to the owner once per opening,
//    and the owner destroys the window (DestroyWindow), which hides it; the
//    object stays with its settings for the next opening. A window with no
//    owner or no closed message destroys itself.
//  * Windows that must not be lost (Options::closeRequest): a window that
//    only tells its owner (its close box posts the closed message and the
//    window stays until the owner destroys it), and a window without a close
//    box, which refuses the window manager's close request (Alt+F4, the
//    close button a window manager adds anyway). Either way it stays shown.
//  * Stacking: the window stands above the window that owns it (its parent
//    widget's window), and its panels stand above it (its child windows,
//    and the windows it names by AddPanel): the window manager keeps each
//    in front of its owner whatever the user clicks there, and raises it
//    with its owner. The relation is given as a window is shown (a panel
//    and a window that stands above another are dialog or tool windows: the
//    window manager stacks only those by their owner). A panel shown while
//    the window is being opened waits off the screen until the window is
//    shown: the window manager learns of the window first.
//
// GUI thread only.
#pragma once

#include "view/DataRegistry.h"
#include "view/MessageHub.h"

#include "platform/gui/ControlTemplate.h"

#include <QDialog>
#include <QPointer>

#include <functional>

#include <cstdint>
#include <vector>

class CRmData;
class CTarqoDoc;
class QCloseEvent;
class QEvent;
class QKeyEvent;
class QPushButton;

class CModelessWindow : public QDialog, public view::PrivateMessageReceiver {
    Q_OBJECT
public:
    struct Options {
        // The private message that tells the owner the window closed (0: none).
        std::uint32_t closedMessage = 0;
        // Its w value.
        std::intptr_t closedW = 0;
        // Sent (handled before close returns) instead of posted.
        bool sendClosed = false;
        // Drops Return, Enter and Escape key presses (see above).
        bool keyFilter = true;
        // Create refuses without a measurement.
        bool needsData = true;
        // What a close request does.
        enum class CloseRequest {
            Closes,        // the one close handling above
            NotifiesOnly,  // the closed message goes to the owner, the window
                           // stays; without owner or message it closes
            Refused,       // no close box (dialogs::WithoutCloseBox): the
                           // window manager's request does what
                           // ClosesWithOwner names (nothing by default);
                           // only the program closes the window
        };
        CloseRequest closeRequest = CloseRequest::Closes;
    };

    ~CModelessWindow() override;

    CTarqoDoc& Doc() const { return m_doc; }

    // The measurement the window works on (held by id; null once removed).
    void SetData(CRmData* data);
    CRmData* GetData() const { return m_data.Get(); }
    view::DataId GetDataId() const { return m_data.Id(); }

    // Opens the window (OnInitDialog, then shown); false when it is open
    // already (it is not raised or rebound) or when it needs a measurement
    // and has none.
    bool Create();
    bool IsOpen() const { return m_open; }
    // Destroys the window: OnDestroyWindow, then hidden; the object stays.
    void DestroyWindow();

    // The handler of a window's close (or cancel) button: the same close as
    // the close box.
    void OnCloseButton();
    // The dialog's cancel (also Escape where the keys are not filtered) goes
    // through the same close.
    void reject() override;
    // The window's OK command (Return where the keys are not filtered and
    // the window has no OK button): nothing, unless the window has an OK
    // command and overrides it.
    void accept() override;

    // Who receives the closed message (the window set sets itself).
    void SetOwner(view::ReceiverId owner) { m_owner = owner; }
    view::ReceiverId Owner() const { return m_owner; }
    std::uint32_t ClosedMessage() const { return m_options.closedMessage; }
    std::intptr_t ClosedW() const { return m_options.closedW; }
    view::ReceiverId HubId() const { return m_registration.Id(); }
    bool FiltersKeys() const { return m_options.keyFilter; }

    // `panel` (a window the window shows beside itself that is not its
    // child: a map, a graph) stands above it from its next showing on.
    void AddPanel(QWidget& panel);

    // Messages to the window (none by default).
    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;

protected:
    CModelessWindow(CTarqoDoc& doc, QWidget* parent, Options options);

    // Builds the window's content for one opening (its measurement is set;
    // its controls show their template).
    virtual void OnInitDialog() = 0;
    // `control` keeps what it shows from one opening to the next (it is left
    // out of the template). From the constructor.
    void KeepAcrossOpenings(QWidget& control) { m_template.Keep(control); }
    // A window without a close box (CloseRequest::Refused): what a close
    // request of the window manager does all the same, such as its owner's
    // close, so that the pair closes together.
    void ClosesWithOwner(std::function<void()> ownerClose) { m_ownerClose = std::move(ownerClose); }
    // The close handling of the window itself: stores settings, frees
    // buffers. Runs once per close, before the closed message.
    virtual void OnClose() {}
    // The last release of one opening, when the owner destroys the window.
    virtual void OnDestroyWindow() {}
    // The measurement is about to be deleted (it still exists; GetData()
    // already answers null). By default the window closes.
    virtual void OnDataRemoved(CRmData* data);

    void closeEvent(QCloseEvent* event) final;
    // Return that no widget took runs the window's OK (see Keys above);
    // every other key as in any dialog.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    // The window's default button (dialogs::DefaultButton), where it is shown.
    QPushButton* OkButton() const;
    // `object` is a panel of the window (a child window, or one added).
    bool IsPanel(const QObject* object) const;
    // Puts the waiting panels on the screen.
    void ShowWaitingPanels();

    CTarqoDoc& m_doc;
    Options m_options;
    view::DataRef m_data;
    view::ReceiverId m_owner = view::kNoReceiver;
    bool m_open = false;
    bool m_closedSent = false;
    std::vector<QPointer<QWidget>> m_panels;
    // Panels shown while the window was being opened: off the screen until
    // the window is shown.
    std::vector<QPointer<QWidget>> m_waiting;
    // What the controls show as built (noted at the first opening).
    dialogs::ControlTemplate m_template;
    std::function<void()> m_ownerClose;
    view::DataRegistry::Subscription m_removal;
    view::ReceiverRegistration m_registration;
};
