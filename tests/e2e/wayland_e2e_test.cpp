// SPDX-License-Identifier: GPL-3.0-or-later
// The game under a Wayland compositor: weston, drawing into the test's own X
// server, so that xdotool presses real keys and buttons and a screenshot shows
// what the compositor shows. The game itself speaks Wayland only; what it asks
// of the compositor is read from the protocol log (WAYLAND_DEBUG).
#include <gtest/gtest.h>

#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

// What the protocol log says of the windows: their titles and parents, the
// sizes each was held to, and any request to maximise or fill the screen.
// libwayland up to 1.22 (Debian 12) names an object "xdg_toplevel@21";
// 1.23 (Debian 13) writes "xdg_toplevel#21", with "{queue name}" before an
// event. Both are read, and a test that finds no window in a log fails.
struct Toplevels {
    struct Window {
        std::string title;
        int parent = 0;  // index into all, plus one; 0 for none
        QSize min_size, max_size;
        QSize largest_offered;                 // the largest size the compositor asked the window to take
        std::vector<std::string> states_left;  // unset_maximized and the like, in order
        int size_limit_requests = 0;
    };
    std::vector<Window> all;
    bool maximise_asked = false;
    int size_limit_requests = 0, commits = 0;
    // Commits that carry a window geometry before the surface's first picture:
    // mutter calls them invalid.
    int bare_geometry_commits = 0;
    std::string protocol_errors;

    std::map<int, int> surface_of;  // xdg_surface id -> wl_surface id
    std::set<int> with_geometry, with_picture;
    void note_surfaces(const QString &text) {
        static const QRegularExpression made(
            R"(-> xdg_wm_base[@#]\d+\.get_xdg_surface\(new id xdg_surface[@#](\d+), wl_surface[@#](\d+)\))"),
            geometry(R"(-> xdg_surface[@#](\d+)\.set_window_geometry\()"),
            picture(R"(-> wl_surface[@#](\d+)\.attach\(wl_buffer[@#])"),
            commit(R"(-> wl_surface[@#](\d+)\.commit\(\))"), gone(R"(-> wl_surface[@#](\d+)\.destroy\(\))");
        if (const auto m = made.match(text); m.hasMatch()) surface_of[m.captured(1).toInt()] = m.captured(2).toInt();
        if (const auto m = geometry.match(text); m.hasMatch()) with_geometry.insert(surface_of[m.captured(1).toInt()]);
        if (const auto m = picture.match(text); m.hasMatch()) with_picture.insert(m.captured(1).toInt());
        if (const auto m = commit.match(text); m.hasMatch()) {
            const int id = m.captured(1).toInt();
            bare_geometry_commits += with_geometry.count(id) && !with_picture.count(id);
        }
        if (const auto m = gone.match(text); m.hasMatch()) {  // ids are used again
            with_geometry.erase(m.captured(1).toInt());
            with_picture.erase(m.captured(1).toInt());
        }
    }

    explicit Toplevels(const std::string &log) {
        std::map<int, int> live;  // object id -> index into all
        static const QRegularExpression line(
            R"(-> xdg_(?:surface[@#]\d+\.get_toplevel\(new id xdg_toplevel[@#](\d+)\)|toplevel[@#](\d+)\.(\w+)\((.*)\)))");
        for (const QString &text : QString::fromStdString(log).split('\n')) {
            if (text.contains("error(")) protocol_errors += text.toStdString() + "\n";
            if (text.contains(".commit()")) ++commits;
            note_surfaces(text);
            static const QRegularExpression configure(R"(^\[ *[\d.]+\] (?:\{[^}]*\} +)?xdg_toplevel[@#](\d+)\.configure\((\d+), (\d+),)");
            if (const auto c = configure.match(text); c.hasMatch() && live.count(c.captured(1).toInt())) {
                QSize &largest = all[live[c.captured(1).toInt()]].largest_offered;
                const QSize offer(c.captured(2).toInt(), c.captured(3).toInt());
                if (offer.width() * offer.height() > largest.width() * largest.height()) largest = offer;
            }
            const auto m = line.match(text);
            if (!m.hasMatch()) continue;
            if (!m.captured(1).isEmpty()) {
                live[m.captured(1).toInt()] = static_cast<int>(all.size());
                all.emplace_back();
                continue;
            }
            if (!live.count(m.captured(2).toInt())) continue;
            Window &w = all[live[m.captured(2).toInt()]];
            const QString request = m.captured(3), args = m.captured(4);
            const QStringList numbers = args.split(", ");
            if (request == "set_title") w.title = args.mid(1, args.size() - 2).toStdString();
            if (request == "set_parent") {
                const int id = args.section(QRegularExpression("[@#]"), 1).toInt();
                w.parent = args == "nil" || !live.count(id) ? 0 : live[id] + 1;
            }
            if (request == "set_min_size") w.min_size = QSize(numbers[0].toInt(), numbers[1].toInt());
            if (request == "set_max_size") {
                w.max_size = QSize(numbers[0].toInt(), numbers[1].toInt());
                ++size_limit_requests;
                ++w.size_limit_requests;
            }
            if (request == "set_maximized" || request == "set_fullscreen") maximise_asked = true;
            if (request.startsWith("unset_")) w.states_left.push_back(request.toStdString());
            if (request == "destroy") live.erase(m.captured(2).toInt());
        }
    }
};

