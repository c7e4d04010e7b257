// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with the real screen reader: a whole game played by keys,
// the faces learnt only from what Orca said, captured from its speech server
// as a blind player hears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <tuple>

#include "e2e/desktop.h"

using namespace e2e;

namespace {

struct Orca : OrcaDesktop {
    int row = 0, column = 0;  // where the frame is: none yet
    std::vector<std::string> transcript;

    // Presses the keys; what was said until an utterance held the text, or,
    // with no text, everything said over the time. The limit is generous: a
    // busy machine slows the screen reader down, and a wait that succeeds
    // ends at once.
    std::vector<std::string> press(const std::string &keys, const std::string &text,
                                   std::chrono::milliseconds limit = 20s) {
        const size_t mark = speech().size();
        if (!keys.empty()) on_display("xdotool key --delay 60 " + keys);
        std::vector<std::string> said;
        if (text.empty()) {
            std::this_thread::sleep_for(limit);
            const auto all = speech();
            said.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
        } else {
            said = hear(mark, text, limit);
        }
        std::string line = keys.empty() ? "(nothing pressed)" : "[" + keys + "]";
        for (const auto &s : said) line += " «" + s + "»";
        transcript.push_back(line);
        return said;
    }
    static int count(const std::vector<std::string> &said, const std::string &text) {
        return static_cast<int>(
            std::count_if(said.begin(), said.end(), [&](const auto &s) { return s.find(text) != std::string::npos; }));
    }
    static bool has(const std::vector<std::string> &said, const std::string &text) { return count(said, text) > 0; }

    // The cell that the last spoken "Fila R, columna C: " names; {0, 0} when
    // none was said.
    static std::pair<int, int> cell_in(const std::vector<std::string> &said) {
        for (auto s = said.rbegin(); s != said.rend(); ++s) {
            const auto at = s->find("Fila ");
            int r = 0, c = 0;
            if (at != std::string::npos && std::sscanf(s->c_str() + at, "Fila %d, columna %d: ", &r, &c) == 2)
                return {r, c};
        }
        return {0, 0};
    }
    // Moves the frame to the cell one arrow at a time, following where Orca
    // says each arrow landed. On a loaded machine an arrow can be lost
    // between the server and the screen reader, or heard late; the position
    // heard is absolute, so the next arrow always starts from the truth.
    bool go_to(int r, int c) {
        for (int step = 0; step < 80; ++step) {
            if (row == r && column == c) return true;
            const char *key = row == 0     ? "Right"  // the first arrow only shows the frame, top left
                              : row < r    ? "Down"
                              : row > r    ? "Up"
                              : column < c ? "Right"
                                           : "Left";
            const auto at = cell_in(press(key, "Fila ", 8s));
            if (at.first != 0) std::tie(row, column) = at;
        }
        return false;
    }
    // Space on the framed cell: what was said after the key's echo, once it
    // has come (empty when nothing came).
    std::string reveal() {
        const size_t mark = speech().size();
        on_display("xdotool key space");
        std::string heard;
        wait_until(
            [&] {
                const auto all = speech();
                for (size_t i = mark; i < all.size(); ++i)
                    if (all[i].rfind("espacio", 0) != 0) heard = all[i];
                return !heard.empty();
            },
            20s);
        const auto all = speech();
        std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
        std::string line = "[space]";
        for (const auto &s : said) line += " «" + s + "»";
        transcript.push_back(line);
        EXPECT_LE(count(said, heard), 1) << "said twice: " << heard;
        return heard;
    }
    void print_transcript() {
        std::cout << "[ transcript ]\n";
        for (const auto &line : transcript) std::cout << "  " << line << "\n";
        std::cout << std::flush;
    }
    void TearDown() override {
        print_transcript();
        OrcaDesktop::TearDown();
    }
};

// A game played by ear: what was heard of each cell, and the pairs found.
struct OrcaGame : Orca {
    std::map<std::string, std::vector<std::pair<int, int>>> cells_of;
    int pairs = 0, score = 0;

    // The face of a found pair, from "face, par encontrado, N puntos"; its
    // score must have grown. Empty for anything else.
    std::string note_pair(const std::string &heard) {
        const auto at = heard.find(", par encontrado, ");
        if (at == std::string::npos) return std::string();
        ++pairs;
        const int now = std::stoi(heard.substr(at + 18));
        EXPECT_GT(now, score) << heard;
        EXPECT_NE(heard.find(" puntos", at), std::string::npos) << heard;
        score = now;
        return heard.substr(0, at);
    }

