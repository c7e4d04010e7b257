// SPDX-License-Identifier: GPL-3.0-or-later
#include "ranking/ranking.h"

#include <QCoreApplication>
#include <cstdio>
#include <utility>

#include "runtime/qt/text.h"
#include "runtime/text.h"

namespace ranking {

namespace {
QString score_text(std::int16_t n) { return QString::fromStdString(rt::number_text(n)); }
}  // namespace

QString plain_name(const QString &name) {
    QString plain;
    plain.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x0085 || u == 0x2028 || u == 0x2029)
            plain += QLatin1Char(' ');
        else if (c.category() == QChar::Other_Control || u == 0x061C || u == 0x200E || u == 0x200F ||
                 (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        else
            plain += c;
    }
    return plain;
}

void Ranking::load() {
    for (int i = 0; i <= 4; ++i) {
        table_.nombres[i] = rt::left_part(plain_name(store_.read(kSection, name_key(i), QString())), kReadNameLength);
        const QString stored = store_.read(kSection, score_key(i), QStringLiteral("0"));
        // A score that cannot be read would stop every start from now on; it
        // counts as the missing key's 0 instead, and the next update rewrites it.
        table_.puntajes[i] = rt::try_text_to_int16(stored.toStdString()).value_or(0);
        nombre_[i] = table_.nombres[i];
        puntaje_[i] = score_text(table_.puntajes[i]);
    }
}

void Ranking::sort_in(const Result &result) {
    table_.nombres[5] = result.nombre;
    table_.puntajes[5] = result.puntaje;
    for (int pass = 0; pass < 6; ++pass)
        for (int j = 1; j <= 5; ++j)
            if (table_.puntajes[j] > table_.puntajes[j - 1]) {
                std::swap(table_.nombres[j], table_.nombres[j - 1]);
                std::swap(table_.puntajes[j], table_.puntajes[j - 1]);
            }
}

void Ranking::actualizar(const std::int16_t &actual, const QString &nombre2) {
    unsaved_.push_back({plain_name(nombre2), actual});
    const bool saved = store_.update([this] {
        load();  // the table as it is stored now
        for (const Result &r : unsaved_) sort_in(r);
        for (int i = 0; i <= 4; ++i) {
            nombre_[i] = rt::left_part(table_.nombres[i], kShownNameLength);
            puntaje_[i] = score_text(table_.puntajes[i]);
        }
        write_rows();
    });
    // Once on disk, a result is never sorted in again.
    if (saved || store_.written()) unsaved_.clear();
    tell(saved);
}

void Ranking::write_rows() {
    for (int i = 0; i <= 4; ++i) {
        store_.write(kSection, name_key(i), nombre_[i]);
        store_.write(kSection, score_key(i), puntaje_[i]);
    }
}

// A failed save keeps the ranking in memory; the next update sorts its result
// in again and writes all of it.
void Ranking::tell(bool saved) {
    if (saved) {
        save_problem_.clear();
        return;
    }
    save_problem_ = store_.save_problem();
    if (save_problem_.isEmpty())
        save_problem_ = QCoreApplication::translate("ranking::Ranking", "no se pudo escribir el archivo");
    std::fprintf(stderr, "nifo: no se pudo guardar el ranking: %s\n", save_problem_.toLocal8Bit().constData());
}

}  // namespace ranking