struct Wayland : AccessibleDesktop {
    Child compositor, game;
    std::string output;  // weston's window on the X server
    QRect at;            // where the main window's status strip shows

    void SetUp() override {
        AccessibleDesktop::SetUp();
        QFile ini(QString::fromStdString(path("weston.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[core]\nidle-time=0\n[shell]\npanel-position=none\nlocking=false\n");
        ini.close();
        compositor = spawn({"weston", "--backend=x11-backend.so", "--use-pixman", "--socket=wl-nifo", "--width=1000",
                            "--height=740", "--config=" + path("weston.ini")},
                           env, path("weston.log"));
        output = on_display("timeout 10 xdotool search --sync --class Weston");
        ASSERT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output << read_file(path("weston.log"));
        output.pop_back();
        ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(path("runtime") + "/wl-nifo")); }));
        // The game sees the compositor alone.
        env.erase("DISPLAY");
        env["WAYLAND_DISPLAY"] = "wl-nifo";
        env["QT_QPA_PLATFORM"] = "wayland";
        env["WAYLAND_DEBUG"] = "client";
        game = start_game();
        env["DISPLAY"] = display;  // for the probe and xdotool
        ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
            << read_file(path("nifo.log")).substr(0, 4000);
        on_display("xdotool windowfocus --sync " + output);
        // A click makes it the active window, whatever the compositor did at
        // its start; the status strip does nothing with it.
        ASSERT_TRUE(wait_until([&] { return (at = strip()).width() == 649; })) << at.width();
        click(at.center());
        ASSERT_TRUE(active("Nifo"));
    }
    void TearDown() override {
        game.stop();
        compositor.stop();
        AccessibleDesktop::TearDown();
    }

    Toplevels toplevels() { return Toplevels(read_file(path("nifo.log"))); }
    // Keys go to a window once the compositor has made it the active one.
    bool active(const std::string &title) {
        return wait_until([&] { return probe("active") == title + "\n"; });
    }
    void key(const std::string &k) { on_display("xdotool key " + k); }

    // The status strip on the screen: the only run of its colour.
    QRect strip() {
        const QByteArray shot = screen();
        QRect r;
        for (int y = 0; y < 740; ++y)
            for (int x = 0; x < 1000; ++x) {
                const char *p = shot.constData() + (y * 1024 + x) * 3;
                if (p[0] == char(192) && p[1] == char(64) && p[2] == char(0)) r |= QRect(x, y, 1, 1);
            }
        return r;
    }
    // Screen position of a cell's centre, by its place in the grid.
    static QPoint cell_centre(const QRect &strip, int row, int column) {
        const int surface_top = strip.bottom() + 1 - ui::board::kClientHeight;
        const int i = ui::board::cell_at(row, column);
        return {strip.left() + ui::board::centre_x(i), surface_top + ui::board::centre_y(i)};
    }
    // The middle of the main window's title bar: above the menu bar, below
    // the bar's top edge, which has a colour of its own.
    QPoint title_bar(const QRect &strip) {
        const QByteArray shot = screen();
        const int x = strip.center().x();
        for (int y = strip.bottom() + 1 - ui::board::kClientHeight; y >= 0; --y) {
            const char *p = shot.constData() + (y * 1024 + x) * 3;
            if (p[0] == char(20) && p[1] == char(41) && p[2] == char(86)) return {x, y + 15};
        }
        return {};
    }
    // Weston's X11 back end moves its pointer by the X pointer's moves, from
    // where the pointer last entered its window; so the pointer enters the
    // window afresh, from the strip of screen that it leaves uncovered, right
    // where the button is to go down.
    void point_at(QPoint at) {
        on_display("xdotool mousemove 1015 760 sleep 0.05 mousemove " + std::to_string(at.x()) + " " +
                   std::to_string(at.y()) + " sleep 0.1");
    }
    void click(QPoint at, int times = 1) {
        point_at(at);
        on_display("xdotool click --repeat " + std::to_string(times) + " --delay 60 1");
    }
    std::string cell_name(int row, int column) {
        const std::string names = probe("cells");
        const std::string tag = "Fila " + std::to_string(row) + ", columna " + std::to_string(column) + ": ";
        const size_t at = names.find(tag);
        return at == std::string::npos ? names : names.substr(at + tag.size(), names.find('\n', at) - at - tag.size());
    }

    // F10 held for 1.5 s, with the server's auto-repeat on, acts once more,
    // at its release.
    void held_key_acts_at_release() {
        on_display("xset r on");
        on_display("xset r rate 250 30");
        auto pauses = [&] {
            const std::string log = read_file(path("nifo.log"));
            size_t n = 0;
            for (size_t at = 0; (at = log.find("set_title(\"Nifo (En pausa)\")", at)) != std::string::npos; ++at) ++n;
            return n;
        };
        const size_t before = pauses();
        on_display("xdotool keydown F10 sleep 1.5 keyup F10");
        EXPECT_TRUE(wait_until([&] { return probe("windows").find("Nifo\n") == 0; })) << probe("windows");
        EXPECT_EQ(pauses(), before) << "the held key acted before its release";
    }

    // What would change the window's size: a double click on the title bar,
    // where other frames maximise; the compositor's own keys to maximise and
    // to fill the screen (the modifier with Shift and M, or F); and its own
    // resize, the modifier with a right-button drag outwards.
    void nothing_changes_the_size() {
        const QPoint bar = title_bar(at);
        ASSERT_FALSE(bar.isNull());
        const int bar_above_strip = at.top() - bar.y();
        auto same_size = [&] {
            const QRect now = strip();
            return now.size() == at.size() && now.top() - title_bar(now).y() == bar_above_strip;
        };
        click(bar, 2);
        const char *compositor_keys[][2] = {{"m", "unset_maximized"}, {"f", "unset_fullscreen"}};
        for (const auto &[k, left] : compositor_keys) {
            SCOPED_TRACE(k);
            // Each key on its own, so that the compositor has seen the modifiers.
            on_display(std::string("xdotool keydown super sleep 0.2 keydown shift sleep 0.2 key ") + k +
                       " sleep 0.1 keyup shift keyup super");
            EXPECT_TRUE(wait_until([&] {
                const auto all = toplevels().all;
                return !all.empty() && std::count(all[0].states_left.begin(), all[0].states_left.end(), left) == 1;
            })) << "the window did not ask to leave the state";
            EXPECT_TRUE(wait_until(same_size)) << "the window kept another size";
        }
        const QRect before_drag = strip();
        point_at(before_drag.bottomRight() - QPoint(20, 60));
        on_display(
            "xdotool keydown super sleep 0.2 mousedown 3 sleep 0.1 mousemove_relative 60 40 sleep 0.1 "
            "mousemove_relative 60 40 sleep 0.2 mouseup 3 sleep 0.1 keyup super");
        std::this_thread::sleep_for(300ms);  // a resize would have shown by now
        EXPECT_TRUE(wait_until(same_size)) << "the window kept another size";
    }
};