    // Two cells a turn, in reading order; every face is heard.
    void first_pass() {
        bool flip_back_heard = false;
        for (int k = 0; k < 20; ++k) {
            if (k % 4 == 0) std::cout << "[ step ] turning row " << k / 4 + 1 << " by ear" << std::endl;
            const int r = k / 4 + 1, c1 = 2 * (k % 4) + 1, c2 = c1 + 1;
            ASSERT_TRUE(go_to(r, c1));
            const std::string a = reveal();
            ASSERT_FALSE(a.empty()) << "no face heard at " << r << "," << c1;
            ASSERT_TRUE(go_to(r, c2));
            const std::string b = reveal();
            ASSERT_FALSE(b.empty()) << "no face heard at " << r << "," << c2;
            const std::string pair_face = note_pair(b);
            cells_of[a].emplace_back(r, c1);
            cells_of[pair_face.empty() ? b : pair_face].emplace_back(r, c2);
            if (!pair_face.empty()) {
                EXPECT_EQ(pair_face, a);
                cells_of[a].push_back({0, 0});  // found: nothing left to do
            } else if (!flip_back_heard) {
                // The focused card turns back on its own, and the player hears it.
                const auto said = press("", "tapada", 4s);
                flip_back_heard = has(said, "tapada");
                EXPECT_TRUE(flip_back_heard) << "the flip-back was silent";
                EXPECT_EQ(count(said, "tapada"), 1);
            }
        }
        ASSERT_EQ(cells_of.size(), 20u) << "the twenty faces were not told apart by ear";
    }

    // The pause is heard, a refused key says why, and the blinking says nothing.
    void pause_and_go_on() {
        auto said = press("F10", "En pausa");
        EXPECT_EQ(count(said, "En pausa"), 1);
        said = press("space", "F10 sigue el juego");
        EXPECT_TRUE(has(said, "En pausa: F10 sigue el juego"));
        said = press("", "", 2500ms);
        EXPECT_TRUE(said.empty()) << "the paused board kept speaking: " << said.front();
        said = press("F10", "El juego sigue");
        EXPECT_EQ(count(said, "El juego sigue"), 1);
    }

    // Each known pair, found by ear.
    void second_pass() {
        std::cout << "[ step ] finding the pairs heard" << std::endl;
        for (const auto &[face, cells] : cells_of) {
            if (cells.size() == 3) continue;
            ASSERT_EQ(cells.size(), 2u) << face;
            ASSERT_TRUE(go_to(cells[0].first, cells[0].second));
            EXPECT_EQ(reveal(), face);
            ASSERT_TRUE(go_to(cells[1].first, cells[1].second));
            EXPECT_EQ(note_pair(reveal()), face);
        }
        EXPECT_EQ(pairs, 20);
    }

    // The message with the total, the name prompt, the ranking's rows.
    void the_end() {
        const std::string total = "Fin del Juego puntaje total: " + std::to_string(score);
        auto said = hear(0, total, 20s);
        ASSERT_TRUE(has(said, total)) << "no end message heard";
        transcript.push_back("(the game ends)");
        for (const auto &s : said)
            if (s.find("Fin del Juego") != std::string::npos || s.find("diálogo") != std::string::npos)
                transcript.back() += " «" + s + "»";
        said = press("Return", "Escribime tu nombre");
        ASSERT_TRUE(has(said, "Escribime tu nombre")) << "no name prompt heard";
        on_display("xdotool type --delay 80 Ana");
        said = press("Return", "1: Ana, ");
        EXPECT_TRUE(has(said, "1: Ana, " + std::to_string(score) + " puntos"))
            << "the ranking's rows were not read; windows: name prompt " << count_windows("Nombre") << ", ranking "
            << count_windows("Ranking");
        EXPECT_EQ(count(said, "1: Ana, "), 1);
    }
};

TEST_F(OrcaGame, AWholeGameIsPlayedFromWhatIsHeard) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    on_display("xdotool windowactivate --sync " + ids[0]);

    // How to play, once, when the window first has the focus.
    auto said = hear(0, "Para jugar: ", 30s);
    ASSERT_EQ(count(said, "Para jugar: las flechas eligen una casilla, Espacio o Intro la dan vuelta"), 1);
    transcript.push_back("(the window opens)");
    for (const auto &s : said) transcript.back() += " «" + s + "»";

    said = press("F2", "Nuevo juego");
    ASSERT_EQ(count(said, "Nuevo juego"), 1) << "F2 is not heard";
    ASSERT_NO_FATAL_FAILURE(first_pass());
    pause_and_go_on();
    ASSERT_NO_FATAL_FAILURE(second_pass());
    the_end();
}

}  // namespace
