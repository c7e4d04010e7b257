// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <random>

#include "recording_screen.h"

// Whole games played through the click entry point only.
namespace {

// A flawless game matches every pair on its first two clicks; at 50 × (4 + 4) = 400 a pair, the 20
// pairs give 8000.
TEST(PlayedGames, PerfectGameTotals8000) {
    GameFixture f;
    f.g.nuevo_juego();
    for (int p = 0; p < 20; ++p) {
        auto [a, b] = f.cells_of(p);
        f.click(a);
        f.click(b);
    }
    EXPECT_EQ(f.g.puntos(), 8000);
    EXPECT_EQ(f.g.pares(), 20);
    EXPECT_EQ(f.screen.score, "8000");
}

// Each cell is missed three times first, which leaves every multiplier at 1, so each pair then
// scores 50 × (1 + 1) = 100, and 20 pairs give 2000.
TEST(PlayedGames, EveryCellFailedThreeTimesTotals2000) {
    GameFixture f;
    f.g.nuevo_juego();
    for (std::int16_t i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k) {
            std::int16_t j = static_cast<std::int16_t>((i + 1 + k) % 40);
            // Each pair sits on exactly two cells, so one step past the matching cell is always a
            // miss.
            if (f.g.valor()[j] == f.g.valor()[i]) j = static_cast<std::int16_t>((j + 1) % 40);
            f.click(i);
            f.click(j);
            ASSERT_TRUE(f.g.Timer1().enabled());
            // Lets the miss's timer run out before the next attempt.
            f.pass_ms(1500);
        }
    for (std::int16_t i = 0; i < 40; ++i) ASSERT_EQ(f.g.multiplicador()[i], 1);
    for (int p = 0; p < 20; ++p) {
        auto [a, b] = f.cells_of(p);
        f.click(a);
        f.click(b);
    }
    EXPECT_EQ(f.g.pares(), 20);
    EXPECT_EQ(f.g.puntos(), 2000);
}

// Over 300 seeded deals of random clicks, the score must always equal the sum of 50 × (first
// multiplier + second multiplier) taken at each match, with every multiplier within 1..4.
TEST(PlayedGames, RandomClicksKeepTheInvariants) {
    std::mt19937 rng(12345);
    for (int game = 0; game < 300; ++game) {
        GameFixture f;
        f.random.seed(static_cast<unsigned long long>(game) + 1);
        f.screen.logging = false;
        f.g.nuevo_juego();
        int expected = 0;
        int clicks = 0;
        while (f.g.pares() < 20) {
            // Stops a game that never finishes.
            ASSERT_LT(++clicks, 100'000);
            const auto cell = static_cast<std::int16_t>(rng() % 40);
            const int before = f.g.pares();
            // Only a quarter of the time is the running Timer1 let out, so many clicks land while
            // it still runs.
            if (rng() % 4 == 0 && f.g.Timer1().enabled()) f.pass_ms(1500);
            // While Timer1 runs, a click must not complete a pair, so it counts as a first pick.
            const bool was_first = f.g.Timer1().enabled() ? true : f.g.es_primera();
            const std::int16_t first = f.g.primera();
            // Read before the click, since a match may change the multiplier.
            const int m_first = f.g.Timer1().enabled() ? 0 : f.g.multiplicador()[first];
            f.click(cell);
            if (f.g.pares() == before + 1) {
                ASSERT_FALSE(was_first);
                expected += 50 * (m_first + f.g.multiplicador()[cell]);
            }
            for (std::int16_t i = 0; i < 40; ++i) {
                ASSERT_GE(f.g.multiplicador()[i], 1);
                ASSERT_LE(f.g.multiplicador()[i], 4);
            }
            ASSERT_EQ(f.g.puntos(), expected);
            ASSERT_LE(f.g.pares(), 20);
        }
        EXPECT_EQ(f.g.pares(), 20);
        EXPECT_GE(f.g.puntos(), 2000);
        EXPECT_LE(f.g.puntos(), 8000);
        for (std::int16_t i = 0; i < 40; ++i) EXPECT_FALSE(f.g.tapada()[i]);
        EXPECT_FALSE(f.g.Timer2().enabled());
    }
}

}  // namespace
