// SPDX-License-Identifier: GPL-3.0-or-later
// The ranking's store and the single-copy lock against what a full disk, a
// damaged or planted file, a killed writer and a hurried double start do.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <iostream>
#include <random>

#include "e2e/desktop.h"
#include "runtime/qt/settings.h"
#include "runtime/text.h"
#include "support/scoped_env.h"

using namespace e2e;

namespace {

QByteArray file_bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The five rows of a ranking file as the game loads them, or nothing when
// any row is missing or unreadable.
std::optional<std::vector<std::pair<QString, int>>> complete_table(const QString &ini) {
    QTemporaryDir config;
    QDir().mkpath(config.path() + "/nifo");
    if (!QFile::copy(ini, config.path() + "/nifo/nifo.ini")) return std::nullopt;
    const support::ScopedEnv config_home("XDG_CONFIG_HOME", config.path().toUtf8());
    rt::IniSettingsStore store("nifo");
    std::vector<std::pair<QString, int>> rows;
    for (int i = 0; i < 5; ++i) {
        const QString name = store.read("rank", QString("nombre%1").arg(i), "<missing>");
        const auto score = rt::try_text_to_int16(store.read("rank", QString("puntaje%1").arg(i), "").toStdString());
        if (name == "<missing>" || !score) return std::nullopt;
        rows.emplace_back(name, *score);
    }
    return rows;
}

// ---- writes on a small disk of the test's own ----

// Each case runs in a private mount namespace with a 64 KiB tmpfs as the
// config folder, so nothing is left mounted whatever happens to the test.
// Root makes one directly; another user makes it inside a user namespace of
// its own, where the kernel allows that.
struct SmallDisk : ::testing::Test {
    QTemporaryDir work;
    std::string unshare;
    std::string p(const char *name) const { return (work.path() + "/" + name).toStdString(); }

    void SetUp() override {
        unshare = getuid() == 0 ? "unshare -m --propagation private"
                                : "unshare --user --map-root-user --mount --propagation private";
        const std::string tried = run(unshare + " sh -c 'mount -t tmpfs tmpfs \"$1\"' - '" + work.path().toStdString() +
                                      "' 2>&1; echo rc=$?");
        // Where the kernel refuses this user a mount, the cases cannot be made
        // at all; they are skipped with the reason, and root runs them in CI.
        if (tried.find("rc=0") == std::string::npos)
            GTEST_SKIP() << "this user may not mount a small disk here (" << tried.substr(0, tried.find('\n'))
                         << "); root runs these cases";
    }

