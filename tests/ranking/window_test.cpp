// SPDX-License-Identifier: GPL-3.0-or-later
// The ranking window: it shows what the rules keep, and its keys and close box.
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ranking/frmrank.h"
#include "support/qt_fakes.h"
#include "support/scoped_env.h"
#include "ui/form1_fixture.h"

namespace {

const QStringList kNames = {"A", "B", "C", "D", "E"};

struct RankingWindowTest : ::testing::Test {
    ranking::Module1 table;
    fakes::MemorySettings store;
    ranking::Ranking rules{table, store};
    std::unique_ptr<ranking::frmrank> window;
    void SetUp() override {
        for (int i = 0; i < 5; ++i) {
            // Scores 500, 400, 300, 200 and 100 go to A through E, so the stored rows are already
            // in descending order and row 4 holds 100.
            store.values["rank/" + ranking::name_key(i)] = kNames[i];
            store.values["rank/" + ranking::score_key(i)] = QString::number(500 - 100 * i);
        }
        window = std::make_unique<ranking::frmrank>(rules);
        // Form_Load fills the labels from the rules once; the second test relies on nothing being
        // read after this.
        window->Form_Load();
    }
    QStringList shown_names() const {
        QStringList names;
        for (int i = 0; i < 5; ++i) names.append(window->nombre(i).text());
        return names;
    }
};

TEST_F(RankingWindowTest, ShowsTheRowsTheRulesKeep) {
    EXPECT_EQ(shown_names(), kNames);
    EXPECT_EQ(window->puntaje(4).text(), "100");
    // 450 falls between A's 500 and B's 400, so it takes row 1 and E's 100 drops off the end; the
    // expected name keeps only its first 13 characters.
    window->actualizar(450, "Un nombre muy largo");
    EXPECT_EQ(shown_names(), (QStringList{"A", "Un nombre muy", "B", "C", "D"}));
    EXPECT_EQ(window->puntaje(1).text(), "450");
}

TEST_F(RankingWindowTest, EnterHidesEscapeDoesNotAndTheCloseBoxOnlyHides) {
    // The read count is taken before either showing, so any store read caused by showing the
    // window would raise it.
    const int reads = static_cast<int>(store.reads.size());
    bool escape_left_it_open = false;
    // The script runs one step for each modal showing, in order: Escape, a visibility check and
    // Return on the first, the close box on the second.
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
    EXPECT_EQ(shown_names(), kNames);
    EXPECT_EQ(store.reads.size(), reads);  // never read again
    EXPECT_EQ(window->size(), QSize(303, 268));
    EXPECT_EQ(window->windowTitle(), "Ranking");
}

struct RealStore : ::testing::Test {
    QTemporaryDir config;
    // The ini path below is built from the temporary folder, which stands in for the user's
    // configuration folder through XDG_CONFIG_HOME.
    support::ScopedEnv config_home{"XDG_CONFIG_HOME", config.path().toUtf8()};
    QString ini() const { return config.path() + "/nifo/nifo.ini"; }
};

// The end of a game against a real file: a total equal to the fifth score
// only gets the message, and the file is not touched.
TEST_F(RealStore, TotalEqualToTheFifthScoreLeavesTheFileAlone) {
    {
        // The settings object lives in its own block so that it writes the file when it is
        // destroyed, before the file is read.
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
    fakes::ModalScript script({accept_message});
    // Cells are clicked in order of their value, 0 to 19 across the 40 cells, so cells sharing a
    // value are clicked one after another.
    for (int p = 0; p < 20; ++p)
        for (int i = 0; i < 40; ++i)
            if (form.game().valor()[i] == p) QTest::mouseClick(&form.img(i), Qt::LeftButton);
    EXPECT_EQ(form.lblpuntos().text(), "8000");
    EXPECT_EQ(script.seen, QStringList{"Nifo"});
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Identical bytes show that the store wrote nothing.
    EXPECT_EQ(file.readAll(), before);
}

}  // namespace
