/*
 * Shows the lock keys' state in a status bar by polling the X server after events that may have
 * changed it. A watcher object owned by the bar filters the whole application's events; the
 * relevant ones only start a timer, whose timeout reads the light mask and rewrites each label.
 * Bar, watcher and labels share one lifetime.
 */
#include "platform/gui/LockIndicators.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

namespace dialogs {
namespace {

struct Pane {
    const char* text;
    unsigned light;  // bit of the keyboard's light mask
};
constexpr char kWatcherName[] = "lockIndicators";
constexpr std::array<Pane, 3> kPanes{{{"CAP", 1u << 0}, {"NUM", 1u << 1}, {"SCRL", 1u << 2}}};

// The keyboard's lights, 0 without an X server.
unsigned KeyboardLights()
{
    if (QGuiApplication::platformName() != "xcb")
        return 0;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return 0;
    // Waits for the server's answer, which xcb allocates with malloc, hence std::free. A failed
    // request gives null and counts as no lights.
    const std::unique_ptr<xcb_get_keyboard_control_reply_t, decltype(&std::free)> reply(
        xcb_get_keyboard_control_reply(c, xcb_get_keyboard_control(c), nullptr), &std::free);
    return reply ? reply->led_mask : 0u;
}

// Watches the program's key and activation events and refreshes the panes
// once the event has been handled (the server has then switched the light).
class LockWatcher : public QObject {
public:
    explicit LockWatcher(QStatusBar& bar) : QObject(&bar)
    {
        setObjectName(kWatcherName);
        for (const Pane& p : kPanes) {
            auto* label = new QLabel(&bar);
            label->setObjectName(p.text);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setFixedWidth(label->fontMetrics().horizontalAdvance(p.text) + 12);
            bar.addPermanentWidget(label);
            // Pushed in the order of kPanes, since Refresh pairs label and light by index.
            m_labels.push_back(label);
        }
        m_refresh.setSingleShot(true);
        // A zero interval fires once control is back in the event loop; restarting a pending timer
        // merges a burst of events into one server round trip.
        m_refresh.setInterval(0);
        connect(&m_refresh, &QTimer::timeout, this, &LockWatcher::Refresh);
        qApp->installEventFilter(this);
        Refresh();
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::WindowActivate:
        case QEvent::ApplicationActivate:
            m_refresh.start();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void Refresh()
    {
        const unsigned lights = KeyboardLights();
        // A mask of 3 fills CAP and NUM and empties SCRL, as 3 & 4 is 0.
        for (std::size_t i = 0; i < kPanes.size(); ++i)
            if (m_labels[i])
                m_labels[i]->setText((lights & kPanes[i].light) ? kPanes[i].text : "");
    }

    // An entry turns null if its label is destroyed before the watcher, and Refresh skips it.
    std::vector<QPointer<QLabel>> m_labels;
    QTimer m_refresh;
};

}  // namespace

void AddLockIndicators(QStatusBar& bar)
{
    // The watcher's object name marks a bar already served, so a second call adds nothing.
    if (!bar.findChild<QObject*>(kWatcherName, Qt::FindDirectChildrenOnly))
        new LockWatcher(bar);
}

}  // namespace dialogs
