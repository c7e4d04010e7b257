// SPDX-License-Identifier: GPL-3.0-or-later
// Playing without a mouse: the focus frame, Space and Enter, and what a
// screen reader is told.
#include "ui/keyboard.h"

#include <xcb/xproto.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWindow>
#include <cmath>

#include "form1_fixture.h"
#include "support/contrast.h"
#include "support/wakeups.h"
#include "ui/pictures.h"

namespace {

struct KeyboardPlay : Form1Fixture {
    void press(Qt::Key k, bool repeat = false) {
        // To the window, which hands it to the board, as the platform does.
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(form->windowHandle(), &e);
    }
    // Puts the frame on a cell by arrows from the top-left corner.
    void frame_on(int cell) {
        for (int i = 0; i < 8; ++i) press(Qt::Key_Left);
        for (int i = 0; i < 5; ++i) press(Qt::Key_Up);
        const ui::board::Place at = ui::board::place_of(cell);
        for (int i = 0; i < at.row; ++i) press(Qt::Key_Down);
        for (int i = 0; i < at.column; ++i) press(Qt::Key_Right);
        ASSERT_EQ(form->framed_cell(), cell);
    }
    // As a screen reader reads it.
    QString name(int cell) {
        return QAccessible::queryAccessibleInterface(&form->img(cell))->text(QAccessible::Name);
    }
};

TEST_F(KeyboardPlay, ArrowsMoveTheFrameOverTheGridAndStopAtItsEdges) {
    EXPECT_EQ(form->framed_cell(), -1);
    struct Step {
        Qt::Key key;
        int repeat;
        int framed;
    } steps[] = {
        {Qt::Key_Down, 1, 0},    // the first arrow only shows the frame, top left
        {Qt::Key_Left, 1, 0},    // left edge
        {Qt::Key_Up, 1, 0},      // top edge
        {Qt::Key_Right, 1, 1},   //
        {Qt::Key_Down, 1, 6},    // row 2, column 2
        {Qt::Key_Right, 4, 26},  // row 2, column 6
        {Qt::Key_Right, 3, 38},  // right edge: column 8
        {Qt::Key_Down, 9, 35},   // bottom edge: row 5
        {Qt::Key_Left, 9, 20},   // bottom-left corner
    };
    for (const auto &s : steps) {
        for (int i = 0; i < s.repeat; ++i) press(s.key, i > 0);  // held arrows move once per repeat
        EXPECT_EQ(form->framed_cell(), s.framed) << "after key " << s.key << " x" << s.repeat;
        EXPECT_TRUE(form->img(s.framed).framed());
    }
    int frames = 0;
    for (int i = 0; i < 40; ++i) frames += form->img(i).framed();
    EXPECT_EQ(frames, 1);
}

TEST_F(KeyboardPlay, SpaceAndEnterRevealTheFramedCellAsAClickWould) {
    for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {  // Enter: the keypad's
        key(Qt::Key_F2);
        const int a = cells_of(7).first;
        frame_on(a);
        press(k);
        EXPECT_EQ(form->img(a).picture(), &form->pictures().icono(7)) << "key " << k;
    }
    cue_files();
    key(Qt::Key_F2);
    auto [a, b] = cells_of(3);
    frame_on(a);
    press(Qt::Key_Space);
    EXPECT_EQ(form->img(a).picture(), &form->pictures().icono(3));
    EXPECT_EQ(cue_files(), std::vector<std::string>{"turn.wav"});
    press(Qt::Key_Space);  // refused, as a click on a face-up card is
    EXPECT_TRUE(cue_files().empty());
    frame_on(b);
    press(Qt::Key_Return);
    EXPECT_EQ(cue_files(), std::vector<std::string>{"Sound005.wav"});
    EXPECT_EQ(g().pares(), 1);
    // A paused board refuses the keyboard as it refuses the mouse.
    key(Qt::Key_F10);
    frame_on(cells_of(4).first);
    press(Qt::Key_Enter);
    EXPECT_EQ(form->img(cells_of(4).first).picture(), &form->back_picture());
    EXPECT_TRUE(cue_files().empty());
}

TEST_F(KeyboardPlay, AHeldSpaceRevealsNoMoreThanOnePress) {
    key(Qt::Key_F2);
    const int a = cells_of(5).first, c = cells_of(6).first;
    frame_on(a);
    press(Qt::Key_Space);
    frame_on(c);
    press(Qt::Key_Space);  // a failed turn: the flip-back waits
    for (int i = 0; i < 10; ++i) press(Qt::Key_Space, true);
    EXPECT_TRUE(g().Timer1().enabled()) << "a repeat settled the failed turn as a new press would";
    EXPECT_EQ(form->img(a).picture(), &form->pictures().icono(5));
    EXPECT_EQ(cue_files(), (std::vector<std::string>{"turn.wav", "turn.wav"}));
}

TEST_F(KeyboardPlay, TheFrameShowsOnlyOnceTheKeyboardIsUsedAndGoesAtAClick) {
    key(Qt::Key_F2);
    for (int i = 0; i < 40; ++i) ASSERT_FALSE(form->img(i).framed());
    press(Qt::Key_Right);
    press(Qt::Key_Right);
    EXPECT_TRUE(form->frame_shown());
    click(20);  // a mouse player sees the board as it always looked
    EXPECT_FALSE(form->frame_shown());
    press(Qt::Key_Down);  // it comes back where it was
    EXPECT_EQ(form->framed_cell(), 1);
    EXPECT_TRUE(form->frame_shown());
    QTest::mouseClick(&form->surface(), Qt::LeftButton, {}, QPoint(5, 470 - 30));
    EXPECT_FALSE(form->frame_shown());
    // F2 and F10 keep acting on their release.
    key(Qt::Key_F10);
    EXPECT_TRUE(g().pausado());
}

TEST_F(KeyboardPlay, CellsTellAScreenReaderWhereTheyAreAndWhatTheyShow) {
    EXPECT_EQ(name(0), "Fila 1, columna 1: tapada");
    EXPECT_EQ(name(39), "Fila 1, columna 8: tapada");
    EXPECT_EQ(name(30), "Fila 5, columna 7: tapada");
    key(Qt::Key_F2);
    auto [a, b] = cells_of(0);
    const int c = cells_of(12).first;
    click(a);
    EXPECT_TRUE(name(a).endsWith(": sol")) << name(a).toStdString();
    click(c);
    EXPECT_TRUE(name(c).endsWith(": dado")) << name(c).toStdString();
    timers.t1.fire();  // the flip-back
    EXPECT_TRUE(name(a).endsWith(": tapada"));
    EXPECT_TRUE(name(c).endsWith(": tapada"));
    click(a);
    click(b);
    EXPECT_TRUE(name(a).endsWith(": sol, par encontrado")) << name(a).toStdString();
    EXPECT_TRUE(name(b).endsWith(": sol, par encontrado"));

    QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(&form->img(a));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);  // not a push button, said at every move
    // The board holds the cells in reading order, row by row.
    QAccessibleInterface *board = cell->parent();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->role(), QAccessible::Grouping);
    EXPECT_EQ(board->text(QAccessible::Name), "Tablero");
    ASSERT_EQ(board->childCount(), 40);
    // The back picture's hidden holder is no part of the window.
    int pictures = 0;
    for (const QWidget *w : form->findChildren<QWidget *>())
        if (dynamic_cast<const widgets::PictureCell *>(w) && w->window() == form.get()) {
            ++pictures;
            EXPECT_TRUE(w->isVisibleTo(form.get()));
        }
    EXPECT_EQ(pictures, 40);
    for (int k = 0; k < 40; ++k) {
        EXPECT_EQ(board->child(k)->object(), &form->img(ui::board::cell_at(k / 8, k % 8)));
        EXPECT_EQ(board->indexOfChild(board->child(k)), k);
    }
    EXPECT_EQ(cell->text(QAccessible::Name), name(a));
    QAccessibleInterface *strip = QAccessible::queryAccessibleInterface(&form->mensaje());
    EXPECT_EQ(strip->role(), QAccessible::StatusBar);
    EXPECT_EQ(strip->text(QAccessible::Name), "F10-Pausa    F2-Nuevo Juego");
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Nifo");
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(&form->Label2());
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "www.example.com");
    // A screen reader's press is a click, made once its call is answered.
    QAccessibleInterface *other = QAccessible::queryAccessibleInterface(&form->img(c));
    other->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(name(c).endsWith(": dado")) << "pressed before the call was answered";
    EXPECT_TRUE(support::process_until([&] { return name(c).endsWith(": dado"); }, 1000));
}

