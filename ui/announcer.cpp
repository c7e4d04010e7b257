// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/announcer.h"

#include <QAccessible>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "widgets/announce.h"

namespace ui {

namespace {
// How long what was just said leads a dialog that the screen reader reads.
constexpr int kSpokenBeforeDialog = 400;  // ms
}  // namespace

Announcer::Announcer(QWidget *window, const game::Game &game, std::function<QString(std::int16_t)> face_name)
    : window_(window), game_(game), face_name_(std::move(face_name)) {}

void Announcer::card_shown(std::int16_t, std::int16_t pair, Turn turn) {
    const QString face = face_name_(pair);
    switch (turn) {
        case Turn::first_card:
            return say(face);
        case Turn::pair_found:
            return say(tr("%1, par encontrado").arg(face));
        case Turn::no_match:
            return say(tr("%1, no coinciden").arg(face));
    }
}

void Announcer::cards_covered() {
    // Heard wherever the focus is, once for the two cards.
    const QString both = tr("las dos tapadas otra vez");
    if (!waiting_.contains(both)) say(both);
}

void Announcer::points_scored(std::int16_t total) { say(tr("%1 puntos").arg(total)); }

void Announcer::pause_changed(bool paused) {
    // The paused caption says it by itself where the screen reader reads a
    // caption change; going back to "Nifo" says nothing, so that is told.
    if (paused && widgets::kCaptionChangesAreHeard) return;
    say(paused ? tr("En pausa") : tr("El juego sigue"));
}

void Announcer::game_dealt() {
    // What a deal does to every cell and caption is said as one thing.
    waiting_.clear();
    say(tr("Nuevo juego"));
}

void Announcer::game_ended(std::int16_t) {
    // The screen reader reads the end-of-game message at once, cutting short
    // what it is saying; so the last pair is given a moment to be heard
    // first. Keys pressed meanwhile wait for the message.
    if (!speak_now() || !QAccessible::isActive()) return;
    QEventLoop moment;
    QTimer::singleShot(kSpokenBeforeDialog, &moment, &QEventLoop::quit);
    moment.exec(QEventLoop::ExcludeUserInputEvents);
}

void Announcer::how_to_play() {
    say(
        tr("Para jugar: las flechas eligen una casilla, Espacio o Intro la dan vuelta, F2 reparte un juego nuevo, "
           "F10 pausa y S dice los puntos, el tiempo y los pares."));
}

void Announcer::status(const QString &score, const QString &clock) {
    if (game_.pares() == 0 && !game_.in_progress()) return say(tr("Pulse F2 para empezar"));
    const int found = game_.pares(), left = game::kPairs - found;
    QStringList parts{tr("%1 puntos").arg(score), clock,
                      found == 1 ? tr("1 par encontrado") : tr("%1 pares encontrados").arg(found),
                      left == 1 ? tr("queda 1") : tr("quedan %1").arg(left)};
    if (game_.pausado()) parts.prepend(tr("En pausa"));
    if (!game_.in_progress()) parts << tr("Pulse F2 para empezar");
    say(parts.join(QStringLiteral(", ")));
}

void Announcer::refused(Refusal why) {
    switch (why) {
        case Refusal::no_game:
            return say(tr("Pulse F2 para empezar"));
        case Refusal::paused:
            return say(tr("En pausa: F10 sigue el juego"));
        case Refusal::face_up:
            return say(tr("ya está dada vuelta"));
        case Refusal::pair_found:
            return say(tr("par ya encontrado"));
    }
}

void Announcer::edge(const QString &cell_name) { say(tr("Borde del tablero: %1").arg(cell_name)); }

void Announcer::say(const QString &text) {
    if (waiting_.isEmpty()) QTimer::singleShot(0, window_, [this] { speak_now(); });
    waiting_.append(text);
}

bool Announcer::speak_now() {
    if (waiting_.isEmpty()) return false;
    last_ = waiting_.join(QStringLiteral(", "));
    ++count_;
    widgets::announce(window_, last_);
    waiting_.clear();
    return true;
}

}  // namespace ui
