// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

#include "game/events.h"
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

    // Who else hears what happens (one listener; none by default).
    void set_events(Events *events) { events_ = events; }

    // A game has been started and has not ended yet (running or paused).
    bool in_progress() const { return en_curso_; }

    // What the game holds, read-only: the board and the turn, the score, the
    // clock and the pause.
    const rt::FixedArray<std::int16_t, kCells> &valor() const { return valor_; }
    const rt::FixedArray<bool, kCells> &usada() const { return usada_; }
    const rt::FixedArray<bool, kCells> &tapada() const { return tapada_; }
    const rt::FixedArray<std::int16_t, kCells> &multiplicador() const { return multiplicador_; }
    bool es_primera() const { return es_primera_; }
    std::int16_t primera() const { return primera_; }
    std::int16_t segunda() const { return segunda_; }
    bool habilitado() const { return habilitado_; }
    std::int32_t contador() const { return contador_; }
    std::int16_t puntos() const { return puntos_; }
    std::int16_t pares() const { return pares_; }
    rt::DateTime inicio() const { return inicio_; }
    rt::DateTime transcurrido() const { return transcurrido_; }
    bool pausado() const { return pausado_; }
    const std::string &tiempo() const { return tiempo_; }
    const rt::Timer &Timer1() const { return Timer1_; }
    const rt::Timer &Timer2() const { return Timer2_; }
    const rt::Timer &Timer3() const { return Timer3_; }

private:
    // Tests that inject a fault (a score about to overflow, a turn pointing
    // off the board) and the bench reach the state through this one door.
    friend struct TestSeam;

    // The documents' procedures, run by the commands and events above.
    void repartir();
    void dar_vuelta(const std::int16_t &n1, const std::int16_t &n2);
    void dar_puntos(const std::int16_t &n1, const std::int16_t &n2);
    void fin();
    void pausa();

    rt::FixedArray<std::int16_t, kCells> valor_;
    rt::FixedArray<bool, kCells> usada_;
    rt::FixedArray<bool, kCells> tapada_;
    rt::FixedArray<std::int16_t, kCells> multiplicador_;
    bool es_primera_ = false;
    std::int16_t primera_ = 0;
    std::int16_t segunda_ = 0;
    bool habilitado_ = false;
    std::int32_t contador_ = 0;
    std::int16_t puntos_ = 0;
    std::int16_t pares_ = 0;
    rt::DateTime inicio_ = 0;
    rt::DateTime transcurrido_ = 0;
    bool pausado_ = false;
    bool en_curso_ = false;  // from a deal to the end of its game
    std::string tiempo_;
    // What the window shows, as the game last gave it: the clock's text and
    // whether the blinking pause sign is on.
    std::string reloj_;
    bool cartel_visible_ = false;

    rt::Timer &Timer1_;
    rt::Timer &Timer2_;
    rt::Timer &Timer3_;

    Screen &screen_;
    Events *events_ = nullptr;
    rt::Clock &clock_;
    rt::Random &random_;
};

}  // namespace game