// What the player hears after each key, as a screen reader gets it: the
// status on S, every refused key, the edge, the mismatch and the turn-back.
TEST_F(KeyboardPlay, EveryKeyIsHeardTheStatusRefusalsEdgesAndMismatches) {
    // What one action alone made the window say; empty when it said nothing.
    const auto heard = [&](auto &&act) {
        QCoreApplication::processEvents();
        const int before = form->announcements();
        act();
        QCoreApplication::processEvents();
        return form->announcements() > before ? form->last_announcement() : QString();
    };
    const auto pressed = [&](Qt::Key k) { return heard([&] { press(k); }); };
    EXPECT_TRUE(pressed(Qt::Key_Shift).startsWith("Para jugar: ")) << "the first key brings the focus and the help";
    EXPECT_EQ(pressed(Qt::Key_S), "Pulse F2 para empezar");
    EXPECT_EQ(pressed(Qt::Key_Space), "Pulse F2 para empezar");
    key(Qt::Key_F2);
    auto [a, b] = cells_of(0);  // sol
    const int c = cells_of(12).first;  // dado
    frame_on(a);
    EXPECT_TRUE(pressed(Qt::Key_Space).endsWith("sol"));
    EXPECT_EQ(pressed(Qt::Key_Space), "ya está dada vuelta");
    frame_on(c);
    EXPECT_EQ(pressed(Qt::Key_Space), "dado, no coinciden");
    // The turn-back is heard though the focus is on neither card.
    int elsewhere = 0;
    while (elsewhere == a || elsewhere == c) ++elsewhere;
    frame_on(elsewhere);
    EXPECT_EQ(heard([&] { timers.t1.fire(); }), "las dos tapadas otra vez");
    click(a);
    click(b);
    frame_on(b);
    EXPECT_EQ(pressed(Qt::Key_Space), "par ya encontrado");
    // The score and the clock as the labels show them: sol's first card was
    // turned in the failed turn, so 50 x (3 + 4).
    EXPECT_EQ(form->lblpuntos().text(), "350");
    EXPECT_EQ(pressed(Qt::Key_S),
              QStringLiteral("350 puntos, %1, 1 par encontrado, quedan 19").arg(form->lbltime().text()));
    key(Qt::Key_F10);
    EXPECT_TRUE(pressed(Qt::Key_S).startsWith("En pausa, 350 puntos, "));
    key(Qt::Key_F10);
    // At an edge the frame stays and says where it is.
    frame_on(ui::board::cell_at(0, 7));
    const int edge = form->framed_cell();
    EXPECT_EQ(pressed(Qt::Key_Right), "Borde del tablero: " + name(edge));
    EXPECT_EQ(form->framed_cell(), edge);
    EXPECT_EQ(pressed(Qt::Key_Up), "Borde del tablero: " + name(edge));
}

