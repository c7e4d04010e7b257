// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <functional>

#include "game/events.h"
#include "game/game.h"

class QWidget;

namespace ui {

// What a screen reader hears of the game, besides what it reads of the
// window by itself (the cells' names, the dialogs): what the game did, said
// as it happened, and the answers to the player's keys. What one key, click
// or tick causes is said as one utterance, once control is back in the event
// loop, or before a dialog opens. Costs nothing while no screen reader
// listens.
class Announcer : public game::Events {
    Q_DECLARE_TR_FUNCTIONS(Announcer)

public:
    // Speaks through `window`; `face_name` names a pair's picture.
    Announcer(QWidget *window, const game::Game &game, std::function<QString(std::int16_t)> face_name);

    // game::Events
    void card_shown(std::int16_t cell, std::int16_t pair, Turn turn) override;
    void cards_covered() override;
    void points_scored(std::int16_t total) override;
    void pause_changed(bool paused) override;
    void game_dealt() override;
    void game_ended(std::int16_t total) override;

    // The answers to the player's keys.
    void how_to_play();
    // S: the score and the clock as the window shows them, and the pairs.
    void status(const QString &score, const QString &clock);
    enum class Refusal { no_game, paused, face_up, pair_found };
    void refused(Refusal why);
    // An arrow at the board's edge: the framed cell's name.
    void edge(const QString &cell_name);

    // Says at once what is waiting; whether anything was.
    bool speak_now();

    // What was last said, as one utterance, and how many so far.
    const QString &last() const { return last_; }
    int count() const { return count_; }

private:
    void say(const QString &text);

    QWidget *window_;
    const game::Game &game_;
    std::function<QString(std::int16_t)> face_name_;
    QStringList waiting_;
    QString last_;
    int count_ = 0;
};

}  // namespace ui
