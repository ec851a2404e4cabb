// The context menus of the canvas and of the Control page open with their
// right edge at the pointer, so that they extend to its left; the window
// system still keeps a menu on the screen.
#pragma once

#include <QMenu>
#include <QPoint>

inline QAction* ExecRightAligned(QMenu& menu, QPoint globalPoint)
{
    menu.ensurePolished();
    return menu.exec(QPoint(globalPoint.x() - menu.sizeHint().width(), globalPoint.y()));
}
