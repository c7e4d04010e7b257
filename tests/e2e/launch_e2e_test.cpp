// SPDX-License-Identifier: GPL-3.0-or-later
// A second launch brings the running game forward and shows nothing of its own.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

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
        Env second_env = env;
        second_env["DESKTOP_STARTUP_ID"] = "prueba_TIME4242";
        Child second = spawn({NIFO_BIN}, second_env, path("second.log"));
        EXPECT_EQ(second.wait_for(10s), std::optional<int>(0));
        EXPECT_EQ(x("xdotool search --pid " + std::to_string(second.pid) + " 2>/dev/null"), "")
            << "the second copy showed a window";
        EXPECT_TRUE(wait_until([&] { return above(front, hex(windows("xmessage")[0])); }))
            << "the game did not come forward";
        EXPECT_TRUE(game.running());
        cover.stop(SIGTERM);
    }
}

}  // namespace
