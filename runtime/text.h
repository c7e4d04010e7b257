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
// Blanks around it are allowed. No value for text that holds no number, or
// one outside -32768..32767.
std::optional<std::int16_t> try_text_to_int16(std::string_view text);

}  // namespace rt
