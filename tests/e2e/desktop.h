// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop of the test's own: an X server, private folders for the runtime
// files and the settings, and the game started on it.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>

#include "e2e/harness.h"
#include "ui/board_layout.h"

namespace e2e {

// ---- the test's own X server and folders ----

struct Desktop : ::testing::Test {
    QTemporaryDir home;
    XServer xserver;
    std::string display;
    Env env;

    std::string path(const char *name) const { return (home.path() + "/" + name).toStdString(); }

    void SetUp() override {
        ASSERT_TRUE(xserver.start(path("xvfb.log"))) << xserver.error;
        display = xserver.display;
        QDir(home.path()).mkpath("runtime");
        QDir(home.path()).mkpath("config");
        QDir(home.path()).mkpath("tmp");
        chmod(path("runtime").c_str(), 0700);
        // A temporary folder of the test's own too: a program with no runtime
        // folder makes one there (Qt's "runtime-<user>", the game's lock
        // folder), and it goes with the test.
        env = {{"DISPLAY", display},       {"XDG_RUNTIME_DIR", path("runtime")}, {"XDG_CONFIG_HOME", path("config")},
               {"QT_QPA_PLATFORM", "xcb"}, {"HOME", home.path().toStdString()},  {"TMPDIR", path("tmp")}};
    }

    // Runs a shell command against this desktop's display; what it printed.
    std::string on_display(const std::string &command) {
        return run("DISPLAY=" + display + " " + command + " 2>/dev/null");
    }

