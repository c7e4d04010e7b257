// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The store's round trip: whatever a file holds, what is written back from
// it reads as the same keys and values, each key once, and writing that again
// changes nothing.
#include <QMap>
#include <QPair>

#include "runtime/qt/ini.h"

namespace support {

// What a reader takes from the entries: the last value of each key.
inline QMap<QPair<QString, QString>, QString> last_values(const std::vector<rt::ini::Entry> &entries) {
    QMap<QPair<QString, QString>, QString> out;
    for (const auto &e : entries) out[{e.section, e.key}] = e.raw_value;
    return out;
}

// Empty when the round trip holds for these bytes, else what broke.
inline const char *round_trip_fault(const QByteArray &bytes) {
    std::vector<rt::ini::Entry> read, again;
    if (!rt::ini::parse(bytes, read)) return nullptr;  // not taken as text: never rewritten
    const QByteArray written = rt::ini::serialize(read);
    if (!rt::ini::parse(written, again)) return "the rewrite does not read as text";
    if (last_values(read) != last_values(again)) return "the rewrite reads as other values";
    if (again.size() != static_cast<size_t>(last_values(again).size())) return "the rewrite repeats a key";
    if (rt::ini::serialize(again) != written) return "a second rewrite changes the file";
    return nullptr;
}

}  // namespace support
