// SPDX-License-Identifier: GPL-3.0-or-later
#include <QKeyEvent>
#include <QMenuBar>
#include <QSet>
#include <cmath>
#include <csignal>

#include "form1_fixture.h"
#include "runtime/error.h"
#include "runtime/qt/timer.h"
#include "support/game_seam.h"
#include "support/wakeups.h"

namespace {

using Form1Test = Form1Fixture;

// Before F2 the board is inert: every cell click leaves the backs in place and plays no cue.
TEST_F(Form1Test, StartsWithBacksAndTheStartMessageAndRefusesClicks) {
    EXPECT_EQ(form->windowTitle(), "Nifo");
    EXPECT_EQ(form->centralWidget()->size(), QSize(649, 494));
    EXPECT_TRUE(all_backs());
    EXPECT_EQ(form->mensaje().printed(), QStringList{"Pulse F2 para iniciar un nuevo juego"});
    EXPECT_EQ(form->lblpuntos().text(), "0");
    EXPECT_EQ(form->lbltime().text(), "");
    EXPECT_TRUE(form->lblpausa().isHidden());
    for (int i = 0; i < 40; ++i) click(i);
    EXPECT_TRUE(all_backs());
    EXPECT_TRUE(cue_files().empty());
    // The ranking was read at start-up, in its order.
    EXPECT_EQ(store.reads, (QStringList{"nombre0", "puntaje0", "nombre1", "puntaje1", "nombre2", "puntaje2", "nombre3",
                                        "puntaje3", "nombre4", "puntaje4"}));
}

TEST_F(Form1Test, FixedWindowWithoutMaximise) {
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
}

// The F2 in the new-game caption is text only: the action carries no shortcut.
TEST_F(Form1Test, MenusHaveTheirCaptions) {
    QStringList menus;
    for (QAction *a : form->menuBar()->actions()) menus.append(a->text());
    EXPECT_EQ(menus, (QStringList{"&Juego", "Ayuda"}));
    QStringList items;
    // Items of the first menu, with each separator recorded as "-".
    for (QAction *a : form->menuBar()->actions().first()->menu()->actions())
        items.append(a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(items, (QStringList{"Nuevo Juego (F2)", "Ranking ...", "-", "Salir"}));
    EXPECT_NE(form->menu_action("Acerca de.."), nullptr);
    EXPECT_TRUE(form->menu_action("Nuevo Juego (F2)")->shortcut().isEmpty());
}

TEST_F(Form1Test, CellsStandInTheirGridPlaces) {
    // The first 25 in rows of five, then down the sixth column and up the
    // seventh and the eighth: 56 pixels a side, 80 from one to the next.
    const struct {
        int cell, row, column;
    } places[] = {{0, 0, 0}, {4, 0, 4}, {5, 1, 0}, {24, 4, 4}, {25, 0, 5}, {29, 4, 5},
                  {30, 4, 6}, {34, 0, 6}, {35, 4, 7}, {39, 0, 7}};
    // A cell's box has its corner at x = 16 + 80 × column and y = 32 + 80 × row, so cell 30, at
    // row 4 and column 6, sits at (496, 352), 56 by 56.
    for (const auto &p : places)
        EXPECT_EQ(form->img(p.cell).geometry(), QRect(16 + 80 * p.column, 32 + 80 * p.row, 56, 56)) << "cell " << p.cell;
    // The set also covers the cells not listed above: any two cells with the same box make it
    // smaller than 40.
    QSet<QRect> taken;
    for (int i = 0; i < 40; ++i) taken.insert(form->img(i).geometry());
    EXPECT_EQ(taken.size(), 40) << "two cells share a place";
}

TEST_F(Form1Test, PauseLabelIsCentredByTheOuterWidth) {
    form->set_pause_label_visible(true);  // measured and placed when first shown
    // The expected x uses the frame width, which includes the window decoration, not just the
    // client area.
    const int expected = (form->frameGeometry().width() - form->lblpausa().width()) / 2;
    EXPECT_EQ(form->lblpausa().x(), expected);
    EXPECT_EQ(form->lblpausa().y(), 168);
    EXPECT_GT(form->lblpausa().width(), 100);  // sized to "PAUSA"
}

// Each pass first sets the score to 123 through the seam, so finding it at 0 proves that this key
// press, and not an earlier one, started the game.
TEST_F(Form1Test, F2WithAnyModifierStartsAGame) {
    for (auto mods : {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier}) {
        form->mensaje().clear();
        game::TestSeam::set_puntos(g(), 123);
        key(Qt::Key_F2, mods);
        EXPECT_EQ(form->mensaje().printed(), QStringList{"F10-Pausa    F2-Nuevo Juego"});
        EXPECT_EQ(g().puntos(), 0);
        EXPECT_EQ(form->lbltime().text(), "0:0:0");
        // Timer2 is the clock timer: it drives the time label that a new game resets to "0:0:0".
        EXPECT_TRUE(g().Timer2().enabled());
    }
    form->menu_action("Nuevo Juego (F2)")->trigger();
    EXPECT_TRUE(g().habilitado());
}

// Pausing with Shift held shows that the modifier does not matter; each t3 fire toggles the pause
// label, which is the blink.
TEST_F(Form1Test, F10PausesAndResumesWithCaptionAndBlink) {
    key(Qt::Key_F2);
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(form->windowTitle(), "Nifo (En pausa)");
    EXPECT_FALSE(form->lblpausa().isHidden());
    timers.t3.fire();
    EXPECT_TRUE(form->lblpausa().isHidden());
    timers.t3.fire();
    EXPECT_FALSE(form->lblpausa().isHidden());
    // A click on a paused board reveals nothing and plays no cue.
    click(0);
    EXPECT_TRUE(cue_files().empty());
    key(Qt::Key_F10);
    EXPECT_EQ(form->windowTitle(), "Nifo");
    EXPECT_TRUE(form->lblpausa().isHidden());
}

TEST_F(Form1Test, HeldKeyActsOnceOnItsFinalRelease) {
    key(Qt::Key_F2);
    for (int i = 0; i < 5; ++i) {
        // Marked as auto-repeat, the release stands for a held key; the form ignores these, so
        // only the final plain release toggles pause.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier, QString(), /*autorep=*/true);
        QApplication::sendEvent(form.get(), &repeat);
    }
    EXPECT_FALSE(g().pausado());
    key(Qt::Key_F10);
    EXPECT_TRUE(g().pausado());
}

// The first card and a non-matching second are shown before the flip-back wait.
TEST_F(Form1Test, ClickDuringTheFlipBackWaitTurnsTheCardsBack) {
    key(Qt::Key_F2);
    auto [a, b] = cells_of(0);
    const int other = cells_of(1).first;
    click(a);
    click(other);
    EXPECT_EQ(form->img(other).picture(), &form->pictures().icono(1));
    EXPECT_EQ(cue_files(), (std::vector<std::string>{"turn.wav", "turn.wav"}));
    // No cue is played for settling the failed turn, only the turn cue for b.
    click(b);  // settles the failed turn, then reveals b as a first card
    EXPECT_EQ(form->img(a).picture(), &form->back_picture());
    EXPECT_EQ(form->img(other).picture(), &form->back_picture());
    EXPECT_EQ(form->img(b).picture(), &form->pictures().icono(0));
    EXPECT_EQ(cue_files(), (std::vector<std::string>{"turn.wav"}));
}

TEST_F(Form1Test, CuesFollowTheClicks) {
    key(Qt::Key_F2);
    auto [a, b] = cells_of(2);
    const int c = cells_of(3).first;
    struct Step {
        int cell;
        std::vector<std::string> cues;
    } steps[] = {
        {a, {"turn.wav"}},      // first card
        {a, {}},                // refused: already face up
        {b, {"Sound005.wav"}},  // pair
        {a, {}},                // refused: found
        {c, {"turn.wav"}},      // first card
        {b, {}},                // refused
    };
    // cue_files empties the record on each call, so each step's list holds only the cues of its
    // own click.
    for (const auto &s : steps) {
        click(s.cell);
        EXPECT_EQ(cue_files(), s.cues) << "cell " << s.cell;
    }
    // With c up as a first card, a card of another pair makes a mismatch: only its turn cue plays.
    const int d = cells_of(4).first;
    click(d);  // mismatch
    EXPECT_EQ(cue_files(), (std::vector<std::string>{"turn.wav"}));
    key(Qt::Key_F10);  // paused board: nothing
    click(cells_of(5).first);
    EXPECT_TRUE(cue_files().empty());
    // The pair cue falls back to the alert sound; the turn cue does not.
    key(Qt::Key_F10);
    // This click first settles the pending mismatch of c and d, as a click during the flip-back
    // wait does, then shows a first card; the next click completes pair 6.
    click(cells_of(6).first);
    click(cells_of(6).second);
    ASSERT_EQ(player.played.size(), 2u);
    EXPECT_EQ(player.played[0].path, "/opt/nifo/turn.wav");
    EXPECT_FALSE(player.played[0].alert_fallback);
    EXPECT_EQ(player.played[1].path, "/opt/nifo/Sound005.wav");
    EXPECT_TRUE(player.played[1].alert_fallback);
}

TEST_F(Form1Test, AWholeGamePlayedWithTheMouse) {
    key(Qt::Key_F2);
    // The script is armed before play: its polling timer answers, in order, the end message, the
    // name prompt and the ranking window, all of which come up inside the last click.
    fakes::ModalScript script({accept_message, type_name("Ana"), press_aceptar});
    for (int p = 0; p < 20; ++p) {
        auto [a, b] = cells_of(p);
        click(a);
        clock.advance_ms(1000);
        // Each pair adds one second to the clock and one clock tick, so twenty pairs give
        // "0:0:20".
        timers.t2.fire();
        click(b);
    }
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.seen, (QStringList{"Nifo", "Nombre", "Ranking"}));
    EXPECT_EQ(form->lblpuntos().text(), "8000");
    EXPECT_EQ(form->lbltime().text(), "0:0:20");
    EXPECT_FALSE(g().Timer2().enabled());
    EXPECT_EQ(form->ranking_window().nombre(0).text(), "Ana");
    EXPECT_EQ(form->ranking_window().puntaje(0).text(), "8000");
    EXPECT_TRUE(form->ranking_window().isHidden());
    // Only a committed write reaches values, so this proves the ranking was saved.
    EXPECT_EQ(store.values.value("rank/puntaje0"), "8000");
    // The last pair's cue came after the dialogs.
    EXPECT_EQ(player.played.back().path, "/opt/nifo/Sound005.wav");
}

// A save that fails is told to the player at once, in words, before the
// ranking shows the row that is kept only in memory.
TEST_F(Form1Test, AFailedSaveIsToldToThePlayer) {
    // With a failing store every commit returns false and the store reports the full disk as its
    // save problem.
    store.failing = true;
    key(Qt::Key_F2);
    QString told;
    // Keeps the warning's text before closing it, to check its wording after play.
    auto read_warning = [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    };
    fakes::ModalScript script({accept_message, type_name("Ana"), read_warning, press_aceptar});
    for (int p = 0; p < 20; ++p) {
        click(cells_of(p).first);
        click(cells_of(p).second);
    }
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.seen, (QStringList{"Nifo", "Nombre", "Nifo", "Ranking"}));
    EXPECT_TRUE(told.startsWith("No se pudo guardar el ranking: el disco está lleno.")) << told.toStdString();
    EXPECT_EQ(form->ranking_window().nombre(0).text(), "Ana");  // kept in memory for the next try
}

