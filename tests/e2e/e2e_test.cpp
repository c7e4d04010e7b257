// SPDX-License-Identifier: GPL-3.0-or-later
// The built program itself, under an X server and a sound server that the
// tests start on their own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <random>

#include "e2e/desktop.h"
#include "runtime/qt/settings.h"
#include "runtime/text.h"

using namespace e2e;

namespace {

TEST_F(Desktop, OneCopyPerUserAndAKilledCopyDoesNotBlockTheNext) {
    Child first = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u) << "no window captioned Nifo";
    EXPECT_EQ(geometry(ids[0]).w, 649);

    Child second = start_game();
    EXPECT_EQ(second.wait_for(5s), std::optional<int>(0));  // ends at once, with status 0
    EXPECT_TRUE(first.running());
    EXPECT_EQ(windows("Nifo").size(), 1u);

    first.stop(SIGKILL);
    ASSERT_TRUE(wait_windows("Nifo", 0)) << "the killed copy's window stays";
    Child third = start_game();
    ASSERT_TRUE(wait_windows("Nifo", 1)) << "a killed copy's lock blocks the next";
    EXPECT_TRUE(third.running());

    // "Salir" ends the program with status 0.
    juego_menu(windows("Nifo")[0], "Up Return");  // "Salir", the last item
    EXPECT_EQ(third.wait_for(5s), std::optional<int>(0));
}

// After the end-of-game message: the name prompt and the ranking; what the
// ranking showed.
QByteArray enter_result(Desktop &d, const std::string &message) {
    constexpr int kRankingBytes = 303 * 268 * 3;
    QByteArray shown;
    [&] {
        ASSERT_TRUE(d.wait_focus(message));
        d.on_display("xdotool key Return");
        const auto prompt = d.windows("Nombre");
        ASSERT_EQ(prompt.size(), 1u);
        ASSERT_TRUE(d.wait_focus(prompt[0]));
        d.on_display("xdotool type --delay 20 Ana");
        d.on_display("xdotool key Return");
        const auto ranking = d.windows("Ranking");
        ASSERT_EQ(ranking.size(), 1u);
        shown = d.settled_pixels(ranking[0], kRankingBytes);
        ASSERT_TRUE(d.wait_focus(ranking[0]));
        d.on_display("xdotool key Return");
        ASSERT_TRUE(d.wait_windows("Ranking", 0));
    }();
    return shown;
}

// A whole game and its result; the next run shows the same ranking.
TEST_F(Desktop, RankingWrittenByOneRunIsShownByTheNext) {
    QByteArray shown_after_game;
    {
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        // With the mouse, learning the faces from the screen.
        const std::string message = play_to_the_end(ids[0]);
        ASSERT_FALSE(message.empty()) << "the game could not be played to its end message";
        shown_after_game = enter_result(*this, message);
        ASSERT_FALSE(HasFatalFailure());
        game.stop(SIGTERM);
    }
    QSettings file(QString::fromStdString(env["XDG_CONFIG_HOME"]) + "/nifo/nifo.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("rank/nombre0").toString(), "Ana");
    EXPECT_GE(rt::try_text_to_int16(file.value("rank/puntaje0").toString().toStdString()).value_or(0), 2000);

    Child next = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    const auto ranking = open_from_menu(ids[0], "Down Return", "Ranking");
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_TRUE(wait_until([&] { return window_pixels(ranking[0]) == shown_after_game; }))
        << "the next run shows another table";
}

// ---- sound on a real sound server ----

TEST_F(Sound, ARevealIsHeardAndSilentWithoutItsFile) {
    EXPECT_GT(reveal_one(NIFO_BIN, 1000, 10s), 1000);

    // The same program in a folder of its own without "turn.wav".
    const QString folder = home.path() + "/bare";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(NIFO_BIN, folder + "/nifo"));
    QFile::setPermissions(folder + "/nifo", QFile::ExeOwner | QFile::ReadOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(NIFO_PAIR_CUE), folder + "/Sound005.wav"));
    // Silence is heard over a span in which the cue would have come.
    const int peak = reveal_one((folder + "/nifo").toStdString(), 50, 1500ms);
    EXPECT_GE(peak, 0);
    EXPECT_LT(peak, 50);
}

// Closing the window ends the process at once, whatever the sound server
// does: stopped mid-game, or a FIFO in the place of a cue.
TEST_F(Sound, TheExitNeverWaitsOnSound) {
    const QString folder = home.path() + "/fifo";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(NIFO_BIN, folder + "/nifo"));
    QFile::setPermissions(folder + "/nifo", QFile::ExeOwner | QFile::ReadOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(NIFO_PAIR_CUE), folder + "/Sound005.wav"));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + "/turn.wav").constData(), 0600), 0);

    struct Case {
        const char *what;
        std::string program;
        bool stop_the_server;
    } cases[] = {{"a stopped sound server", NIFO_BIN, true},
                 {"a FIFO named turn.wav", (folder + "/nifo").toStdString(), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Child game = start_game(c.program);
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        keys(ids[0], "F2");
        const Geometry g = geometry(ids[0]);
        if (c.stop_the_server) {
            const size_t before = pulse.mark();
            click_cell(g, 0);  // heard: the sound library is connected
            ASSERT_TRUE(wait_until([&] { return pulse.loudest_since(before) > 1000; }));
            kill(pulse.process.pid, SIGSTOP);
        }
        click_cell(g, 1);
        click_cell(g, 2);
        juego_menu(ids[0], "Up Return");  // "Salir"
        const auto start = std::chrono::steady_clock::now();
        const auto status = game.wait_for(5s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        if (c.stop_the_server) kill(pulse.process.pid, SIGCONT);
        EXPECT_EQ(status, std::optional<int>(0));
        EXPECT_LT(took.count(), 1000) << "the exit took " << took.count() << " ms";
        std::cout << "[ case ] " << c.what << ": gone " << took.count() << " ms after Salir" << std::endl;
    }
}

}  // namespace
