#include "platform/MapRetry.h"

#include "platform/X11_linux.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace mapretry {

namespace {

// Long enough that a window manager that has not lost the map has made it, even on a loaded
// machine; short enough that a player whose window was lost barely waits.
constexpr int waitMs = 1000;

// How often, and how long at most, a hidden window's WM_STATE is read until the window manager
// has withdrawn it: it does so at once, unless the machine is busy.
constexpr int withdrawnPollMs = 10;
constexpr int withdrawnWaitMs = 1000;

// Whether a property called `atom` is set on `id`.
bool hasProperty(xcb_connection_t *connection, xcb_window_t id, xcb_atom_t atom)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool set = reply && reply->type != XCB_ATOM_NONE;
    std::free(reply);
    return set;
}

void askIfStillLost(QWindow *window)
{
    auto *application = x11::application();
    if (!application || !window->isVisible())
        return; // closed or hidden since: there is nothing to map
    xcb_connection_t *connection = application->connection();
    const auto id = xcb_window_t(window->winId());

    const xcb_get_window_attributes_cookie_t attributesCookie
        = xcb_get_window_attributes(connection, id);
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(connection, id);
    static const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "WM_STATE"};
    const auto [supportingCheck, wmState] = x11::atoms(connection, names);
    xcb_get_window_attributes_reply_t *attributes
        = xcb_get_window_attributes_reply(connection, attributesCookie, nullptr);
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(connection, treeCookie, nullptr);
    const bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED;
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(attributes);
    std::free(tree);
    if (!unmapped || root == XCB_WINDOW_NONE)
        return;
    // Without a window manager the server maps at once; with one that has taken the window in
    // hand (WM_STATE, iconic included), the map is its to make.
    if (!hasProperty(connection, root, supportingCheck) || hasProperty(connection, id, wmState))
        return;
    xcb_map_window(connection, id);
    xcb_flush(connection);
}

// Whether the window manager is done with `id`: WM_STATE removed or Withdrawn (0), or no window
// manager to withdraw it.
bool withdrawn(xcb_connection_t *connection, xcb_window_t id)
{
    static const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "WM_STATE"};
    const auto [supportingCheck, wmState] = x11::atoms(connection, names);
    xcb_query_tree_reply_t *tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, id), nullptr);
    const xcb_window_t root = tree ? tree->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(tree);
    if (root == XCB_WINDOW_NONE || !hasProperty(connection, root, supportingCheck))
        return true;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, id, wmState, wmState, 0, 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    const bool done = !reply || reply->type == XCB_ATOM_NONE
        || (xcb_get_property_value_length(reply) >= 4
            && *static_cast<const std::uint32_t *>(xcb_get_property_value(reply)) == 0);
    std::free(reply);
    return done;
}

void pollWithdrawn(QPointer<QWindow> window, std::function<void()> then, int waitedMs)
{
    if (!window)
        return;
    const std::optional<x11::Window> x11Window = x11::windowOf(window);
    if (!x11Window || waitedMs >= withdrawnWaitMs
        || withdrawn(x11Window->connection, x11Window->id)) {
        then();
        return;
    }
    QTimer::singleShot(withdrawnPollMs, window.data(), [window, then = std::move(then), waitedMs] {
        pollWithdrawn(window, then, waitedMs + withdrawnPollMs);
    });
}

} // namespace

void whenWithdrawn(QWindow *window, std::function<void()> then)
{
    if (!window)
        return;
    pollWithdrawn(window, std::move(then), 0);
}

void askAgainIfLost(QWindow *window)
{
    if (!window || !x11::application())
        return;
    QTimer::singleShot(waitMs, window, [guarded = QPointer<QWindow>(window)] {
        if (guarded)
            askIfStillLost(guarded);
    });
}

} // namespace mapretry
