/*
 * Routes key presses from a side panel's widgets to the view's key table through one event filter.
 * Install makes the filter a child of the panel, Watch spreads it over the object tree, and
 * ChildAdded events extend it to later children. For a key press, eventFilter decides whether the
 * control or the table gets it.
 */
#include "view/gui/SidePanelKeys.h"

#include "view/gui/CTarqoView.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

void SidePanelKeys::Install(QWidget& panel, CTarqoView& view)
{
    auto* watcher = new SidePanelKeys(&panel, view);
    watcher->Watch(&panel);
}

bool SidePanelKeys::EditsText(const QObject* widget)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

bool SidePanelKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // The child may still be under construction, so it is handled as a plain QObject here;
        // EditsText looks at its type only when a key comes.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child)
            Watch(child);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The controls keep the arrows and a text edit its Delete; the view's
    // key table takes every other key it has, by its own rule for Shift,
    // Ctrl and Alt.
    const int k = key->key();
    const bool arrow = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
    // RunTableKey must stand last: calling it already runs the command.
    if (arrow || (k == Qt::Key_Delete && EditsText(watched)) || !m_view.RunTableKey(k, key->modifiers()))
        return false;
    event->accept();
    return true;
}

void SidePanelKeys::Watch(QObject* object)
{
    // The watcher is itself a child of the panel, so the walk meets it.
    if (object == this)
        return;
    object->removeEventFilter(this);
    object->installEventFilter(this);
    for (QObject* child : object->children()) Watch(child);
}
