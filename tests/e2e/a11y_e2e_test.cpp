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
