// What a window's controls show when the window is made: its template.
//
// A window that is hidden when it closes and shown again at its next opening
// keeps its widgets, and with them whatever the last opening left in them. A
// window that is made afresh at each opening starts instead from what its
// controls are built with. ControlTemplate gives the first behaviour the
// second one: Record notes, once, the state of every control of the window as
// it is built; Restore puts that state back before the window's own opening
// steps run again. Only the window object's own members (and what its
// opening steps put into the controls) then last from one opening to the
// next.
//
// The state noted per control:
//  * every widget: enabled (as set on it, not as inherited) and shown or
//    hidden (as set on it);
//  * a button: its text and, checkable, its check (radio buttons of a group
//    too, also when the template checks none of them);
//  * a label: its text or picture;
//  * a line edit: its text and whether it is read-only; a multi-line edit:
//    its plain text and whether it is read-only;
//  * a combo box: its entries (text and data), the current entry and, when
//    editable, the text typed;
//  * a spin box, slider or scroll bar: its range, steps and value;
//  * a list or table of items: its items and the current one;
//  * a check group box: its check; a tab widget or stacked widget: its page;
//    a progress bar: its range and value;
//  * the window's title.
// Widgets inside a compound control (a combo box's edit, a spin box's edit,
// a list's scroll bars) follow their control. Other windows (a child window,
// a panel) are left alone: they have their own openings. Widgets made after
// Record are left as they stand. Signals stay blocked while the state goes
// back: no handler of the window runs, as none runs while a window is made.
//
// GUI thread only.
#pragma once

#include <QPointer>

#include <memory>
#include <vector>

class QWidget;

namespace dialogs {

class ControlTemplate {
public:
    ControlTemplate();
    ~ControlTemplate();
    ControlTemplate(const ControlTemplate&) = delete;
    ControlTemplate& operator=(const ControlTemplate&) = delete;

    // `control` (and what it holds) keeps what it shows from one opening to
    // the next: Record leaves it out. Before Record.
    void Keep(QWidget& control);
    // Notes the state of `window` and of every control of it.
    void Record(QWidget& window);
    bool Recorded() const;
    // Puts the noted state back (nothing before Record).
    void Restore();
    // An opening of `window`: Restore, or Record at the first one.
    void Open(QWidget& window)
    {
        if (Recorded())
            Restore();
        else
            Record(window);
    }

private:
    struct State;
    std::unique_ptr<State> m_state;
    std::vector<QPointer<QWidget>> m_kept;
};

}  // namespace dialogs
