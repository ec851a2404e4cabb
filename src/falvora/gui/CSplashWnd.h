// The splash window shown while the main window comes up: our own picture,
// centred over its owner (or the screen), gone after 750 ms or at the first
// key or mouse press anywhere in the program, whichever comes first. The
// press that removes it reaches no other window.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QEvent;
class QObject;

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 750;

    // Whether splash windows may be shown (the start-up passes the command
    // line's show-splash flag).
    static void EnableSplashScreen(bool enable);
    static bool IsEnabled();
    // Shows the splash window unless disabled or one is shown already.
    static void ShowSplashScreen(QWidget* parent);
    // The splash window shown at present (null when none).
    static CSplashWnd* Current();
    // Removes it and repaints the program's main window at once.
    static void HideSplashScreen();
    // The application's message filter calls this first: while a splash
    // window is shown, the first key down or mouse button down anywhere
    // hides it and is swallowed (true); everything else passes (false).
    static bool PreTranslateAppMessage(QObject* target, QEvent* event);

    ~CSplashWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    explicit CSplashWnd(QWidget* parent, QImage picture);
    bool Create(QWidget* parent);

    QImage m_bitmap;
    int m_timer = 0;
};
