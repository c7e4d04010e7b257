// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The core's texts in the player's language. They are written in Spanish,
// the game's own language, and pass through here with the name of the part
// they belong to; the program puts the toolkit's translations behind it, and
// without them every text stays as written.
#include <string>

namespace rt {

using Translator = std::string (*)(const char *context, const char *source);
void set_translator(Translator translator);  // none: the texts as written
std::string translate(const char *context, const char *source);

}  // namespace rt
