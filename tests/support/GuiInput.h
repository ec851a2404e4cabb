// Input events for GUI tests.
#pragma once

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

namespace guitest {

// A left-button press, move (button held) or release at p in w.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint p)
{
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The window manager's close request (WM_DELETE_WINDOW: the title bar's
// close button, Alt+F4) to a shown top-level window: the close event reaches
// the window's platform window, as from the window system. True when the
// window accepted it (it closes).
inline bool WindowManagerClose(QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle)
        return false;
    QCloseEvent e;
    QApplication::sendEvent(handle, &e);
    return e.isAccepted();
}

// A left-button click at p in w delivered as the window system does: to
// w's top-level window, which hands it to the widget under the pointer and
// gives the keyboard focus by the widgets' focus policies.
inline void ClickAt(QWidget* w, QPoint p)
{
    QWidget* top = w->window();
    const QPointF inTop = w->mapTo(top, QPointF(p));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, inTop, inTop, top->mapToGlobal(inTop), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(top->windowHandle(), &e);
    }
}

// The pointer moved to p in w with no button held, as the window system
// delivers it: to w's top-level window, which tells the widgets the pointer
// leaves and enters.
inline void PointerTo(QWidget* w, QPoint p)
{
    QWidget* top = w->window();
    const QPointF inTop = w->mapTo(top, QPointF(p));
    QMouseEvent e(QEvent::MouseMove, inTop, inTop, top->mapToGlobal(inTop), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &e);
}

// A key pressed and released as the window system delivers it: to w's
// top-level window, which hands it to the widget with the keyboard focus
// there (the window itself when none has it).
inline void KeyTo(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* top = w->window();
    QString text;  // what the key types
    switch (key) {
    case Qt::Key_Tab: text = QStringLiteral("\t"); break;
    case Qt::Key_Space: text = QStringLiteral(" "); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: text = QStringLiteral("\r"); break;
    case Qt::Key_Escape: text = QString(QChar(27)); break;
    default: break;
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent e(type, key, modifiers, text);
        QApplication::sendEvent(top->windowHandle(), &e);
    }
}

// One notch of the mouse wheel (down) with the pointer at p in w, delivered
// as the window system does: to w's top-level window, which hands it to the
// widget under the pointer and on to its parents while none takes it.
inline void WheelAt(QWidget* w, QPoint p, int notches = -1)
{
    QWidget* top = w->window();
    const QPointF inTop = w->mapTo(top, QPointF(p));
    QWheelEvent e(inTop, top->mapToGlobal(inTop), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(top->windowHandle(), &e);
}

// Where the scroll bar's style draws one of its parts (the thumb, the
// groove, the page areas beside the thumb).
inline QRect ScrollBarPart(const QScrollBar& bar, QStyle::SubControl part)
{
    QStyleOptionSlider opt;
    opt.initFrom(&bar);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = bar.orientation();
    opt.minimum = bar.minimum();
    opt.maximum = bar.maximum();
    opt.sliderPosition = bar.sliderPosition();
    opt.sliderValue = bar.value();
    opt.singleStep = bar.singleStep();
    opt.pageStep = bar.pageStep();
    opt.upsideDown = bar.invertedAppearance();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &opt, part, &bar);
}

// One row of a table of presses beside a scroll bar's thumb: the bar's
// position as its window opens, after a press below (right of) the thumb and
// after a press above (left of) it.
struct BarPresses {
    int opening, afterDown, afterUp;
};

// Presses below and then above the thumb of `bar`, as a user does, and checks
// the positions; the bar must leave room for both beside a thumb that shows.
inline void ExpectPagesBesideTheThumb(QScrollBar& bar, const BarPresses& p)
{
    const auto length = [&](const QRect& r) { return bar.orientation() == Qt::Vertical ? r.height() : r.width(); };
    EXPECT_EQ(bar.sliderPosition(), p.opening);
    EXPECT_GE(length(ScrollBarPart(bar, QStyle::SC_ScrollBarGroove)),
              2 * length(ScrollBarPart(bar, QStyle::SC_ScrollBarSlider)));
    const QRect below = ScrollBarPart(bar, QStyle::SC_ScrollBarAddPage);
    ASSERT_FALSE(below.isEmpty());
    ClickAt(&bar, below.center());
    EXPECT_EQ(bar.sliderPosition(), p.afterDown);
    const QRect above = ScrollBarPart(bar, QStyle::SC_ScrollBarSubPage);
    ASSERT_FALSE(above.isEmpty());
    ClickAt(&bar, above.center());
    EXPECT_EQ(bar.sliderPosition(), p.afterUp);
}

// A point in the trough of the vertical slider s near its top (`above`) or
// its bottom end, where a click pages toward it while the handle sits
// between: the groove as the slider's style lays it out.
inline QPoint TroughEnd(const QSlider& s, bool above)
{
    QStyleOptionSlider opt;
    opt.initFrom(&s);
    opt.subControls = QStyle::SC_None;
    opt.activeSubControls = QStyle::SC_None;
    opt.orientation = s.orientation();
    opt.minimum = s.minimum();
    opt.maximum = s.maximum();
    opt.tickPosition = s.tickPosition();
    opt.tickInterval = s.tickInterval();
    opt.upsideDown = !s.invertedAppearance();
    opt.sliderPosition = s.sliderPosition();
    opt.sliderValue = s.value();
    opt.singleStep = s.singleStep();
    opt.pageStep = s.pageStep();
    const QRect g = s.style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, &s);
    return QPoint(g.center().x(), above ? g.top() + 1 : g.bottom() - 1);
}

// One row of a vertical slider's key and trough table: from `start`, the key
// (0: a click in the trough above or below the handle) and the position the
// slider must end at.
struct SliderMove {
    enum Trough { NoClick, ClickAbove, ClickBelow };
    int start;
    int key;
    Trough click;
    int end;
};

// Puts the slider at the move's start with the keyboard focus, then sends the
// key or clicks the trough.
inline void MakeMove(QSlider& bar, const SliderMove& m)
{
    bar.setValue(m.start);
    bar.setFocus();
    if (m.key)
        KeyTo(&bar, m.key);
    else
        ClickAt(&bar, TroughEnd(bar, m.click == SliderMove::ClickAbove));
}

inline std::string Describe(const SliderMove& m)
{
    return "start " + std::to_string(m.start) + " key " + std::to_string(m.key) + " click " + std::to_string(m.click);
}

}  // namespace guitest
