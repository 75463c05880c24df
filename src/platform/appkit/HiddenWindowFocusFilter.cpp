#include "HiddenWindowFocusFilter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The window of ours with that X window id, if it or a window it lies in is not shown.
bool isHiddenWindowOfOurs(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (!window->handle() || window->winId() != id)
            continue;
        for (const QWindow* shown = window; shown; shown = shown->parent()) {
            if (!shown->isVisible())
                return true;
        }
        return false;
    }
    return false;
}

} // namespace

void HiddenWindowFocusFilter::install()
{
    static bool installed = false;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 =
        application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (installed || !x11 || !x11->connection())
        return;
    static constexpr char name[] = "_NET_ACTIVE_WINDOW";
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(x11->connection(), 0, sizeof(name) - 1, name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x11->connection(), cookie, nullptr), &std::free);
    if (!reply)
        return;
    installed = true;
    // Lives as long as the program's event loop may run.
    application->installNativeEventFilter(new HiddenWindowFocusFilter(reply->atom));
}

bool HiddenWindowFocusFilter::nativeEventFilter(const QByteArray& eventType, void* message,
                                                qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & ~0x80) {
    case XCB_FOCUS_IN: {
        const auto* focusIn = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        return isHiddenWindowOfOurs(focusIn->event);
    }
    case XCB_CLIENT_MESSAGE: {
        // Our own request to activate a window, seen again by the platform.
        const auto* request = reinterpret_cast<const xcb_client_message_event_t*>(event);
        return request->type == m_activationRequest && isHiddenWindowOfOurs(request->window);
    }
    default:
        return false;
    }
}
