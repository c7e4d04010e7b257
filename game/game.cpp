// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/game.h"

#include "runtime/text.h"

namespace game {

namespace {
constexpr std::string_view kCaption = "Nifo";
constexpr std::string_view kPausedCaption = "Nifo (En pausa)";
constexpr std::string_view kKeyHints = "F10-Pausa    F2-Nuevo Juego";
constexpr std::int16_t kPairValue = 50;
}  // namespace

Game::Game(Screen &screen, Services services)
    : Timer1(services.timer1),
      Timer2(services.timer2),
      Timer3(services.timer3),
      screen_(screen),
      clock_(services.clock),
      random_(services.random) {
    Timer1.set_interval(1500);
    Timer2.set_interval(500);
    Timer3.set_interval(800);
    Timer1.set_handler([this] { Timer1_Timer(); });
    Timer2.set_handler([this] { Timer2_Timer(); });
    Timer3.set_handler([this] { Timer3_Timer(); });
}

// ---- board and deal ----

void Game::repartir() {
    random_.reseed();
    contador = 0;
    while (contador <= kPairs - 1) {
        for (int card = 0; card < 2; ++card) {
            std::int16_t cell;
            do {
                cell = rt::whole_part(random_.next() * kCells);
            } while (usada[cell]);
            usada[cell] = true;
            valor[cell] = rt::to_int16(contador);
        }
        ++contador;
    }
}

void Game::dar_vuelta(const std::int16_t &n1, const std::int16_t &n2) {
    screen_.show_back(n1);
    screen_.show_back(n2);
    tapada[n1] = true;
    tapada[n2] = true;
}

// ---- turns ----

void Game::img_Click(const std::int16_t &Index) {
    if (Timer1) Timer1_Timer();
    if (!habilitado || !tapada[Index]) return;

    screen_.show_face(Index, valor[Index]);
    bool pair_found = false;
    if (es_primera) {
        primera = Index;
        tapada[Index] = false;
        es_primera = false;
    } else {
        segunda = Index;
        habilitado = false;
        if (valor[primera] == valor[segunda]) {
            tapada[primera] = false;
            tapada[segunda] = false;
            dar_puntos(primera, segunda);
            habilitado = true;
            screen_.play_pair_cue();
            pair_found = true;
        } else {
            Timer1.set_enabled(true);
        }
        es_primera = true;
    }
    if (!pair_found) screen_.play_turn_cue();
}

void Game::Timer1_Timer() {
    dar_vuelta(primera, segunda);
    Timer1.set_enabled(false);
    habilitado = true;
    if (multiplicador[primera] > 1) multiplicador[primera] = rt::sub16(multiplicador[primera], 1);
    if (multiplicador[segunda] > 1) multiplicador[segunda] = rt::sub16(multiplicador[segunda], 1);
}

// ---- scoring and end of game ----

void Game::dar_puntos(const std::int16_t &n1, const std::int16_t &n2) {
    puntos = rt::add16(rt::add16(puntos, rt::mul16(multiplicador[n1], kPairValue)),
                       rt::mul16(multiplicador[n2], kPairValue));
    screen_.set_score_caption(rt::number_text(puntos));
    pares = rt::add16(pares, 1);
    if (pares == kPairs) fin();
}

void Game::fin() {
    Timer2.set_enabled(false);
    Timer1.set_enabled(false);
    screen_.message_box("Fin del Juego puntaje total: " + rt::number_text(puntos));
    if (puntos > screen_.fifth_score()) {
        const std::string nombre = screen_.input_box("Escribime tu nombre", "Nombre");
        screen_.update_ranking(puntos, nombre);
        screen_.show_ranking_modal();
    }
}

// ---- clock and pause ----

void Game::Timer2_Timer() {
    const rt::DateTime d = clock_.now() - inicio;
    tiempo = rt::time_text(d);
    if (tiempo != screen_.clock_caption()) screen_.set_clock_caption(tiempo);
}

void Game::toggle_pause() {
    // Outside a game there is no clock to stop and no board to block.
    if (!in_progress()) return;
    pausado = !pausado;
    pausa();
}

void Game::pausa() {
    if (pausado) {
        transcurrido = clock_.now() - inicio;
        if (Timer1) Timer1_Timer();
        habilitado = false;
        screen_.set_window_caption(kPausedCaption);
    } else {
        inicio = clock_.now() - transcurrido;
        habilitado = true;
        screen_.set_window_caption(kCaption);
    }
    Timer2.set_enabled(!pausado);
    Timer3.set_enabled(pausado);
    screen_.set_pause_label_visible(pausado);
}

void Game::Timer3_Timer() { screen_.set_pause_label_visible(!screen_.pause_label_visible()); }

// ---- new game ----

void Game::nuevo_juego() {
    screen_.set_clock_caption(rt::time_text(0));
    Timer3.set_enabled(false);
    Timer1.set_enabled(false);
    Timer2.set_enabled(true);
    screen_.set_pause_label_visible(false);
    pausado = false;
    screen_.set_window_caption(kCaption);
    habilitado = true;
    for (contador = 0; contador <= kCells - 1; ++contador) {
        const std::int16_t cell = rt::to_int16(contador);
        screen_.show_back(cell);
        tapada[cell] = true;
        usada[cell] = false;
        multiplicador[cell] = 4;
    }
    repartir();
    es_primera = true;
    inicio = clock_.now();
    screen_.clear_status();
    screen_.print_status(kKeyHints);
    puntos = 0;
    screen_.set_score_caption("0");
    pares = 0;
}

}  // namespace game