TEST_F(Wayland, PlaysByKeysAndClicksAndNoMaximiseOrResizeRequestChangesIt) {
    // The window is held to its size once; playing and pausing (the blinking
    // sign) only draw, and say nothing more of it.
    const int held_at_start = toplevels().all.at(0).size_limit_requests;
    EXPECT_GE(held_at_start, 1);
    key("F2");
    EXPECT_TRUE(wait_until([&] { return probe("status") == "F10-Pausa    F2-Nuevo Juego\n"; }));
    click(cell_centre(at, 0, 0));
    std::string face;
    EXPECT_TRUE(wait_until([&] { return (face = cell_name(1, 1)) != "tapada"; })) << face;
    key("F10");
    EXPECT_TRUE(wait_until([&] { return probe("windows").find("Nifo (En pausa)") != std::string::npos; }))
        << probe("windows");
    std::this_thread::sleep_for(2s);  // the sign blinks
    key("F10");
    for (int row = 0; row < 2; ++row) click(cell_centre(at, row, 1));
    key("F10");
    EXPECT_TRUE(wait_until([&] { return probe("windows").find("Nifo (En pausa)") != std::string::npos; }))
        << probe("windows");
    {
        const Toplevels drawn = toplevels();
        EXPECT_EQ(drawn.all.at(0).size_limit_requests, held_at_start)
            << "size-limit requests while the window was only drawn; " << drawn.commits << " commits";
    }
    held_key_acts_at_release();
    ASSERT_NO_FATAL_FAILURE(nothing_changes_the_size());

    ASSERT_TRUE(game.running());
    key("F10");  // and it still plays
    EXPECT_TRUE(wait_until([&] { return probe("windows").find("Nifo (En pausa)") != std::string::npos; }));
    const Toplevels t = toplevels();
    EXPECT_FALSE(t.maximise_asked);
    EXPECT_EQ(t.protocol_errors, "");
    ASSERT_FALSE(t.all.empty());
    EXPECT_EQ(t.all[0].title, "Nifo (En pausa)");
    EXPECT_FALSE(t.all[0].min_size.isEmpty());
    EXPECT_EQ(t.all[0].min_size, t.all[0].max_size) << "the compositor is told the window is fixed";
    EXPECT_EQ(t.all[0].largest_offered, QSize(1000, 740)) << "the compositor never offered the screen";
    EXPECT_EQ(t.bare_geometry_commits, 0);
    std::cout << "[ figures ] " << t.size_limit_requests << " size-limit requests and " << t.commits
              << " commits in the whole run" << std::endl;
}

