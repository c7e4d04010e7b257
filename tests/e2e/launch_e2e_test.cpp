// SPDX-License-Identifier: GPL-3.0-or-later
// A second launch brings the running game forward and shows nothing of its own.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
        std::istringstream lines(x("xwininfo -root -children"));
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
        EXPECT_EQ(x("xdotool search --pid " + std::to_string(second.pid) + " 2>/dev/null"), "")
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
