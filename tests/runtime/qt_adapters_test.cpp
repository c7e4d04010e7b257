// The Qt adapters of the run-time services, on a real event loop and real files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "runtime/datetime.h"
#include "runtime/qt/system.h"
#include "runtime/qt/text.h"
#include "runtime/qt/timer.h"
#include "support/wakeups.h"

namespace {

struct QtTimerTest : ::testing::Test {
    rt::QtTimer timer;
    int ticks = 0;
    QElapsedTimer since;
    qint64 first_tick_ms = -1;
    void SetUp() override {
        timer.set_handler([this] {
            if (ticks++ == 0) first_tick_ms = since.elapsed();
        });
    }
    void enable(int interval_ms) {
        timer.set_interval(interval_ms);
        ticks = 0;
        first_tick_ms = -1;
        since.start();
        timer.set_enabled(true);
    }
};

TEST_F(QtTimerTest, TicksEachIntervalAndStopsWakingWhenDisabled) {
    enable(20);
    ASSERT_TRUE(fakes::process_until([&] { return ticks >= 3; }, 2000)) << "no ticks from an enabled timer";
    fakes::TimerWakeups wakeups;
    timer.set_enabled(false);
    const int ticks_when_disabled = ticks;
    fakes::process_for(200);  // ten intervals
    EXPECT_EQ(ticks, ticks_when_disabled);
    EXPECT_EQ(wakeups.count, 0) << "a disabled timer still wakes the program";
}

TEST_F(QtTimerTest, ReEnablingStartsAFreshInterval) {
    enable(300);
    fakes::process_for(200);
    EXPECT_EQ(ticks, 0);
    timer.set_enabled(false);
    enable(300);  // the 200 ms already waited are forgotten
    ASSERT_TRUE(fakes::process_until([&] { return ticks > 0; }, 3000));
    EXPECT_GE(first_tick_ms, 270);  // a coarse timer may be up to 5% early
}

TEST_F(QtTimerTest, ANewIntervalTakesEffectAtOnce) {
    enable(5000);
    timer.set_interval(30);
    ASSERT_TRUE(fakes::process_until([&] { return ticks > 0; }, 2000)) << "still waiting for the old interval";
    EXPECT_LT(first_tick_ms, 1000);
}

TEST(LocalNow, AgreesWithTheToolkitsLocalTime) {
    const QDateTime now = QDateTime::currentDateTime();
    const double expected =
        static_cast<double>(QDate(1899, 12, 30).daysTo(now.date())) + now.time().msecsSinceStartOfDay() / rt::kMsPerDay;
    EXPECT_NEAR(rt::local_now(), expected, 2.0 / 86'400);
}

TEST(LeftPart, CutsWholeCharacters) {
    EXPECT_EQ(rt::left_part(QStringLiteral("Iñaki"), 13), QStringLiteral("Iñaki"));
    EXPECT_EQ(rt::left_part(QStringLiteral("abcdefghijklmnopqrst"), 13), QStringLiteral("abcdefghijklm"));
    EXPECT_EQ(rt::left_part(QString(), 13), QString());
    // An emoji straddling the cut is left out whole rather than split in two.
    const QString name = QStringLiteral("abcdefghijkl") + QString::fromUtf8("\xF0\x9F\x98\x80") + "x";
    const QString cut = rt::left_part(name, 13);
    EXPECT_EQ(cut, QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);
    EXPECT_EQ(rt::left_part(name, 14), QStringLiteral("abcdefghijkl") + QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST(SingleInstance, SecondCopySeesTheFirstAndADeadOwnerDoesNotBlock) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    {
        rt::SingleInstance first;
        EXPECT_FALSE(first.another_running());
        rt::SingleInstance second;
        EXPECT_TRUE(second.another_running());
    }
    // A lock left behind by a process that no longer exists.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    QFile lock(dir.path() + "/nifo.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(child) + "\nnifo\n\n");
    lock.close();
    rt::SingleInstance after_crash;
    EXPECT_FALSE(after_crash.another_running());
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
