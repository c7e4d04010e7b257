#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "ranking/module1.h"
#include "runtime/settings.h"
#include "ui/pictures.h"

namespace ranking {

// The ranking window: loaded once at start-up, which reads the store; then
// only shown modally and hidden. It also enters results into the ranking.
class frmrank : public QDialog {
public:
    // The pictures may come ready-made; otherwise the window draws its own.
    frmrank(Module1 &table, rt::SettingsStore &store, const ui::PictureImages *pictures = nullptr);

    // Reads the five rows from the store into the table and the labels.
    void Form_Load();
    // Sorts one result into the ranking, shows it and writes the store.
    void actualizar(const std::int16_t &actual, const QString &nombre2);
    void Command1_Click();
    // Shows the window modally; returns when it hides.
    void show_modal();

    const QLabel &nombre(long long i) const { return *nombre_[i]; }
    const QLabel &puntaje(long long i) const { return *puntaje_[i]; }

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void moveEvent(QMoveEvent *e) override;

private:
    void write_store();

    Module1 &table_;
    rt::SettingsStore &store_;
    rt::FixedArray<QLabel *, 5> nombre_;
    rt::FixedArray<QLabel *, 5> puntaje_;
    rt::FixedArray<QLabel *, 4> place_labels_;
    QPushButton *command1_ = nullptr;
    bool placing_ = false;
};

}  // namespace ranking
