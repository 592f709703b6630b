/*
 * Finds a spawned program's window through X events and reads its pixels back from the server.
 * open() must come first: it makes the connection and selects the map events that waitForMap()
 * later takes from the queue. A run then goes through spawn(), waitForMap(), grab() as often as
 * needed, and stop(), which reaps the process and empties the queue for the next run.
 */
#include "bench/support/ScreenWatch.h"

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

WatchArguments::WatchArguments(int argc, char **argv)
    : rest(argv + 1, argv + argc)
{
    // The name counts only at the very front: "--name A P B" leaves P and B in rest.
    if (rest.size() >= 2 && rest[0] == "--name") {
        name = rest[1];
        rest.erase(rest.begin(), rest.begin() + 2);
    }
}

bool ScreenWatch::open()
{
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    root = it.data->root;
    const char name[] = "_NET_WM_PID";
    // The 0 has the server create the atom if no client has used it yet; the length leaves out the
    // terminating zero.
    auto atom = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    m_netWmPid = atom ? atom->atom : 0;
    // Every map of a window on the root (a top-level window, or a window manager's frame).
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    // The pointer goes to the screen's far corner, away from any window's place: a window
    // placed under it would show a hover look that its first frame cannot have had.
    xcb_screen_t *screen = it.data;
    xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0,
        std::int16_t(screen->width_in_pixels - 1), std::int16_t(screen->height_in_pixels - 1));
    roundTrip();
    return m_netWmPid != 0;
}

// After open(), the event mask is in force before anything is spawned.
void ScreenWatch::roundTrip()
{
    // The focus itself is not used; the request is there for its reply.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void ScreenWatch::drainEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection))
        std::free(event);
}

std::optional<std::uint32_t> ScreenWatch::pidOf(xcb_window_t window)
{
    auto reply = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, window, m_netWmPid, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A window without the property still gets a reply, with format 0 and no data, so a null check
    // alone would not do.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
}

// The spawned program's window: the mapped window itself, or a child of the window manager's
// frame (or of a window inside it).
std::optional<xcb_window_t> ScreenWatch::findClient(xcb_window_t mapped, pid_t pid, int depth)
{
    // An empty optional equals no number, so a window without a process id is searched further
    // down.
    if (pidOf(mapped) == std::uint32_t(pid))
        return mapped;
    // The mapped window is depth 0, so the search ends three levels below it.
    if (depth == 3)
        return std::nullopt;
    auto tree
        = owned(xcb_query_tree_reply(connection, xcb_query_tree(connection, mapped), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (auto found = findClient(children[i], pid, depth + 1))
            return found;
    }
    return std::nullopt;
}

std::optional<xcb_window_t> ScreenWatch::waitForMap(pid_t pid, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            // Sleeps until the server sends something, but for 5 ms at most, so that the deadline
            // is checked again.
            pollfd fd {xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&fd, 1, 5);
            if (xcb_connection_has_error(connection))
                return std::nullopt;
            continue;
        }
        std::optional<xcb_window_t> client;
        // The top bit only marks an event sent by another client, so it is masked off before
        // comparing.
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            // Override-redirect windows, such as menus and tooltips, are passed over.
            if (map->event == root && !map->override_redirect)
                client = findClient(map->window, pid);
        }
        std::free(event);
        if (client)
            return client;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> ScreenWatch::grab(
    xcb_window_t window, int x, int y, int width, int height)
{
    xcb_generic_error_t *error = nullptr;
    auto image = owned(xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, std::int16_t(x),
            std::int16_t(y), std::uint16_t(width), std::uint16_t(height), ~0u),
        &error));
    // GetImage fails while the window is not viewable; the image is then null and the error is
    // ours to free.
    std::free(error);
    if (!image || xcb_get_image_data_length(image.get()) != width * height * 4)
        return {};
    const auto *data = reinterpret_cast<const std::uint32_t *>(xcb_get_image_data(image.get()));
    return std::vector<std::uint32_t>(data, data + width * height);
}

pid_t ScreenWatch::spawn(const std::string &program)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    env.emplace_back("QT_LOGGING_RULES=*.debug=false");
    std::vector<char *> envp;
    // The pointers are taken once env is complete, since a growing vector moves its strings.
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    pid_t pid = 0;
    // There is no search of PATH here, so the program must be given as a path.
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

void ScreenWatch::stop(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    // Returns only once the process has ended, and leaves no zombie behind.
    waitpid(pid, &status, 0);
    // The server has seen the client go, and its unmap and destruction, before the next spawn.
    roundTrip();
    // Must follow the round trip, whose reply brings in the events sent ahead of it.
    drainEvents();
}
