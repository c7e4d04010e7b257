// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

// Decimal digits, "-" before negatives, no blank.
std::string number_text(std::int16_t n);

// A number written as text, rounded to the nearest whole with halves to even.
// Blanks around it are allowed. No number, or one outside -32768..32767, is a
// run-time error (type mismatch and overflow respectively).
std::int16_t text_to_int16(std::string_view text);
// The same reading, with no value instead of the error.
std::optional<std::int16_t> try_text_to_int16(std::string_view text);

}  // namespace rt
