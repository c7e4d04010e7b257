// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/frmrank.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>

#include "runtime/error.h"
#include "widgets/announce.h"
#include "widgets/look.h"
#include "widgets/pictures.h"
#include "widgets/titlebar.h"
#include "widgets/widgets.h"

namespace ranking {

using widgets::font_of;
using widgets::make_label;
using widgets::twips_rect;

// The trophy is drawn for the given pixel ratio at 32; the icon is drawn at sizes 16 and 32.
RankingPictures render_ranking_pictures(qreal dpr) {
    RankingPictures out;
    out.trophy = widgets::render_image(QStringLiteral(":/trophy.svg"), 32, dpr);
    out.icon = widgets::render_sizes(QStringLiteral(":/ranking_icon.svg"), {16, 32});
    return out;
}

frmrank::frmrank(Ranking &rules, const RankingPictures *pictures, QWidget *parent) : QDialog(parent), rules_(rules) {
    setPalette(widgets::game_palette());
    setFont(widgets::game_font());
    setWindowTitle(tr("Ranking"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(303, 268);
    // Without caller pictures the dialog renders its own; they are used only inside this
    // constructor, so a local copy is enough.
    const RankingPictures own = pictures ? RankingPictures{} : render_ranking_pictures(devicePixelRatio());
    if (!pictures) pictures = &own;
    setWindowIcon(widgets::icon_of(pictures->icon));

    const QFont header = font_of("MS Sans Serif", 12, true);
    make_label(this, tr("Nombre"), twips_rect(960, 240, 1575, 255), header)->setAlignment(Qt::AlignCenter);
    // Taller than "Nombre", so it sits at the top rather than in the middle.
    make_label(this, tr("Puntaje"), twips_rect(2880, 240, 1455, 375), header)
        ->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    auto *trophy = new QLabel(this);
    trophy->setGeometry(twips_rect(360, 600, 480, 480));
    trophy->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    trophy->setPixmap(QPixmap::fromImage(pictures->trophy));

    // Rows two to five carry a place number; the first row has the trophy instead.
    const int place_tops[] = {1320, 1800, 2280, 2760};
    for (int k = 0; k < 4; ++k) {
        place_labels_[k] = make_label(this, QString::number(k + 2), twips_rect(480, place_tops[k], 150, 330),
                                      font_of("Arial Black", 11.25), &widgets::kBlue);
    }

    // The first row sits higher; the other four share the place numbers' tops.
    const int row_tops[] = {720, 1320, 1800, 2280, 2760};
    for (int i = 0; i < 5; ++i) {
        nombre_[i] =
            make_label(this, QString(), twips_rect(1080, row_tops[i], 1455, 375), font_of("Arial Black", 9.75));
        puntaje_[i] = make_label(this, QString(), twips_rect(3000, row_tops[i], 1335, 375),
                                 font_of("Arial Black", i == 0 ? 11.25 : 9.75));
        for (QLabel *l : {nombre_[i], puntaje_[i]}) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (QLabel *first : {nombre_[0], puntaje_[0]}) {
        // Without automatic fill the yellow Window colour would not be painted behind the leader's
        // labels.
        first->setAutoFillBackground(true);
        widgets::set_colour(first, QPalette::Window, widgets::kYellow);
    }

    command1_ = new QPushButton(tr("Aceptar"), this);
    command1_->setGeometry(twips_rect(1800, 3360, 1215, 495));
    command1_->setDefault(true);
    // The button's work runs through rt::guarded.
    connect(command1_, &QPushButton::clicked, this, [this] { rt::guarded([this] { Command1_Click(); }); });
}

void frmrank::Form_Load() {
    // Rows are read from the store before the labels are filled.
    rules_.load();
    show_rows();
}

void frmrank::actualizar(const std::int16_t &actual, const QString &nombre2) {
    // The rules place the result first; the labels are then refreshed from them.
    rules_.actualizar(actual, nombre2);
    show_rows();
}

void frmrank::show_rows() {
    for (int i = 0; i <= 4; ++i) {
        nombre_[i]->setText(rules_.nombre(i));
        puntaje_[i]->setText(rules_.puntaje(i));
    }
}

QString frmrank::spoken_rows() const {
    QStringList rows;
    for (int i = 0; i <= 4; ++i)
        if (!rules_.nombre(i).isEmpty() || rules_.puntaje(i) != QStringLiteral("0"))
            rows.append(tr("%1: %2, %3 puntos").arg(i + 1).arg(rules_.nombre(i), rules_.puntaje(i)));
    // With every row empty the reader hears a single sentence instead.
    return rows.isEmpty() ? tr("Todavía no hay resultados") : rows.join(QStringLiteral("; "));
}

void frmrank::Command1_Click() { hide(); }

// exec blocks until the dialog hides, through the button or a close request.
void frmrank::show_modal() { exec(); }

void frmrank::closeEvent(QCloseEvent *e) {
    // Only the user asks this window to close (the program never does): the
    // request is refused and the window hides, staying loaded.
    e->ignore();
    hide();
}

void frmrank::keyPressEvent(QKeyEvent *e) {
    // Escape is swallowed so QDialog does not reject and close the dialog.
    if (e->key() == Qt::Key_Escape) return;  // no control answers Escape
    QDialog::keyPressEvent(e);
}

void frmrank::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.translate(contentsRect().topLeft());  // below a title bar of our own, where there is one
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    // Each entry is a line's two end points, in the same units as the labels' rectangles,
    // converted by px.
    const int lines[][4] = {{2640, 600, 2640, 3120}, {840, 600, 4320, 600},   {960, 240, 4320, 240},
                            {840, 600, 840, 240},    {4320, 600, 4320, 240},  {840, 600, 840, 3120},
                            {960, 3120, 4320, 3120}, {4320, 600, 4320, 3120}, {360, 3120, 960, 3120},
                            {360, 3120, 360, 240},   {360, 240, 960, 240}};
    for (const auto &l : lines) p.drawLine(widgets::px(l[0]), widgets::px(l[1]), widgets::px(l[2]), widgets::px(l[3]));
}

void frmrank::showEvent(QShowEvent *e) {
    // The place numbers size themselves to their text; measured when first
    // needed rather than at start-up.
    for (int k = 0; k < 4; ++k) place_labels_[k]->adjustSize();
    QDialog::showEvent(e);
    // placing_ tells moveEvent that this move is the dialog's own.
    placing_ = true;
    move(widgets::centred_on_screen(this));
    placing_ = false;
    // Re-armed on every showing, so the rows are read once each time.
    rows_unread_ = true;
}

void frmrank::changeEvent(QEvent *e) {
    QDialog::changeEvent(e);
    // A screen reader reads the rows once the window is active and its
    // button has the focus, after it has said both.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && rows_unread_) {
        rows_unread_ = false;
        // Deferred to the event loop so the announcement follows what the reader says on
        // activation.
        QTimer::singleShot(0, this, [this] { widgets::announce(this, spoken_rows()); });
    }
}

void frmrank::moveEvent(QMoveEvent *e) {
    QDialog::moveEvent(e);
    // The window stays where it was put: a move by the user is undone.
    if (isVisible() && !placing_ && e->spontaneous() && pos() != widgets::centred_on_screen(this)) {
        placing_ = true;
        move(widgets::centred_on_screen(this));
        placing_ = false;
    }
}

}  // namespace ranking
