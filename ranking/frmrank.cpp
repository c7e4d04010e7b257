#include "ranking/frmrank.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <cstdio>

#include "runtime/text.h"
#include "ui/look.h"
#include "ui/pictures.h"
#include "ui/widgets.h"

namespace ranking {

using ui::face;
using ui::make_label;
using ui::twips_rect;

frmrank::frmrank(Module1 &table, rt::SettingsStore &store, const ui::PictureImages *pictures)
    : table_(table), store_(store) {
    setWindowTitle(QStringLiteral("Ranking"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(303, 268);
    setWindowIcon(ui::icon_of(pictures ? pictures->ranking_icon : ui::render_ranking_icon()));

    const QFont header = face("MS Sans Serif", 12, true);
    make_label(this, QStringLiteral("Nombre"), twips_rect(960, 240, 1575, 255), header)->setAlignment(Qt::AlignCenter);
    make_label(this, QStringLiteral("Puntaje"), twips_rect(2880, 240, 1455, 375), header)
        ->setAlignment(Qt::AlignCenter);

    auto *trophy = new QLabel(this);
    trophy->setGeometry(twips_rect(360, 600, 480, 480));
    trophy->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    trophy->setPixmap(QPixmap::fromImage(pictures ? pictures->trophy : ui::render_trophy(devicePixelRatio())));

    const int place_tops[] = {1320, 1800, 2280, 2760};
    for (int k = 0; k < 4; ++k) {
        place_labels_[k] = make_label(this, QString::number(k + 2), twips_rect(480, place_tops[k], 150, 330),
                                      face("Arial Black", 11.25), &ui::kBlue);
    }

    const int row_tops[] = {720, 1320, 1800, 2280, 2760};
    for (int i = 0; i < 5; ++i) {
        nombre_[i] = make_label(this, QString(), twips_rect(1080, row_tops[i], 1455, 375), face("Arial Black", 9.75));
        puntaje_[i] = make_label(this, QString(), twips_rect(3000, row_tops[i], 1335, 375),
                                 face("Arial Black", i == 0 ? 11.25 : 9.75));
        for (QLabel *l : {nombre_[i], puntaje_[i]}) l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (QLabel *first : {nombre_[0], puntaje_[0]}) {
        first->setAutoFillBackground(true);
        ui::set_colour(first, QPalette::Window, ui::kYellow);
    }

    command1_ = new QPushButton(QStringLiteral("Aceptar"), this);
    command1_->setGeometry(twips_rect(1800, 3360, 1215, 495));
    command1_->setDefault(true);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmrank::Form_Load() {
    for (int i = 0; i <= 4; ++i) {
        table_.nombres[i] = store_.read(kSection, name_key(i), QString());
        const QString stored = store_.read(kSection, score_key(i), QStringLiteral("0"));
        // A score that cannot be read would stop every start from now on; it
        // counts as the missing key's 0 instead, and the next update rewrites it.
        table_.puntajes[i] = rt::try_text_to_int16(stored.toStdString()).value_or(0);
        nombre_[i]->setText(table_.nombres[i]);
        puntaje_[i]->setText(QString::fromStdString(rt::number_text(table_.puntajes[i])));
    }
}

void frmrank::actualizar(const std::int16_t &actual, const QString &nombre2) {
    table_.nombres[5] = nombre2;
    table_.puntajes[5] = actual;
    for (int pass = 0; pass < 6; ++pass)
        for (int j = 1; j <= 5; ++j)
            if (table_.puntajes[j] > table_.puntajes[j - 1]) {
                std::swap(table_.nombres[j], table_.nombres[j - 1]);
                std::swap(table_.puntajes[j], table_.puntajes[j - 1]);
            }
    for (int i = 0; i <= 4; ++i) {
        nombre_[i]->setText(rt::left_part(table_.nombres[i], 13));
        puntaje_[i]->setText(QString::fromStdString(rt::number_text(table_.puntajes[i])));
    }
    write_store();
}

void frmrank::write_store() {
    for (int i = 0; i <= 4; ++i) {
        store_.write(kSection, name_key(i), nombre_[i]->text());
        store_.write(kSection, score_key(i), puntaje_[i]->text());
    }
    // A failed write keeps the ranking in memory; the next update writes all
    // of it again.
    if (!store_.commit()) std::fprintf(stderr, "nifo: no se pudo guardar el ranking\n");
}

void frmrank::Command1_Click() { hide(); }

void frmrank::show_modal() { exec(); }

void frmrank::closeEvent(QCloseEvent *e) {
    // Only the user asks this window to close (the program never does): the
    // request is refused and the window hides, staying loaded.
    e->ignore();
    hide();
}

void frmrank::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) return;  // no control answers Escape
    QDialog::keyPressEvent(e);
}

void frmrank::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int lines[][4] = {{2640, 600, 2640, 3120}, {840, 600, 4320, 600},   {960, 240, 4320, 240},
                            {840, 600, 840, 240},    {4320, 600, 4320, 240},  {840, 600, 840, 3120},
                            {960, 3120, 4320, 3120}, {4320, 600, 4320, 3120}, {360, 3120, 960, 3120},
                            {360, 3120, 360, 240},   {360, 240, 960, 240}};
    for (const auto &l : lines) p.drawLine(ui::px(l[0]), ui::px(l[1]), ui::px(l[2]), ui::px(l[3]));
}

void frmrank::showEvent(QShowEvent *e) {
    // The place numbers size themselves to their text; measured when first
    // needed rather than at start-up.
    for (int k = 0; k < 4; ++k) place_labels_[k]->adjustSize();
    QDialog::showEvent(e);
    placing_ = true;
    move(ui::centred_on_screen(this));
    placing_ = false;
}

void frmrank::moveEvent(QMoveEvent *e) {
    QDialog::moveEvent(e);
    // The window stays where it was put: a move by the user is undone.
    if (isVisible() && !placing_ && e->spontaneous() && pos() != ui::centred_on_screen(this)) {
        placing_ = true;
        move(ui::centred_on_screen(this));
        placing_ = false;
    }
}

}  // namespace ranking
