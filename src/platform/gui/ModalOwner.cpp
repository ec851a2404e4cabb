#include "platform/gui/ModalOwner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace dialogs {
namespace {

constexpr int kFrontAgainMs = 150;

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

// The window the last box put in front again, until it is the active
// window, the user acts (a key or a mouse button) or the program brings
// another window forward (raises it, or opens a window that is not a box).
// Until then the window manager may still be activating another window (its
// own choice once the box went away), and a box that follows at once (an
// error after a save dialog) belongs to this window all the same.
class PendingFront : public QObject {
public:
    QPointer<QWidget> window;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (window && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress ||
                       BringsAnotherForward(watched, *event)))
            window = nullptr;
        return QObject::eventFilter(watched, event);
    }

private:
    bool BringsAnotherForward(QObject* watched, const QEvent& event) const
    {
        const bool forward = event.type() == QEvent::ZOrderChange ||
                             (event.type() == QEvent::Show && !event.spontaneous());
        if (!forward || !watched->isWidgetType())
            return false;
        const auto* w = static_cast<const QWidget*>(watched);
        return w->isWindow() && w != window && !w->isModal() && CanOwn(*w);
    }
};

PendingFront& Pending()
{
    static PendingFront* pending = [] {
        auto* p = new PendingFront;
        qApp->installEventFilter(p);
        return p;
    }();
    return *pending;
}

// Brings `window` to the front and asks for its activation.
void ToFront(QWidget& window)
{
    window.raise();
    window.activateWindow();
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

void StandAbove(QWidget& window, QWidget& owner)
{
    QWidget* top = owner.window();
    if (!window.isWindow() || top == &window)
        return;
    top->winId();
    window.winId();
    QWindow* above = window.windowHandle();
    QWindow* below = top->windowHandle();
    if (!above || !below)
        return;
    // No circle: an owner that stands above the window keeps its place.
    for (const QWindow* t = below; t; t = t->transientParent())
        if (t == above)
            return;
    above->setTransientParent(below);
}

void ShowHeld(QWidget& window)
{
    const bool shown = window.isVisible();
    window.hide();
    window.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (shown)
        window.show();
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
    QWidget* active = QApplication::activeWindow();
    PendingFront& pending = Pending();
    if (pending.window && (pending.window == active || !OnScreen(*pending.window)))
        pending.window = nullptr;
    return ModalOwner(pending.window ? pending.window.data() : active, fallback);
}

namespace {

std::vector<QPointer<QWidget>>& BusyWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

}  // namespace

void MarkBusyWindow(QWidget& window)
{
    std::vector<QPointer<QWidget>>& busy = BusyWindows();
    std::erase_if(busy, [&](const QPointer<QWidget>& w) { return !w || w == &window; });
    busy.emplace_back(&window);
}

QWidget* ShownBusyWindow()
{
    std::vector<QPointer<QWidget>>& busy = BusyWindows();
    std::erase_if(busy, [](const QPointer<QWidget>& w) { return !w; });
    for (auto it = busy.rbegin(); it != busy.rend(); ++it)
        if ((*it)->isWindow() && OnScreen(**it))
            return *it;
    return nullptr;
}

void StandAboveBusyWindow(QWidget& box)
{
    QWidget* busy = ShownBusyWindow();
    if (!busy || busy == box.window())
        return;
    // The box keeps its owner (its parent widget, which centres it and
    // owns it); only the window manager's relation changes.
    StandAbove(box, *busy);
}

FrontAgainAfterModal::FrontAgainAfterModal(QWidget* owner) : m_owner(owner) {}

FrontAgainAfterModal::~FrontAgainAfterModal()
{
    if (!m_owner || !OnScreen(*m_owner))
        return;
    ToFront(*m_owner);
    Pending().window = m_owner;
    // The window manager may hand the focus on by its own choice once the
    // box is gone (a tool window is passed over): ask once more after that.
    QTimer::singleShot(kFrontAgainMs, m_owner, [owner = m_owner] {
        if (owner && Pending().window == owner && !QApplication::activeModalWidget() &&
            QApplication::activeWindow() != owner && OnScreen(*owner))
            ToFront(*owner);
    });
}

}  // namespace dialogs
