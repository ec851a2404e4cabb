#include "platform/gui/ModalOwner.h"

#include <QApplication>
#include <QWindow>

namespace dialogs {
namespace {

// Windows that never own a box: menus, tool tips, the splash picture.
bool CanOwn(const QWidget& window)
{
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default: return true;
    }
}

// The window of `w`'s owner (its parent widget), if any.
QWidget* OwnerOf(const QWidget& w)
{
    return w.parentWidget() ? w.parentWidget()->window() : nullptr;
}

}  // namespace

bool OnScreen(const QWidget& window)
{
    if (!window.isVisible() || window.isMinimized())
        return false;
    // A window manager takes a window off the screen together with the
    // window it stands above.
    const QWindow* handle = window.windowHandle();
    for (const QWindow* t = handle ? handle->transientParent() : nullptr; t; t = t->transientParent())
        if (!t->isVisible() || (t->windowStates() & Qt::WindowMinimized))
            return false;
    return true;
}

QWidget* ModalOwner(QWidget* active, QWidget* fallback)
{
    for (QWidget* w = active ? active->window() : nullptr; w; w = OwnerOf(*w))
        if (CanOwn(*w) && OnScreen(*w))
            return w;
    if (fallback && CanOwn(*fallback->window()) && OnScreen(*fallback->window()))
        return fallback->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w->windowType() == Qt::Window && OnScreen(*w))
            return w;
    return nullptr;
}

QWidget* ModalOwnerNow(QWidget* fallback)
{
    return ModalOwner(QApplication::activeWindow(), fallback);
}

FrontAgainAfterModal::FrontAgainAfterModal(QWidget* owner) : m_owner(owner) {}

FrontAgainAfterModal::~FrontAgainAfterModal()
{
    if (!m_owner || !OnScreen(*m_owner))
        return;
    m_owner->raise();
    m_owner->activateWindow();
}

}  // namespace dialogs
