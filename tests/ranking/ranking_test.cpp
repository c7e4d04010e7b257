#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ranking/frmrank.h"
#include "runtime/settings.h"
#include "support/qt_fakes.h"
#include "ui/form1_fixture.h"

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
    std::unique_ptr<ranking::frmrank> window;

    void load(const Rows &stored) {
        for (int i = 0; i < static_cast<int>(stored.size()); ++i) {
            store.values["rank/" + ranking::name_key(i)] = stored[i].name;
            store.values["rank/" + ranking::score_key(i)] = QString::number(stored[i].score);
        }
        window = std::make_unique<ranking::frmrank>(table, store);
        window->Form_Load();
    }
    Rows shown() const {
        Rows rows;
        for (int i = 0; i < 5; ++i) rows.push_back({window->nombre(i).text(), window->puntaje(i).text().toInt()});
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
        window->actualizar(static_cast<std::int16_t>(c.result.score), c.result.name);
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
    window->actualizar(600, twenty);
    EXPECT_EQ(window->nombre(0).text(), "ABCDEFGHIJKLM");
    EXPECT_EQ(store.values["rank/nombre0"], "ABCDEFGHIJKLM");
    EXPECT_EQ(table.nombres[0], twenty);  // held whole
    window->actualizar(550, "x");
    EXPECT_EQ(window->nombre(0).text(), "ABCDEFGHIJKLM");
    EXPECT_EQ(store.values["rank/nombre0"], "ABCDEFGHIJKLM");
}

TEST_F(RankingTest, LoadingTakesWhatIsStoredAndDefaultsTheRest) {
    store.values = {{"rank/nombre0", "Un nombre bastante largo"},
                    {"rank/puntaje0", "-7"},
                    {"rank/puntaje1", "12.5"},
                    {"rank/nombre3", "Sin puntaje"},
                    {"rank/puntaje4", "13.5"}};
    window = std::make_unique<ranking::frmrank>(table, store);
    window->Form_Load();
    EXPECT_EQ(shown(), (Rows{{"Un nombre bastante largo", -7}, {"", 12}, {"", 0}, {"Sin puntaje", 0}, {"", 14}}));
    EXPECT_EQ(window->puntaje(0).text(), "-7");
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
        window = std::make_unique<ranking::frmrank>(table, store);
        window->Form_Load();
        EXPECT_EQ(table.puntajes[0], 0);
        EXPECT_EQ(window->puntaje(0).text(), "0");
        EXPECT_EQ(table.puntajes[1], 300);
        window->actualizar(100, "N");
        EXPECT_EQ(store.values["rank/puntaje1"], "100");
        EXPECT_EQ(store.values["rank/puntaje2"], "0");
    }
}

TEST_F(RankingTest, EnterHidesEscapeDoesNotAndTheCloseBoxOnlyHides) {
    load(kAtoE);
    const int reads = static_cast<int>(store.reads.size());
    bool escape_left_it_open = false;
    fakes::ModalScript script({
        [&](QWidget *w) {
            QTest::keyClick(w, Qt::Key_Escape);
            escape_left_it_open = w->isVisible();
            QTest::keyClick(w, Qt::Key_Return);
        },
        [](QWidget *w) { w->close(); },
    });
    window->show_modal();
    EXPECT_TRUE(escape_left_it_open);
    EXPECT_TRUE(window->isHidden());
    window->show_modal();  // the close box hides it; it stays loaded
    EXPECT_TRUE(window->isHidden());
    EXPECT_TRUE(script.done());
    EXPECT_EQ(shown(), kAtoE);
    EXPECT_EQ(store.reads.size(), reads);  // never read again
    EXPECT_EQ(window->size(), QSize(303, 268));
    EXPECT_EQ(window->windowTitle(), "Ranking");
}

// ---- a real settings file ----

struct RealStore : ::testing::Test {
    QTemporaryDir config;
    void SetUp() override { qputenv("XDG_CONFIG_HOME", config.path().toUtf8()); }
    QString ini() const { return config.path() + "/nifo/nifo.ini"; }
};

TEST_F(RealStore, NamesSurviveARoundTripThroughTheFile) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QStringList names = {"a=b [c] ;d", "línea\nnueva", "Iñaki", "José, \"Pepe\"", "abcdefghijkl" + emoji + "zz"};
    {
        ranking::Module1 table;
        rt::IniSettingsStore store("nifo");
        ranking::frmrank w(table, store);
        w.Form_Load();
        for (int i = 0; i < names.size(); ++i) w.actualizar(static_cast<std::int16_t>(1000 - 100 * i), names[i]);
    }
    // Read the file from disk in a folder of its own, past any cache.
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/nifo");
    ASSERT_TRUE(QFile::copy(ini(), other.path() + "/nifo/nifo.ini"));
    qputenv("XDG_CONFIG_HOME", other.path().toUtf8());
    ranking::Module1 table;
    rt::IniSettingsStore store("nifo");
    ranking::frmrank w(table, store);
    w.Form_Load();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.nombre(i).text(), names[i]);
    EXPECT_EQ(w.nombre(4).text(), "abcdefghijkl");  // the emoji at the cut is left out whole
    EXPECT_EQ(w.puntaje(4).text(), "600");
}

// Mend: a store that cannot be written used to end the program; the ranking
// now stays in memory and is written again at the next update.
TEST_F(RealStore, AFailedWriteKeepsTheRankingAndRetries) {
    QFile blocker(config.path() + "/nifo");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ranking::Module1 table;
    rt::IniSettingsStore store("nifo");
    ranking::frmrank w(table, store);
    w.Form_Load();
    testing::internal::CaptureStderr();
    w.actualizar(500, "Ana");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no se pudo guardar"), std::string::npos);
    EXPECT_EQ(w.nombre(0).text(), "Ana");
    EXPECT_EQ(table.puntajes[0], 500);

    ASSERT_TRUE(QFile::remove(config.path() + "/nifo"));
    w.actualizar(400, "Bea");
    QSettings check(ini(), QSettings::IniFormat);
    EXPECT_EQ(check.value("rank/nombre0").toString(), "Ana");
    EXPECT_EQ(check.value("rank/nombre1").toString(), "Bea");
}

// The end of a game against a real file: a total equal to the fifth score
// only gets the message, and the file is not touched.
TEST_F(RealStore, TotalEqualToTheFifthScoreLeavesTheFileAlone) {
    {
        QSettings seed(ini(), QSettings::IniFormat);
        for (int i = 0; i < 5; ++i) {
            seed.setValue("rank/" + ranking::name_key(i), QString("P%1").arg(i));
            seed.setValue("rank/" + ranking::score_key(i), "8000");
        }
    }
    QFile file(ini());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    fakes::FakeClock clock;
    fakes::ScriptedRandom random;
    fakes::Timers timers;
    rt::IniSettingsStore store("nifo");
    ranking::Module1 table;
    fakes::RecordingCuePlayer player;
    ui::SoundCues cues(player, "/x");
    fakes::RecordingOpener opener;
    ui::Form1 form({clock, random, timers.t1, timers.t2, timers.t3, store, table, cues, opener});
    form.Form_Load();
    form.show();
    QTest::keyRelease(&form, Qt::Key_F2);
    fakes::ModalScript script({accept_message, type_name("no")});
    for (int p = 0; p < 20; ++p)
        for (int i = 0; i < 40; ++i)
            if (form.game().valor[i] == p) QTest::mouseClick(&form.img(i), Qt::LeftButton);
    EXPECT_EQ(form.lblpuntos().text(), "8000");
    EXPECT_EQ(script.seen, QStringList{"Nifo"});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
