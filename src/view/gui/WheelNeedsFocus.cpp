#include "view/gui/WheelNeedsFocus.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

void WheelNeedsFocus::Install(QWidget& root)
{
    auto* watcher = new WheelNeedsFocus(&root);
    watcher->Watch(&root);
}

bool WheelNeedsFocus::NeedsFocus(const QWidget& widget)
{
    if (qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget))
        return true;
    if (!qobject_cast<const QAbstractSlider*>(&widget))
        return false;
    for (QWidget* p = widget.parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p))
            return area->verticalScrollBar() != &widget && area->horizontalScrollBar() != &widget;
    return true;
}

namespace {

// A wheel over a control that takes the focus by the wheel would give it the
// focus before the control sees the wheel: such a control takes the focus
// by a click or Tab only.
void NoFocusByWheel(QObject* object)
{
    if (!object->isWidgetType())
        return;
    auto* w = static_cast<QWidget*>(object);
    if (w->focusPolicy() == Qt::WheelFocus && WheelNeedsFocus::NeedsFocus(*w))
        w->setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

bool WheelNeedsFocus::eventFilter(QObject* watched, QEvent* event)
{
    // A widget added while it was being made is known for what it is once
    // it is polished.
    if (event->type() == QEvent::Polish)
        NoFocusByWheel(watched);
    if (event->type() == QEvent::ChildAdded) {
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child)
            Watch(child);
        return false;
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (!w->hasFocus() && NeedsFocus(*w)) {
            // Not taken here: the page's scroll area scrolls, or (none) the
            // wheel goes on to the parents.
            for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
                if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                    const auto* wheel = static_cast<QWheelEvent*>(event);
                    QWidget* viewport = area->viewport();
                    const QPointF at = w->mapTo(viewport, wheel->position());
                    QWheelEvent onPage(at, wheel->globalPosition(), wheel->pixelDelta(),
                                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                                       wheel->phase(), wheel->inverted(), wheel->source(),
                                       wheel->pointingDevice());
                    QCoreApplication::sendEvent(viewport, &onPage);
                    return true;
                }
            event->ignore();
            return true;
        }
    }
    return false;
}

void WheelNeedsFocus::Watch(QObject* object)
{
    if (object == this)
        return;
    object->removeEventFilter(this);
    object->installEventFilter(this);
    NoFocusByWheel(object);
    for (QObject* child : object->children()) Watch(child);
}
