// SPDX-License-Identifier: GPL-3.0-or-later
// The real program read through the accessibility bus, as a screen reader
// reads it, and played with the keyboard alone.
#include <gtest/gtest.h>

#include <iostream>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

using ScreenReader = AccessibleDesktop;

TEST_F(ScreenReader, TheTreeNamesTheCellsAndTheStatusAndFollowsAKeyboardReveal) {
    Child game = start_game();
    ASSERT_EQ(windows("Nifo").size(), 1u);
    std::string expected;
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 8; ++c)
            expected += "Fila " + std::to_string(r) + ", columna " + std::to_string(c) + ": tapada\n";
    EXPECT_EQ(probe("cells"), expected);
    EXPECT_EQ(probe("status"), "Pulse F2 para iniciar un nuevo juego\n");
    keys(windows("Nifo")[0], "F2");
    EXPECT_EQ(probe("status"), "F10-Pausa    F2-Nuevo Juego\n");
    const std::string revealed = probe("reveal 2 3");
    EXPECT_EQ(revealed.rfind("Fila 2, columna 3: ", 0), 0u) << revealed;
    EXPECT_EQ(revealed.find("tapada"), std::string::npos) << revealed;
}

// The desktop's language: English where it is English, the game's own Spanish
// under a Spanish locale, C, or none.
TEST_F(ScreenReader, TheGameSpeaksTheDesktopsLanguage) {
    struct Case {
        const char *lang;
        const char *at_start, *in_a_game, *first_cell;
        const char *paused;  // the caption, as a pattern
    } cases[] = {
        {"en_US.UTF-8", "Press F2 to start a new game", "F10-Pause    F2-New Game", "Row 1, column 1: face down",
         "Nifo \\(Paused\\)"},
        {"es_ES.UTF-8", "Pulse F2 para iniciar un nuevo juego", "F10-Pausa    F2-Nuevo Juego",
         "Fila 1, columna 1: tapada", "Nifo \\(En pausa\\)"},
        {"C", "Pulse F2 para iniciar un nuevo juego", "F10-Pausa    F2-Nuevo Juego", "Fila 1, columna 1: tapada",
         "Nifo \\(En pausa\\)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lang);
        env["LANG"] = c.lang;
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        EXPECT_EQ(probe("status"), std::string(c.at_start) + "\n");
        EXPECT_EQ(probe("cells").substr(0, std::string(c.first_cell).size()), c.first_cell);
        keys(ids[0], "F2");
        EXPECT_EQ(probe("status"), std::string(c.in_a_game) + "\n");
        keys(ids[0], "F10");
        EXPECT_EQ(windows(c.paused).size(), 1u) << "the paused caption is not " << c.paused;
        game.stop(SIGTERM);
        ASSERT_TRUE(wait_windows(c.paused, 0));
    }
}

TEST_F(ScreenReader, AWholeGamePlayedWithTheKeyboardAlone) {
    Child game = start_game();
    ASSERT_EQ(windows("Nifo").size(), 1u);
    const std::string out = probe("play");
    int shown = -1, rules = -2;
    ASSERT_EQ(std::sscanf(out.c_str(), "shown %d\nrules %d", &shown, &rules), 2) << out;
    EXPECT_EQ(shown, rules);
    std::cout << "[ figures ] the message shows " << shown << ", the rules give " << rules << std::endl;
    EXPECT_GE(shown, 2000);
    EXPECT_LE(shown, 8000);
}

}  // namespace
