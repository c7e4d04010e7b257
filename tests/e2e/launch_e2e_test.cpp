// SPDX-License-Identifier: GPL-3.0-or-later
// A second launch brings the running game forward and shows nothing of its own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

// Reads the startup-notification messages that clients send to the root
// window, as a launcher does to end its busy cursor.
struct StartupMessages {
    xcb_connection_t *c = nullptr;
    xcb_atom_t begin = 0, more = 0;
    std::string pending;
    std::vector<std::string> messages;

    explicit StartupMessages(const std::string &display) {
        c = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c)) return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
        begin = atom("_NET_STARTUP_INFO_BEGIN");
        more = atom("_NET_STARTUP_INFO");
    }
    ~StartupMessages() { xcb_disconnect(c); }
    xcb_atom_t atom(const char *name) {
        auto *reply = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : 0;
        std::free(reply);
        return a;
    }
    // Takes what has come; whether a whole message equal to the text is there.
    bool has(const std::string &text) {
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto *m = reinterpret_cast<xcb_client_message_event_t *>(e);
                if (m->type == begin) pending.clear();
                if (m->type == begin || m->type == more) {
                    const char *d = reinterpret_cast<const char *>(m->data.data8);
                    const std::string piece(d, strnlen(d, 20));
                    pending += piece;
                    if (piece.size() < 20) messages.push_back(std::exchange(pending, {}));
                }
            }
            std::free(e);
        }
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
};

struct SecondLaunch : Desktop {
    // The top-level windows from the bottom of the stack to its top.
    std::vector<std::string> stacking() {
        std::vector<std::string> ids;
        std::istringstream lines(on_display("xwininfo -root -children"));
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("     0x", 0) == 0) ids.push_back(line.substr(5, line.find(' ', 5) - 5));
        return ids;  // xwininfo lists the top first
    }
    // Whether the window is above the other in the stack.
    bool above(const std::string &window, const std::string &other) {
        const auto ids = stacking();
        const auto a = std::find(ids.begin(), ids.end(), window), b = std::find(ids.begin(), ids.end(), other);
        return a != ids.end() && b != ids.end() && a < b;
    }
    static std::string hex(const std::string &decimal) {
        std::ostringstream out;
        out << "0x" << std::hex << std::stoul(decimal);
        return out.str();
    }
};

TEST_F(SecondLaunch, RaisesTheRunningGameAndShowsNothingOfItsOwn) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    const std::string nifo = hex(ids[0]);
    keys(ids[0], "F2");

    struct Case {
        const char *what;
        std::string keys;          // what the player did before covering the game
        std::string shown_window;  // the window that must come out on top
    } cases[] = {
        {"running", "", "Nifo"},
        {"paused", "F10", "Nifo \\(En pausa\\)"},
        {"showing the ranking", "alt+j Down Return", "Ranking"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.keys.empty()) keys(ids[0], c.keys);
        const auto shown = windows(c.shown_window);
        ASSERT_FALSE(shown.empty());
        const std::string front = hex(shown.back());
        // Another program's window covers the game.
        Child cover = spawn({"xmessage", "-geometry", "1000x740+0+0", "encima"}, env);
        ASSERT_TRUE(wait_until([&] {
            return windows("xmessage", 2).size() == 1 && above(hex(windows("xmessage")[0]), front);
        })) << "the covering window did not come up";
        StartupMessages startup(display);
        Env second_env = env;
        second_env["DESKTOP_STARTUP_ID"] = "prueba_TIME4242";
        Child second = spawn({NIFO_BIN}, second_env, path("second.log"));
        EXPECT_EQ(second.wait_for(10s), std::optional<int>(0));
        EXPECT_EQ(on_display("xdotool search --pid " + std::to_string(second.pid) + " 2>/dev/null"), "")
            << "the second copy showed a window";
        EXPECT_TRUE(wait_until([&] { return above(front, hex(windows("xmessage")[0])); }))
            << "the game did not come forward";
        // The launcher's busy cursor for the second launch ends.
        EXPECT_TRUE(wait_until([&] { return startup.has("remove: ID=prueba_TIME4242"); }, 5s))
            << "no end of the startup notification; messages seen: " << startup.messages.size();
        EXPECT_TRUE(game.running());
        cover.stop(SIGTERM);
    }
}

}  // namespace

