// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/game.h"

#include "runtime/text.h"
#include "runtime/translate.h"

namespace game {

namespace {
constexpr std::string_view kCaption = "Nifo";
// Each card of a pair adds its multiplier times this value, so a pair found at first sight, with
// both multipliers at 4, scores 4*50 + 4*50 = 400.
constexpr std::int16_t kPairValue = 50;
}  // namespace

Game::Game(Screen &screen, Services services)
    : Timer1_(services.timer1),
      Timer2_(services.timer2),
      Timer3_(services.timer3),
      screen_(screen),
      clock_(services.clock),
      random_(services.random) {
    // The flip-back waits three times as long as the clock's interval, and the pause sign's blink
    // sits between the two.
    Timer1_.set_interval(1500);
    Timer2_.set_interval(500);
    Timer3_.set_interval(800);
    // The handlers keep this object's address, which is why a Game can be neither copied nor
    // assigned.
    Timer1_.set_handler([this] { Timer1_Timer(); });
    Timer2_.set_handler([this] { Timer2_Timer(); });
    Timer3_.set_handler([this] { Timer3_Timer(); });
}

// ---- board and deal ----

void Game::repartir() {
    // Each deal reseeds first, so two games in a row do not share a layout.
    random_.reseed();
    contador_ = 0;
    // contador_ runs over the pair numbers 0 to kPairs - 1 and puts each on two cells, leaving it
    // at kPairs when done.
    while (contador_ <= kPairs - 1) {
        for (int card = 0; card < 2; ++card) {
            std::int16_t cell;
            do {
                // A draw that lands on a used cell is repeated; usada_ must be all false
                // beforehand (nuevo_juego clears it), or this loop never ends once every free cell
                // is taken. Near the end of a deal most draws hit used cells.
                cell = rt::whole_part(random_.next() * kCells);
            } while (usada_[cell]);
            usada_[cell] = true;
            valor_[cell] = rt::to_int16(contador_);
        }
        ++contador_;
    }
}

void Game::dar_vuelta(const std::int16_t &n1, const std::int16_t &n2) {
    screen_.show_back(n1);
    screen_.show_back(n2);
    tapada_[n1] = true;
    tapada_[n2] = true;
    if (events_) events_->cards_covered();
}

// ---- turns ----

void Game::img_Click(const std::int16_t &Index) {
    // A failed turn still waiting for its flip-back is settled at once, so the player need not
    // wait for the timer; the clicked card may be one of the two just covered.
    if (Timer1_) Timer1_Timer();
    // Clicks are ignored while the board is blocked (a pause) and on cards already face up.
    if (!habilitado_ || !tapada_[Index]) return;

    screen_.show_face(Index, valor_[Index]);
    // The kind of turn is worked out before any state changes, while es_primera_ still says
    // whether this card opens the turn.
    if (events_)
        events_->card_shown(Index, valor_[Index],
                            es_primera_                             ? Events::Turn::first_card
                            : valor_[primera_] == valor_[Index] ? Events::Turn::pair_found
                                                                    : Events::Turn::no_match);
    bool pair_found = false;
    if (es_primera_) {
        primera_ = Index;
        tapada_[Index] = false;
        es_primera_ = false;
    } else {
        segunda_ = Index;
        // The board is blocked until the pair is confirmed below or Timer1_Timer covers the
        // mismatch.
        habilitado_ = false;
        if (valor_[primera_] == valor_[segunda_]) {
            tapada_[primera_] = false;
            tapada_[segunda_] = false;
            dar_puntos(primera_, segunda_);
            habilitado_ = true;
            screen_.play_pair_cue();
            pair_found = true;
        } else {
            // Both cards stay face up until the flip-back.
            Timer1_.set_enabled(true);
        }
        es_primera_ = true;
    }
    // The first card and a mismatch play the turn cue; a found pair plays only the pair cue.
    if (!pair_found) screen_.play_turn_cue();
}

void Game::Timer1_Timer() {
    dar_vuelta(primera_, segunda_);
    Timer1_.set_enabled(false);
    habilitado_ = true;
    // Each failed showing lowers a card's multiplier by one, never below 1: a card seen in three
    // failed turns drops from 4 to 1 and stays there.
    if (multiplicador_[primera_] > 1) multiplicador_[primera_] = rt::sub16(multiplicador_[primera_], 1);
    if (multiplicador_[segunda_] > 1) multiplicador_[segunda_] = rt::sub16(multiplicador_[segunda_], 1);
}

// ---- scoring and end of game ----

void Game::dar_puntos(const std::int16_t &n1, const std::int16_t &n2) {
    // With multipliers 4 and 2 the pair adds 200 + 100 = 300 points.
    puntos_ = rt::add16(rt::add16(puntos_, rt::mul16(multiplicador_[n1], kPairValue)),
                        rt::mul16(multiplicador_[n2], kPairValue));
    screen_.set_score_caption(rt::number_text(puntos_));
    if (events_) events_->points_scored(puntos_);
    pares_ = rt::add16(pares_, 1);
    // The twentieth pair ends the game.
    if (pares_ == kPairs) fin();
}

void Game::fin() {
    // Once this is false, toggle_pause does nothing until the next deal.
    en_curso_ = false;
    Timer2_.set_enabled(false);
    Timer1_.set_enabled(false);
    if (events_) events_->game_ended(puntos_);
    screen_.message_box(rt::translate("game::Game", "Fin del Juego puntaje total: ") + rt::number_text(puntos_));
    // A score only enters the ranking by beating the fifth place; a tie does not.
    if (puntos_ > screen_.fifth_score()) {
        const std::string nombre = screen_.input_box(rt::translate("game::Game", "Escribime tu nombre"),
                                                     rt::translate("game::Game", "Nombre"));
        screen_.update_ranking(puntos_, nombre);
        screen_.show_ranking_modal();
    }
}

// ---- clock and pause ----

void Game::Timer2_Timer() {
    const rt::DateTime d = clock_.now() - inicio_;
    tiempo_ = rt::time_text(d);
    // The screen is only told when the clock's text differs from what it last showed.
    if (tiempo_ == reloj_) return;
    reloj_ = tiempo_;
    screen_.set_clock_caption(reloj_);
}

void Game::toggle_pause() {
    // Outside a game there is no clock to stop and no board to block.
    if (!in_progress()) return;
    pausado_ = !pausado_;
    pausa();
}

void Game::pausa() {
    if (pausado_) {
        // The elapsed time is kept so the clock can resume from it.
        transcurrido_ = clock_.now() - inicio_;
        // A pending flip-back is settled before the board is blocked.
        if (Timer1_) Timer1_Timer();
        habilitado_ = false;
        screen_.set_window_caption(rt::translate("game::Game", "Nifo (En pausa)"));
    } else {
        // Shifting the start keeps the pause out of the clock: paused at 30 elapsed and resumed at
        // 100, inicio_ becomes 70.
        inicio_ = clock_.now() - transcurrido_;
        habilitado_ = true;
        screen_.set_window_caption(kCaption);
    }
    Timer2_.set_enabled(!pausado_);
    Timer3_.set_enabled(pausado_);
    // The sign starts visible; Timer3 then toggles it for as long as the pause lasts.
    cartel_visible_ = pausado_;
    screen_.set_pause_label_visible(cartel_visible_);
    if (events_) events_->pause_changed(pausado_);
}

void Game::Timer3_Timer() {
    cartel_visible_ = !cartel_visible_;
    screen_.set_pause_label_visible(cartel_visible_);
}

// ---- new game ----

void Game::nuevo_juego() {
    reloj_ = rt::time_text(0);
    screen_.set_clock_caption(reloj_);
    Timer3_.set_enabled(false);
    Timer1_.set_enabled(false);
    Timer2_.set_enabled(true);
    cartel_visible_ = false;
    screen_.set_pause_label_visible(false);
    pausado_ = false;
    en_curso_ = true;
    screen_.set_window_caption(kCaption);
    habilitado_ = true;
    // contador_ serves as the loop index here and is reused by repartir.
    for (contador_ = 0; contador_ <= kCells - 1; ++contador_) {
        const std::int16_t cell = rt::to_int16(contador_);
        screen_.show_back(cell);
        tapada_[cell] = true;
        usada_[cell] = false;
        // Every card starts a game worth its full multiplier of 4.
        multiplicador_[cell] = 4;
    }
    // The deal needs usada_ cleared by the loop above.
    repartir();
    es_primera_ = true;
    // The clock starts only after the board is dealt.
    inicio_ = clock_.now();
    screen_.clear_status();
    screen_.print_status(rt::translate("game::Game", "F10-Pausa    F2-Nuevo Juego"));
    puntos_ = 0;
    screen_.set_score_caption("0");
    pares_ = 0;
    if (events_) events_->game_dealt();
}

}  // namespace game
