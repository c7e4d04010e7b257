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

// What Orca and the game say, in each language the game speaks.
struct Words {
    std::string lang;
    std::string space_echo;                   // Orca's echo of the Space key
    std::string row, column;                  // a cell's name: "<row> R, <column> C: state"
    std::string face_down, turned_back;       // a covered cell; a failed turn's cards going back
    std::string help, status_key;             // how to play, and its words for S
    std::string start, new_game, edge, menu_item;
    std::string already_up, already_found, no_match, pair_found, points;
    std::string pairs_found_1, pairs_found_n, left_1, left_n;  // "1 par encontrado", "%d pares encontrados", ...
    std::string paused, paused_refusal, resumed;
    std::string total, name_prompt, menu_key;  // total: the end message's part with the score

    static std::string with(const std::string &pattern, int n) {
        char text[96];
        std::snprintf(text, sizeof text, pattern.c_str(), n);
        return text;
    }
    std::string pairs_found(int n) const { return n == 1 ? pairs_found_1 : with(pairs_found_n, n); }
    std::string left(int n) const { return n == 1 ? left_1 : with(left_n, n); }
};

const Words kSpanish{"es_ES.UTF-8", "espacio", "Fila", "columna", "tapada", "las dos tapadas otra vez",
                     "Para jugar: ", "S dice los puntos, el tiempo y los pares", "Pulse F2 para empezar",
                     "Nuevo juego", "Borde del tablero: ", "Nuevo Juego (F2)", "ya está dada vuelta",
                     "par ya encontrado", ", no coinciden", ", par encontrado, ", " puntos",
                     "1 par encontrado", "%d pares encontrados", "queda 1", "quedan %d", "En pausa",
                     "En pausa: F10 sigue el juego", "El juego sigue", "Fin del Juego puntaje total: ",
                     "Escribime tu nombre", "alt+j"};
const Words kEnglish{"en_US.UTF-8", "space", "Row", "column", "face down", "both face down again",
                     "To play: ", "S tells the score, the time and the pairs", "Press F2 to start", "New game",
                     "Edge of the board: ", "New Game (F2)", "already face up", "pair already found", ", no match",
                     ", pair found, ", " points", "1 pair found", "%d pairs found", "1 left", "%d left", "Paused",
                     "Paused: F10 resumes the game", "Game resumed", "Your total score: ",
                     "Enter your name", "alt+g"};

