// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "ranking/ranking.h"

namespace ranking {

// The ranking window's own pictures.
struct RankingPictures {
    QImage trophy;
    std::vector<QImage> icon;
};
RankingPictures render_ranking_pictures(qreal dpr);

// The ranking window: loaded once at start-up, which reads the store; then
// only shown modally and hidden. It shows what the rules keep.
class frmrank : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(frmrank)

public:
    // The pictures may come ready-made; otherwise the window draws its own.
    explicit frmrank(Ranking &rules, const RankingPictures *pictures = nullptr, QWidget *parent = nullptr);

    // Reads the five rows from the store and shows them.
    void Form_Load();
    // Shows the rows that the rules hold, already read.
    void show_loaded() { show_rows(); }
    // Sorts one result into the ranking, writes the store and shows it.
    void actualizar(const std::int16_t &actual, const QString &nombre2);
    void Command1_Click();
    // Shows the window modally; returns when it hides.
    void show_modal();

    // The rows as a screen reader says them when the window opens.
    QString spoken_rows() const;

    const QLabel &nombre(long long i) const { return *nombre_[i]; }
    const QLabel &puntaje(long long i) const { return *puntaje_[i]; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void moveEvent(QMoveEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void show_rows();

    Ranking &rules_;
    rt::FixedArray<QLabel *, 5> nombre_;
    rt::FixedArray<QLabel *, 5> puntaje_;
    rt::FixedArray<QLabel *, 4> place_labels_;
    QPushButton *command1_ = nullptr;
    bool placing_ = false;
    bool rows_unread_ = false;
};

}  // namespace ranking
