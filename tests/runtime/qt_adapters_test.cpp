// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt adapters of the run-time services, on a real event loop and real files.
#include <fcntl.h>
#include <gtest/gtest.h>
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

void set_age(const QString &path, int seconds) {
    const struct timespec old[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
}

struct LockTest : ::testing::Test {
    QTemporaryDir runtime;
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8()); }
    QString lock() const { return runtime.path() + "/nifo.lock"; }
};

TEST_F(LockTest, OnlyALiveCopyBlocks) {
    {
        rt::SingleInstance first;
        EXPECT_FALSE(first.another_running());
        EXPECT_EQ(first.lock_path(), lock());
        rt::SingleInstance second;
        EXPECT_TRUE(second.another_running());
    }
    // What a lock file holds, how old it is, and which host it names decide
    // nothing: none of these is held by a live copy.
    struct Case {
        const char *what;
        QByteArray content;
        int age_s;
    } planted[] = {
        {"empty", "", 0},
        {"malformed", "no es un número\n\x01\x02", 0},
        {"another host's", "4242\nnifo\notra-maquina\n", 0},
        {"a dead process's", "999999\nnifo\n\n", 0},
        {"two hours old", "1\nnifo\n\n", 7200},
    };
    for (const auto &c : planted) {
        SCOPED_TRACE(c.what);
        QFile f(lock());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        set_age(lock(), c.age_s);
        rt::SingleInstance copy;
        EXPECT_FALSE(copy.another_running());
    }
    // A live copy blocks, however old its lock file.
    Holder live(lock());
    set_age(lock(), 7200);
    rt::SingleInstance second;
    EXPECT_TRUE(second.another_running());
}

TEST_F(LockTest, WithoutARuntimeFolderTheLockIsInAFolderOfTheUsersOwn) {
    QTemporaryDir cache, shared;
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    qputenv("TMPDIR", shared.path().toUtf8());
    // Another user's planted lock in the shared folder, of every kind.
    ASSERT_TRUE(QDir().mkpath(shared.path() + "/nifo.lock"));
    ASSERT_TRUE(QFile::link("/etc/passwd", shared.path() + "/nifo"));
    rt::SingleInstance copy;
    EXPECT_FALSE(copy.another_running());
    EXPECT_EQ(copy.lock_path(), cache.path() + "/nifo/nifo.lock");
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(cache.path() + "/nifo").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    rt::SingleInstance second;
    EXPECT_TRUE(second.another_running());
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("TMPDIR");
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
