// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "support/fakes.h"
#include "support/scripted_random.h"

// Records what the game does to the window, as text events, and what the
// window would show (clock caption, pause label).
class RecordingScreen final : public game::Screen {
public:
    // shown holds -1 for a card's back, or the pair number for its face.
    void show_back(std::int16_t cell) override {
        shown[cell] = -1;
        log_cell("back", cell);
    }
    void show_face(std::int16_t cell, std::int16_t pair) override {
        shown[cell] = pair;
        log_cell("face", cell);
    }
    void set_score_caption(std::string_view t) override {
        score = t;
        log("score " + score);
    }
    // Clock writes are counted, not logged, so the event list stays free of ticks.
    void set_clock_caption(std::string_view t) override {
        clock = t;
        ++clock_writes;
    }
    void set_pause_label_visible(bool v) override { pause_visible = v; }
    void set_window_caption(std::string_view t) override { caption = t; }
    void clear_status() override { status.clear(); }
    void print_status(std::string_view t) override { status += t; }
    void play_turn_cue() override { log("turn cue"); }
    void play_pair_cue() override { log("pair cue"); }
    // Logs the score caption as it stood when the message appeared.
    void message_box(std::string_view t) override { log("message " + std::string(t) + " [score " + score + "]"); }
    // Gives back typed_name, whatever the prompt.
    std::string input_box(std::string_view prompt, std::string_view title) override {
        log("input " + std::string(prompt) + " / " + std::string(title));
        return typed_name;
    }
    std::int16_t fifth_score() const override { return fifth; }
    void update_ranking(std::int16_t actual, const std::string &nombre2) override {
        log("ranking " + std::to_string(actual) + " " + nombre2);
    }
    void show_ranking_modal() override { log("show ranking"); }

    // With logging off, nothing is recorded, not even cell events.
    void log(const std::string &e) {
        if (logging) events.push_back(e);
    }
    // Cell flips are logged only when log_cells is on as well as logging.
    void log_cell(const char *what, std::int16_t cell) {
        if (log_cells) log(std::string(what) + " " + std::to_string(cell));
    }

    rt::FixedArray<int, 40> shown;
    std::string score = "0", clock, caption = "Nifo", status;
    bool pause_visible = false;
    int clock_writes = 0;
    std::int16_t fifth = 0;
    std::string typed_name = "Ana";
    std::vector<std::string> events;
    bool logging = true;
    bool log_cells = false;
};

// A game wired to fakes, as the tests use it.
struct GameFixture {
    RecordingScreen screen;
    fakes::FakeClock clock;
    fakes::ScriptedRandom random;
    fakes::Timers timers;
    // The fakes are declared before g, so they are built before the game that holds references to
    // them.
    game::Game g{screen, {clock, random, timers.t1, timers.t2, timers.t3}};

    // Cells of the current deal holding the given pair.
    std::pair<std::int16_t, std::int16_t> cells_of(int pair) const {
        std::int16_t a = -1, b = -1;
        for (std::int16_t i = 0; i < 40; ++i)
            if (g.valor()[i] == pair) (a < 0 ? a : b) = i;
        return {a, b};
    }
    void click(std::int16_t i) { g.img_Click(i); }
    // Lets time pass on the clock and all three timers together.
    void pass_ms(int ms) {
        // Time moves in 100 ms steps, so a count that isn't a multiple of 100 rounds up: 150 gives
        // two steps, 200 ms. Zero or less does nothing.
        for (int step = 0; step < ms; step += 100) {
            clock.advance_ms(100);
            timers.t1.advance(100);
            timers.t2.advance(100);
            timers.t3.advance(100);
        }
    }
};
