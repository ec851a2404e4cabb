/*
 * Shows at most one splash window at a time and takes it down on a timer or at a key or mouse
 * press. While it is up, an application-wide event filter hands events to PreTranslateAppMessage,
 * and both ways out lead to HideSplashScreen. The enable flag must be set before the window is
 * asked for, since it starts as false.
 */
#include "falvora/gui/CSplashWnd.h"

#include "falvora/gui/CommandPictures.h"
#include "platform/gui/ReadableWindows.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimerEvent>

namespace {

bool g_enabled = false;
// Set once Create has succeeded and cleared before the window closes. It does not own the window,
// which deletes itself on closing.
CSplashWnd* g_current = nullptr;

// Passes every event of the program through PreTranslateAppMessage while a
// splash window is shown.
class SplashFilter : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        return CSplashWnd::PreTranslateAppMessage(target, event);
    }
};

// Made at the first splash and kept; later ones install the same object again.
SplashFilter* g_filter = nullptr;

}  // namespace

void CSplashWnd::EnableSplashScreen(bool enable)
{
    g_enabled = enable;
}

bool CSplashWnd::IsEnabled()
{
    return g_enabled;
}

CSplashWnd* CSplashWnd::Current()
{
    return g_current;
}

CSplashWnd::CSplashWnd(QWidget* parent, QImage picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_bitmap(std::move(picture))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setObjectName("SplashWnd");
}

CSplashWnd::~CSplashWnd()
{
    // Covers a splash destroyed without HideSplashScreen, for instance along with its parent: the
    // pointer would dangle and the filter stay installed. After HideSplashScreen the pointer is
    // already null and nothing happens here.
    if (g_current == this) {
        g_current = nullptr;
        if (g_filter && qApp)
            qApp->removeEventFilter(g_filter);
    }
}

void CSplashWnd::ShowSplashScreen(QWidget* parent)
{
    if (!g_enabled || g_current)
        return;
    QImage picture = PictureResource(102);
    if (picture.isNull())
        return;  // no picture: no splash, the start-up goes on
    auto* splash = new CSplashWnd(parent, std::move(picture));
    if (!splash->Create(parent)) {
        delete splash;
        return;
    }
    g_current = splash;
    if (!g_filter)
        g_filter = new SplashFilter;
    qApp->installEventFilter(g_filter);
}

bool CSplashWnd::Create(QWidget* parent)
{
    setFixedSize(m_bitmap.size());
    // Centred over the owner when it is visible, else on the screen.
    QRect area;
    if (parent && parent->isVisible())
        area = dialogs::FrameRect(*parent);
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // With an area of 1920 x 1080 at the origin, center() is (959, 539), so a 400 x 300 picture
    // lands at (759, 389).
    move(area.center() - QPoint(width() / 2, height() / 2));
    m_timer = startTimer(kShowMs);
    show();
    // Paints at once instead of waiting for the event loop, which may not be running yet during
    // start-up.
    repaint();
    return true;
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* splash = g_current;
    if (!splash)
        return;
    // Cleared before close(), so events arriving during the closing pass through and the
    // destructor finds nothing left to undo.
    g_current = nullptr;
    if (g_filter && qApp)
        qApp->removeEventFilter(g_filter);
    // Fetched now because the splash must not be used after close().
    QWidget* owner = splash->parentWidget();
    splash->close();  // deletes the window object
    QWidget* main = owner ? owner->window() : QApplication::activeWindow();
    if (main && main->isVisible())
        main->repaint();
}

bool CSplashWnd::PreTranslateAppMessage(QObject* target, QEvent* event)
{
    (void)target;
    if (!g_current || !event)
        return false;
    switch (event->type()) {
        case QEvent::KeyPress:
            HideSplashScreen();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick: {
            const auto* m = static_cast<const QMouseEvent*>(event);
            // Other buttons, such as back and forward, neither hide the splash nor are swallowed.
            if (m->button() == Qt::LeftButton || m->button() == Qt::RightButton ||
                m->button() == Qt::MiddleButton) {
                HideSplashScreen();
                return true;
            }
            return false;
        }
        default:
            return false;
    }
}

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_bitmap);
}

void CSplashWnd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        // A timer from startTimer repeats, so it is stopped at its first tick.
        killTimer(m_timer);
        m_timer = 0;
        if (g_current == this)
            HideSplashScreen();
        else
            close();
    }
}
