// Starts a program and waits for its first top-level window to be mapped on
// the X server; prints the time that took in milliseconds and, after an
// optional linger, the program's peak resident memory in KiB. Then kills it.
//   first_window [--linger MS] PROGRAM [ARGS...]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char **argv) {
    int arg = 1, linger_ms = 0;
    if (argc > 2 && std::strcmp(argv[1], "--linger") == 0) {
        linger_ms = std::atoi(argv[2]);
        arg = 3;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: first_window [--linger MS] PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first_window: no X display\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[arg], argv + arg);
        _exit(127);
    }
    while (xcb_generic_event_t *e = xcb_wait_for_event(c)) {
        const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                            !reinterpret_cast<xcb_map_notify_event_t *>(e)->override_redirect;
        std::free(e);
        if (mapped) break;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (linger_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(linger_ms));
    kill(child, SIGKILL);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("%.1f ms %ld KiB\n", ms, usage.ru_maxrss);
    xcb_disconnect(c);
    return 0;
}
