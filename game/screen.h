// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace game {

// Everything the game does to the main window, its sound and the end-of-game
// dialogs. The main window implements it; tests implement it with a recorder.
// The game keeps its own state: it never asks the window what it shows.
class Screen {
public:
    virtual ~Screen() = default;

    // Cells.
    virtual void show_back(std::int16_t cell) = 0;
    virtual void show_face(std::int16_t cell, std::int16_t pair) = 0;

    // Labels and caption.
    virtual void set_score_caption(std::string_view text) = 0;
    virtual void set_clock_caption(std::string_view text) = 0;
    virtual void set_pause_label_visible(bool visible) = 0;
    virtual void set_window_caption(std::string_view text) = 0;

    // Status strip.
    virtual void clear_status() = 0;
    virtual void print_status(std::string_view text) = 0;

    // Cues.
    virtual void play_turn_cue() = 0;
    virtual void play_pair_cue() = 0;

    // End of a game: all modal; each returns once the player has closed it.
    virtual void message_box(std::string_view text) = 0;
    virtual std::string input_box(std::string_view prompt, std::string_view title) = 0;
    virtual std::int16_t fifth_score() const = 0;
    virtual void update_ranking(std::int16_t actual, const std::string &nombre2) = 0;
    virtual void show_ranking_modal() = 0;
};

}  // namespace game