// A menu opened by its access key and closed by Escape gives the keyboard
// back to the board at once, on the cell that had it.
TEST_F(KeyboardPlay, EscapeFromAMenuGoesBackToTheBoard) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    frame_on(9);
    ASSERT_TRUE(form->img(9).hasFocus());
    QTest::keyClick(form.get(), Qt::Key_J, Qt::AltModifier);
    QWidget *menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = QApplication::activePopupWidget()) != nullptr; }));
    const bool bar_had_focus = form->menuBar()->hasFocus();
    QTest::keyClick(menu, Qt::Key_Escape);
    // The window's own focus (the platform here may leave no window active
    // once a popup has been).
    EXPECT_TRUE(bar_had_focus);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->focusWidget() == &form->img(9); }))
        << "the focus is on " << (form->focusWidget() ? form->focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    press(Qt::Key_Right);
    EXPECT_EQ(form->framed_cell(), ui::board::cell_at(ui::board::place_of(9).row, ui::board::place_of(9).column + 1));
}

using support::contrast;

// The frame stands out on the back and on every face: wherever it lies on the
// picture's edge, one of its two rings contrasts at least 3:1 with what is
// under it (the white one on dark parts, the black one on light parts).
TEST_F(KeyboardPlay, TheFrameCanBeSeenOnEveryPicture) {
    widgets::PictureCell &cell = form->img(0);
    std::vector<const QPixmap *> pictures{&form->back_picture()};
    for (int n = 0; n < 20; ++n) pictures.push_back(&form->pictures().icono(n));
    const int w = widgets::PictureCell::kFrameWidth;
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        SCOPED_TRACE(k == 0 ? std::string("the back") : ui::kFaceNames[k - 1]);
        cell.set_picture(pictures[k]);
        cell.set_framed(false);
        const QImage plain = cell.grab().toImage();
        cell.set_framed(true);
        const QImage framed = cell.grab().toImage();
        const QRgb rings[] = {framed.pixel(0, 28), framed.pixel(w, 28)};
        EXPECT_NE(rings[0], rings[1]);
        EXPECT_GE(contrast(rings[0], rings[1]), 3.0);
        double worst = 1e9;
        for (int i = 0; i < plain.width(); ++i)
            for (int d = 0; d < 2 * w; ++d)
                for (const QPoint p :
                     {QPoint(i, d), QPoint(d, i), QPoint(i, plain.height() - 1 - d), QPoint(plain.width() - 1 - d, i)})
                    worst = std::min(worst,
                                     std::max(contrast(rings[0], plain.pixel(p)), contrast(rings[1], plain.pixel(p))));
        EXPECT_GE(worst, 3.0);
    }
}