namespace {

// ---- what a hostile local process or folder can do to the hand-over ----

struct HandOver : Desktop {
    std::string socket_path() { return env["XDG_RUNTIME_DIR"] + "/nifo.lock.socket"; }
    // Whether the running window still answers: F10 pauses it within the time.
    bool answers(const std::string &id, std::chrono::milliseconds limit) {
        const std::string before = title(id);
        keys(id, "F10");
        return wait_until([&] { return title(id) != before; }, limit);
    }
};

TEST_F(HandOver, ASlowClientNeitherFreezesTheWindowNorDelaysALaunch) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    keys(ids[0], "F2");
    // Ten clients that send a byte every 0.1 s for 3 s, and reconnect.
    Child slow = spawn({"sh", "-c",
                        "for c in 1 2 3 4 5 6 7 8 9 10; do (for i in $(seq 30); do printf x; sleep 0.1; done) | "
                        "timeout 4 socat -u - UNIX-CONNECT:\"$0\" & done; wait",
                        socket_path()},
                       env, path("slow.log"));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(answers(ids[0], 1s)) << "the window froze while a client was slow";
    Child second = start_game();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.wait_for(5s), std::optional<int>(0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a launch waited on a slow client";
    EXPECT_TRUE(game.running());
    slow.stop(SIGKILL);
}

TEST_F(HandOver, LaunchesWhileTheGameCannotAnswerEndSoonAndSayWhy) {
    Child game = start_game();
    ASSERT_EQ(windows("Nifo").size(), 1u);
    kill(game.pid, SIGSTOP);  // stopped: it accepts nothing
    std::vector<Child> launches;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) launches.push_back(spawn({NIFO_BIN}, env, path("launch.log")));
    int refused = 0;
    for (auto &l : launches) refused += l.wait_for(8s) == std::optional<int>(1);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    kill(game.pid, SIGCONT);
    EXPECT_EQ(refused, 20) << "a launch that could not hand over did not end with status 1";
    EXPECT_LT(took, 6s);
    std::cout << "[ figures ] 20 launches against a stopped game ended in " << took.count() << " ms" << std::endl;
    const std::string said = read_file(path("launch.log"));
    EXPECT_NE(said.find("no se le pudo pedir que se muestre"), std::string::npos) << said;
    EXPECT_TRUE(game.running());
}

// Idle clients that hold every place the game listens to, again and again,
// and slow ones, neither freeze the window nor keep a real launch out.
TEST_F(HandOver, IdleClientsInEveryPlaceStillLetALaunchThrough) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    keys(ids[0], "F2");
    // Each client connects, says nothing, and connects again as soon as the
    // game drops it: the eight places are always taken.
    Child idle = spawn({"sh", "-c",
                        "for c in $(seq 12); do (while :; do socat -u UNIX-CONNECT:\"$0\" /dev/null; done) & done; "
                        "wait",
                        socket_path()},
                       env, path("idle.log"));
    std::this_thread::sleep_for(500ms);
    StartupMessages startup(display);
    Env second = env;
    second["DESKTOP_STARTUP_ID"] = "prueba_TIME99";
    Child launch = spawn({NIFO_BIN}, second, path("launch.log"));
    EXPECT_EQ(launch.wait_for(5s), std::optional<int>(0)) << read_file(path("launch.log"));
    EXPECT_TRUE(wait_until([&] { return startup.has("remove: ID=prueba_TIME99"); }, 5s)) << "no raise";
    EXPECT_TRUE(answers(ids[0], 1s)) << "the window froze";
    idle.stop(SIGKILL);
    EXPECT_TRUE(game.running());
}

// Two launches at once, five times over, give one window; a launch while the
// game runs raises it, ending the launcher's busy cursor.
void one_window_and_the_raise(HandOver &d, const Env &e) {
    int one_window = 0;
    for (int round = 0; round < 5; ++round) {
        Child a = spawn({NIFO_BIN}, e, d.path("nifo.log")), b = spawn({NIFO_BIN}, e, d.path("nifo.log"));
        const bool one_ended = wait_until([&] { return !a.running() || !b.running(); }, 10s);
        one_window += one_ended && d.wait_windows("Nifo", 1) && a.running() != b.running();
        a.stop(SIGTERM);
        b.stop(SIGTERM);
        ASSERT_TRUE(d.wait_windows("Nifo", 0));
    }
    EXPECT_EQ(one_window, 5) << read_file(d.path("nifo.log"));
    // The second launch's startup id reaches the running copy, which ends
    // the launcher's busy cursor.
    Child game = spawn({NIFO_BIN}, e, d.path("nifo.log"));
    ASSERT_TRUE(d.wait_windows("Nifo", 1));
    StartupMessages startup(d.display);
    Env second = e;
    second["DESKTOP_STARTUP_ID"] = "prueba_TIME77";
    Child launch = spawn({NIFO_BIN}, second, d.path("nifo.log"));
    EXPECT_EQ(launch.wait_for(5s), std::optional<int>(0));
    EXPECT_TRUE(wait_until([&] { return startup.has("remove: ID=prueba_TIME77"); }, 5s)) << "no raise";
    game.stop(SIGTERM);
    ASSERT_TRUE(d.wait_windows("Nifo", 0));
}

