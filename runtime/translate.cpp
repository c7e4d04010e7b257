// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/translate.h"

namespace rt {

namespace {
Translator current = nullptr;
}

void set_translator(Translator translator) { current = translator; }

std::string translate(const char *context, const char *source) {
    return current ? current(context, source) : std::string(source);
}

}  // namespace rt
