// The window a modal message box or file dialog belongs to, and the window
// that comes back to the front when it ends.
//
// A box belongs to the window the user is working in, so that it opens
// over that window and, once answered, leaves that window in front: a box
// owned by the main window would lift the main window over the side window
// that asked (the acquisition window, a map's control window) and the next
// click would land on the canvas. A box owned by a window that is not on
// the screen (minimised, hidden, or above a minimised owner of its own)
// would stay invisible while the program waits for its answer: the nearest
// owner on the screen takes it instead.
//
// GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

namespace dialogs {

// True when the top-level `window` is on the screen for the user: shown,
// not minimised, and every window it stands above for the window manager
// (its transient parents) shown and not minimised either.
bool OnScreen(const QWidget& window);

// The owner of a modal box or dialog asked for while `active` is the active
// window: `active` when it is on the screen, else the nearest window of its
// owners (its parent widgets' windows) that is; else `fallback` when it is
// on the screen; else the program's main window (the first top-level window
// on the screen that has no owner); else none (the box stands on its own).
QWidget* ModalOwner(QWidget* active, QWidget* fallback = nullptr);

// Makes the top-level `window` stand above the window of `owner` for the
// window manager (transient for it): the window manager keeps it in front of
// that window whatever the user clicks there, raises it with it and takes it
// off the screen with it. Both get their platform windows here if they have
// none yet. Called before `window` is shown (the window manager reads the
// relation when the window is mapped); nothing when `owner`'s window is
// `window` itself or stands above `window` already. The window manager
// learns the relation of dialog and tool windows only (a plain window
// stands on its own).
void StandAbove(QWidget& window, QWidget& owner);

// A window held off the screen (Qt::WA_DontShowOnScreen) while the window it
// stands above was not yet on the screen comes onto the screen: hidden and
// shown again as it was, so that the window manager maps it now, after its
// owner.
void ShowHeld(QWidget& window);

// ModalOwner of the application's active window; but of the window the
// last box put in front again until that window is active or the user acts
// (a box that follows another at once, while the window manager may still
// activate a window of its own choice).
QWidget* ModalOwnerNow(QWidget* fallback = nullptr);

// A busy window shows the program at work (a progress bar, a copy in
// progress) and takes no answer. A message box or question asked while one
// is on the screen stands above it for the window manager, whatever the
// box's owner: a busy window that stays in front of its owner (and one that
// stays on top of every window) would otherwise cover the box that has the
// keyboard focus. Marked once, when the window is made.
void MarkBusyWindow(QWidget& window);

// The busy window on the screen that a box asked now stands above: the one
// marked last of those shown (null: none).
QWidget* ShownBusyWindow();

// Makes the top-level `box` (not shown yet) stand above the busy window on
// the screen, if there is one; its owner stays its parent widget.
void StandAboveBusyWindow(QWidget& box);

// Brings `owner` to the front again and makes it the active window, when it
// still exists and is on the screen: called once its modal box or dialog
// has ended. Alive, it does so at its end, and asks once more a moment
// later if the window manager activated another window meanwhile.
class FrontAgainAfterModal {
public:
    explicit FrontAgainAfterModal(QWidget* owner);
    ~FrontAgainAfterModal();
    FrontAgainAfterModal(const FrontAgainAfterModal&) = delete;
    FrontAgainAfterModal& operator=(const FrontAgainAfterModal&) = delete;

private:
    QPointer<QWidget> m_owner;
};

}  // namespace dialogs