// Folders and names that the game does not own, or cannot use, never give two
// windows, never keep the game from starting, and never lose the raise.
TEST_F(HandOver, UntrustedFoldersAndOddNamesKeepOneWindowAndTheRaise) {
    const std::string cache = path("cache");
    Child squatter;
    struct Case {
        const char *what;
        std::function<void(Env &)> setup;
    } cases[] = {
        {"a cache folder open to all, with planted files",
         [&](Env &e) {
             e.erase("XDG_RUNTIME_DIR");
             e["XDG_CACHE_HOME"] = cache;
             QDir().mkpath(QString::fromStdString(cache + "/nifo"));
             chmod((cache + "/nifo").c_str(), 0777);
             run("cd '" + cache + "/nifo' && : > nifo.lock && mkfifo nifo.lock.socket");
         }},
        {"a cache folder open to all, whose lock another user holds",
         [&](Env &e) {
             e.erase("XDG_RUNTIME_DIR");
             e["XDG_CACHE_HOME"] = cache;
             QDir(QString::fromStdString(cache)).removeRecursively();
             QDir().mkpath(QString::fromStdString(cache + "/nifo"));
             chmod((cache + "/nifo").c_str(), 0777);
             if (getuid() != 0) return;                      // only root can act as another user here
             chmod(home.path().toUtf8().constData(), 0711);  // the other user may pass through
             chmod(cache.c_str(), 0711);
             squatter = spawn({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "flock", "-x",
                               cache + "/nifo/nifo.lock", "sleep", "120"},
                              {});
             wait_until([&] { return QFile::exists(QString::fromStdString(cache + "/nifo/nifo.lock")); });
         }},
        {"a link as the cache folder",
         [&](Env &e) {
             e.erase("XDG_RUNTIME_DIR");
             e["XDG_CACHE_HOME"] = cache;
             QDir(QString::fromStdString(cache)).removeRecursively();
             QDir().mkpath(QString::fromStdString(cache));
             QDir().mkpath(QString::fromStdString(path("shared")));
             QFile::link(QString::fromStdString(path("shared")), QString::fromStdString(cache + "/nifo"));
         }},
        {"a folder at the lock's name",
         [&](Env &e) { QDir().mkpath(QString::fromStdString(e["XDG_RUNTIME_DIR"] + "/nifo.lock")); }},
        {"a folder at the launch socket's name",
         [&](Env &e) {
             QDir(QString::fromStdString(e["XDG_RUNTIME_DIR"] + "/nifo.lock")).removeRecursively();
             QDir().mkpath(QString::fromStdString(e["XDG_RUNTIME_DIR"] + "/nifo.lock.socket/dentro"));
         }},
        {"a runtime folder too deep for a socket's name",
         [&](Env &e) {
             const std::string deep = path("runtime") + "/" + std::string(60, 'p') + "/" + std::string(60, 'q');
             QDir().mkpath(QString::fromStdString(deep));
             chmod(deep.c_str(), 0700);
             e["XDG_RUNTIME_DIR"] = deep;
         }},
        {"no home, no runtime, no cache folder",
         [&](Env &e) {
             e.erase("XDG_RUNTIME_DIR");
             e["HOME"] = "/nonexistent";
             e["XDG_CACHE_HOME"] = "relative/path";
             e["TMPDIR"] = path("tmp");  // so that tests running side by side keep apart
             QDir().mkpath(QString::fromStdString(path("tmp")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Env e = env;
        c.setup(e);
        ASSERT_NO_FATAL_FAILURE(one_window_and_the_raise(*this, e));
    }
}

// ---- another user, for real: only root can be one here ----

// Lets other users pass through every folder above the path that is this
// user's own, for as long as it lives.
struct PassThrough {
    std::vector<std::pair<std::string, mode_t>> opened;
    explicit PassThrough(std::string path) {
        for (; path.size() > 1; path = path.substr(0, path.rfind('/'))) {
            struct stat st {};
            if (stat(path.c_str(), &st) == 0 && st.st_uid == getuid() && !(st.st_mode & S_IXOTH)) {
                opened.emplace_back(path, st.st_mode & 07777);
                chmod(path.c_str(), (st.st_mode & 07777) | S_IXOTH);
            }
        }
    }
    ~PassThrough() {
        for (const auto &[path, mode] : opened) chmod(path.c_str(), mode);
    }
};

std::string as_nobody(const std::string &command) {
    return "setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" + command + "'";
}

TEST_F(HandOver, AnotherUserCanNeitherStopTheStartNorBringTheGameForward) {
    const bool root = getuid() == 0;  // only root can act as another user here
    const PassThrough open_path(home.path().toStdString());
    {
        SCOPED_TRACE("another user takes the temporary folder's place and the names a lock could use");
        const std::string shared_tmp = path("shared-tmp"), cache = path("open-cache");
        QDir().mkpath(QString::fromStdString(shared_tmp));
        QDir().mkpath(QString::fromStdString(cache + "/nifo"));
        chmod(shared_tmp.c_str(), 01777);
        chmod((cache + "/nifo").c_str(), 0777);
        const std::string squat = shared_tmp + "/nifo-" + std::to_string(getuid());
        // As another user where the suite can be one; otherwise the same
        // place, made open to all, which the game must not trust either.
        Child squatter =
            root ? spawn({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
                          "mkdir -m 700 \"$0\" && socat ABSTRACT-LISTEN:nifo-lock-$1,fork /dev/null & "
                          "socat ABSTRACT-LISTEN:nifo-launch-$1,fork /dev/null & wait",
                          squat, std::to_string(getuid())},
                         {})
                 : spawn({"sh", "-c", "mkdir -m 777 \"$0\" && chmod 777 \"$0\" && exec sleep 120", squat}, {});
        ASSERT_TRUE(wait_until([&] {
            struct stat st {};
            return stat(squat.c_str(), &st) == 0 && (root ? st.st_uid == 65534 : (st.st_mode & 0777) == 0777);
        })) << "the temporary folder's place was not taken";
        Env e = env;
        e.erase("XDG_RUNTIME_DIR");
        e["XDG_CACHE_HOME"] = cache;
        e["TMPDIR"] = shared_tmp;
        Child game = spawn({NIFO_BIN}, e, path("alone.log"));
        EXPECT_TRUE(wait_windows("Nifo", 1)) << "the game did not start: " << read_file(path("alone.log"));
        EXPECT_NE(read_file(path("alone.log")).find("se juega sin comprobar si ya hay otra copia abierta"),
                  std::string::npos)
            << read_file(path("alone.log"));
        game.stop(SIGTERM);
        squatter.stop(SIGKILL);
        ASSERT_TRUE(wait_windows("Nifo", 0));
    }
    {
        SCOPED_TRACE("another user reaches the launch socket");
        Child game = start_game();
        ASSERT_TRUE(wait_windows("Nifo", 1));
        ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(socket_path())); }));
        // The first guard: no one else may enter the folder or open the socket.
        struct stat folder {}, socket {};
        ASSERT_EQ(stat(path("runtime").c_str(), &folder), 0);
        ASSERT_EQ(lstat(socket_path().c_str(), &socket), 0);
        EXPECT_EQ(folder.st_mode & 077, 0u);
        EXPECT_EQ(socket.st_mode & 077, 0u);
        StartupMessages startup(display);
        if (root) {
            // The second, for what only a fault of those rights would allow:
            // another user who reaches the socket is not listened to.
            chmod(path("runtime").c_str(), 0711);
            chmod(socket_path().c_str(), 0666);
            const std::string reached =
                run(as_nobody("printf \"prueba_TIME31\\n\" | socat -t 1 - UNIX-CONNECT:" + socket_path() + " 2>&1"));
            ASSERT_EQ(reached.find("Permission denied"), std::string::npos)
                << "the other user did not reach it: " << reached;
            ASSERT_EQ(reached.find("No such file"), std::string::npos) << reached;
            std::this_thread::sleep_for(1500ms);
            EXPECT_FALSE(startup.has("remove: ID=prueba_TIME31")) << "another user's launch brought the game forward";
        } else {
            std::cout << "[ note ] not root: the peer check behind the socket's rights is proved only where the "
                         "suite runs as root"
                      << std::endl;
        }
        // The same, from the game's own user, does.
        run("printf 'prueba_TIME32\\n' | socat -t 1 - UNIX-CONNECT:" + socket_path());
        EXPECT_TRUE(wait_until([&] { return startup.has("remove: ID=prueba_TIME32"); }, 5s)) << "no raise";
        EXPECT_TRUE(game.running());
    }
}

}  // namespace
