// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one door into the game's state from outside: for tests that inject a
// fault the game can't reach by play, and for the bench's replays.
#include "game/game.h"

namespace game {

struct TestSeam {
    static void set_puntos(Game &g, std::int16_t puntos) { g.puntos_ = puntos; }
    static void set_pares(Game &g, std::int16_t pares) { g.pares_ = pares; }
    static void set_primera(Game &g, std::int16_t cell) { g.primera_ = cell; }
    static void set_es_primera(Game &g, bool first) { g.es_primera_ = first; }
    static void cover(Game &g, std::int16_t cell) { g.tapada_[cell] = true; }
    static void dar_vuelta(Game &g, std::int16_t n1, std::int16_t n2) { g.dar_vuelta(n1, n2); }
};

}  // namespace game
