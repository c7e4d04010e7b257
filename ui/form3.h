// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QIcon>

#include "widgets/widgets.h"

namespace ui {

// The about window: made afresh at each opening, shown modally.
class Form3 : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(Form3)

public:
    Form3(widgets::LinkOpener &opener, const QIcon &main_icon, QWidget *parent = nullptr);
    widgets::LinkLabel &Label2() { return *label2_; }
    QLabel &Label1() { return *label1_; }

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QLabel *label1_ = nullptr;
    widgets::LinkLabel *label2_ = nullptr;
};

// The web address shown by both link labels, without a scheme (a build setting).
QString web_address();

// The open-hand pointer of the about window's link, hot spot at its top left.
QCursor hand_cursor();

}  // namespace ui