TEST_F(Form1Test, PicturesAreDistinctAndShared) {
    const ui::Form2 &pics = form->pictures();
    QSet<QByteArray> faces;
    // Each face is compared by its raw ARGB32 bytes: two faces with the same pixels would collapse
    // into one set entry and leave fewer than 20.
    for (int n = 0; n < 20; ++n) {
        const QImage img = pics.icono(n).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(pics.icono(n).deviceIndependentSize(), QSizeF(56, 56));
        faces.insert(QByteArray(reinterpret_cast<const char *>(img.constBits()), img.sizeInBytes()));
        bool transparent = false;
        for (int y = 0; y < img.height() && !transparent; ++y)
            for (int x = 0; x < img.width() && !transparent; ++x) transparent = qAlpha(img.pixel(x, y)) < 255;
        // Every face has some see-through pixel, except face 12, which has none.
        EXPECT_EQ(transparent, n != 12) << "face " << n;
    }
    EXPECT_EQ(faces.size(), 20);
    const QImage back = pics.back().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x) ASSERT_EQ(qAlpha(back.pixel(x, y)), 255);

    key(Qt::Key_F2);
    auto [a, b] = cells_of(9);
    click(a);
    click(b);
    // A found pair shows one shared picture object, not two copies.
    EXPECT_EQ(form->img(a).picture(), form->img(b).picture());
    key(Qt::Key_F2);
    EXPECT_TRUE(all_backs());
}

