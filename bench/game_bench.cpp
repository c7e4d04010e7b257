// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of a new game (with its deal) and of clicks on the board, with a screen
// that does nothing, so that only the game's own work is measured. Heap
// allocations are counted and reported per iteration: a click makes none.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "game/game.h"
#include "runtime/random.h"
#include "support/fakes.h"
#include "support/game_seam.h"

static std::atomic<long> g_allocs{0};

void *operator new(std::size_t n) {
    ++g_allocs;
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// The replaced new takes its memory from malloc, so free is its match; GCC
// cannot see that once the replacement is inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class NullScreen final : public game::Screen {
public:
    void show_back(std::int16_t c) override { benchmark::DoNotOptimize(c); }
    void show_face(std::int16_t c, std::int16_t) override { benchmark::DoNotOptimize(c); }
    void set_score_caption(std::string_view t) override { benchmark::DoNotOptimize(t.data()); }
    void set_clock_caption(std::string_view) override {}
    void set_pause_label_visible(bool) override {}
    void set_window_caption(std::string_view) override {}
    void clear_status() override {}
    void print_status(std::string_view) override {}
    void play_turn_cue() override {}
    void play_pair_cue() override {}
    void message_box(std::string_view) override {}
    std::string input_box(std::string_view, std::string_view) override { return {}; }
    std::int16_t fifth_score() const override { return 0; }
    void update_ranking(std::int16_t, const std::string &) override {}
    void show_ranking_modal() override {}
};

struct Bench {
    NullScreen screen;
    fakes::FakeClock clock;
    rt::SystemRandom random;
    fakes::Timers timers;
    game::Game g{screen, {clock, random, timers.t1, timers.t2, timers.t3}};
};

void report_allocs(benchmark::State &state, long before) {
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(g_allocs - before), benchmark::Counter::kAvgIterations);
}

void BM_NuevoJuego(benchmark::State &state) {
    Bench b;
    const long before = g_allocs;
    for (auto _ : state) b.g.nuevo_juego();
    report_allocs(state, before);
}
BENCHMARK(BM_NuevoJuego);

// A failed turn and the click that settles it: first card, second card of
// another pair (starts the flip-back timer), then a click that runs the
// flip-back and reveals a new first card. Three clicks an iteration.
void BM_ClickMismatchAndFlipBack(benchmark::State &state) {
    Bench b;
    b.g.nuevo_juego();
    std::int16_t x = 0, y = 1;
    while (b.g.valor()[y] == b.g.valor()[x]) ++y;
    const long before = g_allocs;
    for (auto _ : state) {
        b.g.img_Click(x);  // first card (or the settling click of the last round)
        b.g.img_Click(y);  // mismatch
        b.g.img_Click(y);  // flip-back, then y again as a first card
        b.g.Timer1_Timer();
        game::TestSeam::set_es_primera(b.g, true);  // start the next round clean
        game::TestSeam::cover(b.g, y);
    }
    report_allocs(state, before);
}
BENCHMARK(BM_ClickMismatchAndFlipBack);

// A found pair (not the last): two clicks, scoring included.
void BM_ClickPair(benchmark::State &state) {
    Bench b;
    b.g.nuevo_juego();
    std::int16_t a = 0, c = 1;
    while (b.g.valor()[c] != b.g.valor()[a]) ++c;
    const long before = g_allocs;
    for (auto _ : state) {
        b.g.img_Click(a);
        b.g.img_Click(c);
        game::TestSeam::cover(b.g, a);  // lay the pair down again
        game::TestSeam::cover(b.g, c);
        game::TestSeam::set_pares(b.g, 0);
        game::TestSeam::set_puntos(b.g, 0);
    }
    report_allocs(state, before);
}
BENCHMARK(BM_ClickPair);

}  // namespace

BENCHMARK_MAIN();