struct Orca : OrcaDesktop {
    int row = 0, column = 0;  // where the frame is: none yet
    Words w = kSpanish;
    void SetUp() override {
        lang = w.lang;
        OrcaDesktop::SetUp();
    }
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
    std::pair<int, int> cell_in(const std::vector<std::string> &said) const {
        const std::string pattern = w.row + " %d, " + w.column + " %d: ";
        for (auto s = said.rbegin(); s != said.rend(); ++s) {
            const auto at = s->find(w.row + " ");
            int r = 0, c = 0;
            if (at != std::string::npos && std::sscanf(s->c_str() + at, pattern.c_str(), &r, &c) == 2) return {r, c};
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
            const auto at = cell_in(press(key, w.row + " ", 8s));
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
                // The last failed turn's going back, heard alone, is not the
                // face: its time ran out just as the key came, and the face
                // follows. A next key taken on it would cut the face short.
                for (size_t i = mark; i < all.size(); ++i)
                    if (all[i].rfind(w.space_echo, 0) != 0 && all[i] != w.turned_back) heard = all[i];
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
        if (heard.rfind(w.turned_back + ", ", 0) == 0) heard.erase(0, w.turned_back.size() + 2);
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
        const auto at = heard.find(w.pair_found);
        if (at == std::string::npos) return std::string();
        ++pairs;
        const int now = std::stoi(heard.substr(at + w.pair_found.size()));
        EXPECT_GT(now, score) << heard;
        EXPECT_NE(heard.find(w.points, at), std::string::npos) << heard;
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
                const auto said = press("space", w.already_up);
                EXPECT_EQ(count(said, w.already_up), 1) << "a refused key was silent";
            }
            ASSERT_TRUE(go_to(r, c2));
            std::string b = reveal();
            ASSERT_FALSE(b.empty()) << "no face heard at " << r << "," << c2;
            const std::string pair_face = note_pair(b);
            // A second card that differs from the first says so.
            if (pair_face.empty()) {
                const auto differ = b.rfind(w.no_match);
                EXPECT_EQ(differ, b.size() - w.no_match.size()) << "no mismatch heard: " << b;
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
                const auto said = press("", w.turned_back, 4s);
                flip_back_heard = has(said, w.turned_back);
                EXPECT_TRUE(flip_back_heard) << "the flip-back was silent";
                EXPECT_EQ(count(said, w.turned_back), 1);
            }
        }
        ASSERT_EQ(cells_of.size(), 20u) << "the twenty faces were not told apart by ear";
    }

    // The pause is heard, a refused key says why, and the blinking says nothing.
    // S says the score, the clock and the pairs, as the labels show them.
    void status(const char *lead) {
        const std::string expected = lead + std::to_string(score) + w.points + ", ";
        const auto said = press("s", expected);
        ASSERT_TRUE(has(said, expected)) << "no status heard";
        EXPECT_TRUE(has(said, ", " + w.pairs_found(pairs) + ", " + w.left(20 - pairs))) << said.back();
        EXPECT_EQ(count(said, expected), 1);
    }

    void pause_and_go_on() {
        status("");
        auto said = press("F10", w.paused);
        EXPECT_EQ(count(said, w.paused), 1);
        status((w.paused + ", ").c_str());
        said = press("space", w.paused_refusal);
        EXPECT_TRUE(has(said, w.paused_refusal));
        said = press("", "", 2500ms);
        EXPECT_TRUE(said.empty()) << "the paused board kept speaking: " << said.front();
        said = press("F10", w.resumed);
        EXPECT_EQ(count(said, w.resumed), 1);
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
                const auto said = press("space", w.already_found);
                found_refusal_heard = has(said, w.already_found);
                EXPECT_TRUE(found_refusal_heard) << "a found card's refusal was silent";
            }
        }
        EXPECT_EQ(pairs, 20);
    }

    // The message with the total, the name prompt, the ranking's rows.
    void the_end() {
        const std::string total = w.total + std::to_string(score);
        auto said = hear(0, total, 20s);
        if (!has(said, total)) {
            std::string last;
            for (size_t i = said.size() > 6 ? said.size() - 6 : 0; i < said.size(); ++i) last += " «" + said[i] + "»";
            FAIL() << "no end message heard; the last things said:" << last;
        }
        transcript.push_back("(the game ends)");
        for (const auto &s : said)
            if (s.find(w.total) != std::string::npos || s.find("diálogo") != std::string::npos ||
                s.find("dialog") != std::string::npos)
                transcript.back() += " «" + s + "»";
        said = press("Return", w.name_prompt);
        ASSERT_TRUE(has(said, w.name_prompt)) << "no name prompt heard";
        on_display("xdotool type --delay 80 Ana");
        said = press("Return", "1: Ana, ");
        EXPECT_TRUE(has(said, "1: Ana, " + std::to_string(score) + w.points))
            << "the ranking's rows were not read; windows: name prompt " << count_windows("Nombre") << ", ranking "
            << count_windows("Ranking");
        EXPECT_EQ(count(said, "1: Ana, "), 1);
    }

    void play_whole_game() {
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        on_display("xdotool windowactivate --sync " + ids[0]);

        // How to play, once, when the window first has the focus.
        auto said = hear(0, w.help, 30s);
        ASSERT_EQ(count(said, w.help), 1);
        EXPECT_TRUE(has(said, w.status_key)) << "the help does not name the status key";
        transcript.push_back("(the window opens)");
        for (const auto &s : said) transcript.back() += " «" + s + "»";

        // Before any game, S and Space say how to start one.
        for (const char *key : {"s", "space"}) {
            said = press(key, w.start);
            EXPECT_EQ(count(said, w.start), 1) << key << "\nthe window with the keyboard: "
                                               << on_display("xdotool getwindowfocus getwindowname")
                                               << "Orca's last words:\n"
                                               << run("tail -n 40 '" + path("orca-debug.txt") + "'")
                                               << "The speech server's last words:\n"
                                               << run("tail -n 20 '" + home.path().toStdString() + "'/*.log");
        }
        said = press("F2", w.new_game);
        ASSERT_EQ(count(said, w.new_game), 1) << "F2 is not heard";
        // The first arrow shows the frame in the corner; one more is refused there.
        const std::string corner = w.row + " 1, " + w.column + " 1";
        said = press("Left", corner);
        std::tie(row, column) = cell_in(said);
        said = press("Up", w.edge);
        EXPECT_TRUE(has(said, w.edge + corner + ": " + w.face_down)) << "the edge was silent";
        // The access key opens the menu every time, and Escape leaves the
        // player back on the board each time.
        for (int k = 1; k <= 5; ++k) {
            said = press(w.menu_key, w.menu_item);
            EXPECT_TRUE(has(said, w.menu_item)) << "the menu did not open, try " << k;
            said = press("Escape", corner, 8s);
            EXPECT_TRUE(has(said, corner)) << "the focus back on the board was not told, try " << k;
        }
        ASSERT_NO_FATAL_FAILURE(first_pass());
        EXPECT_GT(mismatches, 0);
        pause_and_go_on();
        ASSERT_NO_FATAL_FAILURE(second_pass());
        the_end();
    }
};

TEST_F(OrcaGame, AWholeGameIsPlayedFromWhatIsHeard) { play_whole_game(); }

// The same game by ear in English, Orca too.
struct OrcaGameInEnglish : OrcaGame {
    OrcaGameInEnglish() { w = kEnglish; }
};

TEST_F(OrcaGameInEnglish, AWholeGameIsPlayedFromWhatIsHeard) { play_whole_game(); }

}  // namespace
