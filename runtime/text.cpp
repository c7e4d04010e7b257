#include "runtime/text.h"

#include <charconv>
#include <cmath>

#include "runtime/int16.h"

namespace rt {

std::string number_text(std::int16_t n) { return std::to_string(n); }

std::int16_t text_to_int16(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') raise_type_mismatch();
    }
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (text.empty() || ptr != end) raise_type_mismatch();
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) raise_overflow();
    // nearbyint rounds in the current mode, which is to nearest, halves to even.
    const double rounded = std::nearbyint(value);
    if (rounded < INT16_MIN || rounded > INT16_MAX) raise_overflow();
    return static_cast<std::int16_t>(rounded);
}

QString left_part(const QString &text, int n) {
    if (n >= text.size()) return text;
    if (n > 0 && text.at(n - 1).isHighSurrogate() && text.at(n).isLowSurrogate()) --n;
    return text.left(n);
}

}  // namespace rt