    // A ranking file written by the game's own store, optionally with a large
    // section of something else that a rewrite must keep.
    QByteArray make_old_file(bool large) {
        const QString config = work.path() + "/seed";
        QDir().mkpath(config);
        for (int i = 0; i < 5; ++i)
            run("XDG_CONFIG_HOME='" + config.toStdString() + "' '" RANK_WRITER_BIN "' --once " +
                std::to_string(5000 + 100 * i) + " Antes" + std::to_string(i));
        QByteArray bytes = file_bytes(config + "/nifo/nifo.ini");
        if (large) {
            bytes += "\n[otros]\n";
            for (int k = 0; k < 150; ++k) bytes += "clave" + QByteArray::number(k) + "=" + QByteArray(60, 'v') + "\n";
        }
        QFile f(QString::fromStdString(p("old.ini")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return bytes;
    }

    struct Outcome {
        QByteArray after;
        std::string said;
        std::string left;  // what the folder holds afterwards
    };
    Outcome write_on_small_disk(const std::string &setup) {
        QDir().mkpath(work.path() + "/disk");
        QDir().mkpath(work.path() + "/out");
        const std::string script = R"SH(set -e
D=$1; OUT=$2
mount -t tmpfs -o size=64k,mode=0755 tmpfs "$D"
mkdir -p "$D/nifo"
cp "$3" "$D/nifo/nifo.ini"
fill() { # leaves $1 blocks free
  n=$(( $(stat -f -c %a "$D") - $1 ))
  [ "$n" -le 0 ] || dd if=/dev/zero of="$D/fill" bs="$(stat -f -c %S "$D")" count="$n" status=none 2>/dev/null || true
}
)SH" + setup + R"SH(
XDG_CONFIG_HOME="$D" "$4" --once 7000 Zoe 2> "$OUT/said" || true
cp "$D/nifo/nifo.ini" "$OUT/after" 2>/dev/null || : > "$OUT/after"
ls -A "$D/nifo" > "$OUT/left"
)SH";
        QFile s(QString::fromStdString(p("case.sh")));
        EXPECT_TRUE(s.open(QIODevice::WriteOnly));
        s.write(QByteArray::fromStdString(script));
        s.close();
        QFile::remove(QString::fromStdString(p("out/after")));
        const std::string rc = run(unshare + " sh '" + p("case.sh") + "' '" + p("disk") + "' '" + p("out") + "' '" +
                                   p("old.ini") + "' '" RANK_WRITER_BIN "'; echo $?");
        EXPECT_EQ(rc, "0\n") << "the case could not be set up: " << read_file(p("out/said"));
        return {file_bytes(QString::fromStdString(p("out/after"))), read_file(p("out/said")), read_file(p("out/left"))};
    }
};

TEST_F(SmallDisk, AWriteReplacesTheFileWholeOrNotAtAll) {
    struct Case {
        const char *what;
        bool large_old_file;
        std::string setup;
        bool must_fail;
    } cases[] = {
        {"room enough", false, "", false},  // and it must succeed: checked below
        {"exactly one free block", false, "fill 1", false},
        {"a disk that fills during the write", true, "fill 2", false},
        {"a read-only disk", false, "mount -o remount,ro,bind \"$D\"", true},
        {"the store's lock held by another process", false, "exec 9>>\"$D/nifo/.nifo.ini.lock\"; flock -x 9", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray before = make_old_file(c.large_old_file);
        const auto start = std::chrono::steady_clock::now();
        const Outcome out = write_on_small_disk(c.setup);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the write waited too long";
        const bool failed = out.said.find("no se pudo guardar el ranking") != std::string::npos;
        if (failed) {
            EXPECT_TRUE(out.after == before) << "a failed write changed the file";
        } else {
            EXPECT_EQ(out.said, "") << "a successful write said something";
            const auto rows = complete_table(QString::fromStdString(p("out/after")));
            ASSERT_TRUE(rows.has_value()) << "a torn file:\n" << out.after.toStdString();
            EXPECT_EQ((*rows)[0], std::make_pair(QString("Zoe"), 7000));
            if (c.large_old_file) {
                EXPECT_TRUE(out.after.contains("clave149="));
            }
        }
        if (c.must_fail) {
            EXPECT_TRUE(failed);
        }
        EXPECT_EQ(out.left.find(".nifo.ini.new"), std::string::npos) << "a temporary file was left: " << out.left;
        if (std::string(c.what) == "room enough") {
            EXPECT_FALSE(failed) << out.said;
        }
        std::cout << "[ case ] " << c.what << ": " << (failed ? "failed, old file intact" : "written whole")
                  << std::endl;
    }
}

// ---- a writer killed at random moments ----

// The promise: whenever the writer dies, the file reads whole, and each row
// holds a complete value, the old one or the new one. A row that no result has
// reached yet is rightly empty; what was once in the table is never lost.
TEST(KilledWriter, NeverLeavesATornOrLostRankingNorStrayFiles) {
    QTemporaryDir config;
    const QString ini = config.path() + "/nifo/nifo.ini";
    std::mt19937 rng(7);
    int kills = 0, torn = 0, lost = 0, filled_before = 0;
    bool written = false;
    for (; kills < 200; ++kills) {
        Child writer = spawn({RANK_WRITER_BIN}, {{"XDG_CONFIG_HOME", config.path().toStdString()}});
        std::this_thread::sleep_for(std::chrono::microseconds(5'000 + rng() % 40'000));  // a random moment
        writer.stop(SIGKILL);
        if (!QFile::exists(ini)) {
            lost += written;  // once written, it must always be there
            continue;
        }
        written = true;
        const auto rows = complete_table(ini);
        if (!rows) {
            ++torn;
            continue;
        }
        int filled = 0;
        for (int i = 0; i < 5; ++i) {
            const auto &[name, score] = (*rows)[i];
            const bool empty = name.isEmpty() && score == 0;
            EXPECT_TRUE(empty || (name.startsWith("Jugadora") && score > 0))
                << "row " << i << " is neither empty nor a whole result: " << name.toStdString() << " " << score;
            filled += !empty;
            if (i > 0) {
                EXPECT_LE(score, (*rows)[i - 1].second);
            }
        }
        // A result is only ever pushed out by a better one.
        lost += filled < filled_before;
        filled_before = std::max(filled_before, filled);
    }
    std::cout << "[ figures ] kills " << kills << ", torn " << torn << ", lost " << lost << ", rows filled "
              << filled_before << std::endl;
    EXPECT_TRUE(written);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(lost, 0);
    // The next write leaves nothing behind but the file and its lock file.
    run("XDG_CONFIG_HOME='" + config.path().toStdString() + "' '" RANK_WRITER_BIN "' --once 1 Fin");
    EXPECT_EQ(QDir(config.path() + "/nifo").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{".nifo.ini.lock", "nifo.ini"}));
}

// ---- the real game with something odd in the store's place ----

std::int64_t peak_kib(pid_t pid) {
    const std::string status = read_file("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + 6));
}

TEST_F(Desktop, OddStoreFilesStartQuicklyAndSmall) {
    const QString folder = QString::fromStdString(env["XDG_CONFIG_HOME"]) + "/nifo";
    const QString ini = folder + "/nifo.ini";
    struct Case {
        const char *what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { mkfifo(QFile::encodeName(ini).constData(), 0600); }},
        {"a folder", [&] { QDir().mkpath(ini); }},
        {"/dev/zero", [&] { QFile::link("/dev/zero", ini); }},
        {"50 MB of junk",
         [&] {
             QFile f(ini);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             const QByteArray junk(1 << 20, 'j');
             for (int i = 0; i < 50; ++i) f.write(junk);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        c.make();
        const auto start = std::chrono::steady_clock::now();
        Child game = start_game();
        EXPECT_TRUE(
            wait_until([&] { return !on_display("xdotool search --onlyvisible --name '^Nifo$'").empty(); }, 5s));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), 1000) << "the window took " << took.count()
                                      << " ms; the game said: " << read_file(path("nifo.log"))
                                      << (game.running() ? "" : " (and it had ended)");
        const std::int64_t peak = peak_kib(game.pid);
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, 64 * 1024) << "peak memory " << peak << " KiB";
        std::cout << "[ case ] " << c.what << ": window after " << took.count() << " ms, peak " << peak / 1024 << " MiB"
                  << std::endl;
        game.stop(SIGTERM);
    }
}

// ---- the single-copy lock ----

// The lock is the game's own: a program it starts (here the browser, from the
// web link) and that outlives it holds no part of it.
TEST_F(Desktop, OnlyALiveCopyBlocksNotAProgramItStarted) {
    const QString bin = home.path() + "/bin";
    QDir().mkpath(bin);
    {
        QFile opener(bin + "/xdg-open");
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec sleep 60\n");
    }
    QFile::setPermissions(bin + "/xdg-open", QFile::ExeOwner | QFile::ReadOwner);
    Env with_browser = env;
    with_browser["PATH"] = bin.toStdString() + ":" + qgetenv("PATH").toStdString();
    {
        Child game = spawn({NIFO_BIN}, with_browser, path("nifo.log"));
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        const Geometry g = geometry(ids[0]);
        const int client_top = g.y + g.h - ui::board::kClientHeight;
        on_display("xdotool mousemove " + std::to_string(g.x + 240) + " " + std::to_string(client_top + 440) +
                   " click 1");
        ASSERT_TRUE(wait_until([&] { return QFile::exists(bin + "/xdg-open.pid"); })) << "the link opened nothing";
        game.stop(SIGKILL);
        ASSERT_TRUE(wait_windows("Nifo", 0));
    }
    const pid_t browser = std::stoi(read_file((bin + "/xdg-open.pid").toStdString()));
    EXPECT_EQ(kill(browser, 0), 0) << "the browser should still run";
    {
        Child next = start_game();
        EXPECT_TRUE(wait_windows("Nifo", 1)) << "a program the last copy started keeps the next one from starting";
        next.stop(SIGTERM);
        ASSERT_TRUE(wait_windows("Nifo", 0));
    }
    kill(browser, SIGKILL);
}

// No runtime folder: the lock goes in the user's own cache folder, and still
// only one copy runs.
TEST_F(Desktop, OnlyALiveCopyBlocksWithTheLockInTheCacheFolder) {
    Env no_runtime = env;
    no_runtime.erase("XDG_RUNTIME_DIR");
    no_runtime["XDG_CACHE_HOME"] = path("cache");
    {
        Child first = spawn({NIFO_BIN}, no_runtime, path("nifo.log"));
        ASSERT_TRUE(wait_windows("Nifo", 1));
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path("cache") + "/nifo/nifo.lock")));
        Child second = spawn({NIFO_BIN}, no_runtime, path("nifo.log"));
        EXPECT_EQ(second.wait_for(10s), std::optional<int>(0));
        EXPECT_TRUE(first.running());
        first.stop(SIGTERM);
        ASSERT_TRUE(wait_windows("Nifo", 0));
    }
}