// A right click on the game's own title bar asks the compositor for its
// window menu, for that click.
TEST_F(Wayland, ARightClickOnTheTitleBarAsksForTheWindowMenu) {
    const QPoint bar = title_bar(at);
    ASSERT_FALSE(bar.isNull());
    point_at(bar);
    // Held as a person holds it. (A press and its release that reach the
    // toolkit together leave it with the release's serial when the press is
    // handled, and the compositor then refuses the menu, as it refuses a move.)
    on_display("xdotool mousedown 3 sleep 0.15 mouseup 3");
    static const QRegularExpression asked(R"re(-> xdg_toplevel[@#]\d+\.show_window_menu\(wl_seat[@#]\d+, (\d+), )re");
    QRegularExpressionMatch m;
    std::string log;
    ASSERT_TRUE(wait_until([&] { return (m = asked.match(QString::fromStdString(log = read_file(path("nifo.log"))))).hasMatch(); }))
        << "no window menu asked";
    // For the right button's press (273), by its serial.
    static const QRegularExpression pressed(R"re(wl_pointer[@#]\d+\.button\((\d+), \d+, 273, 1\))re");
    const auto press = pressed.match(QString::fromStdString(log));
    ASSERT_TRUE(press.hasMatch());
    EXPECT_EQ(m.captured(1), press.captured(1)) << "not for the press";
    key("Escape");
    EXPECT_EQ(toplevels().protocol_errors, "");
    EXPECT_TRUE(game.running());
}

// Every dialog names the main window as its parent, so the compositor keeps
// it over the game: the end-of-game message, the name prompt, the ranking and
// the about window, reached by keys as a player reaches them.
TEST_F(Wayland, TheDialogsBelongToTheMainWindow) {
    auto shown_with_parent = [&](const std::string &title) {
        std::string found;
        const bool seen = wait_until([&] {
            const Toplevels t = toplevels();
            for (size_t i = 1; i < t.all.size(); ++i)
                if (t.all[i].title == title) {
                    found = t.all[i].parent == 1 ? "over the main window" : "on its own";
                    return true;
                }
            return false;
        });
        return seen ? found : "never shown";
    };
    const std::string played = probe("play", output);
    ASSERT_EQ(played.rfind("shown ", 0), 0u) << played;
    EXPECT_EQ(shown_with_parent("Nifo"), "over the main window");  // "Fin del Juego ..."
    ASSERT_TRUE(active("Nifo"));
    key("Return");
    EXPECT_EQ(shown_with_parent("Nombre"), "over the main window");
    ASSERT_TRUE(active("Nombre"));
    key("A n a Return");
    EXPECT_EQ(shown_with_parent("Ranking"), "over the main window");
    ASSERT_TRUE(active("Ranking"));
    key("Return");
    ASSERT_TRUE(active("Nifo"));
    key("alt+j Right Return");
    EXPECT_EQ(shown_with_parent("Acerca de Nifo"), "over the main window");
    const Toplevels t = toplevels();
    EXPECT_EQ(t.protocol_errors, "");
    ASSERT_FALSE(t.all.empty()) << "no window in the protocol log";
    EXPECT_EQ(t.all[0].parent, 0);
}