// The pictures rendered when the program was built are those the renderer
// draws now, pixel for pixel; a size that was not built is rendered.
TEST(PrebuiltPictures, AreWhatTheRendererDrawsNow) {
    const auto built = ui::prebuilt_pictures();
    ASSERT_EQ(built.size(), 5u);
    for (const widgets::PrebuiltPicture &p : built) {
        SCOPED_TRACE(std::string(p.resource) + " at " + std::to_string(p.size));
        const QImage now = widgets::render_image(QString::fromLatin1(p.resource), p.size, 1.0)
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage kept = widgets::image_of(built, QString::fromLatin1(p.resource), p.size, 1.0);
        // Equal addresses prove that image_of wraps the built buffer in place.
        ASSERT_EQ(kept.constBits(), reinterpret_cast<const uchar *>(p.pixels));  // no copy
        EXPECT_EQ(kept, now);
    }
    // A scale that was built for is reused: at 2.0 the back is 112 by 112 pixels for 56 logical;
    // at 1.5 no built picture fits, so an 84-pixel one is rendered on demand, and a missing
    // resource gives a null image.
    const QImage sharp = widgets::image_of(built, QStringLiteral(":/back.svg"), 56, 2.0);
    EXPECT_EQ(sharp.size(), QSize(112, 112));
    EXPECT_EQ(sharp.deviceIndependentSize(), QSizeF(56, 56));
    EXPECT_EQ(sharp, widgets::render_image(QStringLiteral(":/back.svg"), 56, 2.0));
    const QImage rendered = widgets::image_of(built, QStringLiteral(":/back.svg"), 56, 1.5);
    EXPECT_EQ(rendered.size(), QSize(84, 84));
    EXPECT_EQ(rendered, widgets::render_image(QStringLiteral(":/back.svg"), 56, 1.5));
    EXPECT_TRUE(widgets::render_image(QStringLiteral(":/no-such.svg"), 56, 1.0).isNull());
}

