// The built program itself, under an X server and a sound server that the
// tests start on their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/qt/settings.h"
#include "runtime/text.h"

using namespace std::chrono_literals;

namespace {

// ---- processes ----

struct Child {
    pid_t pid = -1;
    Child() = default;
    Child(Child &&o) noexcept : pid(std::exchange(o.pid, -1)) {}
    Child &operator=(Child &&o) noexcept {
        if (this != &o) {
            kill_now();
            pid = std::exchange(o.pid, -1);
        }
        return *this;
    }
    // Waits up to the given time; the exit status, or nothing if still running.
    std::optional<int> wait_for(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() > end) return std::nullopt;
            std::this_thread::sleep_for(10ms);
        }
    }
    bool running() const { return pid > 0 && kill(pid, 0) == 0 && !zombie(); }
    bool zombie() const {
        QFile f(QString("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly)) return true;
        const QByteArray s = f.readAll();
        return s.mid(s.lastIndexOf(')') + 2, 1) == "Z";
    }
    void kill_now(int sig = SIGKILL) {
        if (pid <= 0) return;
        kill(pid, sig);
        int status;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    ~Child() { kill_now(); }
};

Child spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
            const char *out = "/dev/null") {
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        for (const auto &[k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        const int fd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char *> args;
        for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    return c;
}

// Runs a command to its end and returns what it printed.
std::string run(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// ---- the test's own X server and folders ----

struct Desktop : ::testing::Test {
    QTemporaryDir home;
    Child xvfb;
    std::string display;
    std::map<std::string, std::string> env;

    void SetUp() override {
        for (int n = 90 + getpid() % 400;; ++n) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QString("/tmp/.X%1-lock").arg(n)))
                continue;
            display = std::string(":").append(std::to_string(n));
            xvfb = spawn({"Xvfb", display, "-nolisten", "tcp", "-screen", "0", "1024x768x24"}, {},
                         (home.path() + "/xvfb.log").toUtf8().constData());
            for (int i = 0; i < 500 && !QFile::exists(QString("/tmp/.X11-unix/X%1").arg(n)); ++i)
                std::this_thread::sleep_for(10ms);
            ASSERT_TRUE(xvfb.running()) << "Xvfb did not start on " << display << ": "
                                        << run("cat " + home.path().toStdString() + "/xvfb.log");
            break;
        }
        QDir(home.path()).mkpath("runtime");
        QDir(home.path()).mkpath("config");
        chmod((home.path() + "/runtime").toUtf8().constData(), 0700);
        env = {{"DISPLAY", display},
               {"XDG_RUNTIME_DIR", (home.path() + "/runtime").toStdString()},
               {"XDG_CONFIG_HOME", (home.path() + "/config").toStdString()},
               {"QT_QPA_PLATFORM", "xcb"},
               {"HOME", home.path().toStdString()}};
    }

    std::string x(const std::string &command) { return run("DISPLAY=" + display + " " + command + " 2>/dev/null"); }

    Child start_game(const std::string &program = NIFO_BIN) {
        return spawn({program}, env, (home.path() + "/nifo.log").toUtf8().constData());
    }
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
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Geometry geometry(const std::string &id) {
        Geometry g;
        const std::string out = x("xdotool getwindowgeometry --shell " + id);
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
    // Opens the "Juego" menu with the mouse, then picks an item by keys.
    void juego_menu(const std::string &id, const std::string &k) {
        const Geometry g = geometry(id);
        x("xdotool mousemove " + std::to_string(g.x + 20) + " " + std::to_string(g.y + (g.h - 494) / 2) + " click 1");
        std::this_thread::sleep_for(300ms);
        x("xdotool key " + k);
    }
    // Raw RGB pixels of the whole screen.
    QByteArray screen() { return QByteArray::fromStdString(x("import -window root -depth 8 rgb:-")); }
    QByteArray window_pixels(const std::string &id) {
        return QByteArray::fromStdString(x("import -window " + id + " -depth 8 rgb:-"));
    }
    static QByteArray cell_pixels(const QByteArray &screen, const Geometry &g, int i) {
        auto [cx, cy] = cell_centre(g, i);
        QByteArray out;
        for (int y = cy - 20; y < cy + 20; ++y) out += screen.mid((y * 1024 + cx - 20) * 3, 40 * 3);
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

    first.kill_now(SIGKILL);
    Child third = start_game();
    EXPECT_EQ(windows("Nifo").size(), 1u);
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(third.running());

    // "Salir" ends the program with status 0.
    juego_menu(windows("Nifo")[0], "Up Return");  // "Salir", the last item
    EXPECT_EQ(third.wait_for(5s), std::optional<int>(0));
}

// Plays a whole game with the mouse, learning the faces from the screen, and
// enters the result; the next run shows the same ranking.
TEST_F(Desktop, RankingWrittenByOneRunIsShownByTheNext) {
    QByteArray shown_after_game;
    {
        Child game = start_game();
        const auto ids = windows("Nifo");
        ASSERT_EQ(ids.size(), 1u);
        const Geometry g = geometry(ids[0]);
        keys(ids[0], "F2");
        std::this_thread::sleep_for(300ms);

        // Turn over two cells at a time and note their faces.
        QMap<QByteArray, std::vector<int>> faces;
        std::vector<bool> found(40, false);
        for (int k = 0; k < 20; ++k) {
            click_cell(g, 2 * k);
            click_cell(g, 2 * k + 1);
            std::this_thread::sleep_for(150ms);
            const QByteArray shot = screen();
            const QByteArray a = cell_pixels(shot, g, 2 * k), b = cell_pixels(shot, g, 2 * k + 1);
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
        ASSERT_FALSE(windows("Nifo", 5).empty());
        std::this_thread::sleep_for(300ms);
        x("xdotool key Return");
        const auto prompt = windows("Nombre");
        ASSERT_EQ(prompt.size(), 1u);
        x("xdotool windowactivate --sync " + prompt[0]);
        x("xdotool type --delay 20 Ana");
        x("xdotool key Return");
        const auto ranking = windows("Ranking");
        ASSERT_EQ(ranking.size(), 1u);
        std::this_thread::sleep_for(300ms);
        shown_after_game = window_pixels(ranking[0]);
        x("xdotool key Return");
        std::this_thread::sleep_for(200ms);
        game.kill_now(SIGTERM);
    }
    QSettings file(QString::fromStdString(env["XDG_CONFIG_HOME"]) + "/nifo/nifo.ini", QSettings::IniFormat);
    EXPECT_EQ(file.value("rank/nombre0").toString(), "Ana");
    EXPECT_GE(rt::text_to_int16(file.value("rank/puntaje0").toString().toStdString()), 2000);

    Child next = start_game();
    const auto ids = windows("Nifo");
    ASSERT_EQ(ids.size(), 1u);
    juego_menu(ids[0], "Down Down Return");  // "Ranking ..."
    const auto ranking = windows("Ranking");
    ASSERT_EQ(ranking.size(), 1u);
    std::this_thread::sleep_for(300ms);
    const QByteArray shown_next_run = window_pixels(ranking[0]);
    EXPECT_EQ(shown_next_run.size(), 303 * 268 * 3);
    EXPECT_TRUE(shown_next_run == shown_after_game) << "the next run shows another table";
}

// ---- a killed writer never leaves a torn ranking ----

TEST(RankingFile, SurvivesSigkillWhileBeingWritten) {
    QTemporaryDir config;
    std::mt19937 rng(7);
    for (int round = 0; round < 25; ++round) {
        Child writer = spawn({RANK_WRITER_BIN}, {{"XDG_CONFIG_HOME", config.path().toStdString()}});
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + rng() % 120));
        writer.kill_now(SIGKILL);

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
    Child pulse;
    std::thread drain;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::vector<std::int16_t> samples;

    void SetUp() override {
        Desktop::SetUp();
        const std::string runtime = env["XDG_RUNTIME_DIR"];
        const std::string fifo = runtime + "/out.fifo";
        pulse = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                       "--load=module-pipe-sink sink_name=pipe file=" + fifo +
                           " format=s16le rate=22050 channels=1 use_system_clock_for_timing=yes",
                       "--load=module-native-protocol-unix"},
                      env, (home.path() + "/pulse.log").toUtf8().constData());
        for (int i = 0; i < 500 && !QFile::exists(QString::fromStdString(fifo)); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(QFile::exists(QString::fromStdString(fifo))) << "the sound server did not start";
        // Drained from the server's start, so that it never stalls.
        drain = std::thread([this, fifo] {
            const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            std::int16_t buf[4096];
            while (!stop) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n > 0) {
                    std::lock_guard lock(mutex);
                    samples.insert(samples.end(), buf, buf + n / 2);
                } else {
                    std::this_thread::sleep_for(5ms);
                }
            }
            close(fd);
        });
        for (int i = 0; i < 500 && !QFile::exists(QString::fromStdString(runtime + "/pulse/native")); ++i)
            std::this_thread::sleep_for(10ms);
    }
    void TearDown() override {
        stop = true;
        if (drain.joinable()) drain.join();
        pulse.kill_now(SIGTERM);
    }
    size_t mark() {
        std::lock_guard lock(mutex);
        return samples.size();
    }
    int loudest_since(size_t from) {
        std::lock_guard lock(mutex);
        int peak = 0;
        for (size_t i = from; i < samples.size(); ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        return peak;
    }
    // Starts a game and turns over one card; the loudest sample heard after it.
    int reveal_one(const std::string &program) {
        Child game = start_game(program);
        const auto ids = windows("Nifo");
        if (ids.size() != 1) return -1;
        keys(ids[0], "F2");
        std::this_thread::sleep_for(1000ms);  // let the sound server settle
        const size_t before = mark();
        click_cell(geometry(ids[0]), 0);
        std::this_thread::sleep_for(1000ms);
        return loudest_since(before);
    }
};

TEST_F(Sound, ARevealIsHeardAndSilentWithoutItsFile) {
    EXPECT_GT(reveal_one(NIFO_BIN), 1000);

    // The same program in a folder of its own without "turn.wav".
    const QString folder = home.path() + "/bare";
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(NIFO_BIN, folder + "/nifo"));
    QFile::setPermissions(folder + "/nifo", QFile::ExeOwner | QFile::ReadOwner);
    ASSERT_TRUE(QFile::copy(QStringLiteral(NIFO_PAIR_CUE), folder + "/Sound005.wav"));
    const int peak = reveal_one((folder + "/nifo").toStdString());
    EXPECT_GE(peak, 0);
    EXPECT_LT(peak, 50);
}

}  // namespace
