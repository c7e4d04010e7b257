// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "game/screen.h"
#include "runtime/datetime.h"
#include "runtime/int16.h"
#include "runtime/random.h"
#include "runtime/timer.h"

namespace game {

inline constexpr int kCells = 40;
inline constexpr int kPairs = 20;

// What the game takes from outside: time, chance and its three timers.
struct Services {
    rt::Clock &clock;
    rt::Random &random;
    rt::Timer &timer1;  // flip-back of a failed turn
    rt::Timer &timer2;  // game clock
    rt::Timer &timer3;  // blink of the pause label
};

// The board, the turns, the score, the clock and the pause of one main window.
// Members keep the names the game's documents give them; the procedures run
// their steps in the documented order, since the player can observe it.
class Game {
public:
    Game(Screen &screen, Services services);
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // Commands and events.
    void nuevo_juego();
    void img_Click(const std::int16_t &Index);
    void toggle_pause();  // F10
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    // The procedures below are public so that tests can drive them the way the
    // window's handlers do.
    void repartir();
    void dar_vuelta(const std::int16_t &n1, const std::int16_t &n2);
    void dar_puntos(const std::int16_t &n1, const std::int16_t &n2);
    void fin();
    void pausa();

    // A game has been started and has not ended yet (running or paused).
    bool in_progress() const { return pausado || Timer2.enabled(); }

    // Board and turn.
    rt::FixedArray<std::int16_t, kCells> valor;
    rt::FixedArray<bool, kCells> usada;
    rt::FixedArray<bool, kCells> tapada;
    rt::FixedArray<std::int16_t, kCells> multiplicador;
    bool es_primera = false;
    std::int16_t primera = 0;
    std::int16_t segunda = 0;
    bool habilitado = false;
    std::int32_t contador = 0;

    // Score.
    std::int16_t puntos = 0;
    std::int16_t pares = 0;

    // Clock and pause.
    rt::DateTime inicio = 0;
    rt::DateTime transcurrido = 0;
    bool pausado = false;
    std::string tiempo;

    rt::Timer &Timer1;
    rt::Timer &Timer2;
    rt::Timer &Timer3;

private:
    Screen &screen_;
    rt::Clock &clock_;
    rt::Random &random_;
};

}  // namespace game