// GNOME's compositor, headless, on its own Wayland socket. It offers no input
// or screenshots here, so what it is shown is driven from inside a probe or
// through the accessibility tree; it says where it places each window.
struct Mutter : AccessibleDesktop {
    Child compositor;
    void SetUp() override {
        AccessibleDesktop::SetUp();
        ASSERT_EQ(run("command -v mutter >/dev/null && echo yes"), "yes\n") << "mutter is not installed";
        // Its session bus listens in the test's own folder: the system's
        // session configuration makes the socket in /tmp, where a bus ended
        // with its test would leave it behind.
        std::string folder;
        for (const char c : path("runtime"))
            if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_/.", c)) {
                folder += c;
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                folder += hex;
            }
        QFile conf(QString::fromStdString(path("session.conf")));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QByteArray::fromStdString(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><keep_umask/><listen>unix:dir=" +
            folder +
            "</listen><auth>EXTERNAL</auth><standard_session_servicedirs/>"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
        conf.close();
        Env e = env;
        e["MUTTER_DEBUG"] = "placement";
        compositor = spawn({"dbus-run-session", "--config-file=" + path("session.conf"), "--", "mutter", "--headless",
                            "--wayland", "--no-x11",
                            "--virtual-monitor", "1280x1024", "--wayland-display", "wl-nifo-m"},
                           e, path("mutter.log"));
        ASSERT_TRUE(
            wait_until([&] { return QFile::exists(QString::fromStdString(path("runtime") + "/wl-nifo-m")); }, 20s))
            << read_file(path("mutter.log"));
        env["WAYLAND_DISPLAY"] = "wl-nifo-m";
        env["QT_QPA_PLATFORM"] = "wayland";
    }
    void TearDown() override {
        compositor.stop();
        AccessibleDesktop::TearDown();
    }
    // How many windows mutter placed, and how many of them over their parent.
    int placed(const char *how = "PLACEMENT: Placing window") {
        const std::string log = read_file(path("mutter.log"));
        int n = 0;
        for (size_t at = 0; (at = log.find(how, at)) != std::string::npos; ++at) ++n;
        return n;
    }
    int centred() { return placed(" over transient parent"); }
};

// The about window closed by its own close button, soon after it shows and
// later: mutter never sees a request it calls invalid, and no commit carries
// a window geometry before the window's first picture (which mutter reads as
// an empty window: "Invalid window geometry ... will result in client
// termination in the future").
TEST_F(Mutter, TheAboutWindowClosesByItsButtonWithNoRequestMutterCallsInvalid) {
    int closes = 0;
    for (const int delay_ms : {0, 40, 60, 80, 150, 400}) {
        SCOPED_TRACE(delay_ms);
        const int placed_before = placed(), centred_before = centred();
        const std::string log = path("probe.log");
        const std::string said =
            run("XDG_RUNTIME_DIR='" + env["XDG_RUNTIME_DIR"] + "' HOME='" + env["HOME"] +
                "' WAYLAND_DISPLAY=wl-nifo-m QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client timeout 60 '" +
                NIFO_ABOUT_CLOSE_PROBE "' 8 " + std::to_string(delay_ms) + " > '" + log + "' 2>&1; echo rc=$?");
        ASSERT_EQ(said, "rc=0\n") << read_file(log).substr(0, 2000);
        const Toplevels t(read_file(log));
        // The probe's own window and eight about windows.
        ASSERT_EQ(t.all.size(), 9u) << "windows in the protocol log: " << read_file(log).substr(0, 2000);
        EXPECT_EQ(t.all[1].title, "Acerca de Nifo");
        EXPECT_EQ(t.protocol_errors, "");
        EXPECT_EQ(t.bare_geometry_commits, 0);
        // Each window is held to its size once, whatever is drawn after.
        for (size_t i = 0; i < t.all.size(); ++i)
            EXPECT_LE(t.all[i].size_limit_requests, 1) << "window " << i << ", " << t.all[i].title;
        // Every about window that was shown long enough to be placed was
        // centred over the probe's window, which is placed too unless the
        // probe ended first (a round with no delay may place nothing at all).
        EXPECT_TRUE(wait_until(
            [&] { return centred() - centred_before >= std::max(0, placed() - placed_before - 1); }, 2s))
            << "placed " << placed() - placed_before << ", centred over the parent " << centred() - centred_before;
        closes += 8;
    }
    const std::string compositor_said = read_file(path("mutter.log"));
    EXPECT_EQ(compositor_said.find("Invalid window geometry"), std::string::npos) << compositor_said;
    std::cout << "[ figures ] " << closes << " closes under mutter, none invalid" << std::endl;
}

