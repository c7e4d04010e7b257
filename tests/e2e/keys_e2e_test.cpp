// SPDX-License-Identifier: GPL-3.0-or-later
// Keys held down on a real X server with its auto-repeat on: a key acts once,
// when it is finally released, and a held Enter cannot skip the name prompt.
#include <gtest/gtest.h>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

struct HeldKeys : Desktop {
    void SetUp() override {
        Desktop::SetUp();
        on_display("xset r on");
        on_display("xset r rate 250 30");  // repeats after 250 ms, 30 a second
    }
    // Holds the key down for 1.5 s, checking the condition all along.
    bool hold(const std::string &key, const std::function<bool()> &while_held) {
        on_display("xdotool keydown " + key);
        bool held_fine = true;
        const auto end = std::chrono::steady_clock::now() + 1500ms;
        while (std::chrono::steady_clock::now() < end) held_fine = held_fine && while_held();
        on_display("xdotool keyup " + key);
        return held_fine;
    }
};

TEST_F(HeldKeys, F10ActsOnceOnItsFinalRelease) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    keys(ids[0], "F2");
    EXPECT_TRUE(hold("F10", [&] { return title(ids[0]) == "Nifo\n"; })) << "the pause toggled while F10 was held";
    ASSERT_TRUE(wait_until([&] { return title(ids[0]) == "Nifo (En pausa)\n"; }, 3s)) << "no pause at the release";
    // And nothing more after it: still paused a moment later.
    const auto settle = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < settle) ASSERT_EQ(title(ids[0]), "Nifo (En pausa)\n");
}

TEST_F(HeldKeys, F2DealsOnceOnItsFinalRelease) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    keys(ids[0], "F2");
    const Geometry g = geometry(ids[0]);
    ASSERT_TRUE(wait_until([&] { return !strip_pixels(g).isEmpty(); }));
    const QByteArray back = cell_pixels(screen(), g, 0);
    click_cell(g, 0);
    ASSERT_TRUE(wait_until([&] { return cell_pixels(screen(), g, 0) != back; })) << "the card did not turn over";
    EXPECT_TRUE(hold("F2", [&] { return cell_pixels(screen(), g, 0) != back; }))
        << "a new game was dealt while F2 was held";
    EXPECT_TRUE(wait_until([&] { return cell_pixels(screen(), g, 0) == back; }, 3s)) << "no deal at the release";
}

TEST_F(HeldKeys, AHeldEnterCannotSkipTheNamePrompt) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    const std::string message = play_to_the_end(ids[0]);
    ASSERT_FALSE(message.empty()) << "the game did not reach its end";
    ASSERT_TRUE(wait_focus(message));
    hold("Return", [] { return true; });
    // The message took the press; the prompt, opened while Enter was held,
    // is still waiting for a name.
    ASSERT_TRUE(wait_windows("Nombre", 1, 3s)) << "no name prompt";
    const auto settle = std::chrono::steady_clock::now() + 500ms;
    while (std::chrono::steady_clock::now() < settle) ASSERT_EQ(count_windows("Nombre"), 1u);
    EXPECT_EQ(count_windows("Ranking"), 0u);
    // A short tap still works.
    on_display("xdotool type --delay 20 Ana");
    on_display("xdotool key Return");
    EXPECT_TRUE(wait_windows("Ranking", 1));
}

}  // namespace
