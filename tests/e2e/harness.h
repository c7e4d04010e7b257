// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the end-to-end tests start for themselves: child processes with a clean
// environment, an X server, a sound server; and waiting on conditions.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::string>;

// Waits until the condition holds, checking every few milliseconds; whether it
// held before the deadline.
inline bool wait_until(const std::function<bool()> &condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// The process groups of the children that run now. Should the test itself
// crash, a handler ends them with it (kill() is safe in a signal handler);
// should it be killed outright (a CTest time-out), each direct child gets the
// parent's death signal.
namespace live_groups {
inline constexpr int kMax = 256;
inline std::atomic<pid_t> groups[kMax];
inline void add(pid_t group) {
    for (auto &g : groups) {
        pid_t none = 0;
        if (g.compare_exchange_strong(none, group)) return;
    }
}
inline void remove(pid_t group) {
    for (auto &g : groups) {
        pid_t was = group;
        if (g.compare_exchange_strong(was, 0)) return;
    }
}
inline void end_all_and_die(int sig) {
    for (auto &g : groups)
        if (const pid_t group = g.load(); group > 0) kill(-group, SIGKILL);
    signal(sig, SIG_DFL);
    raise(sig);
}
inline void install_crash_handler() {
    static const bool installed = [] {
        for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP})
            signal(sig, end_all_and_die);
        return true;
    }();
    (void)installed;
}
}  // namespace live_groups

// A child process; killed and reaped when it goes out of scope.
struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(Child &&o) noexcept : pid(std::exchange(o.pid, -1)) {}
    Child &operator=(Child &&o) noexcept {
        if (this != &o) {
            stop(SIGKILL);
            pid = std::exchange(o.pid, -1);
        }
        return *this;
    }
    ~Child() { stop(SIGKILL); }

    // The exit status once it has ended within the time, or nothing.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        std::optional<int> status;
        wait_until(
            [&] {
                int s = 0;
                if (pid <= 0 || waitpid(pid, &s, WNOHANG) != pid) return false;
                pid = -1;
                status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
                return true;
            },
            limit);
        return status;
    }
    bool running() {
        if (pid <= 0) return false;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        return true;
    }
    // Sends the signal and waits for the end; a SIGTERM that is not obeyed
    // within five seconds is followed by a SIGKILL. What the child started in
    // its process group (a bus's services, a speech server's modules) ends
    // with it.
    void stop(int sig = SIGTERM) {
        if (pid <= 0) return;
        const pid_t group = pid;
        kill(pid, sig);
        if (sig == SIGKILL || !wait_for(5s)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
        kill(-group, SIGKILL);
        live_groups::remove(group);
    }
};

// Variables through which a child could reach the developer's own desktop,
// sound, bus or settings; every child starts without them.
inline const char *const kInheritedSessionVariables[] = {"DISPLAY",
                                                         "WAYLAND_DISPLAY",
                                                         "XAUTHORITY",
                                                         "PULSE_SERVER",
                                                         "PULSE_RUNTIME_PATH",
                                                         "PULSE_COOKIE",
                                                         "DBUS_SESSION_BUS_ADDRESS",
                                                         "AT_SPI_BUS_ADDRESS",
                                                         "XDG_RUNTIME_DIR",
                                                         "XDG_CONFIG_HOME",
                                                         "XDG_DATA_HOME",
                                                         "XDG_CACHE_HOME",
                                                         "XDG_SESSION_TYPE",
                                                         "QT_QPA_PLATFORM",
                                                         "QT_QPA_PLATFORMTHEME",
                                                         "QT_STYLE_OVERRIDE",
                                                         "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                                                         "QT_ACCESSIBILITY",
                                                         "DESKTOP_STARTUP_ID",
                                                         "XDG_ACTIVATION_TOKEN",
                                                         "LANGUAGE",
                                                         "LOCPATH",
                                                         "SPEECHD_ADDRESS"};

inline constexpr char kNoBus[] = "unix:path=/dev/null/no-session-bus";

// Starts a program with the given variables over a clean environment; its
// output goes to the file. extra_fd, if any, stays open in the child.
inline Child spawn(const std::vector<std::string> &argv, const Env &env, const std::string &out = "/dev/null",
                   int extra_fd = -1) {
    live_groups::install_crash_handler();
    Child c;
    const pid_t parent = getpid();
    c.pid = fork();
    if (c.pid == 0) {
        setpgid(0, 0);  // a group of its own, ended with it
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        for (const char *name : kInheritedSessionVariables) unsetenv(name);
        // libdbus starts a session bus of its own ("autolaunch") for a
        // program that has a display and no bus address, and that bus
        // outlives the test; an address where no bus can ever be stops it.
        setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        if (extra_fd >= 0) fcntl(extra_fd, F_SETFD, 0);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    // The child's group, from this side too: a crash can come before the
    // child has made it.
    setpgid(c.pid, c.pid);
    live_groups::add(c.pid);
    return c;
}

// Runs a shell command to its end and returns what it printed on stdout.
inline std::string run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

inline std::string read_file(const std::string &path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// An X server of the test's own. It picks its display number itself and tells
// it through a pipe, so no number is guessed.
struct XServer {
    Child process;
    std::string display;
    std::string error;

    bool start(const std::string &log, const std::string &screen = "1024x768x24") {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return fail("no pipe");
        // -noreset: the server would otherwise reset when its last client
        // leaves, and refuse a program started in that moment.
        process = spawn(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset", "-screen", "0", screen}, {},
            log, fds[1]);
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char buf[32];
                const ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                number.append(buf, static_cast<size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) return fail("Xvfb told no display: " + read_file(log));
        display = std::string(":").append(number, 0, number.find('\n'));
        return true;
    }
    bool fail(const std::string &why) {
        error = why;
        return false;
    }
    ~XServer() { process.stop(SIGTERM); }
};

// A PulseAudio server of the test's own, in its own runtime folder, with one
// sink that writes into a FIFO. The FIFO is drained from the server's start,
// so that the server never stalls, and the samples are kept.
struct SoundServer {
    Child process;
    std::thread drain;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::vector<std::int16_t> samples;

    // env must hold the test's XDG_RUNTIME_DIR and HOME.
    bool start(Env &env, const std::string &log) {
        const std::string runtime = env.at("XDG_RUNTIME_DIR");
        const std::string fifo = runtime + "/sink.fifo";
        env["PULSE_RUNTIME_PATH"] = runtime + "/pulse";
        mkfifo(fifo.c_str(), 0600);
        drain = std::thread([this, fifo] {
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            std::int16_t buf[4096];
            while (!stopping) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard lock(mutex);
                    samples.insert(samples.end(), buf, buf + n / 2);
                } else {
                    std::this_thread::sleep_for(5ms);
                }
            }
            close(fd);
        });
        process = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                         "--load=module-pipe-sink sink_name=pipe file=" + fifo +
                             " format=s16le rate=22050 channels=1 use_system_clock_for_timing=yes",
                         "--load=module-native-protocol-unix"},
                        env, log);
        const QString socket = QString::fromStdString(env["PULSE_RUNTIME_PATH"] + "/native");
        return wait_until([&] { return QFile::exists(socket); }, 15s) && process.running();
    }
    size_t mark() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
    int loudest_since(size_t from) {
        std::lock_guard lock(mutex);
        int peak = 0;
        for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    }
    ~SoundServer() {
        process.stop(SIGTERM);
        stopping = true;
        if (drain.joinable()) drain.join();
    }
};

}  // namespace e2e
