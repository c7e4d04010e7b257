// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace game {

// What happened in a game, as the player would tell it, for those that
// follow it besides the window that shows it (a screen reader's announcer).
// Each comes after the window has been given the change.
class Events {
public:
    virtual ~Events() = default;

    // A card turned face up, and what it did to the turn.
    enum class Turn { first_card, pair_found, no_match };
    virtual void card_shown(std::int16_t cell, std::int16_t pair, Turn turn) = 0;
    // A failed turn's two cards turned face down again.
    virtual void cards_covered() = 0;
    // A pair's points added: the new score.
    virtual void points_scored(std::int16_t total) = 0;
    virtual void pause_changed(bool paused) = 0;
    // A new game dealt, every card face down.
    virtual void game_dealt() = 0;
    // The last pair found: the final score, before the end-of-game message.
    virtual void game_ended(std::int16_t total) = 0;
};

}  // namespace game
