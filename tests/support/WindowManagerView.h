// What the X server and the window manager say about the program's windows,
// for the tests that run under a window manager (run-on-screen.sh --wm):
// the stacking order, the active window, a window's place on the screen,
// its map state and its hints. Read on the program's own X connection, so
// that every event the server sent the program before an answer has reached
// the program's connection when the answer comes; `CatchUp` then has the
// program handle them. A state read here and compared with the program's
// view of it (Qt's) is acted on once it is steady: `Steady`.
//
// Needs libxcb (PkgConfig::XCB) and the xcb platform; GUI thread only.
#pragma once

#include "support/GuiWait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wmview {

// What the window manager and the program do in answer to a test may take a
// while on a machine whose every core is busy; a wait ends as soon as its
// condition holds.
inline constexpr int kLongWait = 120000;

inline xcb_connection_t* Connection()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t Root()
{
    xcb_connection_t* c = Connection();
    return c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : xcb_window_t(XCB_WINDOW_NONE);
}

inline xcb_atom_t Atom(const char* name)
{
    xcb_connection_t* c = Connection();
    if (!c)
        return XCB_ATOM_NONE;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// The 32-bit values of a window's property (none when it has none).
inline std::vector<std::uint32_t> Property(WId window, const char* name)
{
    std::vector<std::uint32_t> values;
    xcb_connection_t* c = Connection();
    if (!c || !window)
        return values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window), Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(v, v + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The managed windows bottom to top, as the window manager stacks them.
inline std::vector<WId> Stacking()
{
    const std::vector<std::uint32_t> ids = Property(Root(), "_NET_CLIENT_LIST_STACKING");
    return std::vector<WId>(ids.begin(), ids.end());
}

// The window the window manager made active (0: none).
inline WId ActiveWindow()
{
    const std::vector<std::uint32_t> ids = Property(Root(), "_NET_ACTIVE_WINDOW");
    return ids.empty() ? 0 : WId(ids.front());
}

// The window `id` stands above for the window manager (0: none).
inline WId TransientFor(WId id)
{
    const std::vector<std::uint32_t> ids = Property(id, "WM_TRANSIENT_FOR");
    return ids.empty() ? 0 : WId(ids.front());
}

// The numbers of the window's _MOTIF_WM_HINTS (none when it has none).
inline std::vector<unsigned long> MotifHints(WId id)
{
    const std::vector<std::uint32_t> v = Property(id, "_MOTIF_WM_HINTS");
    return std::vector<unsigned long>(v.begin(), v.end());
}

// Mapped on the screen (not withdrawn or iconified with its owner).
inline bool Viewable(WId id)
{
    xcb_connection_t* c = Connection();
    if (!c || !id)
        return false;
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(id)), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

// The screen point of the window's top-left corner, as the X server has it.
inline std::optional<QPoint> ScreenPlace(WId id)
{
    xcb_connection_t* c = Connection();
    if (!c || !id)
        return std::nullopt;
    xcb_translate_coordinates_reply_t* reply =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, xcb_window_t(id), Root(), 0, 0), nullptr);
    std::optional<QPoint> at;
    if (reply)
        at = QPoint(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

// The program handles every event the X server sent it until now (a round
// trip on its connection brings them in, then its event loop turns).
inline void CatchUp()
{
    if (xcb_connection_t* c = Connection())
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Waits until `done` holds, and still holds once the program has caught up
// with the X server: the state to act on, steady.
inline bool Steady(const std::function<bool()>& done, int ms = kLongWait)
{
    return guitest::WaitForSteady(done, ms, CatchUp);
}

// `top` is stacked above `below` (both managed).
inline bool Above(const QWidget& top, const QWidget& below)
{
    const std::vector<WId> s = Stacking();
    const auto t = std::find(s.begin(), s.end(), top.winId());
    const auto b = std::find(s.begin(), s.end(), below.winId());
    return t != s.end() && b != s.end() && t > b;
}

// The window stands on the screen where the program knows it: the window
// manager's last move has reached the program.
inline bool PlacedAsKnown(const QWidget& top)
{
    const std::optional<QPoint> at = ScreenPlace(top.winId());
    return at && *at == top.mapToGlobal(QPoint(0, 0));
}

// The frame the window manager gives the top-level window `w`, as the
// window system's window knows it now. QWidget::frameGeometry() can keep the
// frame it read while the window manager's frame was still being made (as
// small as a pixel, its sides less than none) until the window moves.
inline QRect FrameOf(const QWidget& w)
{
    const QWindow* handle = w.windowHandle();
    return handle ? w.geometry().marginsAdded(handle->frameMargins()) : w.frameGeometry();
}

// Framed by the window manager (a frame around the window on every side),
// and where the program knows it.
inline bool Framed(const QWidget& w)
{
    if (!w.isVisible() || !w.windowHandle() || !w.windowHandle()->isExposed())
        return false;
    const QMargins m = w.windowHandle()->frameMargins();
    return !m.isNull() && m.left() >= 0 && m.top() >= 0 && m.right() >= 0 && m.bottom() >= 0 &&
           PlacedAsKnown(w);
}

// The title bar of the shown top-level window `w` (with the frame's border
// above it), as the window manager frames it.
inline QRect TitleBar(const QWidget& w)
{
    const QRect frame = FrameOf(w);
    return QRect(frame.left(), frame.top(), frame.width(), w.geometry().top() - frame.top());
}

// Runs an X tool (xdotool) to its end; its standard output.
inline QString Tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Its end, however long a busy machine takes to run it: a tool cut off
    // would drop the click it was to make.
    p.waitForFinished(kLongWait);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A real click of the mouse at a point of the screen (the pointer moves
// there first). True once the program has taken the click in: the button's
// release at that point reached one of its windows. The window manager
// hands the press on to the window only after its own handling (raising,
// focusing), so what the window manager shows may change before the program
// has seen the click.
inline bool ClickAt(QPoint global)
{
    class Release : public QObject {
    public:
        explicit Release(QPoint at) : m_at(at) { qApp->installEventFilter(this); }
        ~Release() override { qApp->removeEventFilter(this); }
        bool Seen() const { return m_seen; }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonRelease &&
                static_cast<QMouseEvent*>(event)->globalPosition().toPoint() == m_at)
                m_seen = true;
            return QObject::eventFilter(watched, event);
        }

    private:
        QPoint m_at;
        bool m_seen = false;
    };
    Release release(global);
    Tool("xdotool", {"mousemove", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    return guitest::WaitFor([&] { return release.Seen(); }, kLongWait);
}

}  // namespace wmview
