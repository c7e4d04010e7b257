// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and waits for its first top-level window to be shown on
// the X server: mapped, and then painted (the first damage inside it). Prints
// both times in milliseconds, the CPU time its threads had used and its
// resident memory and its number of threads when it was painted, and, after
// an optional linger, the program's peak resident memory in KiB. Then kills it.
//   first_window [--linger MS] PROGRAM [ARGS...]
// Output: "<mapped> ms <painted> ms <peak> KiB <cpu> ms <resident at paint> KiB <threads at paint> threads"
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

// The time on a CPU of all the process's threads so far, those that have
// ended included, in milliseconds: the kernel's own nanosecond account for
// the whole process.
static double cpu_ms(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A number from the process's status now: "VmRSS:" (KiB), "Threads:".
static long status_field(pid_t pid, const std::string &field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
    return -1;
}

// Asks for the root window's new children and for damage to its area,
// children included, from before the program starts, so that no paint can be
// missed. The DAMAGE extension's data, or none (and a message) if that can't be.
static const xcb_query_extension_reply_t *watch_for_paint(xcb_connection_t *c, xcb_screen_t *&screen) {
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "first_window: no X display\n");
        return nullptr;
    }
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_query_extension_reply_t *damage_ext = xcb_get_extension_data(c, &xcb_damage_id);
    if (!damage_ext || !damage_ext->present) {
        std::fprintf(stderr, "first_window: the X server has no DAMAGE extension\n");
        return nullptr;
    }
    xcb_discard_reply(c, xcb_damage_query_version(c, 1, 1).sequence);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    xcb_flush(c);
    return damage_ext;
}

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
    xcb_screen_t *screen = nullptr;
    const xcb_query_extension_reply_t *damage_ext = watch_for_paint(c, screen);
    if (!damage_ext) return 2;

    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[arg], argv + arg);
        _exit(127);
    }
    auto ms_since_start = [&] { return std::chrono::duration<double, std::milli>(clock::now() - start).count(); };
    double mapped = -1, painted = -1, cpu = -1;
    long resident = -1, threads = -1;
    xcb_window_t window = XCB_NONE;
    while (painted < 0) {
        xcb_generic_event_t *e = xcb_wait_for_event(c);
        if (!e) break;
        const int type = e->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY && window == XCB_NONE) {
            auto *m = reinterpret_cast<xcb_map_notify_event_t *>(e);
            if (!m->override_redirect) {
                window = m->window;
                mapped = ms_since_start();
            }
        } else if (type == damage_ext->first_event + XCB_DAMAGE_NOTIFY && window != XCB_NONE) {
            auto *d = reinterpret_cast<xcb_damage_notify_event_t *>(e);
            if (d->drawable == window || d->drawable == screen->root) {
                painted = ms_since_start();
                cpu = cpu_ms(child);
                resident = status_field(child, "VmRSS:");
                threads = status_field(child, "Threads:");
            }
        }
        std::free(e);
    }
    if (linger_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(linger_ms));
    kill(child, SIGKILL);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    std::printf("%.1f ms %.1f ms %ld KiB %.1f ms %ld KiB %ld threads\n", mapped, painted, usage.ru_maxrss, cpu,
                resident, threads);
    xcb_disconnect(c);
    return 0;
}
