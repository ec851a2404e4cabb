// The lock-key panes of a companion program's status bar: "CAP", "NUM" and
// "SCRL" after the message pane, each showing its text while its lock key is
// on and standing empty (the same width) while it is off.
//
// The state is the X server's keyboard lights (Caps Lock 1, Num Lock 2,
// Scroll Lock 3), read when a key goes down or up in the program and when
// one of its windows becomes active, so a lock changed in another program
// shows as soon as the user comes back. Where there is no X server (another
// platform) the panes stay empty.
//
// GUI thread only.
#pragma once

class QStatusBar;

namespace dialogs {

// Adds the three panes to `bar` (once) and keeps them up to date while the
// bar lives.
void AddLockIndicators(QStatusBar& bar);

}  // namespace dialogs
