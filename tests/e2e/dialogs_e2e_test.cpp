// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs over the main window.
#include <gtest/gtest.h>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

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
    } cases[] = {{"Ranking", "Down Return"}, {"Acerca de Nifo", "Right Return"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const auto dialog = open_from_menu(ids[0], c.keys, c.title);
        ASSERT_EQ(dialog.size(), 1u);
        const std::string transient = on_display("xprop -id " + dialog[0] + " WM_TRANSIENT_FOR");
        EXPECT_NE(transient.find(main_hex), std::string::npos) << transient;
        if (std::string(c.title) == "Ranking") {  // closed by its button; the about window is checked last
            ASSERT_TRUE(wait_focus(dialog[0]));
            on_display("xdotool key Return");
            ASSERT_TRUE(wait_windows(c.title, 0));
        }
    }
}

}  // namespace
