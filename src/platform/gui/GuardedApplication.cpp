#include "platform/gui/GuardedApplication.h"

#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QAction>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <new>

namespace platform {

namespace {

// The clipboard (or the X selection) offers at least one format to paste.
bool HoldsSomething(QClipboard::Mode mode)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    return data && !data->formats().isEmpty();
}

// The editable multi-line edit that `w` is, or whose viewport it is.
QAbstractScrollArea* EditableEditOf(QObject* o)
{
    auto* w = qobject_cast<QWidget*>(o);
    if (!w)
        return nullptr;
    auto* edit = qobject_cast<QAbstractScrollArea*>(w);
    if (!edit) {
        edit = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (!edit || edit->viewport() != w)
            return nullptr;
    }
    if (auto* t = qobject_cast<QTextEdit*>(edit))
        return t->isReadOnly() ? nullptr : edit;
    if (auto* p = qobject_cast<QPlainTextEdit*>(edit))
        return p->isReadOnly() ? nullptr : edit;
    return nullptr;
}

// The clipboard a paste key pastes, as the text control picks it: the
// selection for Ctrl+Shift+Insert where there is one.
QClipboard::Mode PasteKeyMode(const QKeyEvent& key)
{
    if (QGuiApplication::clipboard()->supportsSelection() && key.key() == Qt::Key_Insert &&
        key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
        return QClipboard::Selection;
    return QClipboard::Clipboard;
}

// The Paste item of an edit's context menu pastes through the guard: the
// clipboard may have lost its owner while the menu was open.
void GuardContextMenuPaste(QMenu& menu)
{
    QAbstractScrollArea* edit = EditableEditOf(menu.parentWidget());
    if (!edit)
        return;
    for (QAction* paste : menu.actions()) {
        if (paste->objectName() != QLatin1String("edit-paste") || paste->property("qvPasteGuarded").toBool())
            continue;
        bool unhooked = false;
        for (QObject* control : edit->children())
            if (control->inherits("QWidgetTextControl"))
                unhooked = QObject::disconnect(paste, nullptr, control, nullptr) || unhooked;
        if (!unhooked)
            continue;
        paste->setProperty("qvPasteGuarded", true);
        QObject::connect(paste, &QAction::triggered, edit, [edit] {
            if (HoldsSomething(QClipboard::Clipboard))
                QMetaObject::invokeMethod(edit, "paste");
        });
    }
}

// True when the event is a paste into a multi-line edit of a clipboard that
// holds nothing: it is dropped. A context menu being shown gets its Paste
// item guarded on the way.
bool StopsEmptyPaste(QObject* receiver, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        return EditableEditOf(receiver) && key.matches(QKeySequence::Paste) &&
               !HoldsSomething(PasteKeyMode(key));
    }
    case QEvent::MouseButtonRelease: {
        const auto& mouse = static_cast<const QMouseEvent&>(*event);
        return mouse.button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
               EditableEditOf(receiver) && !HoldsSomething(QClipboard::Selection);
    }
    case QEvent::Show:
        if (auto* menu = qobject_cast<QMenu*>(receiver))
            GuardContextMenuPaste(*menu);
        return false;
    default:
        return false;
    }
}

}  // namespace

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    text::KeepCNumbers();
    StartWorkerThreads();
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        if (StopsEmptyPaste(receiver, event))
            return true;
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        msg::Report(OutOfMemoryText());
        return false;
    }
}

}  // namespace platform
