// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "ranking/module1.h"
#include "support/fakes.h"
#include "support/qt_fakes.h"
#include "support/scripted_random.h"
#include "ui/form1.h"

// A main window built from fakes, loaded as at start-up.
struct Form1Fixture : ::testing::Test {
    // The fakes are declared before form, so they are built first and destroyed after it; form
    // holds on to them for its whole life.
    fakes::FakeClock clock;
    fakes::ScriptedRandom random;
    fakes::Timers timers;
    fakes::MemorySettings store;
    ranking::Module1 table;
    fakes::RecordingCuePlayer player;
    // Played cues carry a path under this folder; cue_files strips it, and the full-path checks in
    // the tests expect it.
    ui::SoundCues cues{player, QStringLiteral("/opt/nifo")};
    fakes::RecordingOpener opener;
    std::unique_ptr<ui::Form1> form;

    void SetUp() override { load(); }
    // Builds a fresh window over the same fakes, then Form_Load before show, the start-up order
    // whose ranking reads the first test checks; a rebuilt window sees whatever the store, clock
    // and timers hold.
    void load() {
        form = std::make_unique<ui::Form1>(
            ui::Form1Parts{clock, random, timers.t1, timers.t2, timers.t3, store, table, cues, opener});
        form->Form_Load();
        form->show();
    }
    game::Game &g() { return form->game(); }

    void click(int cell) { QTest::mouseClick(&form->img(cell), Qt::LeftButton); }
    // Sends only a key release: the form acts on releases, not presses.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyRelease(form.get(), k, mods); }
    // Scans all 40 cells for the two holding this pair value: the first match goes to a, the
    // second to b, so if cells 7 and 22 hold it the result is {7, 22}; a pair not on the board
    // stays {-1, -1}.
    std::pair<int, int> cells_of(int pair) {
        int a = -1, b = -1;
        for (int i = 0; i < 40; ++i)
            if (g().valor()[i] == pair) (a < 0 ? a : b) = i;
        return {a, b};
    }
    // Turns every pair over, in order: the whole game to its end.
    void find_every_pair() {
        for (int p = 0; p < 20; ++p) {
            auto [a, b] = cells_of(p);
            click(a);
            click(b);
        }
    }
    // Strips each path to its file name ("/opt/nifo/turn.wav" gives "turn.wav") and clears the
    // record, so each call returns only the cues played since the previous one.
    std::vector<std::string> cue_files() {
        std::vector<std::string> names;
        for (const auto &c : player.played) names.push_back(c.path.substr(c.path.rfind('/') + 1));
        player.played.clear();
        return names;
    }
    // Compares picture addresses, not pixels: a cell counts as a back only if it shows the form's
    // one shared back picture.
    bool all_backs() {
        for (int i = 0; i < 40; ++i)
            if (form->img(i).picture() != &form->back_picture()) return false;
        return true;
    }
};

// Dialog actions for ModalScript.
inline void accept_message(QWidget *w) {
    auto *box = qobject_cast<QMessageBox *>(w);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::Ok)->click();
}
inline std::function<void(QWidget *)> type_name(QString name) {
    return [name](QWidget *w) {
        auto *dlg = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(dlg, nullptr);
        dlg->setTextValue(name);
        dlg->accept();
    };
}
inline void cancel_input(QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }
// Clicks the first push button found among the window's children.
inline void press_aceptar(QWidget *w) {
    auto *button = w->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}