TEST_F(Form1Test, SalirEndsTheEventLoopWithStatusZero) {
    int status = -1;
    // The trigger is queued so it runs inside exec; starting status at -1 makes a return that
    // never happens show as a failure.
    QTimer::singleShot(0, [&] { form->menu_action("Salir")->trigger(); });
    status = QApplication::exec();
    EXPECT_EQ(status, 0);
}

// With the real timers: once a game has ended the program sleeps, whether or
// not the game was paused and resumed on the way; no timer wakes it.
TEST(Idle, NoWakeUpsAfterAGameEnds) {
    for (bool paused_on_the_way : {false, true}) {
        SCOPED_TRACE(paused_on_the_way ? "paused and resumed" : "played straight");
        fakes::FakeClock clock;
        fakes::ScriptedRandom random;
        // Real Qt timers, so any tick comes from the event loop rather than from the test.
        rt::QtTimer t1, t2, t3;
        fakes::MemorySettings store;
        ranking::Module1 table;
        fakes::RecordingCuePlayer player;
        ui::SoundCues cues(player, "/x");
        fakes::RecordingOpener opener;
        ui::Form1 form({clock, random, t1, t2, t3, store, table, cues, opener});
        form.Form_Load();
        form.show();
        QTest::keyRelease(&form, Qt::Key_F2);
        if (paused_on_the_way) {
            QTest::keyRelease(&form, Qt::Key_F10);
            // Waits up to three seconds for the blink to hide the label, which proves the blink
            // timer ran before the game resumes.
            ASSERT_TRUE(support::process_until([&] { return form.lblpausa().isHidden(); }, 3000)) << "no blink";
            QTest::keyRelease(&form, Qt::Key_F10);
        }
        // A failed turn first, so that the flip-back timer has run too.
        for (int i = 1; i < 40; ++i)
            if (form.game().valor()[i] != form.game().valor()[0]) {
                QTest::mouseClick(&form.img(0), Qt::LeftButton);
                QTest::mouseClick(&form.img(i), Qt::LeftButton);
                break;
            }
        {
            fakes::ModalScript script({accept_message, type_name("Ana"), press_aceptar});
            // Clicks the cells in pair order; the first click also settles the pending failed turn
            // before revealing its card.
            for (int p = 0; p < 20; ++p)
                for (int i = 0; i < 40; ++i)
                    if (form.game().valor()[i] == p) QTest::mouseClick(&form.img(i), Qt::LeftButton);
        }
        ASSERT_EQ(form.game().pares(), 20);
        // Installed only after the game ends, so earlier ticks are not counted.
        support::TimerWakeups wakeups;
        support::process_for(1700);  // two blinks, three clock ticks, one flip-back
        EXPECT_EQ(wakeups.count, 0);
    }
}

