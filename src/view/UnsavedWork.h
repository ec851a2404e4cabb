// The one test of whether emptying or replacing the canvas would lose work,
// and the question asked before it does. Every path that empties or
// replaces the canvas asks it: New, Open, the recent files, canvas files
// dropped or handed over by another program, the exit (menu, close box,
// window manager) and the end of the desktop session.
#pragma once

class CTarqoDoc;

namespace view {

// The canvas changed since it was emptied, read or written (m_modified), or
// a measurement on it holds data that exists in no file
// (rm::HoldsUnsavedData: acquired, received, computed, or processed since
// its last save).
bool HasUnsavedWork(const CTarqoDoc& doc);

// With unsaved work, asks "Warning : Canvas is closed without saving." (OK,
// Cancel). True when nothing is unsaved or the user chose OK; false on
// Cancel, and then the caller changes nothing.
bool AskToDiscardUnsavedWork(const CTarqoDoc& doc);

}  // namespace view
