// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "game/game.h"
#include "ranking/frmrank.h"
#include "ranking/ranking.h"
#include "runtime/qt/settings.h"
#include "ui/announcer.h"
#include "ui/board_layout.h"
#include "ui/pictures.h"
#include "ui/sound.h"
#include "widgets/widgets.h"

class QAction;
class QMenu;

namespace ui {

// What the main window is built from. The program passes the real services;
// tests pass fakes.
struct Form1Parts {
    rt::Clock &clock;
    rt::Random &random;
    rt::Timer &timer1;
    rt::Timer &timer2;
    rt::Timer &timer3;
    rt::SettingsStore &store;
    ranking::Module1 &table;
    SoundCues &cues;
    widgets::LinkOpener &opener;
};

// The main window: the board, the labels, the status strip, the menus and
// the dialogs. It owns the game and carries out what the game does to the
// screen; its announcer tells a screen reader what happened.
class Form1 : public widgets::MenuWindow, public game::Screen {
    Q_DECLARE_TR_FUNCTIONS(Form1)

public:
    explicit Form1(Form1Parts parts);
    ~Form1() override;

    // Loads what the window needs before it is first shown.
    void Form_Load();

    // Menu commands.
    void nuevo_Click();
    void rank_Click();
    void salir_Click();
    void acerca_Click();

    // game::Screen
    void show_back(std::int16_t cell) override;
    void show_face(std::int16_t cell, std::int16_t pair) override;
    void set_score_caption(std::string_view text) override;
    void set_clock_caption(std::string_view text) override;
    void set_pause_label_visible(bool visible) override;
    void set_window_caption(std::string_view text) override;
    void clear_status() override;
    void print_status(std::string_view text) override;
    void play_turn_cue() override;
    void play_pair_cue() override;
    void message_box(std::string_view text) override;
    std::string input_box(std::string_view prompt, std::string_view title) override;
    std::int16_t fifth_score() const override;
    void update_ranking(std::int16_t actual, const std::string &nombre2) override;
    void show_ranking_modal() override;

    // For tests and the about window.
    game::Game &game() { return game_; }
    widgets::PictureCell &img(long long i) { return *img_[i]; }
    QLabel &lblpuntos() { return *lblpuntos_; }
    QLabel &lbltime() { return *lbltime_; }
    QLabel &lblpausa() { return *lblpausa_; }
    widgets::LinkLabel &Label2() { return *label2_; }
    widgets::StatusStrip &mensaje() { return *mensaje_; }
    widgets::Surface &surface() { return *surface_; }
    // The ranking window, built when first needed.
    ranking::frmrank &ranking_window();
    const Form2 &pictures() const { return *form2_; }
    const QPixmap &back_picture() const { return *image1_->picture(); }
    QAction *menu_action(const QString &caption) const;

    // Where cell i stands in the client area below the menu bar (its place in
    // the grid: board::place_of).
    static QRect cell_rect(int i);

    // The keyboard's focus frame: the framed cell, or -1 before the keyboard
    // was first used; and whether the frame shows.
    int framed_cell() const { return frame_cell_; }
    bool frame_shown() const { return frame_cell_ >= 0 && img_[frame_cell_]->framed(); }
    // What the window last told a screen reader (if one listens), as one
    // utterance.
    const QString &last_announcement() const { return announcer_.last(); }
    int announcements() const { return announcer_.count(); }

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    // Moves the keyboard's frame by rows and columns, staying at the edges.
    void move_frame(int rows, int columns);
    void hide_frame();
    // What a screen reader says of cell i: where it is and what it shows.
    void name_cell(int i, const QString &state);

    // Space or Enter on the framed cell, as a click; a refused key says why.
    void press_framed_cell();
    // A new game, as F2 and the menu deal it.
    void deal();

    void add_menus();
    void add_labels();
    // A menu item that runs a command, guarded as every entry point is.
    void add_command(QMenu *menu, const QString &caption, void (Form1::*command)());

    Form1Parts parts_;
    game::Game game_;
    Announcer announcer_;
    ranking::Ranking rules_;
    std::unique_ptr<Form2> form2_;
    std::unique_ptr<ranking::frmrank> frmrank_;
    std::optional<ranking::RankingPictures> ranking_pictures_;
    // Draws the pictures that the first frame does not show, one per turn of
    // the event loop, once that frame is painted; gone once all are drawn.
    QTimer *idle_pictures_ = nullptr;
    int pause_outer_width_ = -1;  // until the pause sign is first placed
    widgets::Surface *surface_ = nullptr;
    widgets::Board *board_ = nullptr;
    rt::FixedArray<widgets::PictureCell *, game::kCells> img_;
    std::unique_ptr<widgets::PictureCell> image1_;
    QLabel *lblpuntos_ = nullptr;
    QLabel *lbltime_ = nullptr;
    QLabel *lblpausa_ = nullptr;
    widgets::LinkLabel *label2_ = nullptr;
    widgets::StatusStrip *mensaje_ = nullptr;
    QString face_down_;  // a covered cell's state, as said: looked up once
    int frame_cell_ = -1;
    int last_turned_ = -1;  // the cell that the last click turned face up
    bool helped_ = false;
};

}  // namespace ui
