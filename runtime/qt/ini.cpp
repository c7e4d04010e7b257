// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/ini.h"

#include <QHash>
#include <QPair>
#include <QStringDecoder>
#include <QStringList>
#include <QStringView>

namespace rt::ini {

namespace {

// The file's text. UTF-16 only with its byte-order mark; everything else must
// be whole UTF-8 (with or without a mark), or nothing is taken as certain.
std::optional<QString> decode_text(const QByteArray &bytes) {
    auto decode = [](QStringConverter::Encoding encoding, QByteArrayView body) -> std::optional<QString> {
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        QString text = decoder(body);
        // A lone surrogate passes the decoder, but no rewrite could keep it.
        if (decoder.hasError() || !QStringView(text).isValidUtf16()) return std::nullopt;
        return text;
    };
    if (bytes.startsWith("\xEF\xBB\xBF")) return decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (bytes.startsWith("\xFF\xFE")) return decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF")) return decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    return decode(QStringConverter::Utf8, bytes);
}

bool is_hex(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The escapes of one letter, as QSettings reads them.
constexpr struct {
    char16_t letter, value;
} kEscapes[] = {{u'a', 7},  {u'b', 8},    {u'f', 12},     {u'n', 10},   {u'r', 13},    {u't', 9},
                {u'v', 11}, {u'"', u'"'}, {u'\'', u'\''}, {u'?', u'?'}, {u'\\', u'\\'}};

enum class Escape { Char, Dropped, Bad };

// The escape whose letter is at raw[i], just after its backslash: the
// character it stands for, none, or a malformed escape. Leaves i on the
// escape's last character.
Escape read_escape(const QString &raw, qsizetype &i, QChar &out) {
    const qsizetype n = raw.size();
    const QChar e = raw[i];
    for (const auto &k : kEscapes)
        if (e == k.letter) {
            out = QChar(k.value);
            return Escape::Char;
        }
    // Numbers run as far as their digits go, as QSettings reads them.
    const bool hex = e == u'x';
    if (!hex && (e < u'0' || e > u'7')) return Escape::Dropped;  // any other escaped character
    const int shift = hex ? 4 : 3;
    auto digit = [hex](QChar c) { return hex ? is_hex(c) : c >= u'0' && c <= u'7'; };
    unsigned v = 0;
    qsizetype j = hex ? i + 1 : i;
    for (; j < n && digit(raw[j]); ++j)
        v = (v << shift | static_cast<unsigned>(QStringView(raw).mid(j, 1).toUInt(nullptr, 16))) & 0xFFFF;
    if (hex && j == i + 1) return Escape::Bad;  // \x with no digit
    out = QChar(static_cast<char16_t>(v));
    i = j - 1;
    return Escape::Char;
}

}  // namespace

std::optional<QString> decode_value(const QString &raw) {
    QStringList pieces;
    QString piece, pending_blank;
    bool quoted = false, listed = false, started = false;
    auto add = [&](QChar c) {
        piece += pending_blank;
        pending_blank.clear();
        piece += c;
        started = true;
    };
    const qsizetype n = raw.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = raw[i];
        if (c == u'"') {
            quoted = !quoted;
            piece += pending_blank;
            pending_blank.clear();
            started = true;
        } else if (c == u'\\') {
            if (++i >= n) return std::nullopt;  // a stray backslash at the line's end
            QChar escaped;
            switch (read_escape(raw, i, escaped)) {
                case Escape::Bad:
                    return std::nullopt;
                case Escape::Char:
                    add(escaped);
                    break;
                case Escape::Dropped:
                    break;
            }
        } else if (!quoted && c == u';') {
            break;  // a comment
        } else if (!quoted && c == u',') {
            pieces.append(piece);
            piece.clear();
            pending_blank.clear();
            started = false;
            listed = true;
        } else if (!quoted && c.isSpace()) {
            if (started) pending_blank += c;
        } else {
            add(c);
        }
    }
    if (quoted) return std::nullopt;  // an open quote
    pieces.append(piece);
    QString text = listed ? pieces.join(u',') : pieces.first();
    if (text.startsWith(u'@')) {
        if (text.startsWith(u"@@")) return text.mid(1);
        if (text.startsWith(u"@String(") && text.endsWith(u')')) return text.mid(8, text.size() - 9);
        return std::nullopt;  // a value of another kind
    }
    return text;
}

QString encode_value(const QString &text) {
    QString body = text.startsWith(u'@') ? QStringLiteral("@") + text : text;
    bool quote = !body.isEmpty() && (body.front().isSpace() || body.back().isSpace());
    QString out;
    for (QChar c : body) {
        switch (c.unicode()) {
            case '\\':
                out += QLatin1String("\\\\");
                break;
            case '"':
                out += QLatin1String("\\\"");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case '\t':
                out += QLatin1String("\\t");
                break;
            default:
                if (c == u',' || c == u';' || c == u'=' || c == u'#' || c == u'[' || c == u']') quote = true;
                out += c;
        }
    }
    return quote ? QStringLiteral("\"") + out + QStringLiteral("\"") : out;
}

bool parse(const QByteArray &bytes, std::vector<Entry> &entries) {
    entries.clear();
    QString section;
    bool in_section = false;
    const std::optional<QString> decoded = decode_text(bytes);
    if (!decoded) return false;
    const QString &text = *decoded;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
        const QString line = text.mid(start, end - start).trimmed();
        start = end + 1;
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++start;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3) continue;
            section = line.mid(1, line.size() - 2).trimmed();
            in_section = !section.isEmpty();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!in_section || eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString raw = line.mid(eq + 1).trimmed();
        if (key.isEmpty() || !decode_value(raw)) continue;
        entries.push_back({section, key, raw});
    }
    return true;
}

QByteArray serialize(const std::vector<Entry> &entries) {
    // Each key once, with its last value (the one QSettings reads), where it
    // first stood; each section once, where it first stood; in linear time.
    // So a rewrite never grows a file by keys or sections it repeats.
    QHash<QString, qsizetype> section_of;            // section -> its index in order
    std::vector<std::vector<qsizetype>> order;       // per section, the entries that stay, in order
    QHash<QPair<QString, QString>, qsizetype> kept;  // key -> the entry whose place it takes
    std::vector<qsizetype> value_from(entries.size());
    for (qsizetype i = 0; i < static_cast<qsizetype>(entries.size()); ++i) {
        const Entry &e = entries[static_cast<size_t>(i)];
        auto s = section_of.find(e.section);
        if (s == section_of.end()) {
            s = section_of.insert(e.section, static_cast<qsizetype>(order.size()));
            order.emplace_back();
        }
        const auto place = kept.find({e.section, e.key});
        if (place == kept.end()) {
            kept.insert({e.section, e.key}, i);
            order[static_cast<size_t>(*s)].push_back(i);
            value_from[static_cast<size_t>(i)] = i;
        } else {
            value_from[static_cast<size_t>(*place)] = i;
        }
    }
    std::vector<QString> names(order.size());
    for (auto s = section_of.cbegin(); s != section_of.cend(); ++s) names[static_cast<size_t>(s.value())] = s.key();
    QString out;
    for (size_t n = 0; n < order.size(); ++n) {
        out += QLatin1Char('[') + names[n] + QLatin1String("]\n");
        for (const qsizetype i : order[n]) {
            const Entry &e = entries[static_cast<size_t>(i)];
            out += e.key + QLatin1Char('=') +
                   entries[static_cast<size_t>(value_from[static_cast<size_t>(i)])].raw_value + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

}  // namespace rt::ini
