// SPDX-License-Identifier: GPL-3.0-or-later
// The ranking's rules, with no window: loading with its mends, the update's
// sort and cut, and the write to the store.
#include "ranking/ranking.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "runtime/qt/settings.h"
#include "runtime/qt/text.h"
#include "support/memory_settings.h"
#include "support/scoped_env.h"

namespace {

struct Row {
    QString name;
    int score;
};
using Rows = std::vector<Row>;

bool operator==(const Row &a, const Row &b) { return a.name == b.name && a.score == b.score; }
void PrintTo(const Row &r, std::ostream *os) { *os << r.name.toStdString() << " " << r.score; }

struct RankingTest : ::testing::Test {
    ranking::Module1 table;
    fakes::MemorySettings store;
    std::unique_ptr<ranking::Ranking> rules;

    void load(const Rows &stored) {
        for (int i = 0; i < static_cast<int>(stored.size()); ++i) {
            store.values["rank/" + ranking::name_key(i)] = stored[i].name;
            store.values["rank/" + ranking::score_key(i)] = QString::number(stored[i].score);
        }
        load_store();
    }
    void load_store() {
        rules = std::make_unique<ranking::Ranking>(table, store);
        rules->load();
    }
    Rows shown() const {
        Rows rows;
        for (int i = 0; i < 5; ++i) rows.push_back({rules->nombre(i), rules->puntaje(i).toInt()});
        return rows;
    }
    Rows stored() const {
        Rows rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({store.values.value("rank/" + ranking::name_key(i)),
                            store.values.value("rank/" + ranking::score_key(i)).toInt()});
        return rows;
    }
};

const Rows kAtoE = {{"A", 500}, {"B", 400}, {"C", 300}, {"D", 200}, {"E", 100}};

TEST_F(RankingTest, UpdateSortsTheResultIn) {
    struct Case {
        const char *what;
        Rows before;
        Row result;
        Rows after;
        Row dropped;
    } cases[] = {
        {"N 250", kAtoE, {"N", 250}, {{"A", 500}, {"B", 400}, {"C", 300}, {"N", 250}, {"D", 200}}, {"E", 100}},
        {"N 300 goes below C",
         kAtoE,
         {"N", 300},
         {{"A", 500}, {"B", 400}, {"C", 300}, {"N", 300}, {"D", 200}},
         {"E", 100}},
        {"new first place",
         kAtoE,
         {"N", 900},
         {{"N", 900}, {"A", 500}, {"B", 400}, {"C", 300}, {"D", 200}},
         {"E", 100}},
        {"empty name", kAtoE, {"", 450}, {{"A", 500}, {"", 450}, {"B", 400}, {"C", 300}, {"D", 200}}, {"E", 100}},
        {"table stored out of order",
         {{"D", 200}, {"A", 500}, {"E", 100}, {"C", 300}, {"B", 400}},
         {"N", 250},
         {{"A", 500}, {"B", 400}, {"C", 300}, {"N", 250}, {"D", 200}},
         {"E", 100}},
        {"equal scores keep their order",
         {{"P", 300}, {"Q", 300}, {"R", 300}, {"S", 0}, {"T", 0}},
         {"N", 300},
         {{"P", 300}, {"Q", 300}, {"R", 300}, {"N", 300}, {"S", 0}},
         {"T", 0}},
        {"empty store", {}, {"N", 2000}, {{"N", 2000}, {"", 0}, {"", 0}, {"", 0}, {"", 0}}, {"", 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        store = fakes::MemorySettings();
        load(c.before);
        store.writes.clear();
        rules->actualizar(static_cast<std::int16_t>(c.result.score), c.result.name);
        EXPECT_EQ(shown(), c.after);
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ((Row{table.nombres[5], table.puntajes[5]}), c.dropped);
        EXPECT_EQ(store.writes, (QStringList{"nombre0", "puntaje0", "nombre1", "puntaje1", "nombre2", "puntaje2",
                                             "nombre3", "puntaje3", "nombre4", "puntaje4"}));
        EXPECT_EQ(store.commits, 1);
    }
}

TEST_F(RankingTest, LongNamesAreCutOnScreenAndInTheStoreOnly) {
    load(kAtoE);
    const QString twenty = "ABCDEFGHIJKLMNOPQRST";
    rules->actualizar(600, twenty);
    EXPECT_EQ(rules->nombre(0), "ABCDEFGHIJKLM");
    EXPECT_EQ(store.values["rank/nombre0"], "ABCDEFGHIJKLM");
    EXPECT_EQ(table.nombres[0], twenty);  // held whole
    rules->actualizar(550, "x");
    EXPECT_EQ(rules->nombre(0), "ABCDEFGHIJKLM");
    EXPECT_EQ(store.values["rank/nombre0"], "ABCDEFGHIJKLM");
}

TEST_F(RankingTest, LoadingTakesWhatIsStoredAndDefaultsTheRest) {
    store.values = {{"rank/nombre0", "Un nombre bastante largo"},
                    {"rank/puntaje0", "-7"},
                    {"rank/puntaje1", "12.5"},
                    {"rank/nombre3", "Sin puntaje"},
                    {"rank/puntaje4", "13.5"}};
    load_store();
    EXPECT_EQ(shown(), (Rows{{"Un nombre bastante largo", -7}, {"", 12}, {"", 0}, {"Sin puntaje", 0}, {"", 14}}));
    EXPECT_EQ(rules->puntaje(0), "-7");
    EXPECT_EQ(table.puntajes[5], 0);
    EXPECT_TRUE(table.nombres[5].isEmpty());
}

// Mend: a score that cannot be read used to stop every start; it now reads as
// the missing key's 0 and the next update rewrites it.
TEST_F(RankingTest, UnreadableStoredScoresReadAsZero) {
    for (const char *bad : {"cien", "", "40000", "-40000", "1,5"}) {
        SCOPED_TRACE(bad);
        store = fakes::MemorySettings();
        store.values = {{"rank/nombre0", "X"}, {"rank/puntaje0", bad}, {"rank/puntaje1", "300"}};
        load_store();
        EXPECT_EQ(table.puntajes[0], 0);
        EXPECT_EQ(rules->puntaje(0), "0");
        EXPECT_EQ(table.puntajes[1], 300);
        rules->actualizar(100, "N");
        EXPECT_EQ(store.values["rank/puntaje1"], "100");
        EXPECT_EQ(store.values["rank/puntaje2"], "0");
    }
}

// Mend: a name typed or stored with a line break, control characters, a
// right-to-left override or a NUL was shown raw, and its row wrapped or showed
// boxes. Both ways in give plain one-line text.
TEST_F(RankingTest, NamesArePlainOneLineTextTypedOrStored) {
    const struct {
        QString raw, plain;
    } cases[] = {
        {"Ana\nBea", "Ana Bea"},
        {"Ana\r\n\tBea", "Ana   Bea"},
        {QString("Ana") + QChar(0x2028) + "Bea" + QChar(0x2029), "Ana Bea "},
        {QString("Ana") + QChar(0) + QChar(7) + QChar(0x1b) + "[31mBea" + QChar(0x7f), "Ana[31mBea"},
        {QString(QChar(0x202E)) + "anA" + QChar(0x202C), "anA"},
        {QString(QChar(0x2067)) + "Ana" + QChar(0x2069) + QChar(0x200F) + QChar(0x061C), "Ana"},
        {"Iñaki 😀 José", "Iñaki 😀 José"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(ranking::plain_name(c.raw), c.plain);
        store = fakes::MemorySettings();
        store.values = {{"rank/nombre0", c.raw}, {"rank/puntaje0", "500"}};
        load_store();
        EXPECT_EQ(rules->nombre(0), c.plain) << "as stored";
        rules->actualizar(600, c.raw);
        EXPECT_EQ(table.nombres[0], c.plain) << "as typed";
        EXPECT_EQ(store.values["rank/nombre0"], rt::left_part(c.plain, ranking::Ranking::kShownNameLength));
    }
}

// ---- a real settings file ----

struct RealStore : ::testing::Test {
    QTemporaryDir config;
    // Also puts back what a test sets in its own course.
    support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().toUtf8()};
    QString ini() const { return config.path() + "/nifo/nifo.ini"; }
};

TEST_F(RealStore, NamesSurviveARoundTripThroughTheFile) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList names = {"a=b [c] ;d", "línea\nnueva", "Iñaki", "José, \"Pepe\"", "abcdefghijkl" + emoji + "zz"};
    {
        ranking::Module1 table;
        rt::IniSettingsStore store("nifo");
        ranking::Ranking rules(table, store);
        rules.load();
        for (int i = 0; i < names.size(); ++i) rules.actualizar(static_cast<std::int16_t>(1000 - 100 * i), names[i]);
    }
    // Read the file from disk in a folder of its own, past any cache.
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/nifo");
    ASSERT_TRUE(QFile::copy(ini(), other.path() + "/nifo/nifo.ini"));
    qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
    ranking::Module1 table;
    rt::IniSettingsStore store("nifo");
    ranking::Ranking rules(table, store);
    rules.load();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rules.nombre(i), ranking::plain_name(names[i]));
    EXPECT_EQ(rules.nombre(1), "línea nueva");
    EXPECT_EQ(rules.nombre(4), "abcdefghijkl");  // the emoji at the cut is left out whole
    EXPECT_EQ(rules.puntaje(4), "600");
}

// Mend: two games sharing one config folder (two logins on one home, a home
// on NFS) each wrote back the table they had read at their start, and the
// one that saved first lost its result. A save now sorts its result into the
// table as it is on disk.
TEST_F(RealStore, TwoGamesOnOneConfigFolderKeepBothResults) {
    ranking::Module1 table_a, table_b;
    rt::IniSettingsStore store_a("nifo"), store_b("nifo");
    ranking::Ranking a(table_a, store_a), b(table_b, store_b);
    a.load();
    b.load();
    a.actualizar(6000, "Ana");
    b.actualizar(5000, "Bea");
    EXPECT_EQ(b.nombre(0), "Ana");
    EXPECT_EQ(b.nombre(1), "Bea");
    a.actualizar(5500, "Cris");
    EXPECT_EQ(a.nombre(0), "Ana");
    EXPECT_EQ(a.nombre(1), "Cris");
    EXPECT_EQ(a.nombre(2), "Bea");
    QSettings check(ini(), QSettings::IniFormat);
    EXPECT_EQ(check.value("rank/nombre0").toString(), "Ana");
    EXPECT_EQ(check.value("rank/nombre1").toString(), "Cris");
    EXPECT_EQ(check.value("rank/nombre2").toString(), "Bea");
    EXPECT_EQ(check.value("rank/puntaje2").toString(), "5000");
}

// Mend: a file swapped in while the game ran was replaced unread. What can't
// be read at the save is kept aside byte for byte, and the table the game
// knew gets the result.
TEST_F(RealStore, AFileThatChangedAndCannotBeReadIsKeptAsideAtTheSave) {
    ranking::Module1 table;
    rt::IniSettingsStore store("nifo");
    ranking::Ranking rules(table, store);
    rules.load();
    rules.actualizar(6000, "Ana");
    const QByteArray swapped(2 << 20, 'x');
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(swapped);
    }
    testing::internal::CaptureStderr();
    rules.actualizar(5000, "Bea");
    testing::internal::GetCapturedStderr();
    const QStringList aside = QDir(config.path() + "/nifo").entryList({"nifo.ini.bad-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(config.path() + "/nifo/" + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll() == swapped);
    QSettings check(ini(), QSettings::IniFormat);
    EXPECT_EQ(check.value("rank/nombre0").toString(), "Ana");
    EXPECT_EQ(check.value("rank/nombre1").toString(), "Bea");
}

// Mend: a store of the largest size read, full of one repeated key or of
// sections, froze the window for a minute and grew past 1 MiB at its
// rewrite, so that the next start read an empty ranking. The rewrite drops
// the repeats, stays within the size read back, and keeps the rows.
TEST_F(RealStore, ARewriteOfALargeStoreStaysReadable) {
    const QByteArray head = "[rank]\nnombre0=Ana\npuntaje0=6000\n";
    const struct {
        const char *what;
        QByteArray piece;
    } cases[] = {{"one key repeated", "nombre1=a\n"}, {"many sections", "[s]\nk=v\n"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = head;
        for (int i = 0; bytes.size() + c.piece.size() + 8 <= rt::IniSettingsStore::kMaxFileSize; ++i)
            bytes += QByteArray(c.piece).replace("[s]", "[s" + QByteArray::number(i) + "]");
        QDir().mkpath(config.path() + "/nifo");
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        {
            ranking::Module1 table;
            rt::IniSettingsStore store("nifo");
            ranking::Ranking rules(table, store);
            rules.load();
            testing::internal::CaptureStderr();
            rules.actualizar(7000, "Zoe");
            testing::internal::GetCapturedStderr();
            EXPECT_EQ(rules.save_problem(), "");
        }
        EXPECT_LE(QFileInfo(ini()).size(), rt::IniSettingsStore::kMaxFileSize);
        ranking::Module1 table;
        rt::IniSettingsStore store("nifo");
        ranking::Ranking rules(table, store);
        rules.load();
        EXPECT_EQ(rules.nombre(0), "Zoe");
        EXPECT_EQ(rules.nombre(1), "Ana");
    }
}

// Mend: a store that cannot be written used to end the program; the ranking
// now stays in memory and is written again at the next update.
TEST_F(RealStore, AFailedWriteKeepsTheRankingAndRetries) {
    QFile blocker(config.path() + "/nifo");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ranking::Module1 table;
    rt::IniSettingsStore store("nifo");
    ranking::Ranking rules(table, store);
    rules.load();
    testing::internal::CaptureStderr();
    rules.actualizar(500, "Ana");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no se pudo guardar"), std::string::npos);
    EXPECT_EQ(rules.nombre(0), "Ana");
    EXPECT_EQ(table.puntajes[0], 500);

    ASSERT_TRUE(QFile::remove(config.path() + "/nifo"));
    rules.actualizar(400, "Bea");
    QSettings check(ini(), QSettings::IniFormat);
    EXPECT_EQ(check.value("rank/nombre0").toString(), "Ana");
    EXPECT_EQ(check.value("rank/nombre1").toString(), "Bea");
}

}  // namespace
