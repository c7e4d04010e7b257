// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <QAccessible>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <set>

#include "form1_fixture.h"
#include "ui/form3.h"
#include "ui/sound.h"

namespace {

// A backend that plays only files that exist, and records what it did.
class RecordingBackend final : public ui::SoundBackend {
public:
    bool play_file(const std::string &path) override {
        const bool ok = QFile::exists(QString::fromStdString(path));
        log.push_back(ok ? "play " + path.substr(path.rfind('/') + 1) : "missing");
        return ok;
    }
    void play_alert() override { log.push_back("alert"); }
    void cancel() override { log.push_back("cancel"); }
    std::vector<std::string> log;
};

class SyncPlayer final : public ui::CuePlayer {
public:
    explicit SyncPlayer(ui::SoundBackend &b) : backend(b) {}
    void play(ui::Cue cue) override { ui::play_cue(backend, cue); }
    ui::SoundBackend &backend;
};

TEST(SoundCues, MissingFilesFallBackAsEachCueShould) {
    QTemporaryDir folder;
    RecordingBackend backend;
    SyncPlayer player(backend);
    ui::SoundCues cues(player, folder.path());
    using Log = std::vector<std::string>;

    cues.play_turn_cue();  // missing turn cue: silence
    cues.play_pair_cue();  // missing pair cue: the desktop's alert sound
    EXPECT_EQ(backend.log, (Log{"cancel", "cancel", "alert"}));

    // Something in a cue's place that is no file is never handed to the sound
    // library, which would block reading it: it counts as missing.
    for (const char *name : {"/turn.wav", "/Sound005.wav"})
        ASSERT_EQ(mkfifo(QFile::encodeName(folder.path() + name).constData(), 0600), 0);
    backend.log.clear();
    cues.play_turn_cue();
    cues.play_pair_cue();
    EXPECT_EQ(backend.log, (Log{"cancel", "cancel", "alert"}));

    for (const char *name : {"/turn.wav", "/Sound005.wav"}) {
        QFile::remove(folder.path() + name);
        QFile f(folder.path() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    backend.log.clear();
    cues.play_turn_cue();
    cues.play_pair_cue();  // each new cue cuts off the one before
    EXPECT_EQ(backend.log, (Log{"cancel", "play turn.wav", "cancel", "play Sound005.wav"}));
}

// The background player hands every cue to the worker, the latest winning,
// and the caller never waits for the backend.
class SlowBackend final : public ui::SoundBackend {
public:
    static inline std::atomic<int> played{0};
    static inline std::atomic<bool> release{false};
    bool play_file(const std::string &) override {
        // Bounded: a player that never lets go fails the test instead of hanging it.
        for (int i = 0; i < 5000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++played;
        return true;
    }
    void play_alert() override {}
    void cancel() override {}
};

TEST(BackgroundCuePlayer, CallerNeverWaitsForTheSound) {
    SlowBackend::played = 0;
    SlowBackend::release = false;
    {
        ui::BackgroundCuePlayer player(
            []() -> std::unique_ptr<ui::SoundBackend> { return std::make_unique<SlowBackend>(); });
        for (int i = 0; i < 100; ++i)
            player.play({NIFO_CUES_DIR "/turn.wav", false});  // returns while the backend is stuck
        SlowBackend::release = true;
        for (int i = 0; i < 5000 && SlowBackend::played == 0; ++i) QTest::qWait(1);
    }
    EXPECT_GE(SlowBackend::played.load(), 1);
    EXPECT_LE(SlowBackend::played.load(), 2);  // waiting cues were replaced by the newest
}

// The worker is started by the first cue: a game that plays none has no
// thread for sound, and its end waits for nothing.
TEST(BackgroundCuePlayer, StartsItsWorkerWithTheFirstCue) {
    // The threads that came since `before`, by id: one that ends meanwhile does not count.
    auto threads = [] {
        const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return QSet<QString>(ids.begin(), ids.end());
    };
    SlowBackend::played = 0;
    SlowBackend::release = true;
    {
        const auto before = threads();
        ui::BackgroundCuePlayer player(
            []() -> std::unique_ptr<ui::SoundBackend> { return std::make_unique<SlowBackend>(); });
        EXPECT_TRUE(threads().subtract(before).isEmpty());
        player.play({NIFO_CUES_DIR "/turn.wav", false});
        EXPECT_EQ(threads().subtract(before).size(), 1);
        for (int i = 0; i < 5000 && SlowBackend::played == 0; ++i) QTest::qWait(1);
    }
    EXPECT_EQ(SlowBackend::played.load(), 1);
}

// A sound server that has stopped answering keeps the worker in the sound
// library; the player's end, and with it the program's exit, does not wait.
TEST(BackgroundCuePlayer, AStuckBackendDoesNotHoldTheEnd) {
    SlowBackend::played = 0;
    SlowBackend::release = false;
    QElapsedTimer ending;
    {
        ui::BackgroundCuePlayer player(
            []() -> std::unique_ptr<ui::SoundBackend> { return std::make_unique<SlowBackend>(); });
        player.play({NIFO_CUES_DIR "/turn.wav", false});
        ending.start();
    }
    EXPECT_LT(ending.elapsed(), 1000);
    SlowBackend::release = true;  // lets the left-behind worker finish
}

// ---- link labels ----

using LinkTest = Form1Fixture;

// Counts the font changes of a widget: each write of the underline is one.
struct FontWrites : QObject {
    explicit FontWrites(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::FontChange) ++count;
        return false;
    }
    int count = 0;
};

TEST_F(LinkTest, UnderlineFollowsTheMouseAndIsWrittenOnlyOnChange) {
    widgets::LinkLabel &link = form->Label2();
    FontWrites writes(&link);
    auto move_to = [&](QWidget *w, QPoint p) { QTest::mouseMove(w, p); };
    const QPoint bare = form->surface().mapFrom(form.get(), form->surface().rect().center()) + QPoint(0, 150);
    // The board's own surface lies there, between the cells.
    QWidget *surface = form->surface().childAt(bare);
    ASSERT_NE(dynamic_cast<widgets::Surface *>(surface), nullptr);

    EXPECT_FALSE(link.underlined());
    move_to(&link, link.rect().center());
    EXPECT_TRUE(link.underlined());
    move_to(&link, link.rect().center() + QPoint(3, 0));  // already underlined: no write
    EXPECT_EQ(writes.count, 1);

    // Straight onto another control: stays underlined.
    for (QWidget *other : std::vector<QWidget *>{&form->img(20), &form->mensaje(), &form->lblpuntos()}) {
        move_to(other, other->rect().center());
        EXPECT_TRUE(link.underlined());
    }
    move_to(surface, surface->mapFrom(&form->surface(), bare));  // the window's bare surface: plain again
    EXPECT_FALSE(link.underlined());
    move_to(surface, surface->mapFrom(&form->surface(), bare + QPoint(5, 5)));
    EXPECT_EQ(writes.count, 2);
}

TEST_F(LinkTest, ClickOpensTheLabelsAddressWithoutPausingTheGame) {
    key(Qt::Key_F2);
    QTest::mouseClick(&form->Label2(), Qt::LeftButton);
    EXPECT_EQ(opener.opened, QStringList{"http://www.example.com"});
    form->Label2().setText("otra.example.org");
    QTest::mouseClick(&form->Label2(), Qt::LeftButton);
    EXPECT_EQ(opener.opened.last(), "http://otra.example.org");
    EXPECT_FALSE(g().pausado());
    EXPECT_TRUE(g().Timer2().enabled());
    EXPECT_EQ(form->Label2().cursor().shape(), Qt::UpArrowCursor);
}

// Straight to the widget: this platform's pointer may be over another window.
void send_mouse(QWidget *w, QEvent::Type type, Qt::MouseButton button) {
    const QPointF pos = w->rect().center();
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, type == QEvent::MouseButtonPress ? button : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The about window's link without a mouse: Tab reaches it, Enter and Space
// open it; the main window's link stays out of the keyboard's way.
TEST_F(LinkTest, TheAboutLinkIsReachedByTabAndOpenedByEnterOrSpace) {
    EXPECT_EQ(form->Label2().focusPolicy(), Qt::NoFocus);
    fakes::ModalScript script({[&](QWidget *w) {
        auto *about = dynamic_cast<ui::Form3 *>(w);
        ASSERT_NE(about, nullptr);
        QTest::keyClick(about, Qt::Key_Tab);
        EXPECT_TRUE(about->Label2().hasFocus());
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(&about->Label2());
        EXPECT_EQ(link->role(), QAccessible::Link);
        EXPECT_TRUE(link->state().focusable);
        QTest::keyClick(&about->Label2(), Qt::Key_Return);
        QTest::keyClick(&about->Label2(), Qt::Key_Space);
        about->close();
    }});
    form->acerca_Click();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened[0], "http://" + ui::web_address());
}

TEST_F(LinkTest, AboutWindowIsMadeAfreshAndTheClockRunsOn) {
    key(Qt::Key_F2);
    bool underlined_first = false, plain_second = false, clock_ran = false;
    QString title;
    QSize size;
    fakes::ModalScript script({
        [&](QWidget *w) {
            auto *about = dynamic_cast<ui::Form3 *>(w);
            ASSERT_NE(about, nullptr);
            title = about->windowTitle();
            EXPECT_EQ(about->windowIcon().cacheKey(), form->windowIcon().cacheKey());
            size = about->size();
            send_mouse(&about->Label2(), QEvent::MouseMove, Qt::NoButton);
            underlined_first = about->Label2().underlined();
            send_mouse(&about->Label2(), QEvent::MouseButtonPress, Qt::LeftButton);
            send_mouse(&about->Label2(), QEvent::MouseButtonRelease, Qt::LeftButton);
            const QString before = form->lbltime().text();
            clock.advance_ms(3000);
            timers.t2.fire();  // the main window's timers keep running
            clock_ran = form->lbltime().text() != before;
            about->close();
        },
        [&](QWidget *w) {
            plain_second = !dynamic_cast<ui::Form3 *>(w)->Label2().underlined();
            w->close();
        },
    });
    form->acerca_Click();
    form->acerca_Click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(title, "Acerca de Nifo");
    EXPECT_EQ(size, QSize(312, 103));
    EXPECT_TRUE(underlined_first);
    EXPECT_TRUE(plain_second);
    EXPECT_TRUE(clock_ran);
    EXPECT_EQ(opener.opened, QStringList{"http://www.example.com"});
}

TEST(HandCursor, HotSpotAtTheTopLeft) {
    const QCursor c = ui::hand_cursor();
    EXPECT_EQ(c.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(c.pixmap().size(), QSize(32, 32));
}

// ---- the two wave files made at build time ----

struct Wave {
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

Wave read_wave(const QString &path) {
    QFile f(path);
    Wave w;
    if (!f.open(QIODevice::ReadOnly)) return w;
    const QByteArray d = f.readAll();
    auto u16 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(d[at]) | static_cast<unsigned char>(d[at + 1]) << 8);
    };
    auto u32 = [&](int at) { return u16(at) | u16(at + 2) << 16; };
    if (d.size() < 44 || d.left(4) != "RIFF" || d.mid(8, 8) != "WAVEfmt " || d.mid(36, 4) != "data") return w;
    w.channels = u16(22);
    w.rate = u32(24);
    w.bits = u16(34);
    const int bytes = u32(40);
    for (int i = 0; i + 1 < bytes && 44 + i + 1 < d.size(); i += 2)
        w.samples.push_back(static_cast<std::int16_t>(u16(44 + i)));
    return w;
}

TEST(CueFiles, ASoftTurnAndABrighterLongerPairCue) {
    struct Case {
        const char *file;
        int min_ms, max_ms;
    } cases[] = {{"turn.wav", 100, 200}, {"Sound005.wav", 400, 700}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const Wave w = read_wave(QStringLiteral(NIFO_CUES_DIR "/") + c.file);
        ASSERT_EQ(w.channels, 1);
        ASSERT_EQ(w.bits, 16);
        const int ms = static_cast<int>(w.samples.size() * 1000 / static_cast<std::size_t>(w.rate));
        EXPECT_GE(ms, c.min_ms);
        EXPECT_LE(ms, c.max_ms);
        int peak = 0;
        for (auto s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 3000);                       // heard
        EXPECT_LT(peak, 32767);                      // not clipped
        EXPECT_LT(std::abs(w.samples.back()), 200);  // ends without a click
    }
}

}  // namespace