    Child start_game(const std::string &program = NIFO_BIN) { return spawn({program}, env, path("nifo.log")); }
    // Window ids with this exact title, waiting for the first one to show.
    std::vector<std::string> windows(const std::string &title, int seconds = 10) {
        std::vector<std::string> ids;
        const std::string out = on_display("timeout " + std::to_string(seconds) +
                                           " xdotool search --sync --onlyvisible --name '^" + title + "$'");
        size_t start = 0;
        for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
            if (nl > start) ids.push_back(out.substr(start, nl - start));
        return ids;
    }
    // How many windows with this exact title show now.
    size_t count_windows(const std::string &title) {
        const std::string out = on_display("xdotool search --onlyvisible --name '^" + title + "$'");
        return static_cast<size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    // Waits until exactly n windows with this title show.
    bool wait_windows(const std::string &title, size_t n, std::chrono::milliseconds limit = 10s) {
        return wait_until([&] { return count_windows(title) == n; }, limit);
    }
    bool wait_focus(const std::string &id) {
        return wait_until([&] { return on_display("xdotool getwindowfocus -f") == id + "\n"; }, 5s);
    }
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Geometry geometry(const std::string &id) {
        Geometry g;
        const std::string out = on_display("xdotool getwindowgeometry --shell " + id);
        if (out.find("X=") == std::string::npos) return g;
        std::sscanf(out.substr(out.find("X=")).c_str(), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
        return g;
    }
    // Screen position of the centre of cell i of a main window.
    static std::pair<int, int> cell_centre(const Geometry &g, int i) {
        const int client_top = g.y + g.h - ui::board::kClientHeight;  // below the menu bar
        return {g.x + ui::board::centre_x(i), client_top + ui::board::centre_y(i)};
    }
    void click_cell(const Geometry &g, int i) {
        auto [cx, cy] = cell_centre(g, i);
        on_display("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    }
    void keys(const std::string &id, const std::string &k) {
        on_display("xdotool windowfocus --sync " + id);
        on_display("xdotool key " + k);
    }
    // Opens the "Juego" menu by its access key, then picks an item by keys.
    void juego_menu(const std::string &id, const std::string &k) { keys(id, "alt+j " + k); }
    // Opens a window from the "Juego" menu and waits for it. On a loaded
    // machine a synthetic key can arrive before the menu is up and be lost;
    // then, once, the menu is closed and the keys are pressed again, and the
    // retry is told in the output.
    std::vector<std::string> open_from_menu(const std::string &id, const std::string &k, const std::string &title) {
        juego_menu(id, k);
        auto found = windows(title, 5);
        if (!found.empty()) return found;
        std::cout << "[ retry ] no " << title << " window after alt+j " << k << std::endl;
        keys(id, "Escape Escape");
        juego_menu(id, k);
        return windows(title, 10);
    }
    // Raw RGB pixels of the whole screen.
    QByteArray screen() { return QByteArray::fromStdString(on_display("import -window root -depth 8 rgb:-")); }
    QByteArray window_pixels(const std::string &id) {
        return QByteArray::fromStdString(on_display("import -window " + id + " -depth 8 rgb:-"));
    }
    // The window's pixels once two captures in a row agree.
    QByteArray settled_pixels(const std::string &id, int expected_bytes) {
        QByteArray last, now;
        wait_until([&] {
            now = window_pixels(id);
            const bool settled = now.size() == expected_bytes && now == last;
            last = now;
            return settled;
        });
        return now;
    }
    static QByteArray cell_pixels(const QByteArray &screen, const Geometry &g, int i) {
        auto [cx, cy] = cell_centre(g, i);
        QByteArray out;
        for (int y = cy - 20; y < cy + 20; ++y) out += screen.mid((y * 1024 + cx - 20) * 3, 40 * 3);
        return out;
    }
    // The bottom strip of a main window, where the status text is printed.
    QByteArray strip_pixels(const Geometry &g) {
        const QByteArray shot = screen();
        QByteArray out;
        for (int y = g.y + g.h - 22; y < g.y + g.h - 2; ++y) out += shot.mid((y * 1024 + g.x) * 3, g.w * 3);
        return out;
    }

    std::string title(const std::string &id) { return on_display("xdotool getwindowname " + id); }

    // Plays a whole game with the mouse, learning the faces from the screen,
    // up to the end-of-game message; its window id, or empty on failure.
    std::string play_to_the_end(const std::string &id) {
        const Geometry g = geometry(id);
        const QByteArray strip_before = strip_pixels(g);
        keys(id, "F2");
        if (!wait_until([&] { return strip_pixels(g) != strip_before; })) return {};
        const QByteArray back = cell_pixels(screen(), g, 0);
        std::map<QByteArray, std::vector<int>> faces;
        std::vector<bool> found(40, false);
        for (int k = 0; k < 20; ++k) {
            click_cell(g, 2 * k);
            click_cell(g, 2 * k + 1);
            QByteArray a, b;
            if (!wait_until([&] {
                    const QByteArray shot = screen();
                    a = cell_pixels(shot, g, 2 * k);
                    b = cell_pixels(shot, g, 2 * k + 1);
                    return a != back && b != back;
                }))
                return {};
            faces[a].push_back(2 * k);
            faces[b].push_back(2 * k + 1);
            if (a == b) found[2 * k] = found[2 * k + 1] = true;
        }
        if (faces.size() != 20) return {};
        for (const auto &[face, cells] : faces) {
            if (cells.size() != 2) return {};
            if (found[cells[0]]) continue;
            click_cell(g, cells[0]);
            click_cell(g, cells[1]);
        }
        if (!wait_windows("Nifo", 2)) return {};
        for (const auto &other : windows("Nifo"))
            if (other != id) return other;
        return {};
    }
};

// A desktop with a session bus and the accessibility bus, whose tree the
// probe reads as a screen reader does.
struct AccessibleDesktop : Desktop {
    Child session_bus, a11y_bus;
    void SetUp() override {
        Desktop::SetUp();
        const std::string bus = path("runtime") + "/bus";
        session_bus =
            spawn({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + bus}, env, path("dbus.log"));
        ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(bus)); })) << "no session bus";
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus;
        a11y_bus = spawn({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, env, path("atspi.log"));
        ASSERT_TRUE(wait_until([&] {
            return !run("DBUS_SESSION_BUS_ADDRESS=" + env["DBUS_SESSION_BUS_ADDRESS"] +
                        " dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                        "org.a11y.Bus.GetAddress 2>/dev/null")
                        .empty();
        })) << "no accessibility bus";
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
    }
    void TearDown() override {
        a11y_bus.stop(SIGTERM);
        session_bus.stop(SIGTERM);
    }
    // What the probe prints, with its errors after it. Its keys go to the
    // window named by NIFO_FOCUS_WINDOW, or else to the one captioned Nifo.
    std::string probe(const std::string &arguments, const std::string &focus_window = {}) {
        std::string vars;
        for (const char *k : {"DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME"})
            vars += std::string(k) + "='" + env[k] + "' ";
        if (!focus_window.empty()) vars += "NIFO_FOCUS_WINDOW=" + focus_window + " ";
        return run("env -i " + vars + "timeout 120 /usr/bin/python3 '" NIFO_ATSPI_PROBE "' " + arguments + " 2>&1");
    }
};

// A desktop as a blind player has it: a window manager (without one the focus
// does not come back after a dialog), a Spanish locale, a speech server whose
// only voice appends each utterance to a file, and Orca at its defaults
// speaking through it.
struct OrcaDesktop : AccessibleDesktop {
    Child window_manager, speech_server, orca;
    std::string speech_file;
    // The desktop's language, for Orca and the game alike.
    std::string lang = "es_ES.UTF-8";

    void SetUp() override {
        AccessibleDesktop::SetUp();
        if (HasFatalFailure()) return;
        window_manager = spawn({"openbox"}, env, path("openbox.log"));
        // Built privately where the machine lacks the locale.
        QDir(home.path()).mkpath("locales");
        const std::string base = lang.substr(0, lang.find('.'));
        if (run("locale -a 2>/dev/null | grep -ix '" + base + ".utf-\\?8'").empty()) {
            ASSERT_EQ(run("localedef -i " + base + " -f UTF-8 '" + path("locales") + "/" + lang +
                          "' 2>&1 >/dev/null; echo $?"),
                      "0\n");
            env["LOCPATH"] = path("locales");
        }
        env["LANG"] = lang;
        speech_file = path("speech.txt");
        QDir(home.path()).mkpath("speechd/modules");
        write(path("speechd/speechd.conf"),
              "AddModule \"generic\" \"sd_generic\" \"generic.conf\"\n"
              "DefaultModule generic\nDefaultLanguage \"es\"\n"
              "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n");
        // The voice writes the words it is given, one utterance a line. The
        // module escapes only single quotes, for a text put between them; it
        // may be given Orca's SSML (its marks hold double quotes), which a
        // synthesizer speaks without the markup. Never cut in pieces: a cut
        // inside a mark would break the command, and the module ends itself
        // on a failed command, and with it all speech.
        write(path("speechd/modules/generic.conf"),
              "GenericExecuteSynth \"printf '%s\\\\n' '$DATA' | sed -e 's/<[^>]*>//g' >> '" + speech_file +
                  "'\"\nGenericMaxChunkLength 1000000\nAddVoice \"es\" \"MALE1\" \"es\"\n"
                  "GenericLanguage \"es\" \"es\" \"utf-8\"\n");
        const std::string socket = path("runtime") + "/speechd.sock";
        speech_server = spawn({"speech-dispatcher", "-s", "-t", "0", "-C", path("speechd"), "-c", "unix_socket", "-S",
                               socket, "-L", home.path().toStdString()},
                              env, path("speechd.log"));
        ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(socket)); }))
            << "no speech server: " << read_file(path("speechd.log"));
        env["SPEECHD_ADDRESS"] = "unix_socket:" + socket;
        // Orca's launcher won't start beside another Orca of the same user,
        // and its replace option kills every one of them, on any display:
        // the user's own screen reader too. It finds them with pgrep; here it
        // finds a pgrep of the test's own that sees no other Orca, so it
        // starts beside the user's and can end none of them.
        QDir(home.path()).mkpath("bin");
        write(path("bin") + "/pgrep",
              "#!/bin/sh\n# Orca's launcher asks for other Orcas: there are none here.\nexit 1\n");
        chmod((path("bin") + "/pgrep").c_str(), 0755);
        Env with_shim = env;
        with_shim["PATH"] = path("bin") + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        const std::vector<std::string> command = {"orca", "--debug-file=" + path("orca-debug.txt")};
        orca = spawn(command, with_shim, path("orca.log"));
        ASSERT_TRUE(wait_until([&] { return !speech().empty(); }, 30s))
            << "Orca said nothing: " << read_file(path("orca.log"));
    }
    void TearDown() override {
        orca.stop(SIGTERM);
        speech_server.stop(SIGTERM);
        window_manager.stop(SIGTERM);
        AccessibleDesktop::TearDown();
    }
    static void write(const std::string &file, const std::string &text) {
        QFile f(QString::fromStdString(file));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(text));
    }
    // Every utterance so far, one a line.
    std::vector<std::string> speech() {
        std::vector<std::string> lines;
        const std::string all = read_file(speech_file);
        size_t start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(all.substr(start, nl - start));
        return lines;
    }
    // Waits until an utterance after the first `from` holds the text; the
    // utterances heard meanwhile.
    std::vector<std::string> hear(size_t from, const std::string &text, std::chrono::milliseconds limit = 5s) {
        std::vector<std::string> said;
        wait_until(
            [&] {
                const auto all = speech();
                said.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end());
                return std::any_of(said.begin(), said.end(),
                                   [&](const std::string &s) { return s.find(text) != std::string::npos; });
            },
            limit);
        return said;
    }
};

// A desktop with a sound server of its own.
struct Sound : Desktop {
    SoundServer pulse;

    void SetUp() override {
        Desktop::SetUp();
        ASSERT_TRUE(pulse.start(env, path("pulse.log")))
            << "the sound server did not start: " << read_file(path("pulse.log"));
    }
    // Starts the program, deals and turns over the first card: -2 if no face
    // is drawn, else the loudest sample heard within `listen` after it,
    // stopping early once one is louder than `enough`.
    int reveal_one(const std::string &program, int enough, std::chrono::milliseconds listen) {
        Child game = start_game(program);
        const auto ids = windows("Nifo");
        if (ids.size() != 1) return -1;
        keys(ids[0], "F2");
        const Geometry g = geometry(ids[0]);
        const QByteArray back = cell_pixels(screen(), g, 0);
        const size_t before = pulse.mark();
        click_cell(g, 0);
        // The face is drawn, whatever renders it.
        if (!wait_until([&] { return cell_pixels(screen(), g, 0) != back; })) return -2;
        int peak = 0;
        wait_until(
            [&] {
                peak = pulse.loudest_since(before);
                return peak > enough;
            },
            listen);
        return peak;
    }
};

}  // namespace e2e
