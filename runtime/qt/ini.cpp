// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/qt/ini.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QStringView>
#include <string_view>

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

std::u16string_view view_of(QStringView s) { return {reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())}; }
// A hash index over the places of a vector, open addressing in one flat
// array: no allocation per element, which for a file of a hundred thousand
// short lines is most of the cost of reading it.
class FlatIndex {
public:
    explicit FlatIndex(size_t most) {
        size_t n = 16;
        while (n < 2 * most) n <<= 1;
        slots_.assign(n, 0);
        mask_ = n - 1;
    }
    // The place already holding what same() recognises, or the new place
    // given, now indexed; and whether it was added.
    template <typename Same>
    std::pair<size_t, bool> find_or_add(size_t hash, size_t place, Same same) {
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            if (slots_[i] == 0) {
                slots_[i] = place + 1;
                return {place, true};
            }
            if (same(slots_[i] - 1)) return {slots_[i] - 1, false};
        }
    }

private:
    std::vector<size_t> slots_;
    size_t mask_ = 0;
};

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

// Whether QSettings reads the value as text. Most values hold nothing that
// needs decoding, and are taken at once.
bool well_formed(QStringView raw) {
    for (const QChar c : raw)
        if (c == u'"' || c == u'\\' || c == u'@') return decode_value(raw.toString()).has_value();
    return true;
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
    const std::optional<QString> decoded = decode_text(bytes);
    if (!decoded) return false;
    // Lines are looked at in place; a key seen again only moves where its
    // value comes from, and only what is kept is copied at the end.
    const QStringView all(*decoded);
    struct Line {
        size_t section;
        QStringView key, raw;
    };
    std::vector<Line> lines;
    std::vector<QStringView> sections;
    size_t most = 1;
    for (const QChar c : all) most += c == u'\n' || c == u'\r';
    FlatIndex section_of(most), line_of(most);
    const std::hash<std::u16string_view> hash;
    std::vector<size_t> section_hash;
    size_t section = 0;
    bool in_section = false;
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\n' && all[end] != u'\r') ++end;
        const QStringView line = all.sliced(start, end - start).trimmed();
        start = end + 1;
        if (end < all.size() && all[end] == u'\r' && end + 1 < all.size() && all[end + 1] == u'\n') ++start;
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']') || line.size() < 3) continue;
            const QStringView name = line.sliced(1, line.size() - 2).trimmed();
            in_section = !name.isEmpty();
            if (!in_section) continue;
            const size_t h = hash(view_of(name));
            const auto [place, added] =
                section_of.find_or_add(h, sections.size(), [&](size_t k) { return sections[k] == name; });
            if (added) {
                sections.push_back(name);
                section_hash.push_back(h);
            }
            section = place;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (!in_section || eq <= 0) continue;
        const QStringView key = line.first(eq).trimmed();
        const QStringView raw = line.sliced(eq + 1).trimmed();
        if (key.isEmpty() || !well_formed(raw)) continue;
        const auto [place, added] =
            line_of.find_or_add(section_hash[section] * 31 + hash(view_of(key)), lines.size(),
                                [&](size_t k) { return lines[k].section == section && lines[k].key == key; });
        if (added)
            lines.push_back({section, key, raw});
        else
            lines[place].raw = raw;  // the last value counts, as in QSettings
    }
    // Grouped by section, in the order each first appeared: a counting sort.
    std::vector<size_t> first(sections.size() + 1, 0);
    for (const Line &l : lines) ++first[l.section + 1];
    for (size_t k = 0; k < sections.size(); ++k) first[k + 1] += first[k];
    std::vector<const Line *> grouped(lines.size());
    for (const Line &l : lines) grouped[first[l.section]++] = &l;
    std::vector<QString> names(sections.size());
    for (size_t k = 0; k < sections.size(); ++k) names[k] = sections[k].toString();
    entries.reserve(lines.size());
    for (const Line *l : grouped) entries.push_back({names[l->section], l->key.toString(), l->raw.toString()});
    return true;
}

QByteArray serialize(const std::vector<Entry> &entries) {
    // Encoded straight into one buffer: no piece of text is made on the way.
    qsizetype units = 0;
    const QString *section = nullptr;
    for (const Entry &e : entries) {
        if (!section || e.section != *section) {
            section = &e.section;
            units += e.section.size() + 3;
        }
        units += e.key.size() + e.raw_value.size() + 2;
    }
    QByteArray out(units * 3, Qt::Uninitialized);  // UTF-8 takes at most 3 bytes a unit
    QStringEncoder utf8(QStringEncoder::Utf8);
    char *end = out.data();
    const auto put = [&](QStringView text) { end = utf8.appendToBuffer(end, text); };
    section = nullptr;
    for (const Entry &e : entries) {
        if (!section || e.section != *section) {
            section = &e.section;
            *end++ = '[';
            put(e.section);
            *end++ = ']';
            *end++ = '\n';
        }
        put(e.key);
        *end++ = '=';
        put(e.raw_value);
        *end++ = '\n';
    }
    out.truncate(end - out.constData());
    return out;
}

}  // namespace rt::ini
