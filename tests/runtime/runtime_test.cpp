// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "runtime/datetime.h"
#include "runtime/error.h"
#include "runtime/int16.h"
#include "runtime/random.h"
#include "runtime/text.h"
#include "runtime/timer.h"
#include "support/fakes.h"

namespace {

int error_number(const std::function<void()> &f) {
    try {
        f();
    } catch (const rt::RuntimeError &e) {
        EXPECT_FALSE(e.description().empty());
        return e.number();
    }
    return 0;
}

constexpr double kSec = 1.0 / 86'400.0;

TEST(TimeText, ShowsTimeOfDayWithoutLeadingZeros) {
    struct Case {
        double days;
        const char *text;
    } cases[] = {
        {0.0, "0:0:0"},
        {65 * kSec, "0:1:5"},  // 65/86400 is not exact in binary and must not read 0:1:4
        {(3600 + 2 * 60 + 3) * kSec, "1:2:3"},
        {(25 * 3600 + 3 * 60) * kSec, "1:3:0"},  // days are dropped
        {(23 * 3600 + 59 * 60 + 59) * kSec, "23:59:59"},
        {1.9 * kSec, "0:0:1"},  // fractions of a second are cut off
        {46'000.75, "18:0:0"},  // a full date-time
    };
    for (const auto &c : cases) EXPECT_EQ(rt::time_text(c.days), c.text) << c.days;
    // Every whole second of a day reads back exactly.
    for (int s = 0; s < 86'400; s += 7) {
        const double d = s * kSec;
        const std::string expect =
            std::to_string(s / 3600) + ":" + std::to_string(s / 60 % 60) + ":" + std::to_string(s % 60);
        ASSERT_EQ(rt::time_text(d), expect) << s;
        // A difference of two date-times, as the game clock takes it.
        ASSERT_EQ(rt::time_text((46'000.3 + d) - 46'000.3), expect) << s;
    }
}

// The game clock must not jump when the system clock is set or daylight
// saving time begins or ends: only the monotonic clock moves it.
namespace fake_time {
double wall = 46'000.5;
std::int64_t steady = 1'000'000'000;
double read_wall() { return wall; }
std::int64_t read_steady() { return steady; }
}  // namespace fake_time

TEST(SystemClock, IgnoresChangesOfTheSystemClock) {
    rt::SystemClock clock(fake_time::read_wall, fake_time::read_steady);
    const double start = clock.now();
    EXPECT_EQ(start, 46'000.5);
    fake_time::wall -= 1.0 / 24;          // clocks go back an hour
    fake_time::steady += 65'000'000'000;  // while 65 s pass
    EXPECT_EQ(rt::time_text(clock.now() - start), "0:1:5");
    fake_time::wall += 3.0;  // the date is set three days ahead
    fake_time::steady += 1'000'000'000;
    EXPECT_EQ(rt::time_text(clock.now() - start), "0:1:6");
}

TEST(SystemClock, AdvancesMonotonicallyFromTheLocalTime) {
    rt::SystemClock clock;
    const double a = clock.now();
    EXPECT_NEAR(a, rt::local_now(), 2 * kSec);
    const double b = clock.now();
    EXPECT_GE(b, a);
}

TEST(TextToNumber, RoundsHalvesToEvenAndKeepsTheSign) {
    struct Case {
        const char *text;
        int value;
    } cases[] = {{"0", 0},      {"-7", -7},         {" 12 ", 12}, {"2.5", 2},          {"3.5", 4},
                 {"-2.5", -2},  {"2.51", 3},        {"+5", 5},    {"32767", 32767},    {"-32768", -32768},
                 {"1e3", 1000}, {"32767.4", 32767}, {"007", 7},   {"-32768.5", -32768}};
    for (const auto &c : cases) EXPECT_EQ(rt::try_text_to_int16(c.text), c.value) << c.text;
}

TEST(TextToNumber, NoNumberOrOneOutOfRangeGivesNoValue) {
    for (const char *text : {"", "abc", "12abc", "  ", "+-1", "40000", "32767.5", "-32769", "1e400"})
        EXPECT_EQ(rt::try_text_to_int16(text), std::nullopt) << text;
}

TEST(NumberText, DecimalWithSignAndNoBlank) {
    EXPECT_EQ(rt::number_text(0), "0");
    EXPECT_EQ(rt::number_text(8000), "8000");
    EXPECT_EQ(rt::number_text(-7), "-7");
    EXPECT_EQ(rt::number_text(-32768), "-32768");
}

TEST(Int16, CheckedArithmeticRaisesOverflow) {
    EXPECT_EQ(rt::add16(32000, 767), 32767);
    EXPECT_EQ(rt::mul16(4, 50), 200);
    EXPECT_EQ(rt::sub16(-32767, 1), -32768);
    EXPECT_EQ(error_number([] { rt::add16(32767, 1); }), rt::kOverflow);
    EXPECT_EQ(error_number([] { rt::mul16(200, 200); }), rt::kOverflow);
    EXPECT_EQ(error_number([] { rt::sub16(-32768, 1); }), rt::kOverflow);
}

TEST(FixedArray, IndexOutsideTheBoundsIsARunTimeError) {
    rt::FixedArray<std::int16_t, 6> a;
    a[0] = 1;
    a[5] = 2;
    EXPECT_EQ(a[0] + a[5], 3);
    EXPECT_EQ(error_number([&] { a[6] = 0; }), rt::kSubscriptOutOfRange);
    EXPECT_EQ(error_number([&] { (void)a[-1]; }), rt::kSubscriptOutOfRange);
}

TEST(WholePart, TakesTheFloor) {
    EXPECT_EQ(rt::whole_part(0.0 * 40), 0);
    EXPECT_EQ(rt::whole_part(std::nextafter(1.0, 0.0) * 40), 39);
    EXPECT_EQ(rt::whole_part(-0.5), -1);
    EXPECT_EQ(error_number([] { rt::whole_part(40000.0); }), rt::kOverflow);
}

TEST(SystemRandom, StaysInTheUnitInterval) {
    rt::SystemRandom r;
    for (int i = 0; i < 100'000; ++i) {
        const double v = r.next();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

TEST(Timer, EnablingStartsAFreshIntervalAndTheFlagIsItsTruth) {
    fakes::ManualTimer t;
    int ticks = 0;
    t.set_interval(500);
    t.set_handler([&] { ++ticks; });
    EXPECT_FALSE(t);
    t.advance(1000);  // disabled: nothing
    EXPECT_EQ(ticks, 0);
    t.set_enabled(true);
    EXPECT_TRUE(t);
    t.advance(400);
    t.set_enabled(true);  // already enabled: the interval goes on
    t.advance(100);
    EXPECT_EQ(ticks, 1);
    t.advance(400);
    t.set_enabled(false);
    t.set_enabled(true);  // a fresh interval: the 400 ms are forgotten
    t.advance(400);
    EXPECT_EQ(ticks, 1);
    t.advance(100);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(t.starts(), 2);
    t.advance(300);
    t.set_interval(200);  // a new interval on an enabled timer starts afresh
    t.advance(199);
    EXPECT_EQ(ticks, 2);
    t.advance(1);
    EXPECT_EQ(ticks, 3);
}

}  // namespace
