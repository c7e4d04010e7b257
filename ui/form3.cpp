// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/form3.h"

#include <QKeyEvent>

#include "widgets/look.h"
#include "widgets/pictures.h"
#include "widgets/titlebar.h"

namespace ui {

using namespace widgets;

QString web_address() { return QStringLiteral(NIFO_WEB_ADDRESS); }

// Rendered at 32 pixels with a device ratio of 1.0, whatever the screen's ratio.
QCursor hand_cursor() { return QCursor(render_picture(QStringLiteral(":/hand.svg"), 32, 1.0), 0, 0); }

Form3::Form3(LinkOpener &opener, const QIcon &main_icon, QWidget *parent) : QDialog(parent) {
    setPalette(game_palette());
    setFont(game_font());
    setWindowTitle(tr("Acerca de Nifo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(312, 103);
    // Without tracking, moves with no button held would never reach mouseMoveEvent, which tells
    // the link label that the pointer is over the window.
    setMouseTracking(true);
    setWindowIcon(main_icon);

    label1_ = new QLabel(this);
    label1_->setTextFormat(Qt::PlainText);
    label1_->setText(tr("Nifo 1.0\npor el equipo de Nifo"));
    // 120, 120, 4455 and 855 twips make 8, 8, 297 and 57 pixels.
    label1_->setGeometry(twips_rect(120, 120, 4455, 855));
    label1_->setFont(font_of("Impact", 15.75, true));
    label1_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    keep_mouse_moves(label1_);

    auto *image1 = new QLabel(this);
    image1->setGeometry(twips_rect(480, 960, 405, 405));
    // Rendered at the label's width (405 / 15 = 27 pixels) and at the dialog's device ratio, so it
    // stays sharp.
    image1->setPixmap(render_picture(QStringLiteral(":/bulb.svg"), image1->width(), devicePixelRatio()));
    keep_mouse_moves(image1);

    label2_ = new LinkLabel(opener, this);
    label2_->setText(web_address());
    label2_->setFont(font_of("MS Sans Serif", 12, true));
    set_colour(label2_, QPalette::WindowText, QColor(0, 0, 192));
    label2_->setAlignment(Qt::AlignCenter);
    label2_->setCursor(hand_cursor());
    // Placed at 91, 72 pixels before adjustSize, which sizes the label to its text from that top
    // left.
    label2_->move(px(1365), px(1080));
    label2_->adjustSize();
    label2_->set_keyboard_reachable();
}

void Form3::mouseMoveEvent(QMouseEvent *) { label2_->mouse_over_window(); }

void Form3::keyPressEvent(QKeyEvent *e) {
    // Without this return, QDialog would reject the dialog on Escape; only the title bar's close
    // button closes it.
    if (e->key() == Qt::Key_Escape) return;  // the window handles no key
    QDialog::keyPressEvent(e);
}

void Form3::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    move(centred_on_screen(this));
}

}  // namespace ui