// A window that counts the presses it is given.
struct PressCounter : QWindow {
    int presses = 0;
    void keyPressEvent(QKeyEvent *) override { ++presses; }
};

// What gets through the held-key filter, for every key that reveals a card
// (the keypad's Enter among them), whichever way the platform sends a held
// key's repeats, and after a release that the toolkit never delivered (it
// drops one that comes to a window a modal dialog has just blocked).
TEST(HeldKeyFilter, DropsRepeatsButNotAFreshPressAfterALostRelease) {
    using Repeats = ui::HeldKeyFilter::Repeats;
    struct Key {
        Qt::Key key;
        quint32 code;  // X key codes of a PC keyboard
        const char *what;
    } revealing_keys[] = {
        {Qt::Key_Return, 36, "Return"}, {Qt::Key_Enter, 104, "keypad Enter"}, {Qt::Key_Space, 65, "Space"}};
    struct Case {
        Repeats repeats;
        const char *what;
    } cases[] = {{Repeats::Flagged, "toolkit-made repeats"}, {Repeats::UnflaggedPresses, "server presses"}};
    for (const Key &k : revealing_keys)
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(k.what) + ", " + c.what);
            ui::HeldKeyFilter filter(c.repeats);
            std::function<void(QEvent::Type, quint32)> server;
            PressCounter window;
            window.installEventFilter(&filter);
            // A key event as the server sends it (to the native filter) and
            // then as the toolkit delivers it (to the window), at one time.
            quint32 time = 1000;
            auto send = [&](QEvent::Type type, bool flagged) {
                ++time;
                if (c.repeats == Repeats::UnflaggedPresses && !flagged) server(type, time);
                QKeyEvent e(type, k.key, Qt::NoModifier, k.code, k.code, 0, QString(), flagged);
                e.setTimestamp(time);
                QCoreApplication::sendEvent(&window, &e);
            };
            server = [&](QEvent::Type type, quint32 at) {
                xcb_key_press_event_t native{};
                native.response_type = type == QEvent::KeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
                native.detail = static_cast<xcb_keycode_t>(k.code);
                native.time = at;
                filter.nativeEventFilter("xcb_generic_event_t", &native, nullptr);
            };
            send(QEvent::KeyPress, false);
            send(QEvent::KeyPress, true);  // a repeat the toolkit flags
            if (c.repeats == Repeats::UnflaggedPresses) {
                send(QEvent::KeyPress, false);  // a repeat the server sends as a press
                EXPECT_EQ(window.presses, 1);
                // The release reaches the server's event stream but not the window.
                server(QEvent::KeyRelease, ++time);
            } else {
                EXPECT_EQ(window.presses, 1);
            }
            send(QEvent::KeyPress, false);  // the next real press acts
            EXPECT_EQ(window.presses, 2);
            send(QEvent::KeyRelease, false);
            send(QEvent::KeyPress, false);
            EXPECT_EQ(window.presses, 3);
        }
}

// A release that the X server itself drops (the focus was nowhere for a moment
// while one dialog closed and the next opened) must not leave the key dead:
// as the focus arrives, the keys the server says are up are forgotten, and
// those it says are still held stay held. Once, a name prompt then ignored
// Return for good.
TEST(HeldKeyFilter, TheFocusArrivingForgetsKeysReleasedMeanwhile) {
    for (const bool still_held : {false, true}) {
        SCOPED_TRACE(still_held ? "Return still held" : "Return released while the focus was nowhere");
        ui::HeldKeyFilter filter(ui::HeldKeyFilter::Repeats::UnflaggedPresses);
        filter.set_key_state([&](quint32) { return still_held; });
        PressCounter window;
        window.installEventFilter(&filter);
        quint32 time = 1000;
        auto press = [&] {
            xcb_key_press_event_t native{};
            native.response_type = XCB_KEY_PRESS;
            native.detail = 36;
            native.time = ++time;
            filter.nativeEventFilter("xcb_generic_event_t", &native, nullptr);
            QKeyEvent e(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, 36, 36, 0);
            e.setTimestamp(time);
            QCoreApplication::sendEvent(&window, &e);
        };
        press();
        xcb_focus_in_event_t focus{};
        focus.response_type = XCB_FOCUS_IN;
        filter.nativeEventFilter("xcb_generic_event_t", &focus, nullptr);
        press();  // a new press, or the server's repeat of the held one
        EXPECT_EQ(window.presses, still_held ? 1 : 2);
    }
}

}  // namespace
