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
    // Orca's echo of the Space key, and what the game says when a failed
    // turn's cards go back, in the desktop's language.
    std::string space_echo = "espacio", turned_back = "las dos tapadas otra vez, ";
    std::vector<std::string> transcript;
    std::vector<long> delays;  // ms from a key to the speech awaited

    // Presses the keys; what was said until an utterance held the text, or,
    // with no text, everything said over the time. The limit is generous: a
    // busy machine slows the screen reader down, and a wait that succeeds
    // ends at once.
    std::vector<std::string> press(const std::string &keys, const std::string &text,
                                   std::chrono::milliseconds limit = 20s) {
        const size_t mark = speech().size();
        const auto pressed = std::chrono::steady_clock::now();
        if (!keys.empty()) on_display("xdotool key --delay 60 " + keys);
        std::vector<std::string> said;
        if (text.empty()) {
            std::this_thread::sleep_for(limit);
            const auto all = speech();
            said.assign(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
        } else {
            said = hear(mark, text, limit);
            if (!keys.empty() && has(said, text)) note_delay(pressed);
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
        const auto pressed = std::chrono::steady_clock::now();
        on_display("xdotool key space");
        std::string heard;
        wait_until(
            [&] {
                const auto all = speech();
                for (size_t i = mark; i < all.size(); ++i)
                    if (all[i].rfind(space_echo, 0) != 0) heard = all[i];
                return !heard.empty();
            },
            20s);
        if (!heard.empty()) note_delay(pressed);
        const auto all = speech();
        std::vector<std::string> said(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
        std::string line = "[space]";
        for (const auto &s : said) line += " «" + s + "»";
        transcript.push_back(line);
        EXPECT_LE(count(said, heard), 1) << "said twice: " << heard;
        // The last failed turn may go back on this key, before the face.
        if (heard.rfind(turned_back, 0) == 0) heard.erase(0, turned_back.size());
        return heard;
    }
    void note_delay(std::chrono::steady_clock::time_point pressed) {
        delays.push_back(static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pressed).count()));
    }
    void print_transcript() {
        if (!delays.empty()) {
            std::vector<long> sorted = delays;
            std::sort(sorted.begin(), sorted.end());
            std::cout << "[ figures ] from key to speech, " << sorted.size() << " keys: median "
                      << sorted[sorted.size() / 2] << " ms, worst " << sorted.back() << " ms" << std::endl;
        }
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
    int pairs = 0, score = 0, mismatches = 0;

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
            if (k == 0) {
                // The same card again is refused, and the player hears why.
                const auto said = press("space", "ya está dada vuelta");
                EXPECT_EQ(count(said, "ya está dada vuelta"), 1) << "a refused key was silent";
            }
            ASSERT_TRUE(go_to(r, c2));
            std::string b = reveal();
            ASSERT_FALSE(b.empty()) << "no face heard at " << r << "," << c2;
            const std::string pair_face = note_pair(b);
            // A second card that differs from the first says so.
            if (pair_face.empty()) {
                const auto differ = b.rfind(", no coinciden");
                EXPECT_EQ(differ, b.size() - std::string(", no coinciden").size()) << "no mismatch heard: " << b;
                if (differ != std::string::npos) b.resize(differ);
                ++mismatches;
            }
            cells_of[a].emplace_back(r, c1);
            cells_of[pair_face.empty() ? b : pair_face].emplace_back(r, c2);
            if (!pair_face.empty()) {
                EXPECT_EQ(pair_face, a);
                cells_of[a].push_back({0, 0});  // found: nothing left to do
            } else if (!flip_back_heard) {
                // The focused card turns back on its own, and the player hears it.
                const auto said = press("", "tapadas otra vez", 4s);
                flip_back_heard = has(said, "tapadas otra vez");
                EXPECT_TRUE(flip_back_heard) << "the flip-back was silent";
                EXPECT_EQ(count(said, "tapada"), 1);
            }
        }
        ASSERT_EQ(cells_of.size(), 20u) << "the twenty faces were not told apart by ear";
    }

    // The pause is heard, a refused key says why, and the blinking says nothing.
    // S says the score, the clock and the pairs, as the labels show them.
    void status(const char *lead) {
        const std::string expected = lead + std::to_string(score) + " puntos, ";
        const auto said = press("s", expected);
        ASSERT_TRUE(has(said, expected)) << "no status heard";
        const std::string found = pairs == 1 ? "1 par encontrado" : std::to_string(pairs) + " pares encontrados";
        const std::string left = 20 - pairs == 1 ? "queda 1" : "quedan " + std::to_string(20 - pairs);
        EXPECT_TRUE(has(said, ", " + found + ", " + left)) << said.back();
        EXPECT_EQ(count(said, expected), 1);
    }

    void pause_and_go_on() {
        status("");
        auto said = press("F10", "En pausa");
        EXPECT_EQ(count(said, "En pausa"), 1);
        status("En pausa, ");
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
        bool found_refusal_heard = false;
        for (const auto &[face, cells] : cells_of) {
            if (cells.size() == 3) continue;
            ASSERT_EQ(cells.size(), 2u) << face;
            ASSERT_TRUE(go_to(cells[0].first, cells[0].second));
            EXPECT_EQ(reveal(), face);
            ASSERT_TRUE(go_to(cells[1].first, cells[1].second));
            EXPECT_EQ(note_pair(reveal()), face);
            if (!found_refusal_heard) {
                const auto said = press("space", "par ya encontrado");
                found_refusal_heard = has(said, "par ya encontrado");
                EXPECT_TRUE(found_refusal_heard) << "a found card's refusal was silent";
            }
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

    // Before any game, S and Space say how to start one.
    for (const char *key : {"s", "space"}) {
        said = press(key, "Pulse F2 para empezar");
        EXPECT_EQ(count(said, "Pulse F2 para empezar"), 1) << key;
    }
    said = press("F2", "Nuevo juego");
    ASSERT_EQ(count(said, "Nuevo juego"), 1) << "F2 is not heard";
    // The first arrow shows the frame in the corner; one more is refused there.
    said = press("Left", "Fila 1, columna 1");
    std::tie(row, column) = cell_in(said);
    said = press("Up", "Borde del tablero");
    EXPECT_TRUE(has(said, "Borde del tablero: Fila 1, columna 1: tapada")) << "the edge was silent";
    // A menu opened and closed by keys leaves the player back on the board.
    said = press("alt+j", "Nuevo Juego");
    EXPECT_TRUE(has(said, "Nuevo Juego")) << "the menu did not open";
    said = press("Escape", "Fila 1, columna 1", 8s);
    EXPECT_TRUE(has(said, "Fila 1, columna 1")) << "the focus back on the board was not told";
    ASSERT_NO_FATAL_FAILURE(first_pass());
    EXPECT_GT(mismatches, 0);
    pause_and_go_on();
    ASSERT_NO_FATAL_FAILURE(second_pass());
    the_end();
}

// The same by ear in English: what to press first, the edge, a refused
// card, the mismatch and the status, each said once.
struct OrcaInEnglish : Orca {
    OrcaInEnglish() {
        lang = "en_US.UTF-8";
        space_echo = "space";
        turned_back = "both face down again, ";
    }
};

TEST_F(OrcaInEnglish, EveryKeyIsHeard) {
    Child game = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    on_display("xdotool windowactivate --sync " + ids[0]);
    auto said = hear(0, "To play: ", 30s);
    ASSERT_TRUE(has(said, "S tells the score, the time and the pairs")) << "the help does not name the status key";
    said = press("s", "Press F2 to start");
    EXPECT_EQ(count(said, "Press F2 to start"), 1);
    said = press("F2", "New game");
    ASSERT_EQ(count(said, "New game"), 1);
    said = press("Left", "Row 1, column 1");
    said = press("Up", "Edge of the board");
    EXPECT_TRUE(has(said, "Edge of the board: Row 1, column 1: face down")) << "the edge was silent";
    const std::string first = reveal();
    ASSERT_FALSE(first.empty());
    said = press("space", "already face up");
    EXPECT_EQ(count(said, "already face up"), 1);
    said = press("Right", "Row 1, column 2");
    const std::string second = reveal();
    const bool pair = second.find(", pair found") != std::string::npos;
    if (!pair) {
        EXPECT_NE(second.find(", no match"), std::string::npos) << second;
    }
    said = press("s", " points, ");
    EXPECT_TRUE(has(said, pair ? ", 1 pair found, 19 left" : ", 0 pairs found, 20 left")) << said.back();
    if (!pair) {
        said = press("", "both face down again", 4s);
        EXPECT_EQ(count(said, "both face down again"), 1) << "the flip-back was silent";
    }
}

}  // namespace
