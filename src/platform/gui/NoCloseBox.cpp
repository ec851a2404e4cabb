#include "platform/gui/NoCloseBox.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace dialogs {
namespace {

// The fields of _MOTIF_WM_HINTS (five 32-bit values: flags, functions,
// decorations, input mode, status).
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionResize = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorBorder = 1u << 1;
constexpr std::uint32_t kDecorResizeHandle = 1u << 2;
constexpr std::uint32_t kDecorTitle = 1u << 3;

xcb_connection_t* X11Connection()
{
    if (QGuiApplication::platformName() != "xcb")
        return nullptr;
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Writes the hints of a window that can be moved (and resized when
// `resizable`) but not closed by the window manager.
void WriteNoCloseHints(const QWidget& window)
{
    xcb_connection_t* c = X11Connection();
    if (!c || !window.testAttribute(Qt::WA_WState_Created))
        return;
    static const char kName[] = "_MOTIF_WM_HINTS";
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, std::uint16_t(std::strlen(kName)), kName);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    if (!reply)
        return;
    const bool resizable = window.minimumSize() != window.maximumSize();
    const std::array<std::uint32_t, 5> hints{
        kHintsFunctions | kHintsDecorations, kFunctionMove | (resizable ? kFunctionResize : 0u),
        kDecorBorder | kDecorTitle | (resizable ? kDecorResizeHandle : 0u), 0u, 0u};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window.winId()), reply->atom,
                        reply->atom, 32, std::uint32_t(hints.size()), hints.data());
    xcb_flush(c);
}

class NoCloseBox : public QObject {
public:
    NoCloseBox(QWidget& window, std::function<void()> closeWithOwner)
        : QObject(&window), m_window(window), m_closeWithOwner(std::move(closeWithOwner))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window)
            return false;
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::WinIdChange:
                // Before the window is mapped (the window manager reads the
                // hints then); Qt writes its own whenever it makes the window.
                WriteNoCloseHints(m_window);
                break;
            case QEvent::Close:
                if (event->spontaneous()) {
                    // The window manager's close: the pair closes as the owner's
                    // "Close" closes it; this window goes with its owner.
                    event->ignore();
                    if (m_closeWithOwner)
                        m_closeWithOwner();
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    QWidget& m_window;
    std::function<void()> m_closeWithOwner;
};

}  // namespace

void WithoutCloseBox(QWidget& window, std::function<void()> closeWithOwner)
{
    window.setWindowFlag(Qt::CustomizeWindowHint, true);
    window.setWindowFlag(Qt::WindowTitleHint, true);
    window.setWindowFlag(Qt::WindowCloseButtonHint, false);
    window.setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    window.setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    new NoCloseBox(window, std::move(closeWithOwner));
    WriteNoCloseHints(window);
}

}  // namespace dialogs