// What a game's protocol log says of its activation requests: the tokens
// that the compositor gave it, and those it activated a window with.
struct Activations {
    std::vector<std::string> given, used;
    explicit Activations(const std::string &log) {
        static const QRegularExpression done(R"re(xdg_activation_token_v1[@#]\d+\.done\("([^"]*)"\))re"),
            activate(R"re(-> xdg_activation_v1[@#]\d+\.activate\("([^"]*)", wl_surface[@#]\d+\))re");
        for (const QString &text : QString::fromStdString(log).split('\n')) {
            if (const auto m = done.match(text); m.hasMatch()) given.push_back(m.captured(1).toStdString());
            if (const auto m = activate.match(text); m.hasMatch()) used.push_back(m.captured(1).toStdString());
        }
    }
};

// A second launch from a terminal, with no token from a launcher: it ends at
// once, and the running game activates its window with a token that the
// compositor gave it, which the compositor takes as a request for attention.
// Returns the game's protocol log, or nothing (and fails) where it did not.
std::string second_launch_without_token(Desktop &d, Env env, const std::string &log) {
    env.erase("XDG_ACTIVATION_TOKEN");
    env.erase("DESKTOP_STARTUP_ID");
    env.erase("WAYLAND_DEBUG");
    Child second = spawn({NIFO_BIN}, env, d.path("second.log"));
    EXPECT_EQ(second.wait_for(10s), std::optional<int>(0)) << read_file(d.path("second.log"));
    std::string said;
    const bool asked = wait_until([&] {
        said = read_file(log);
        const Activations a(said);
        return !a.used.empty();
    });
    EXPECT_TRUE(asked) << "no activation request";
    if (!asked) return {};
    const Activations a(said);
    EXPECT_EQ(a.used.size(), 1u);
    EXPECT_NE(std::find(a.given.begin(), a.given.end(), a.used.back()), a.given.end())
        << "activated with a token the compositor never gave: " << a.used.back();
    return said;
}

// Every dialog of the game opens centred over it, as mutter places dialogs:
// the end-of-game message, the name prompt, the ranking and the about window,
// reached as a screen reader's commands reach them.
TEST_F(Mutter, TheGamesDialogsOpenCentredOverIt) {
    Child game = start_game();
    ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    ASSERT_TRUE(wait_until([&] { return placed() == 1; })) << "the game's window was not placed";
    const std::string played = probe("play actions");
    ASSERT_EQ(played.rfind("shown ", 0), 0u) << played;
    struct Step {
        const char *dialog, *then;  // the dialog shown, and the probe's command that moves on from it
    } steps[] = {{"the end-of-game message", "press Nifo Aceptar"},
                 {"the name prompt", "type Nombre Ana"},
                 {"", "press Nombre Aceptar"},
                 {"the ranking", "press Ranking Aceptar"},
                 {"", "press Nifo 'Acerca de..' opens-modal"},
                 {"the about window", ""}};
    int dialogs = 0;
    for (const auto &step : steps) {
        if (*step.dialog) {
            ++dialogs;
            EXPECT_TRUE(wait_until([&] { return placed() == 1 + dialogs; })) << step.dialog << " was not shown";
            EXPECT_EQ(centred(), dialogs) << step.dialog << " was not centred over the game";
        }
        if (*step.then) {
            EXPECT_EQ(probe(step.then), "") << step.then;
        }
    }
    EXPECT_TRUE(game.running());
}

TEST_F(Mutter, ASecondLaunchFromATerminalMakesTheGameAskForAttention) {
    Env e = env;
    e["WAYLAND_DEBUG"] = "client";
    Child game = spawn({NIFO_BIN}, e, path("nifo.log"));
    ASSERT_TRUE(wait_until([&] { return Toplevels(read_file(path("nifo.log"))).all.size() == 1; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    // Shown, and then listening for later launches.
    ASSERT_TRUE(wait_until([&] { return !run("find '" + path("runtime") + "' -name '*.socket'").empty(); }));
    const std::string log = second_launch_without_token(*this, e, path("nifo.log"));
    EXPECT_EQ(Toplevels(log).protocol_errors, "");
    EXPECT_TRUE(game.running());
}

// KDE's compositor on its virtual back end. It draws the frames of the
// windows that ask for them (server-side decorations). The installed binary
// carries file capabilities that keep it from starting as a child of this
// test; a plain copy of it runs. KWin itself is asked, through its scripting,
// how it treats each window.
struct KWin : AccessibleDesktop {
    Child compositor;
    void SetUp() override {
        AccessibleDesktop::SetUp();
        ASSERT_TRUE(QFile::copy("/usr/bin/kwin_wayland", QString::fromStdString(path("kwin_wayland"))))
            << "kwin_wayland is not installed";
        QDir().mkpath(QString::fromStdString(path("kwin-config")));
        std::ofstream(path("kwin-config") + "/kwinrc") << "[org.kde.kdecoration2]\nlibrary=org.kde.breeze\n";
        Env e = env;
        e["XDG_CONFIG_HOME"] = path("kwin-config");
        // Offers its fake input to the key presser (tests/e2e/kwin_keys.cpp).
        e["KWIN_WAYLAND_NO_PERMISSION_CHECKS"] = "1";
        compositor = spawn({path("kwin_wayland"), "--virtual", "--no-lockscreen", "--socket", "wl-nifo-k", "--width",
                            "1280", "--height", "1024"},
                           e, path("kwin.log"));
        ASSERT_TRUE(
            wait_until([&] { return QFile::exists(QString::fromStdString(path("runtime") + "/wl-nifo-k")); }, 20s))
            << read_file(path("kwin.log"));
        env["WAYLAND_DISPLAY"] = "wl-nifo-k";
        env["QT_QPA_PLATFORM"] = "wayland";
    }
    void TearDown() override {
        compositor.stop();
        AccessibleDesktop::TearDown();
    }
    // Presses keys as KWin's own keyboard would (kwin_keys CHORD...); true once sent.
    bool press(const std::string &chords) {
        return run("XDG_RUNTIME_DIR='" + env["XDG_RUNTIME_DIR"] + "' WAYLAND_DISPLAY=wl-nifo-k '" NIFO_KWIN_KEYS "' " +
                   chords + " 2>&1; echo $?") == "0\n";
    }
    // What KWin says of every window: caption, then whether it draws a frame
    // round it (the frame is larger than the window's own picture), whether
    // it can be maximised and resized, and the size of the window's own
    // picture, whether it asks for the player's attention, and its icon. KWin 6 lists
    // the windows with windowList(), KWin 5 with clientList().
    std::map<std::string, std::string> windows_as_kwin_sees_them() {
        static int n = 0;
        const std::string script = path(("check" + std::to_string(++n) + ".js").c_str());
        std::ofstream(script)
            << "const all = workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
               "for (let i = 0; i < all.length; ++i)\n"
               "    print('nifo-check|' + all[i].caption + '|framed=' +\n"
               "          (all[i].frameGeometry.height > all[i].bufferGeometry.height) +\n"
               "          ' maximizable=' + all[i].maximizable + ' resizeable=' + all[i].resizeable +\n"
               "          ' size=' + Math.round(all[i].bufferGeometry.width) + 'x' +\n"
               "          Math.round(all[i].bufferGeometry.height) + ' attention=' + all[i].demandsAttention + ' icon=' + all[i].icon);\n";
        const std::string bus = "DBUS_SESSION_BUS_ADDRESS='" + env["DBUS_SESSION_BUS_ADDRESS"] + "' ";
        run(bus +
            "dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript "
            "string:'" +
            script + "' string:nifo-check-" + std::to_string(n) + " >/dev/null 2>&1");
        run(bus +
            "dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start "
            ">/dev/null 2>&1");
        std::map<std::string, std::string> seen;
        wait_until(
            [&] {
                const std::string log = read_file(path("kwin.log"));
                for (size_t at = 0; (at = log.find("nifo-check|", at)) != std::string::npos; ++at) {
                    const size_t bar = log.find('|', at + 11), end = log.find('\n', at);
                    seen[log.substr(at + 11, bar - at - 11)] = log.substr(bar + 1, end - bar - 1);
                }
                return seen.size() >= 2;
            },
            5s);
        return seen;
    }
};

// Where the compositor draws frames, the windows take its frame like every
// other program there, and keep their fixed size with no maximise: the main
// window of the real game and a dialog (the about window, from the probe).
TEST_F(KWin, TheWindowsTakeTheCompositorsFrameAndStayFixed) {
    env["WAYLAND_DEBUG"] = "client";
    Child game = start_game();
    env.erase("WAYLAND_DEBUG");
    ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    Child dialog = spawn({NIFO_ABOUT_CLOSE_PROBE, "1", "20000"}, env, path("probe.log"));
    std::map<std::string, std::string> seen;
    ASSERT_TRUE(wait_until([&] { return (seen = windows_as_kwin_sees_them()).count("Acerca de Nifo") == 1; }, 20s))
        << read_file(path("probe.log")).substr(0, 3000);
    for (const char *title : {"Nifo", "Acerca de Nifo"})
        EXPECT_EQ(seen[title].substr(0, seen[title].find(" size=")), "framed=true maximizable=false resizeable=false")
            << title;
    // No bar of our own: the window is held to the size of its own picture,
    // whatever the menu bar's font makes it, and the compositor was asked for
    // its frame and gave it (mode 2: server side).
    const Toplevels t(read_file(path("nifo.log")));
    ASSERT_FALSE(t.all.empty()) << "no window in the protocol log";
    const QSize held = t.all[0].min_size;
    EXPECT_EQ(t.all[0].max_size, held);
    const size_t size_at = seen["Nifo"].find(" size=") + 6;
    EXPECT_EQ(seen["Nifo"].substr(size_at, seen["Nifo"].find(" icon=") - size_at),
              std::to_string(held.width()) + "x" + std::to_string(held.height()) + " attention=false");
    EXPECT_EQ(held.width(), 649) << "the board's width is fixed, the height follows the menu bar's font";
    const std::string log = read_file(path("nifo.log"));
    EXPECT_TRUE(log.find("zxdg_toplevel_decoration_v1@") != std::string::npos ||
                log.find("zxdg_toplevel_decoration_v1#") != std::string::npos);
    EXPECT_NE(log.find(".configure(2)"), std::string::npos) << "the compositor did not take the frame";
    dialog.stop();
}

// Behind another program's window, the game asks for attention when launched
// again from a terminal, and KWin marks it so.
TEST_F(KWin, ASecondLaunchFromATerminalMakesTheGameAskForAttention) {
    env["WAYLAND_DEBUG"] = "client";
    Child game = start_game();
    env.erase("WAYLAND_DEBUG");
    ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    Child other = spawn({NIFO_ABOUT_CLOSE_PROBE, "1", "20000"}, env, path("probe.log"));
    std::map<std::string, std::string> seen;
    ASSERT_TRUE(wait_until([&] { return (seen = windows_as_kwin_sees_them()).count("Acerca de Nifo") == 1; }, 20s));
    EXPECT_NE(seen["Nifo"].find("attention=false"), std::string::npos) << seen["Nifo"];
    ASSERT_FALSE(second_launch_without_token(*this, env, path("nifo.log")).empty());
    EXPECT_TRUE(wait_until(
        [&] { return (seen = windows_as_kwin_sees_them())["Nifo"].find("attention=true") != std::string::npos; }, 10s))
        << seen["Nifo"];
    EXPECT_TRUE(game.running());
    other.stop();
}

// The menus by keyboard, as KDE's own keyboard sends the keys: the game menu
// by its access key, then Right and Left move between the two menus, and
// Escape closes them.
TEST_F(KWin, TheArrowKeysMoveBetweenTheMenus) {
    Child game = start_game();
    ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    const std::string juego = "Nuevo Juego (F2)|Ranking ...|Salir\n", ayuda = "Acerca de..\n";
    std::string open;
    for (const auto &[chord, menu] : std::vector<std::pair<std::string, std::string>>{
             {"alt+j", juego}, {"right", ayuda}, {"left", juego}, {"left", ayuda}, {"right", juego}}) {
        ASSERT_TRUE(press(chord)) << chord;
        EXPECT_TRUE(wait_until([&] { return (open = probe("menus")) == menu; }, 5s))
            << "after " << chord << " the open menus are:\n" << open;
    }
    ASSERT_TRUE(press("escape escape"));
    EXPECT_TRUE(wait_until([&] { return probe("menus").empty(); }, 5s));
    EXPECT_TRUE(game.running());
}

// The game's icon in the title bar of every window, the dialogs' too, as a
// copy run from its build folder has it (no desktop entry is installed here),
// where KWin takes icons from the program (from 6.1). A window without one
// of its own has KWin's generic icon (named "wayland") in KWin 6, and none
// in KWin 5.
TEST_F(KWin, EveryWindowShowsTheGamesIcon) {
    env["WAYLAND_DEBUG"] = "client";
    Child game = start_game();
    env.erase("WAYLAND_DEBUG");
    ASSERT_TRUE(wait_until([&] { return probe("status") == "Pulse F2 para iniciar un nuevo juego\n"; }, 20s))
        << read_file(path("nifo.log")).substr(0, 3000);
    ASSERT_TRUE(press("alt+j right return"));
    std::map<std::string, std::string> seen;
    ASSERT_TRUE(wait_until([&] { return (seen = windows_as_kwin_sees_them()).count("Acerca de Nifo") == 1; }, 20s));
    // Where KWin takes no icon from a program (before 6.1), the game sends
    // none, and KWin shows what it finds for the app id.
    const std::string log = read_file(path("nifo.log"));
    const bool offered = log.find("\"xdg_toplevel_icon_manager_v1\"") != std::string::npos;
    EXPECT_EQ(log.find("xdg_toplevel_icon_manager_v1@") != std::string::npos ||
                  log.find("xdg_toplevel_icon_manager_v1#") != std::string::npos,
              offered);
    for (const char *title : {"Nifo", "Acerca de Nifo"}) {
        const std::string icon = seen[title].substr(seen[title].find(" icon=") + 6);
        const bool own = icon.find("availableSizes") != std::string::npos && icon.find("\"wayland\"") == std::string::npos;
        EXPECT_EQ(own, offered) << title << ": " << icon;
    }
    EXPECT_TRUE(game.running());
}

}  // namespace