// A run-time error raised behind any entry point from the toolkit is caught
// there: it is shown once in a message box captioned "Nifo" and the program
// ends with status 1.
struct EntryPoint {
    // what names the case in the trace; provoke drives the fixture into the fault; error is the
    // number the report must show.
    const char *what;
    std::function<void(Form1Fixture &)> provoke;
    int error;
};

// Inside the dying process, a 5 ms poll parented to the application answers the error box, first
// writing "box: title: text" to stderr, which is the line the matcher counts.
void answer_the_error_box() {
    auto *closer = new QTimer(qApp);
    QObject::connect(closer, &QTimer::timeout, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "box: %s: %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
            box->accept();
        }
    });
    closer->start(5);
}

// Exactly one report, in the box and on stderr.
class ReportedOnce : public ::testing::MatcherInterface<const std::string &> {
public:
    // The trailing space keeps error 1 from also matching a report of error 12.
    explicit ReportedOnce(int error) : box_("box: Nifo: Error " + std::to_string(error) + " ") {}
    bool MatchAndExplain(const std::string &err, ::testing::MatchResultListener *) const override {
        // The search is case sensitive, so "nifo: Error" does not match inside the box line with
        // its capital N: each needle counts a different report, and each must occur exactly once.
        return count(err, box_) == 1 && count(err, "nifo: Error") == 1;
    }
    void DescribeTo(std::ostream *os) const override { *os << "reports \"" << box_ << "\" once"; }

private:
    static int count(const std::string &text, const std::string &what) {
        int n = 0;
        // Searching again from one past each hit also counts overlapping occurrences.
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string box_;
};

::testing::Matcher<const std::string &> reported_once(int error) {
    // MakeMatcher takes ownership of the new interface object.
    return ::testing::MakeMatcher(new ReportedOnce(error));
}

using RunTimeError = Form1Fixture;

// Each case runs in its own child process: it arms the box answerer, provokes the fault and turns
// the event loop for up to five seconds; the child must end with status 1 and a stderr that
// reports the error once.
TEST_F(RunTimeError, AtEachEntryPointIsReportedOnceAndEndsTheProgram) {
    const EntryPoint entries[] = {
        {"key release",
         [](Form1Fixture &f) {
             // One scripted value only; the deal that uses it fails.
             f.random = fakes::ScriptedRandom({std::nan("")});  // a deal that cannot place a card
             f.key(Qt::Key_F2);
         },
         rt::kOverflow},
        {"menu command",
         [](Form1Fixture &f) {
             f.random = fakes::ScriptedRandom({std::nan("")});
             f.form->menu_action("Nuevo Juego (F2)")->trigger();
         },
         rt::kOverflow},
        {"cell click",
         [](Form1Fixture &f) {
             f.key(Qt::Key_F2);
             // The score is a 16-bit signed value, at most 32767, so 32700 leaves room for no more
             // than 67 points.
             game::TestSeam::set_puntos(f.g(), 32700);  // the next pair overflows the score
             auto [a, b] = f.cells_of(0);
             f.click(a);
             f.click(b);
         },
         rt::kOverflow},
        {"timer tick",
         [](Form1Fixture &f) {
             // A real timer, so the flip-back fires from the event loop during process_for; it is
             // static so it outlives this lambda, since the new form goes on using it.
             static rt::QtTimer flip_back;
             f.form = std::make_unique<ui::Form1>(ui::Form1Parts{f.clock, f.random, flip_back, f.timers.t2, f.timers.t3,
                                                                 f.store, f.table, f.cues, f.opener});
             f.form->Form_Load();
             f.key(Qt::Key_F2);
             f.click(f.cells_of(0).first);
             f.click(f.cells_of(1).first);            // a failed turn: the flip-back timer runs
             game::TestSeam::set_primera(f.g(), 99);  // and will turn back a cell that does not exist
         },
         rt::kSubscriptOutOfRange},
    };
    for (const auto &entry : entries) {
        SCOPED_TRACE(entry.what);
        EXPECT_EXIT(
            {
                answer_the_error_box();
                entry.provoke(*this);
                support::process_for(5000);
                std::exit(0);  // not reached
            },
            ::testing::ExitedWithCode(1), reported_once(entry.error));
    }
}

}  // namespace
