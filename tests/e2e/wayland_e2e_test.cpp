// SPDX-License-Identifier: GPL-3.0-or-later
// The game on a Wayland compositor, and its dialogs over the main window.
#include <gtest/gtest.h>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

struct OnWayland : Desktop {
    Compositor weston;
    void SetUp() override {
        Desktop::SetUp();
        ASSERT_TRUE(weston.start(env, path("weston.log"))) << read_file(path("weston.log"));
        env["WAYLAND_DISPLAY"] = weston.socket;
        env["QT_QPA_PLATFORM"] = "wayland";
    }
    // Where the game's status strip is on the screen: its left and top, or
    // nothing while it is not there.
    std::optional<std::pair<int, int>> strip() {
        const QByteArray shot = screen();
        int left = 1 << 20, top = 1 << 20, right = -1;
        for (int i = 0; i + 2 < shot.size(); i += 3)
            if (static_cast<unsigned char>(shot[i]) == 192 && static_cast<unsigned char>(shot[i + 1]) == 64 &&
                shot[i + 2] == 0) {
                const int x = (i / 3) % 1024, y = (i / 3) / 1024;
                left = std::min(left, x), top = std::min(top, y), right = std::max(right, x);
            }
        if (right - left + 1 != 649) return std::nullopt;
        return std::make_pair(left, top);
    }
    QByteArray area(int x0, int y0, int w, int h) {
        const QByteArray shot = screen();
        QByteArray out;
        for (int y = y0; y < y0 + h; ++y) out += shot.mid((y * 1024 + x0) * 3, w * 3);
        return out;
    }
    int red_pixels(const QByteArray &pixels) {
        int n = 0;
        for (int i = 0; i + 2 < pixels.size(); i += 3)
            n += static_cast<unsigned char>(pixels[i]) > 200 && pixels[i + 1] < 40 && pixels[i + 2] < 40;
        return n;
    }
};

TEST_F(OnWayland, StartsDealsTurnsACardAndPauses) {
    Child game = start_game();
    std::optional<std::pair<int, int>> at;
    ASSERT_TRUE(wait_until([&] { return (at = strip()).has_value(); }, 15s)) << read_file(path("nifo.log"));
    const int left = at->first, top = at->second - 470;  // the client area below the menu bar
    // Keys go to weston's window, which hands them to the focused game.
    const std::string compositor = x("xdotool search --class 'Weston Compositor' | head -1");
    ASSERT_FALSE(compositor.empty()) << "no window of weston's on the X server";
    x("xdotool windowfocus --sync " + compositor);
    x("xdotool mousemove " + std::to_string(left + 300) + " " + std::to_string(top + 450) + " click 1");

    const QByteArray strip_before = area(left, top + 470, 649, 24);
    x("xdotool key F2");
    EXPECT_TRUE(wait_until([&] { return area(left, top + 470, 649, 24) != strip_before; })) << "F2 did nothing";

    const QByteArray back = area(left + 24, top + 40, 40, 40);
    x("xdotool mousemove " + std::to_string(left + 44) + " " + std::to_string(top + 60) + " click 1");
    EXPECT_TRUE(wait_until([&] { return area(left + 24, top + 40, 40, 40) != back; })) << "the card did not turn";

    x("xdotool key F10");
    EXPECT_TRUE(wait_until([&] { return red_pixels(area(left + 160, top + 168, 253, 90)) > 500; }))
        << "no PAUSA on the board";
    EXPECT_TRUE(game.running());
}

// Under X11 the dialogs are transient for the main window, so the window
// manager keeps them over it.
TEST_F(Desktop, DialogsBelongToTheMainWindow) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    char main_hex[32];
    std::snprintf(main_hex, sizeof main_hex, "0x%lx", std::stoul(ids[0]));
    struct Case {
        const char *title, *keys;
    } cases[] = {{"Ranking", "alt+j Down Return"}, {"Acerca de Nifo", "alt+j Right Return"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        juego_menu(ids[0], c.keys);
        const auto dialog = windows(c.title);
        ASSERT_EQ(dialog.size(), 1u);
        const std::string transient = x("xprop -id " + dialog[0] + " WM_TRANSIENT_FOR");
        EXPECT_NE(transient.find(main_hex), std::string::npos) << transient;
        if (std::string(c.title) == "Ranking") {  // closed by its button; the about window is checked last
            ASSERT_TRUE(wait_focus(dialog[0]));
            x("xdotool key Return");
            ASSERT_TRUE(wait_windows(c.title, 0));
        }
    }
}

}  // namespace
