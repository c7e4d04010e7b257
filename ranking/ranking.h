// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "ranking/module1.h"
#include "runtime/qt/settings.h"

namespace ranking {

// The ranking's rules: reading the five rows from the store, sorting a result
// in, and writing all five rows back. It also keeps the texts that each row
// shows, since the store is written from what the window shows.
// A name as plain, one-line text: line and paragraph breaks and tabs become
// a space; other control characters, NUL, and the marks that turn the
// direction of the text (embeddings, overrides, isolates) are left out. A
// name typed or stored with them would otherwise break its row or show boxes.
QString plain_name(const QString &name);

class Ranking {
public:
    Ranking(Module1 &table, rt::SettingsStore &store) : table_(table), store_(store) {}

    // Reads the five rows from the store into the table, in order.
    void load();
    // Sorts one result into the table, cuts the shown names and writes the
    // store. The result goes into the table as it is stored now, so that what
    // another game saved meanwhile stays; a result that could not be saved
    // is sorted in again with the next one.
    void actualizar(const std::int16_t &actual, const QString &nombre2);

    // The texts of row i as the window shows them.
    const QString &nombre(long long i) const { return nombre_[i]; }
    const QString &puntaje(long long i) const { return puntaje_[i]; }
    // The score a result must beat to enter the table.
    std::int16_t fifth_score() const { return table_.puntajes[4]; }
    // Why the last update could not be saved, in words for the player; empty
    // when it was saved. The table stays in memory and the next update writes
    // all of it again.
    const QString &save_problem() const { return save_problem_; }

    static constexpr int kShownNameLength = 13;
    // Longer than any name the window can show: a longer stored name is cut
    // to this when it is read, so that no file can fill the memory with names.
    static constexpr int kReadNameLength = 64;

private:
    struct Result {
        QString nombre;
        std::int16_t puntaje;
    };
    void sort_in(const Result &result);
    void write_rows();
    void tell(bool saved);

    Module1 &table_;
    std::vector<Result> unsaved_;
    rt::SettingsStore &store_;
    rt::FixedArray<QString, 5> nombre_;
    rt::FixedArray<QString, 5> puntaje_;
    QString save_problem_;
};

}  // namespace ranking
