// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/text.h"

#include <charconv>
#include <cmath>

#include "runtime/int16.h"

namespace rt {

std::string number_text(std::int16_t n) { return std::to_string(n); }

namespace {

// 0 when the text reads as a 16-bit number, else the run-time error number.
int parse_int16(std::string_view text, std::int16_t &out) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return kTypeMismatch;
    }
    if (text.empty()) return kTypeMismatch;
    double value = 0;
    const char *end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ptr != end) return kTypeMismatch;
    if (ec == std::errc::result_out_of_range || !std::isfinite(value)) return kOverflow;
    // nearbyint rounds in the current mode, which is to nearest, halves to even.
    const double rounded = std::nearbyint(value);
    if (rounded < INT16_MIN || rounded > INT16_MAX) return kOverflow;
    out = static_cast<std::int16_t>(rounded);
    return 0;
}

}  // namespace

std::optional<std::int16_t> try_text_to_int16(std::string_view text) {
    std::int16_t value = 0;
    if (parse_int16(text, value) != 0) return std::nullopt;
    return value;
}

}  // namespace rt
