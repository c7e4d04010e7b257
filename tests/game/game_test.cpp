// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recording_screen.h"
#include "runtime/error.h"
#include "support/game_seam.h"

namespace {

using Events = std::vector<std::string>;

// Fixture for every test below: each one drives g only through the shared GameFixture members
// (click, cells_of, pass_ms, screen, random, clock) and reads back what g and the RecordingScreen
// hold.
struct GameTest : ::testing::Test, GameFixture {
    // Two cells that hold different pairs.
    std::pair<std::int16_t, std::int16_t> mismatch() const {
        // Pairs cell 0 with the first cell among 1..39 whose valor() differs from it. If none
        // differs, it falls back to {0, 1}.
        for (std::int16_t i = 1; i < 40; ++i)
            if (g.valor()[i] != g.valor()[0]) return {0, i};
        return {0, 1};
    }
    // Swapping the recorded events out leaves screen.events empty, so each expectation sees only
    // what happened since the previous take.
    Events take_events() {
        Events e;
        e.swap(screen.events);
        return e;
    }
};

// ---- before the first game ----

TEST_F(GameTest, BeforeTheFirstGameClicksAndF10DoNothing) {
    // Before any nuevo_juego every cell reports tapada() false and multiplicador() 0, and each of
    // the 40 clicks must leave no event.
    for (std::int16_t i = 0; i < 40; ++i) {
        EXPECT_FALSE(g.tapada()[i]);
        EXPECT_EQ(g.multiplicador()[i], 0);
        click(i);
    }
    g.toggle_pause();
    EXPECT_TRUE(screen.events.empty());
    EXPECT_FALSE(g.pausado());
    EXPECT_FALSE(screen.pause_visible);
    // Timer2 is the timer the clock tests tie to play time, and Timer3 the one tied to the pause
    // blink; neither may start without a game.
    EXPECT_FALSE(g.Timer2().enabled());
    EXPECT_FALSE(g.Timer3().enabled());
    EXPECT_EQ(screen.caption, "Nifo");
}

// ---- the deal ----

TEST_F(GameTest, DealPlacesEveryPairTwiceAndRedrawsTakenCells) {
    // 0 -> cell 0; just below 1 -> cell 39; then cell 0 again, which is taken
    // and must be drawn again, landing on cell 20. The other cells are then
    // drawn in order, each by the middle of its fortieth of the range.
    const double below_one = std::nextafter(1.0, 0.0);
    // A cell is picked as floor(draw × 40): 0.5 gives 20, below_one gives 39, and cell 1's draw
    // (1.5/40 = 0.0375) gives 1.5, floored to 1. Cells 0 and 39 receive value 0 and cell 20
    // receives value 1, so values follow placement order two cells at a time.
    std::vector<double> draws = {0.0, below_one, 0.0, 0.0, 0.5};
    for (int cell = 1; cell < 39; ++cell)
        if (cell != 20) draws.push_back((cell + 0.5) / 40);
    random = fakes::ScriptedRandom(draws);
    g.nuevo_juego();
    EXPECT_EQ(g.valor()[0], 0);
    EXPECT_EQ(g.valor()[39], 0);
    EXPECT_EQ(g.valor()[20], 1);
    // One deal reseeds the random source exactly once.
    EXPECT_EQ(random.reseeds, 1);
    EXPECT_EQ(g.contador(), 20);
    int count[20] = {};
    for (std::int16_t i = 0; i < 40; ++i) {
        ASSERT_GE(g.valor()[i], 0);
        ASSERT_LT(g.valor()[i], 20);
        ++count[g.valor()[i]];
        EXPECT_TRUE(g.usada()[i]);
        EXPECT_TRUE(g.tapada()[i]);
        // A fresh deal starts every multiplier at 4. screen.shown -1 is what the later tests read
        // for a cell not showing its face.
        EXPECT_EQ(g.multiplicador()[i], 4);
        EXPECT_EQ(screen.shown[i], -1);
    }
    // Each of the 20 values sits in exactly two cells.
    for (int c : count) EXPECT_EQ(c, 2);
}

// ---- turns ----

TEST_F(GameTest, TurnStatesAndCues) {
    g.nuevo_juego();
    take_events();
    // With log_cells on, the screen also records "face" and "back" drawings, which the expected
    // event lists below include.
    screen.log_cells = true;
    auto [a, b] = cells_of(3);

    click(a);  // first card
    EXPECT_EQ(take_events(), (Events{"face " + std::to_string(a), "turn cue"}));
    EXPECT_FALSE(g.es_primera());
    EXPECT_FALSE(g.tapada()[a]);
    EXPECT_EQ(g.primera(), a);

    click(a);  // the first card again: nothing, still awaiting the second card
    EXPECT_TRUE(take_events().empty());
    EXPECT_FALSE(g.es_primera());

    click(b);  // pair: score, then the pair cue, and no turn cue
    // 400 is a pair found with both multipliers still at 4; the scoring test below traces the
    // rule.
    EXPECT_EQ(take_events(), (Events{"face " + std::to_string(b), "score 400", "pair cue"}));
    EXPECT_TRUE(g.habilitado());
    EXPECT_TRUE(g.es_primera());
    EXPECT_FALSE(g.tapada()[b]);
    EXPECT_EQ(g.pares(), 1);

    click(a);  // a found pair: nothing
    EXPECT_TRUE(take_events().empty());
}

// What the game reports besides what it does to the window, each after the
// window has been given the change, among the window's own events.
struct Reported final : game::Events {
    // Events are logged into the same screen list, so one sequence shows game reports interleaved
    // with window changes.
    RecordingScreen &screen;
    explicit Reported(RecordingScreen &s) : screen(s) {}
    void card_shown(std::int16_t cell, std::int16_t, Turn turn) override {
        // Indexed by Turn's underlying value, so this order must match the enumerators' order.
        static const char *const kTurns[] = {"first", "pair", "no match"};
        screen.log("shown " + std::to_string(cell) + " " + kTurns[static_cast<int>(turn)]);
    }
    void cards_covered() override { screen.log("covered"); }
    void points_scored(std::int16_t total) override { screen.log("points " + std::to_string(total)); }
    void pause_changed(bool paused) override { screen.log(paused ? "paused" : "resumed"); }
    void game_dealt() override { screen.log("dealt"); }
    void game_ended(std::int16_t total) override { screen.log("ended " + std::to_string(total)); }
};

TEST_F(GameTest, ReportsWhatHappenedAfterTheWindowShowsIt) {
    Reported reported(screen);
    // reported lives on this test's stack, so the pointer stays valid for every call g makes
    // during the test.
    g.set_events(&reported);
    g.nuevo_juego();
    // A deal writes the score 0 to the window before reporting "dealt".
    EXPECT_EQ(take_events(), (Events{"score 0", "dealt"}));
    screen.log_cells = true;
    const auto [x, y] = mismatch();
    click(x);
    click(y);
    // 1500 ms is the flip-back delay that the mismatch test pins down.
    pass_ms(1500);
    const std::string sx = std::to_string(x), sy = std::to_string(y);
    // The second card of a mismatch still gets a turn cue, and "covered" comes only after both
    // cells are drawn back.
    EXPECT_EQ(take_events(), (Events{"face " + sx, "shown " + sx + " first", "turn cue", "face " + sy,
                                     "shown " + sy + " no match", "turn cue", "back " + sx, "back " + sy, "covered"}));
    g.toggle_pause();
    g.toggle_pause();
    EXPECT_EQ(take_events(), (Events{"paused", "resumed"}));
    // Every pair; a score that enters no ranking.
    screen.log_cells = false;
    // The best possible total is 20 pairs × 400 = 8000, below 32000, so the end brings no name
    // prompt.
    screen.fifth = 32000;
    for (int pair = 0; pair < 20; ++pair) {
        const auto [a, b] = cells_of(pair);
        click(a);
        click(b);
    }
    const Events end = take_events();
    // The closing five events are score, points, ended, the end message and finally the pair cue
    // of the last pair.
    ASSERT_GE(end.size(), 5u);
    const std::string total = std::to_string(g.puntos());
    EXPECT_EQ(Events(end.end() - 5, end.end()),
              (Events{"score " + total, "points " + total, "ended " + total,
                      "message Fin del Juego puntaje total: " + total + " [score " + total + "]", "pair cue"}));
}

TEST_F(GameTest, MismatchFlipsBackOnTheTickAndLowersBothMultipliers) {
    g.nuevo_juego();
    auto [x, y] = mismatch();
    click(x);
    take_events();
    screen.log_cells = true;
    click(y);
    EXPECT_EQ(take_events(), (Events{"face " + std::to_string(y), "turn cue"}));
    EXPECT_TRUE(g.Timer1().enabled());
    EXPECT_FALSE(g.habilitado());
    EXPECT_TRUE(g.tapada()[y]);  // still face down for the game, though shown
    EXPECT_EQ(g.segunda(), y);

    // At 1400 ms the wait is still running. The next 100 ms reach 1500 and the flip-back fires.
    pass_ms(1400);
    EXPECT_TRUE(g.Timer1().enabled());
    pass_ms(100);  // 1500 ms: the flip-back, without a sound
    EXPECT_EQ(take_events(), (Events{"back " + std::to_string(x), "back " + std::to_string(y)}));
    EXPECT_FALSE(g.Timer1().enabled());
    EXPECT_TRUE(g.habilitado());
    EXPECT_TRUE(g.tapada()[x]);
    // Each failed card loses one multiplier step, 4 to 3.
    EXPECT_EQ(g.multiplicador()[x], 3);
    EXPECT_EQ(g.multiplicador()[y], 3);
}

TEST_F(GameTest, AClickDuringTheFlipBackWaitSettlesItFirst) {
    struct Case {
        const char *what;
        // target 2 resolves to y, the unplayed partner of x, which is still face down.
        int target;  // 0: the first failed card, 1: the second, 2: another face-down cell, 3: a found card
        bool revealed;
    } cases[] = {{"first failed card", 0, true},
                 {"second failed card", 1, true},
                 {"another cell", 2, true},
                 {"a found card", 3, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        g.nuevo_juego();
        auto [p, q] = cells_of(0);
        click(p);
        click(q);  // a found pair, to have a face-up cell
        auto [x, y] = cells_of(1);
        const std::int16_t other = cells_of(2).first;
        click(x);
        click(other);  // mismatch
        ASSERT_TRUE(g.Timer1().enabled());
        take_events();
        // Maps the case code to a cell: x, other, y or p.
        const std::int16_t target = c.target == 0 ? x : c.target == 1 ? other : c.target == 2 ? y : p;
        click(target);
        // The click settles the pending flip-back first: the timer stops and both failed cards
        // drop to 3. Only then is the click handled as a fresh first card, or ignored for a found
        // card.
        EXPECT_FALSE(g.Timer1().enabled());
        EXPECT_EQ(g.multiplicador()[x], 3);
        EXPECT_EQ(g.multiplicador()[other], 3);
        if (c.revealed) {
            // No face or back lines appear here because log_cells is never turned on in this test.
            EXPECT_EQ(take_events(), (Events{"turn cue"}));
            EXPECT_EQ(g.primera(), target);
            EXPECT_FALSE(g.es_primera());
            EXPECT_EQ(screen.shown[target], g.valor()[target]);
        } else {
            EXPECT_TRUE(take_events().empty());
            EXPECT_TRUE(g.es_primera());
        }
        // The tick that was due never comes.
        pass_ms(2000);
        // Two seconds later the cancelled tick has not lowered x a second time.
        EXPECT_EQ(g.multiplicador()[x], 3);
    }
}

TEST_F(GameTest, MultiplierStopsAtOne) {
    g.nuevo_juego();
    auto [x, y] = mismatch();
    // 4 drops to 3, 2 and 1 and then stays at 1 however many more mismatches follow.
    const int expected[] = {3, 2, 1, 1, 1};
    for (int m : expected) {
        click(x);
        click(y);
        EXPECT_TRUE(g.Timer1().enabled());
        pass_ms(1500);
        EXPECT_EQ(g.multiplicador()[x], m);
        EXPECT_EQ(g.multiplicador()[y], m);
    }
}

// ---- scoring and the end of a game ----

TEST_F(GameTest, PairValueFollowsTheMultipliers) {
    struct Case {
        int fails_a, fails_b, points;
    } cases[] = {{0, 0, 400}, {3, 3, 100}, {5, 4, 100}, {0, 1, 350}, {2, 1, 250}};
    for (const auto &c : cases) {
        g.nuevo_juego();
        auto [a, b] = cells_of(7);
        const std::int16_t other = cells_of(8).first;
        // Calling Timer1_Timer directly performs the flip-back without waiting 1500 ms. Each fail
        // lowers a, or b in the next loop, by one step.
        for (int i = 0; i < c.fails_a; ++i) click(a), click(other), g.Timer1_Timer();
        for (int i = 0; i < c.fails_b; ++i) click(b), click(other), g.Timer1_Timer();
        click(a);
        click(b);
        EXPECT_EQ(g.puntos(), c.points) << c.fails_a << "," << c.fails_b;
        EXPECT_EQ(screen.score, std::to_string(c.points));
    }
}

// Finds pairs 0..18 and returns the two cells of pair 19.
std::pair<std::int16_t, std::int16_t> play_to_last_pair(GameFixture &f) {
    // Pairs 0..18 are each found at first try, so every pair scores 400 and the eventual total is
    // 8000.
    for (int p = 0; p < 19; ++p) {
        auto [a, b] = f.cells_of(p);
        f.click(a);
        f.click(b);
    }
    return f.cells_of(19);
}

TEST_F(GameTest, LastPairEndsTheGameBeforeThePairCue) {
    // 8000 exceeds 7999, so the total enters the ranking: message, name prompt, ranking entry
    // under the screen's typed name, then the ranking shown. The pair cue comes last.
    screen.fifth = 7999;
    g.nuevo_juego();
    auto [a, b] = play_to_last_pair(*this);
    EXPECT_EQ(g.pares(), 19);
    EXPECT_TRUE(g.Timer2().enabled());  // nothing ends after the nineteenth pair
    click(a);
    take_events();
    click(b);
    EXPECT_EQ(take_events(),
              (Events{"score 8000", "message Fin del Juego puntaje total: 8000 [score 8000]",
                      "input Escribime tu nombre / Nombre", "ranking 8000 Ana", "show ranking", "pair cue"}));
    EXPECT_FALSE(g.Timer1().enabled());
    EXPECT_FALSE(g.Timer2().enabled());
    EXPECT_EQ(g.pares(), 20);
    // After the end every cell reports tapada() false.
    for (std::int16_t i = 0; i < 40; ++i) EXPECT_FALSE(g.tapada()[i]);
    // Over: clicks do nothing until a new game.
    click(0);
    EXPECT_TRUE(take_events().empty());
}

TEST_F(GameTest, TotalEqualToTheFifthScoreOnlyGetsTheMessage) {
    // A total equal to the fifth score does not exceed it, so only the message appears.
    screen.fifth = 8000;
    g.nuevo_juego();
    auto [a, b] = play_to_last_pair(*this);
    click(a);
    take_events();
    click(b);
    EXPECT_EQ(take_events(),
              (Events{"score 8000", "message Fin del Juego puntaje total: 8000 [score 8000]", "pair cue"}));
}

TEST_F(GameTest, CancelledNamePromptEntersAnEmptyName) {
    // An empty typed_name stands for a cancelled prompt. The ranking entry then carries an empty
    // name after "8000 ".
    screen.typed_name.clear();
    g.nuevo_juego();
    auto [a, b] = play_to_last_pair(*this);
    click(a);
    click(b);
    EXPECT_NE(std::find(screen.events.begin(), screen.events.end(), "ranking 8000 "), screen.events.end());
}

// ---- clock and pause ----

TEST_F(GameTest, ClockShowsPlayTimeAndRewritesOnlyOnChange) {
    g.nuevo_juego();
    // The clock shows hours, minutes and seconds without zero padding.
    EXPECT_EQ(screen.clock, "0:0:0");
    screen.clock_writes = 0;
    pass_ms(65'000);
    EXPECT_EQ(screen.clock, "0:1:5");
    // Ticks come every 500 ms, and the text is rewritten only when the shown second changes.
    EXPECT_EQ(screen.clock_writes, 65);  // 130 ticks, one write a second
    // 65,000 + 3,658,000 = 3,723,000 ms, which is 1 h 2 min 3 s.
    pass_ms(3'600'000 + 58'000);
    EXPECT_EQ(screen.clock, "1:2:3");
}

// The clock never lags the play time by more than half a second: after a
// deal, and after resumes that fall at any fraction of a second.
TEST_F(GameTest, ClockFollowsThePlayTimeWithinHalfASecond) {
    g.nuevo_juego();
    double play_ms = 0;
    auto play = [&](int ms) {
        for (int t = 0; t < ms; t += 100) {
            pass_ms(100);
            play_ms += 100;
            // time_text takes a fraction of a day, hence the division by kMsPerDay. Since the
            // clock may still show the second reached half a second earlier, both texts are
            // accepted.
            const std::string now = rt::time_text(play_ms / rt::kMsPerDay);
            const std::string half_ago = rt::time_text((play_ms - 500) / rt::kMsPerDay);
            ASSERT_TRUE(screen.clock == now || screen.clock == half_ago)
                << "at " << play_ms << " ms of play the clock shows " << screen.clock;
        }
    };
    play(2'500);
    for (int before_pause : {1'400, 1'900, 1'100, 1'700}) {  // paused at 3.9 s, 5.8 s, 6.9 s, 8.6 s
        play(before_pause);
        g.toggle_pause();
        // Ten paused seconds are not added to play_ms, so the clock must not count them.
        pass_ms(10'000);
        g.toggle_pause();
    }
    play(2'000);
}

TEST_F(GameTest, ClockPastADayShowsTheTimeOfDay) {
    g.nuevo_juego();
    // The fake clock jumps 25 h 3 min at once and a single Timer2_Timer call redraws the clock.
    // The shown 1:3:0 wraps past 24 hours.
    clock.advance_ms((25 * 3600 + 3 * 60) * 1000.0);
    g.Timer2_Timer();
    EXPECT_EQ(screen.clock, "1:3:0");
}

TEST_F(GameTest, PauseFreezesTheClockAndBlinksTheLabel) {
    g.nuevo_juego();
    pass_ms(130'000);
    ASSERT_EQ(screen.clock, "0:2:10");
    auto [a, b] = cells_of(4);
    click(a);  // a first card stays face up through the pause

    g.toggle_pause();
    EXPECT_TRUE(g.pausado());
    EXPECT_EQ(screen.caption, "Nifo (En pausa)");
    EXPECT_FALSE(g.Timer2().enabled());
    EXPECT_TRUE(g.Timer3().enabled());
    EXPECT_TRUE(screen.pause_visible);
    std::vector<bool> blink;
    for (int i = 0; i < 4; ++i) {
        // Each 800 ms step finds the label flipped from the previous sample.
        pass_ms(800);
        blink.push_back(screen.pause_visible);
    }
    EXPECT_EQ(blink, (std::vector<bool>{false, true, false, true}));
    take_events();
    click(b);  // the board refuses reveals
    EXPECT_TRUE(take_events().empty());
    // Ten paused minutes leave the clock unchanged.
    pass_ms(600'000);
    EXPECT_EQ(screen.clock, "0:2:10");

    g.toggle_pause();
    EXPECT_FALSE(g.pausado());
    EXPECT_EQ(screen.caption, "Nifo");
    EXPECT_FALSE(screen.pause_visible);
    EXPECT_FALSE(g.Timer3().enabled());
    pass_ms(5'000);
    // Five seconds after resuming, 2:10 becomes 2:15.
    EXPECT_EQ(screen.clock, "0:2:15");
    // b pairs with a, which stayed face up through the pause.
    click(b);  // the turn goes on with its second card
    EXPECT_EQ(g.pares(), 1);
}

TEST_F(GameTest, PauseSettlesAPendingFlipBack) {
    g.nuevo_juego();
    auto [x, y] = mismatch();
    click(x);
    click(y);
    g.toggle_pause();
    // Pausing runs the pending flip-back at once: the timer stops, both multipliers drop to 3 and
    // both cells are drawn back. habilitado() stays false while paused.
    EXPECT_FALSE(g.Timer1().enabled());
    EXPECT_EQ(g.multiplicador()[x], 3);
    EXPECT_EQ(g.multiplicador()[y], 3);
    EXPECT_EQ(screen.shown[x], -1);
    EXPECT_EQ(screen.shown[y], -1);
    EXPECT_FALSE(g.habilitado());
    // No second lowering follows later.
    pass_ms(3000);
    EXPECT_EQ(g.multiplicador()[x], 3);
}

TEST_F(GameTest, F10AfterTheEndDoesNothing) {
    g.nuevo_juego();
    auto [a, b] = play_to_last_pair(*this);
    click(a);
    click(b);
    const std::string shown = screen.clock;
    g.toggle_pause();
    g.toggle_pause();
    EXPECT_FALSE(g.pausado());
    EXPECT_EQ(screen.caption, "Nifo");
    // After the end the clock timer is off, so the shown time stays frozen.
    EXPECT_FALSE(g.Timer2().enabled());
    pass_ms(5000);
    EXPECT_EQ(screen.clock, shown);
}

// ---- new game from every state ----

TEST_F(GameTest, NewGameFromEveryState) {
    struct Case {
        const char *state;
        std::function<void(GameTest &)> reach;
    } cases[] = {{"no game yet", [](GameTest &) {}},
                 {"first card face up", [](GameTest &t) { t.click(t.cells_of(0).first); }},
                 {"flip-back pending",
                  [](GameTest &t) {
                      auto [x, y] = t.mismatch();
                      t.click(x);
                      t.click(y);
                  }},
                 {"paused", [](GameTest &t) { t.g.toggle_pause(); }},
                 {"ended", [](GameTest &t) {
                      auto [a, b] = play_to_last_pair(t);
                      t.click(a);
                      t.click(b);
                  }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // The fixture carries over between cases. Every case but the first deals before reaching
        // its state, and the first starts from the pre-game state.
        if (std::string(c.state) != "no game yet") g.nuevo_juego();
        // Three seconds of clock make the later 0:0:0 prove a reset.
        pass_ms(3000);
        c.reach(*this);
        // A different status text proves that nuevo_juego writes its own.
        screen.status = "Pulse F2 para iniciar un nuevo juego";
        g.nuevo_juego();
        EXPECT_EQ(screen.clock, "0:0:0");
        EXPECT_EQ(screen.caption, "Nifo");
        EXPECT_EQ(screen.score, "0");
        EXPECT_EQ(screen.status, "F10-Pausa    F2-Nuevo Juego");
        EXPECT_FALSE(screen.pause_visible);
        EXPECT_FALSE(g.pausado());
        EXPECT_TRUE(g.habilitado());
        EXPECT_TRUE(g.es_primera());
        EXPECT_EQ(g.puntos(), 0);
        EXPECT_EQ(g.pares(), 0);
        EXPECT_FALSE(g.Timer1().enabled());
        EXPECT_TRUE(g.Timer2().enabled());
        EXPECT_FALSE(g.Timer3().enabled());
        for (std::int16_t i = 0; i < 40; ++i) {
            EXPECT_TRUE(g.tapada()[i]);
            EXPECT_EQ(g.multiplicador()[i], 4);
            EXPECT_EQ(screen.shown[i], -1);
        }
        pass_ms(2000);  // no stale flip-back on the new board
        for (std::int16_t i = 0; i < 40; ++i) EXPECT_EQ(g.multiplicador()[i], 4);
        // Two seconds of play on the new board read 0:0:2.
        EXPECT_EQ(screen.clock, "0:0:2");
        g.toggle_pause();  // the next F10 pauses the new game
        EXPECT_TRUE(g.pausado());
        g.toggle_pause();
    }
}

TEST_F(GameTest, BadCellIndexIsARunTimeError) {
    g.nuevo_juego();
    try {
        // Cell 40 is one past the last cell, 39. The call must throw rt::RuntimeError, so
        // returning normally fails the test.
        game::TestSeam::dar_vuelta(g, 0, 40);
        FAIL() << "no error";
    } catch (const rt::RuntimeError &e) {
        EXPECT_EQ(e.number(), rt::kSubscriptOutOfRange);
    }
}

}  // namespace