// Two copies started together: exactly one window, every time.
TEST_F(Desktop, OnlyALiveCopyBlocksAndTwoAtOnceGiveOneWindow) {
    int one_window = 0;
    for (int round = 0; round < 50; ++round) {
        Child a = start_game(), b = start_game();
        const bool one_ended = wait_until([&] { return !a.running() || !b.running(); }, 10s);
        const bool shown = wait_windows("Nifo", 1, 10s);
        const bool exactly_one = one_ended && shown && (a.running() != b.running());
        EXPECT_TRUE(exactly_one) << "round " << round << ": ended " << one_ended << ", shown " << shown;
        one_window += exactly_one;
        a.stop(SIGTERM);
        b.stop(SIGTERM);
        ASSERT_TRUE(wait_windows("Nifo", 0)) << "round " << round;
    }
    EXPECT_EQ(one_window, 50);
}

}  // namespace

namespace {

// ---- what lies in the store's place is never lost ----

// One result saved by the game's own rules and store, over a folder set up
// by the case; how long it took and what it said.
struct PlantedStore : ::testing::Test {
    QTemporaryDir config;
    QString folder() const { return config.path() + "/nifo"; }
    QString ini() const { return folder() + "/nifo.ini"; }
    static QByteArray good_ranking() {
        QByteArray out = "[rank]\n";
        for (int i = 0; i < 5; ++i)
            out += "nombre" + QByteArray::number(i) + "=Antes" + QByteArray::number(i) + "\npuntaje" +
                   QByteArray::number(i) + "=" + QByteArray::number(6000 - 100 * i) + "\n";
        return out;
    }
    static void put(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    std::pair<std::chrono::milliseconds, std::string> save_one() {
        const auto start = std::chrono::steady_clock::now();
        const std::string said = run("XDG_CONFIG_HOME='" + config.path().toStdString() +
                                     "' timeout 20 '" RANK_WRITER_BIN "' --once 7000 Zoe 2>&1");
        return {std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start), said};
    }
    QStringList kept_aside() const {
        return QDir(folder()).entryList({"nifo.ini.bad-*"}, QDir::AllEntries | QDir::System | QDir::Hidden);
    }
};

TEST_F(PlantedStore, WhatWasNotReadIsKeptAsideAndTheResultIsSaved) {
    struct Case {
        const char *what;
        std::function<void(PlantedStore &)> plant;
        bool kept;  // the old object is kept aside
    } cases[] = {
        {"a ranking followed by 2 MiB",
         [](PlantedStore &t) { put(t.ini(), good_ranking() + QByteArray(2 << 20, 'x')); }, true},
        {"bytes that are not UTF-8", [](PlantedStore &t) { put(t.ini(), good_ranking() + "nota=\xff\xfe\x80\n"); },
         true},
        {"a FIFO", [](PlantedStore &t) { mkfifo(QFile::encodeName(t.ini()).constData(), 0600); }, true},
        {"a folder", [](PlantedStore &t) { QDir().mkpath(t.ini() + "/dentro"); }, true},
        {"an unreadable file",
         [](PlantedStore &t) {
             put(t.ini(), good_ranking());
             QFile::setPermissions(t.ini(), QFileDevice::Permissions());
         },
         getuid() != 0},  // root reads it all the same, and only the rights of the old file are kept
        {"a FIFO at the temporary name",
         [](PlantedStore &t) { mkfifo(QFile::encodeName(t.folder() + "/.nifo.ini.new").constData(), 0600); }, false},
        {"a folder at the temporary name", [](PlantedStore &t) { QDir().mkpath(t.folder() + "/.nifo.ini.new/x"); },
         false},
        {"a link at the temporary name",
         [](PlantedStore &t) {
             put(t.config.path() + "/ajeno", "no tocar\n");
             QFile::link(t.config.path() + "/ajeno", t.folder() + "/.nifo.ini.new");
         },
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        c.plant(*this);
        const auto [took, said] = save_one();
        EXPECT_LT(took, 5s) << "the save hung";
        EXPECT_EQ(said.find("no se pudo guardar"), std::string::npos) << said;
        const auto rows = complete_table(ini());
        ASSERT_TRUE(rows.has_value()) << said;
        EXPECT_EQ((*rows)[0], std::make_pair(QString("Zoe"), 7000));
        // Whatever rights the old object had, the player can read the new file.
        EXPECT_EQ(QFile::permissions(ini()) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(kept_aside().size(), c.kept ? 1 : 0) << said;
        if (c.kept) {
            EXPECT_NE(said.find("quedó aparte"), std::string::npos) << said;
        }
        if (std::string(c.what) == "a link at the temporary name") {
            EXPECT_EQ(read_file((config.path() + "/ajeno").toStdString()), "no tocar\n");
        }
        std::cout << "[ case ] " << c.what << ": saved in " << took.count() << " ms"
                  << (c.kept ? ", the old one kept as " + kept_aside().value(0).toStdString() : "") << std::endl;
    }
}

// A second unreadable store, in the same second, is kept beside the first.
TEST_F(PlantedStore, TwoStoresKeptAsideInOneSecondAreBothKept) {
    QDir().mkpath(folder());
    put(ini(), QByteArray(2 << 20, 'y'));
    save_one();
    put(ini(), QByteArray(2 << 20, 'z'));
    save_one();
    const QStringList kept = kept_aside();
    ASSERT_EQ(kept.size(), 2);
    QSet<QByteArray> contents;
    for (const QString &k : kept) contents.insert(file_bytes(folder() + "/" + k).left(1));
    EXPECT_EQ(contents, (QSet<QByteArray>{"y", "z"}));
}

// A store kept in a folder of dotfiles, linked from the config folder: the
// link stays, and the file it points to gets the result. A link to anything
// but a regular file of the user's own (nothing yet, a FIFO standing for a
// device, a folder) is never written through nor renamed: the save says why,
// and the ranking stays in memory.
TEST_F(PlantedStore, ALinkedStoreIsWrittenThroughOnlyToAFileOfTheUsersOwn) {
    const QString dotfiles = config.path() + "/dotfiles";
    const struct {
        const char *what;
        std::function<void()> make_target;
        bool written_through;
    } cases[] = {
        {"a linked ranking", [&] { put(dotfiles + "/nifo.ini", good_ranking()); }, true},
        {"a link to a file not made yet", [] {}, false},
        {"a link to a FIFO", [&] { mkfifo(QFile::encodeName(dotfiles + "/nifo.ini").constData(), 0600); }, false},
        {"a link to a folder", [&] { QDir().mkpath(dotfiles + "/nifo.ini"); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        QDir(dotfiles).removeRecursively();
        QDir().mkpath(dotfiles);
        c.make_target();
        const QStringList before = QDir(dotfiles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ASSERT_TRUE(QFile::link(dotfiles + "/nifo.ini", ini()));
        const auto [took, said] = save_one();
        EXPECT_TRUE(QFileInfo(ini()).isSymLink()) << said;
        EXPECT_TRUE(kept_aside().isEmpty());
        if (c.written_through) {
            const auto rows = complete_table(dotfiles + "/nifo.ini");
            ASSERT_TRUE(rows.has_value()) << said;
            EXPECT_EQ((*rows)[0], std::make_pair(QString("Zoe"), 7000));
            EXPECT_EQ((*rows)[1], std::make_pair(QString("Antes0"), 6000));
        } else {
            EXPECT_NE(said.find("es un enlace a algo que no es un archivo tuyo"), std::string::npos) << said;
            EXPECT_EQ(QDir(dotfiles).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before)
                << "something was made or renamed beside the link's target";
        }
    }
}

}  // namespace
