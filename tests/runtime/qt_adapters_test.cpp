// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt adapters of the run-time services, on a real event loop and real files.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <ctime>

#include "runtime/datetime.h"
#include "runtime/qt/system.h"
#include "runtime/qt/text.h"
#include "runtime/qt/timer.h"
#include "support/scoped_env.h"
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
    ASSERT_TRUE(support::process_until([&] { return ticks >= 3; }, 2000)) << "no ticks from an enabled timer";
    support::TimerWakeups wakeups;
    timer.set_enabled(false);
    const int ticks_when_disabled = ticks;
    support::process_for(200);  // ten intervals
    EXPECT_EQ(ticks, ticks_when_disabled);
    EXPECT_EQ(wakeups.count, 0) << "a disabled timer still wakes the program";
}

TEST_F(QtTimerTest, ReEnablingStartsAFreshInterval) {
    enable(300);
    support::process_for(200);
    EXPECT_EQ(ticks, 0);
    timer.set_enabled(false);
    enable(300);  // the 200 ms already waited are forgotten
    ASSERT_TRUE(support::process_until([&] { return ticks > 0; }, 3000));
    EXPECT_GE(first_tick_ms, 299);
}

// The flip-back's 1500 ms are never cut short: a coarse timer may fire up to
// 5 % early, by where its start fell, so several are started at staggered
// moments.
TEST(QtTimer, NeverFiresBeforeItsInterval) {
    constexpr int kTimers = 5, kInterval = 1500;
    rt::QtTimer timers[kTimers];
    QElapsedTimer since[kTimers];
    qint64 fired_after[kTimers];
    for (int i = 0; i < kTimers; ++i) {
        fired_after[i] = -1;
        timers[i].set_interval(kInterval);
        timers[i].set_handler([&, i] {
            if (fired_after[i] < 0) fired_after[i] = since[i].elapsed();
            timers[i].set_enabled(false);
        });
        support::process_for(37);
        since[i].start();
        timers[i].set_enabled(true);
    }
    ASSERT_TRUE(support::process_until(
        [&] { return std::all_of(fired_after, fired_after + kTimers, [](qint64 t) { return t >= 0; }); }, 5000));
    for (int i = 0; i < kTimers; ++i) EXPECT_GE(fired_after[i], kInterval) << "timer " << i;
}

TEST_F(QtTimerTest, ANewIntervalTakesEffectAtOnce) {
    enable(5000);
    timer.set_interval(30);
    ASSERT_TRUE(support::process_until([&] { return ticks > 0; }, 2000)) << "still waiting for the old interval";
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

// A process that holds the lock on the path until it is killed.
struct Holder {
    pid_t pid = -1;
    explicit Holder(const QString &path) {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        pid = fork();
        if (pid == 0) {
            const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char c;
        EXPECT_EQ(read(ready[0], &c, 1), 1) << "the holder did not take the lock";
        close(ready[0]);
    }
    ~Holder() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// The private folders of the given list, in its order.
rt::PrivateFolders these(QStringList folders) {
    return [folders](int choice) { return choice < folders.size() ? folders[choice] : QString(); };
}

struct LockTest : ::testing::Test {
    QTemporaryDir runtime;
    QString lock() const { return runtime.path() + "/nifo.lock"; }
};

TEST_F(LockTest, OnlyALiveCopyBlocks) {
    {
        rt::SingleCopyLock first(these({runtime.path()}));
        EXPECT_FALSE(first.another_running());
        EXPECT_EQ(first.lock_path(), lock());
        rt::SingleCopyLock second(these({runtime.path()}));
        EXPECT_TRUE(second.another_running());
    }
    rt::SingleCopyLock after_the_first_ended(these({runtime.path()}));
    EXPECT_FALSE(after_the_first_ended.another_running());
}

// Something other than a file at the lock's name: the lock is taken in the next
// private folder, the same one for all of this user's copies. With no private
// folder at all there is no lock, and it says why.
TEST_F(LockTest, APlantedObjectMovesTheLockToTheNextPrivateFolder) {
    struct Case {
        const char *what;
        std::function<void(const QString &)> plant;
    } cases[] = {
        {"a folder", [](const QString &p) { QDir().mkpath(p + "/dentro"); }},
        {"a link", [](const QString &p) { QFile::link("/etc/passwd", p); }},
        {"a FIFO", [](const QString &p) { mkfifo(QFile::encodeName(p).constData(), 0600); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir first_choice, second_choice;
        c.plant(first_choice.path() + "/nifo.lock");
        const auto folders = these({QString(), first_choice.path(), second_choice.path()});
        {
            rt::SingleCopyLock first(folders);
            EXPECT_FALSE(first.another_running());
            EXPECT_EQ(first.lock_path(), second_choice.path() + "/nifo.lock");
            rt::SingleCopyLock second(folders);
            EXPECT_TRUE(second.another_running());
        }
        rt::SingleCopyLock next(folders);
        EXPECT_FALSE(next.another_running());
    }
    rt::SingleCopyLock none(these({}));
    EXPECT_FALSE(none.held_or_busy());
    EXPECT_FALSE(none.another_running());
    EXPECT_FALSE(none.why_none().isEmpty());
}

// The lock's folder is used only when it is a folder of the user's own that
// no one else can enter; otherwise the next choice is taken.
TEST(PrivateFolder, IsTrustedOnlyWhenItIsTheUsersOwnAndClosed) {
    QTemporaryDir home;
    const QString runtime = home.path() + "/run", cache = home.path() + "/cache";
    QDir().mkpath(runtime);
    QDir().mkpath(home.path() + "/tmp");
    const support::ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.toUtf8()),
        cache_env("XDG_CACHE_HOME", cache.toUtf8()),
        // The last choice, a folder in the temporary folder, is made in the test's own.
        tmp_env("TMPDIR", (home.path() + "/tmp").toUtf8());
    chmod(QFile::encodeName(runtime).constData(), 0700);
    EXPECT_EQ(rt::private_folder(0), runtime);
    chmod(QFile::encodeName(runtime).constData(), 0777);  // open to all: not trusted
    EXPECT_EQ(rt::private_folder(0), "");
    EXPECT_EQ(rt::private_folder(1), cache + "/nifo");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(cache + "/nifo").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // An existing cache folder open to others, or a link, is not used either.
    chmod(QFile::encodeName(cache + "/nifo").constData(), 0777);
    EXPECT_EQ(rt::private_folder(1), "");
    QDir(cache + "/nifo").removeRecursively();
    QDir().mkpath(home.path() + "/elsewhere");
    chmod(QFile::encodeName(home.path() + "/elsewhere").constData(), 0700);
    QFile::link(home.path() + "/elsewhere", cache + "/nifo");
    EXPECT_EQ(rt::private_folder(1), "");
    EXPECT_EQ(rt::private_folder(2), home.path() + QStringLiteral("/tmp/nifo-%1").arg(getuid()));
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
