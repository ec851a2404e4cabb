#include "platform/gui/DialogKeys.h"

#include "platform/gui/DialogButton.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace dialogs {

namespace {

// A key press of Return, keypad Enter or Escape, alone or with Shift or Ctrl.
bool IsEnterOrEscapePress(const QEvent* event)
{
    if (!event || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const int k = key->key();
    if (k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Escape)
        return false;
    const Qt::KeyboardModifiers other =
        key->modifiers() & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::KeypadModifier);
    return other == Qt::NoModifier;
}

// Watches the window and everything below it. A watched object's children
// to come are watched as they are added (a control built on opening, a
// child of a child), so the keys reach no widget of the window unfiltered.
class EnterEscFilter final : public QObject {
public:
    explicit EnterEscFilter(QWidget& window) : QObject(&window), m_window(window)
    {
        Watch(&window);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The keys never reach a button: none is to become the default by
        // itself as the window shows.
        if (watched == &m_window && event->type() == QEvent::Show && !event->spontaneous()) {
            KeepDefaultButton(m_window);
            return false;
        }
        if (event->type() == QEvent::ChildAdded) {
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child != this)
                Watch(child);
            return false;
        }
        if (IsEnterOrEscapePress(event) && InTheWindow(watched)) {
            event->accept();
            return true;
        }
        return false;
    }

private:
    void Watch(QObject* object)
    {
        object->removeEventFilter(this);
        object->installEventFilter(this);
        for (QObject* child : object->children())
            if (child != this)
                Watch(child);
    }

    // `object` is the window or a widget of it. A window of its own below it
    // (a side window it opens, a message box, a file dialog) is not: it keeps
    // its own keys.
    bool InTheWindow(const QObject* object) const
    {
        const auto* widget = qobject_cast<const QWidget*>(object);
        return widget && widget->window() == &m_window;
    }

    QWidget& m_window;
};

}  // namespace

void IgnoreEnterEsc(QWidget& window)
{
    new EnterEscFilter(window);  // a child of the window: it goes with it
}

}  // namespace dialogs
