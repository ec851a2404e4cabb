/*
 * Checks when the splash window appears, where it sits and how it goes away, by its timer or by
 * input. The enable flag and the current window are static, so each test sets the flag it needs
 * first, and the tests that turn it on turn it off at the end.
 */
#include "falvora/gui/CSplashWnd.h"
#include "support/GuiWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using guitest::WaitFor;

TEST(CSplashWndTest, NotShownWhenDisabled)
{
    CSplashWnd::EnableSplashScreen(false);
    QMainWindow frame;
    CSplashWnd::ShowSplashScreen(&frame);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST(CSplashWndTest, ShownOnceAndGoneAfter750Ms)
{
    CSplashWnd::EnableSplashScreen(true);
    QMainWindow frame;
    frame.resize(800, 600);
    frame.show();
    // Timed from before the window is shown: the checks below may take a
    // while on a busy machine, the window's own timer runs from its start.
    QElapsedTimer t;
    t.start();
    CSplashWnd::ShowSplashScreen(&frame);
    // QPointer turns null when the object is destroyed, which lets the test see the deletion
    // without touching a dangling pointer.
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(520, 317));
    // One pixel of tolerance for rounding: a height of 317 in a frame of 600 leaves 141.5 pixels
    // above and below.
    EXPECT_NEAR(splash->geometry().center().x(), frame.frameGeometry().center().x(), 1);
    EXPECT_NEAR(splash->geometry().center().y(), frame.frameGeometry().center().y(), 1);
    CSplashWnd::ShowSplashScreen(&frame);  // one at a time
    EXPECT_EQ(CSplashWnd::Current(), splash.data());
    WaitFor([&] { return splash.isNull(); }, 5000);
    EXPECT_TRUE(splash.isNull());  // the window object deleted itself
    // 150 ms below the nominal 750, so a slightly early timer passes but a window that vanishes at
    // once fails.
    EXPECT_GE(t.elapsed(), 600);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    CSplashWnd::EnableSplashScreen(false);
}

TEST(CSplashWndTest, AClickRemovesItWithoutReachingAnyWindow)
{
    CSplashWnd::EnableSplashScreen(true);
    QMainWindow frame;
    auto* button = new QPushButton("b", &frame);
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    // Counts pressed, not clicked, because the test sends no release.
    QObject::connect(button, &QPushButton::pressed, [&] { ++clicks; });
    frame.show();
    CSplashWnd::ShowSplashScreen(&frame);
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_TRUE(splash);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20),
                      button->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers before it returns, so the count can be checked on the next line.
    QApplication::sendEvent(button, &press);
    EXPECT_EQ(clicks, 0);  // swallowed
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    // Current() is already null here, but the object itself may be deleted only later, from the
    // event loop.
    WaitFor([&] { return splash.isNull(); }, 2000);
    EXPECT_TRUE(splash.isNull());

    // Without a splash window everything passes.
    QMouseEvent again(QEvent::MouseButtonPress, QPointF(20, 20),
                      button->mapToGlobal(QPointF(20, 20)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &again);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(CSplashWnd::PreTranslateAppMessage(button, &again));

    // A key press removes it the same way.
    CSplashWnd::ShowSplashScreen(&frame);
    ASSERT_TRUE(CSplashWnd::Current());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // True means the event was consumed; the target is the frame this time, not the button.
    EXPECT_TRUE(CSplashWnd::PreTranslateAppMessage(&frame, &key));
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    CSplashWnd::EnableSplashScreen(false);
}

}  // namespace
