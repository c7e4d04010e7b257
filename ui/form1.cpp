// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "runtime/error.h"
#include "ui/app.h"
#include "ui/form3.h"
#include "widgets/look.h"
#include "widgets/titlebar.h"

namespace ui {

using namespace widgets;

namespace {

QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

QRect Form1::cell_rect(int i) {
    const board::Place at = board::place_of(i);
    return {board::left_of(at.column), board::top_of(at.row), board::kSide, board::kSide};
}

Form1::Form1(Form1Parts parts)
    : parts_(parts),
      game_(*this, {parts.clock, parts.random, parts.timer1, parts.timer2, parts.timer3}),
      announcer_(this, game_, [](std::int16_t pair) { return face_name(pair); }),
      rules_(parts.table, parts.store) {
    game_.set_events(&announcer_);
    setWindowTitle(QStringLiteral("Nifo"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFocusPolicy(Qt::StrongFocus);
    setPalette(game_palette());
    setFont(game_font());

    add_menus();

    // The client area below the menu bar.
    surface_ = new Surface(this);
    surface_->setFixedSize(board::kClientWidth, board::kClientHeight);
    setCentralWidget(surface_);

    // The board lies over the whole client area, under the captions: the
    // cells stand where they are drawn, and a screen reader reads them row
    // by row.
    board_ = new Board(board::kRows, board::kColumns, surface_);
    board_->setGeometry(surface_->rect());
    board_->setAccessibleName(tr("Tablero"));
    for (int i = 0; i < game::kCells; ++i) {
        auto *cell = new PictureCell(board_);
        cell->setGeometry(cell_rect(i));
        const board::Place at = board::place_of(i);
        board_->place(at.row, at.column, cell);
        const auto index = static_cast<std::int16_t>(i);
        cell->on_click = [this, index] {
            hide_frame();
            game_.img_Click(index);
        };
        img_[i] = cell;
    }

    add_labels();
    face_down_ = tr("tapada");
}

Form1::~Form1() = default;

void Form1::add_menus() {
    QMenu *juego = addMenu(tr("&Juego"));
    add_command(juego, tr("Nuevo Juego (F2)"), &Form1::nuevo_Click);
    add_command(juego, tr("Ranking ..."), &Form1::rank_Click);
    juego->addSeparator();
    add_command(juego, tr("Salir"), &Form1::salir_Click);
    QMenu *ayuda = addMenu(tr("Ayuda"));
    add_command(ayuda, tr("Acerca de.."), &Form1::acerca_Click);
}

// What the board's surface shows besides the cells, as the window was drawn:
// the captions, the clock, the link, the status strip and the pause sign.
void Form1::add_labels() {
    make_label(surface_, tr("Puntos:"), twips_rect(240, 0, 1095, 255), font_of("Arial Black", 11.25, true), &kBlue);
    lblpuntos_ = make_label(surface_, QStringLiteral("0"), twips_rect(1560, 0, 1455, 375),
                            font_of("MS Sans Serif", 13.5, true), nullptr);
    lbltime_ =
        make_label(surface_, QString(), twips_rect(8520, 0, 945, 330), font_of("Times New Roman", 15.75, true), &kRed);
    lbltime_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lbltime_->setAutoFillBackground(true);

    label2_ = new LinkLabel(parts_.opener, surface_);
    label2_->setText(web_address());
    label2_->setFont(font_of("Comic Sans MS", 20.25));
    set_colour(label2_, QPalette::WindowText, kBlue);
    label2_->setAlignment(Qt::AlignCenter);
    label2_->setCursor(Qt::UpArrowCursor);
    label2_->move(px(3105), px(6360));
    surface_->on_mouse_move = board_->on_mouse_move = [this] { label2_->mouse_over_window(); };
    surface_->on_mouse_press = board_->on_mouse_press = [this] { hide_frame(); };

    // The back picture's holder is never shown, and so is no part of the
    // window (a screen reader would list it).
    image1_ = std::make_unique<PictureCell>();
    image1_->setGeometry(twips_rect(3600, 3600, 480, 480));
    image1_->hide();

    mensaje_ = new StatusStrip(surface_);
    mensaje_->setGeometry(0, px(7050), 649, px(360));

    lblpausa_ =
        make_label(surface_, tr("PAUSA"), twips_rect(2400, 2520, 3795, 1350), font_of("Arial Black", 48, true), &kRed);
    lblpausa_->setAlignment(Qt::AlignCenter);
    lblpausa_->hide();
    lblpausa_->raise();  // in front of the cells
}

void Form1::Form_Load() {
    form2_ = std::make_unique<Form2>(devicePixelRatio());
    setWindowIcon(program_icon());
    image1_->set_picture(&form2_->back());
    for (int i = 0; i < game::kCells; ++i) {
        img_[i]->set_picture(image1_->picture());
        name_cell(i, face_down_);
    }

    label2_->adjustSize();
    layout()->activate();  // the window takes its fixed size

    // The pause sign is centred by the window's outer width, borders included
    // as far as the platform knows them before the window is first shown. It
    // is measured when first shown: its large face is not needed before.
    winId();
    pause_outer_width_ = frameGeometry().width();

    mensaje_->print(tr("Pulse F2 para iniciar un nuevo juego"));

    rules_.load();
    idle_pictures_ = new QTimer(this);
    connect(idle_pictures_, &QTimer::timeout, this, [this] {
        if (form2_->render_next_face()) return;
        if (!ranking_pictures_ && !frmrank_) ranking_pictures_ = ranking::render_ranking_pictures(devicePixelRatio());
        idle_pictures_->deleteLater();  // all drawn: nothing is left to start
        idle_pictures_ = nullptr;
    });

    move(centred_on_screen(this));
}

void Form1::add_command(QMenu *menu, const QString &caption, void (Form1::*command)()) {
    connect(menu->addAction(caption), &QAction::triggered, this,
            [this, command] { rt::guarded([&] { (this->*command)(); }); });
}

QAction *Form1::menu_action(const QString &caption) const {
    for (QAction *menu : menuBar()->actions())
        for (QAction *a : menu->menu()->actions())
            if (a->text() == caption) return a;
    return nullptr;
}

// ---- commands ----

void Form1::nuevo_Click() { deal(); }

void Form1::rank_Click() { ranking_window().show_modal(); }

ranking::frmrank &Form1::ranking_window() {
    if (!frmrank_) {
        frmrank_ = std::make_unique<ranking::frmrank>(rules_, ranking_pictures_ ? &*ranking_pictures_ : nullptr, this);
        ranking_pictures_.reset();
        frmrank_->show_loaded();
    }
    return *frmrank_;
}

bool Form1::event(QEvent *e) {
    // The first paint: what follows it is idle time.
    if (e->type() == QEvent::Paint && idle_pictures_ && !idle_pictures_->isActive()) idle_pictures_->start(0);
    return MenuWindow::event(e);
}

void Form1::salir_Click() { close(); }

void Form1::acerca_Click() {
    Form3 about(parts_.opener, windowIcon(), this);
    about.exec();
}

void Form1::keyPressEvent(QKeyEvent *e) {
    switch (e->key()) {
        case Qt::Key_Left:
            return move_frame(0, -1);
        case Qt::Key_Right:
            return move_frame(0, 1);
        case Qt::Key_Up:
            return move_frame(-1, 0);
        case Qt::Key_Down:
            return move_frame(1, 0);
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return press_framed_cell();
        case Qt::Key_S:
            if (e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) break;
            return announcer_.status(lblpuntos_->text(), lbltime_->text());
        default:
            break;
    }
    MenuWindow::keyPressEvent(e);
}

void Form1::press_framed_cell() {
    // As a click on the framed cell would, on the press (a held key's repeats
    // never come here: see HeldKeyFilter).
    using Refusal = Announcer::Refusal;
    if (!game_.in_progress()) return announcer_.refused(Refusal::no_game);
    if (game_.pausado()) return announcer_.refused(Refusal::paused);
    if (!frame_shown()) return;
    const auto index = static_cast<std::int16_t>(frame_cell_);
    last_turned_ = -1;
    rt::guarded([&] { game_.img_Click(index); });
    if (last_turned_ == index || game_.tapada()[index]) return;
    // Refused: the card was already face up, alone or with its pair.
    for (std::int16_t other = 0; other < game::kCells; ++other)
        if (other != index && game_.valor()[other] == game_.valor()[index] && !game_.tapada()[other])
            return announcer_.refused(Refusal::pair_found);
    announcer_.refused(Refusal::face_up);
}

void Form1::move_frame(int rows, int columns) {
    // An arrow while no frame shows only shows it: on the top-left cell the
    // first time, else where it was when a click took it away.
    int row = 0, column = 0;
    if (frame_cell_ >= 0) {
        const board::Place at = board::place_of(frame_cell_);
        const bool shown = frame_shown();
        row = std::clamp(at.row + (shown ? rows : 0), 0, board::kRows - 1);
        column = std::clamp(at.column + (shown ? columns : 0), 0, board::kColumns - 1);
        // At the edge the frame stays, and the player hears where it is.
        if (shown && board::cell_at(row, column) == frame_cell_)
            return announcer_.edge(img_[frame_cell_]->name());
        img_[frame_cell_]->set_framed(false);
    }
    frame_cell_ = board::cell_at(row, column);
    img_[frame_cell_]->set_framed(true);
    // A screen reader follows the focus.
    img_[frame_cell_]->setFocus(Qt::TabFocusReason);
}

void Form1::hide_frame() {
    if (frame_cell_ >= 0) img_[frame_cell_]->set_framed(false);
}

void Form1::name_cell(int i, const QString &state) {
    const board::Place at = board::place_of(i);
    const QString name = tr("Fila %1, columna %2: %3").arg(at.row + 1).arg(at.column + 1).arg(state);
    img_[i]->set_name(name);
}

void Form1::keyReleaseEvent(QKeyEvent *e) {
    // A key held down acts once, when it is finally released.
    if (e->isAutoRepeat()) return;
    rt::guarded([&] {
        if (e->key() == Qt::Key_F10) game_.toggle_pause();
        if (e->key() == Qt::Key_F2) deal();
    });
}

void Form1::deal() { game_.nuevo_juego(); }

void Form1::focusInEvent(QFocusEvent *e) {
    MenuWindow::focusInEvent(e);
    if (helped_) return;
    helped_ = true;
    // Once, the first time the window has the focus: how to play without a mouse.
    announcer_.how_to_play();
}

void Form1::closeEvent(QCloseEvent *e) {
    e->accept();
    QCoreApplication::exit(0);
}

// ---- what the game does to the screen ----

void Form1::show_back(std::int16_t cell) {
    img_[cell]->set_picture(image1_->picture());
    name_cell(cell, face_down_);
}

void Form1::show_face(std::int16_t cell, std::int16_t pair) {
    img_[cell]->set_picture(&form2_->icono(pair));
    last_turned_ = cell;
    // The pair is found when its other cell is already face up: the first
    // card of this turn, since a found pair's cells can't be turned again.
    const QString face = face_name(pair);
    for (std::int16_t other = 0; other < game::kCells; ++other)
        if (other != cell && game_.valor()[other] == pair && !game_.tapada()[other]) {
            const QString found = tr("%1, par encontrado").arg(face);
            name_cell(other, found);
            return name_cell(cell, found);
        }
    name_cell(cell, face);
}

void Form1::set_score_caption(std::string_view text) {
    lblpuntos_->setText(text_of(text));
}

void Form1::set_clock_caption(std::string_view text) { lbltime_->setText(text_of(text)); }

void Form1::set_pause_label_visible(bool visible) {
    if (visible && pause_outer_width_ >= 0) {
        lblpausa_->adjustSize();
        lblpausa_->move((pause_outer_width_ - lblpausa_->width()) / 2, lblpausa_->y());
        pause_outer_width_ = -1;
    }
    lblpausa_->setVisible(visible);
}

void Form1::set_window_caption(std::string_view text) {
    setWindowTitle(text_of(text));
}

void Form1::clear_status() { mensaje_->clear(); }

void Form1::print_status(std::string_view text) { mensaje_->print(text_of(text)); }

void Form1::play_turn_cue() { parts_.cues.play_turn_cue(); }

void Form1::play_pair_cue() { parts_.cues.play_pair_cue(); }

void Form1::message_box(std::string_view text) {
    game_message(QMessageBox::Information, text_of(text), this)->exec();
}

std::string Form1::input_box(std::string_view prompt, std::string_view title) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(text_of(title));
    dialog.setLabelText(text_of(prompt));
    dialog.setTextValue(QString());
    dialog.setOkButtonText(tr("Aceptar"));
    dialog.setCancelButtonText(tr("Cancelar"));
    dialog.setWindowModality(Qt::ApplicationModal);
    // The size it would take when shown (its frame included: the size hint
    // polishes it), and no other: its layout, made by now, would otherwise
    // let it grow across.
    dialog.adjustSize();
    if (dialog.layout()) dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
    dialog.setFixedSize(dialog.size());
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.textValue().toStdString();
}

std::int16_t Form1::fifth_score() const { return rules_.fifth_score(); }

void Form1::update_ranking(std::int16_t actual, const std::string &nombre2) {
    ranking_window().actualizar(actual, QString::fromStdString(nombre2));
    if (rules_.save_problem().isEmpty()) return;
    // Said at once, before the ranking shows the row as if it were kept.
    game_message(QMessageBox::Warning,
                 tr("No se pudo guardar el ranking: %1.\n\nEl resultado se ve en el ranking mientras el juego siga "
                    "abierto, y se volverá a guardar con el próximo resultado que entre en él. Si cierras el juego "
                    "antes, se perderá.")
                     .arg(rules_.save_problem()),
                 this)
        ->exec();
}

void Form1::show_ranking_modal() { ranking_window().show_modal(); }

}  // namespace ui
