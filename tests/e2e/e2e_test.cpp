// The built program itself, under an X server and a sound server that the
// tests start on their own.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QMap>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "e2e/harness.h"
#include "runtime/qt/settings.h"
#include "runtime/text.h"

using namespace e2e;

namespace {

// ---- the test's own X server and folders ----

struct Desktop : ::testing::Test {
    QTemporaryDir home;
    XServer xserver;
    std::string display;
    Env env;

    std::string path(const char *name) const { return (home.path() + "/" + name).toStdString(); }

    void SetUp() override {
        ASSERT_TRUE(xserver.start(path("xvfb.log"))) << xserver.error;
        display = xserver.display;
        QDir(home.path()).mkpath("runtime");
        QDir(home.path()).mkpath("config");
        chmod(path("runtime").c_str(), 0700);
        env = {{"DISPLAY", display},
               {"XDG_RUNTIME_DIR", path("runtime")},
               {"XDG_CONFIG_HOME", path("config")},
               {"QT_QPA_PLATFORM", "xcb"},
               {"HOME", home.path().toStdString()}};
    }

    std::string x(const std::string &command) { return run("DISPLAY=" + display + " " + command + " 2>/dev/null"); }

    Child start_game(const std::string &program = NIFO_BIN) { return spawn({program}, env, path("nifo.log")); }
    // Window ids with this exact title, waiting for the first one to show.
    std::vector<std::string> windows(const std::string &title, int seconds = 10) {
        std::vector<std::string> ids;
        const std::string out =
            x("timeout " + std::to_string(seconds) + " xdotool search --sync --onlyvisible --name '^" + title + "$'");
        size_t start = 0;
        for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
            if (nl > start) ids.push_back(out.substr(start, nl - start));
        return ids;
    }
    // Waits until exactly n windows with this title show.
    bool wait_windows(const std::string &title, size_t n, std::chrono::milliseconds limit = 10s) {
        return wait_until([&] { return windows(title, 1).size() == n; }, limit);
    }
    bool wait_focus(const std::string &id) {
        return wait_until([&] { return x("xdotool getwindowfocus -f") == id + "\n"; }, 5s);
    }
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Geometry geometry(const std::string &id) {
        Geometry g;
        const std::string out = x("xdotool getwindowgeometry --shell " + id);
        if (out.find("X=") == std::string::npos) return g;
        std::sscanf(out.substr(out.find("X=")).c_str(), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y, &g.w, &g.h);
        return g;
    }
    // Screen position of the centre of cell i of a main window.
    static std::pair<int, int> cell_centre(const Geometry &g, int i) {
        static const int grid[5][8] = {{0, 1, 2, 3, 4, 25, 34, 39},
                                       {5, 6, 7, 8, 9, 26, 33, 38},
                                       {10, 11, 12, 13, 14, 27, 32, 37},
                                       {15, 16, 17, 18, 19, 28, 31, 36},
                                       {20, 21, 22, 23, 24, 29, 30, 35}};
        const int client_top = g.y + g.h - 494;  // below the menu bar
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 8; ++c)
                if (grid[r][c] == i) return {g.x + 16 + 80 * c + 28, client_top + 32 + 80 * r + 28};
        return {0, 0};
    }
    void click_cell(const Geometry &g, int i) {
        auto [cx, cy] = cell_centre(g, i);
        x("xdotool mousemove " + std::to_string(cx) + " " + std::to_string(cy) + " click 1");
    }
    void keys(const std::string &id, const std::string &k) {
        x("xdotool windowfocus --sync " + id);
        x("xdotool key " + k);
    }
    // Opens the "Juego" menu by its access key, then picks an item by keys.
    void juego_menu(const std::string &id, const std::string &k) { keys(id, "alt+j " + k); }
    // Raw RGB pixels of the whole screen.
    QByteArray screen() { return QByteArray::fromStdString(x("import -window root -depth 8 rgb:-")); }
    QByteArray window_pixels(const std::string &id) {
        return QByteArray::fromStdString(x("import -window " + id + " -depth 8 rgb:-"));
    }
    // The window's pixels once two captures in a row agree.
    QByteArray settled_pixels(const std::string &id, int expected_bytes) {
        QByteArray last, now;
        wait_until([&] {
            now = window_pixels(id);
            const bool settled = now.size() == expected_bytes && now == last;
            last = now;
            return settled;
        });
        return now;
    }
    static QByteArray cell_pixels(const QByteArray &screen, const Geometry &g, int i) {
        auto [cx, cy] = cell_centre(g, i);
        QByteArray out;
        for (int y = cy - 20; y < cy + 20; ++y) out += screen.mid((y * 1024 + cx - 20) * 3, 40 * 3);
        return out;
    }
    // The bottom strip of a main window, where the status text is printed.
    QByteArray strip_pixels(const Geometry &g) {
        const QByteArray shot = screen();
        QByteArray out;
        for (int y = g.y + g.h - 22; y < g.y + g.h - 2; ++y) out += shot.mid((y * 1024 + g.x) * 3, g.w * 3);
        return out;
    }
};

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

