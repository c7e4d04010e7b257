// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// The INI format that QSettings reads and writes, for a store that must never
// lose what it can read: a bad line costs only that line.
namespace rt::ini {

// One key of one section, its value as it stands in the file.
struct Entry {
    QString section;
    QString key;
    QString raw_value;
};

// Every well-formed key of every section: each key once, with its last value
// (the one QSettings reads), grouped by section in the order each first
// appeared; in linear time. Lines that cannot be
// read (no "=", an open quote, a stray backslash, a value of a kind other than
// text) are passed over; so are keys before the first section. UTF-8 with or
// without a byte-order mark, UTF-16 with one, and any line ends are read.
// False, with no entries, when the bytes are not text in one of those
// encodings: a rewrite would then change what it could not read.
bool parse(const QByteArray &bytes, std::vector<Entry> &entries);

// The file's text, UTF-8 with LF line ends, in one plain pass, for entries
// that hold each key once and each section's keys together, as parse gives
// them and the store keeps them.
QByteArray serialize(const std::vector<Entry> &entries);

// A value as QSettings reads it back as text: quotes and escapes undone, a
// comment after ";" dropped, an unquoted list joined with ",". Nothing when it
// is not well-formed.
std::optional<QString> decode_value(const QString &raw);
// The value text that QSettings reads back as exactly this text.
QString encode_value(const QString &text);

}  // namespace rt::ini