// Plays a whole game with the mouse, learning the faces from the screen, and
// enters the result; the next run shows the same ranking.
TEST_F(Desktop, RankingWrittenByOneRunIsShownByTheNext) {
    constexpr int kRankingBytes = 303 * 268 * 3;
    QByteArray shown_after_game;
    {
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        const Geometry g = geometry(ids[0]);
        const QByteArray strip_before = strip_pixels(g);
        keys(ids[0], "F2");
        ASSERT_TRUE(wait_until([&] { return strip_pixels(g) != strip_before; })) << "F2 printed nothing";
        const QByteArray back = cell_pixels(screen(), g, 0);

        // Turn over two cells at a time and note their faces.
        QMap<QByteArray, std::vector<int>> faces;
        std::vector<bool> found(40, false);
        for (int k = 0; k < 20; ++k) {
            click_cell(g, 2 * k);
            click_cell(g, 2 * k + 1);
            QByteArray shot, a, b;
            ASSERT_TRUE(wait_until([&] {
                shot = screen();
                a = cell_pixels(shot, g, 2 * k);
                b = cell_pixels(shot, g, 2 * k + 1);
                return a != back && b != back;
            })) << "cells "
                << 2 * k << " and " << 2 * k + 1 << " did not turn over";
            faces[QCryptographicHash::hash(a, QCryptographicHash::Md5)].push_back(2 * k);
            faces[QCryptographicHash::hash(b, QCryptographicHash::Md5)].push_back(2 * k + 1);
            if (a == b) found[2 * k] = found[2 * k + 1] = true;
        }
        ASSERT_EQ(faces.size(), 20) << "could not tell the twenty faces apart";
        for (const auto &cells : faces) {
            ASSERT_EQ(cells.size(), 2u);
            if (found[cells[0]]) continue;
            click_cell(g, cells[0]);
            click_cell(g, cells[1]);
        }
        // The end of the game: the message, the name prompt, the ranking.
        ASSERT_TRUE(wait_windows("Nifo", 2)) << "no end-of-game message";
        std::string message;
        for (const auto &id : windows("Nifo"))
            if (id != ids[0]) message = id;
        ASSERT_TRUE(wait_focus(message));
        x("xdotool key Return");
        const auto prompt = windows("Nombre");
        ASSERT_EQ(prompt.size(), 1u);
        ASSERT_TRUE(wait_focus(prompt[0]));
        x("xdotool type --delay 20 Ana");
        x("xdotool key Return");
        const auto ranking = windows("Ranking");
        ASSERT_EQ(ranking.size(), 1u);
        shown_after_game = settled_pixels(ranking[0], kRankingBytes);
        ASSERT_TRUE(wait_focus(ranking[0]));
        x("xdotool key Return");
        ASSERT_TRUE(wait_windows("Ranking", 0));
        game.stop(SIGTERM);
    }
    QSettings file(QString::fromStdString(env["XDG_CONFIG_HOME"]) + "/nifo/nifo.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("rank/nombre0").toString(), "Ana");
    EXPECT_GE(rt::text_to_int16(file.value("rank/puntaje0").toString().toStdString()), 2000);

    Child next = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    juego_menu(ids[0], "Down Return");  // "Ranking ..."
    const auto ranking = windows("Ranking");
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_TRUE(wait_until([&] { return window_pixels(ranking[0]) == shown_after_game; }))
        << "the next run shows another table";
}

// ---- a killed writer never leaves a torn ranking ----

TEST(RankingFile, SurvivesSigkillWhileBeingWritten) {
    QTemporaryDir config;
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        Child writer = spawn({RANK_WRITER_BIN}, {{"XDG_CONFIG_HOME", config.path().toStdString()}});
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + rng() % 120));
        writer.stop(SIGKILL);

        // Load the file as the game does, from a copy in a fresh folder.
        QTemporaryDir check;
        QDir().mkpath(check.path() + "/nifo");
        const QString ini = config.path() + "/nifo/nifo.ini";
        if (!QFile::exists(ini)) continue;  // killed before its first write
        ASSERT_TRUE(QFile::copy(ini, check.path() + "/nifo/nifo.ini"));
        qputenv("XDG_CONFIG_HOME", check.path().toUtf8());
        rt::IniSettingsStore store("nifo");
        int previous = 32767;
        for (int i = 0; i < 5; ++i) {
            const auto score = rt::try_text_to_int16(store.read("rank", QString("puntaje%1").arg(i), "").toStdString());
            ASSERT_TRUE(score.has_value()) << "round " << round << " row " << i;
            EXPECT_LE(*score, previous);
            previous = *score;
            EXPECT_TRUE(store.read("rank", QString("nombre%1").arg(i), "").startsWith("Jugadora"));
        }
    }
}

// ---- sound on a real sound server ----

struct Sound : Desktop {
    SoundServer pulse;

    void SetUp() override {
        Desktop::SetUp();
        ASSERT_TRUE(pulse.start(env, path("pulse.log")))
            << "the sound server did not start: " << read_file(path("pulse.log"));
    }
    // Starts a game and turns over one card; the loudest sample heard within
    // the time after it, stopping early once one is louder than enough.
    int reveal_one(const std::string &program, int enough, std::chrono::milliseconds listen) {
        Child game = start_game(program);
        const auto ids = windows("Nifo");
        if (ids.size() != 1) return -1;
        keys(ids[0], "F2");
        const size_t before = pulse.mark();
        click_cell(geometry(ids[0]), 0);
        int peak = 0;
        wait_until(
            [&] {
                peak = pulse.loudest_since(before);
                return peak > enough;
            },
            listen);
        return peak;
    }
};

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

}  // namespace
