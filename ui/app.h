// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "runtime/error.h"

namespace ui {

// Shows a run-time error in a message box captioned "Nifo", writes it to
// stderr and ends the program with status 1.
[[noreturn]] void report_and_end(const rt::RuntimeError &error);

// Makes report_and_end what every guarded entry point calls on a run-time
// error. Needs the application object.
void install_error_report();

// Qt's own texts (standard buttons, the text field's menu) in Spanish, from
// Qt's translations; the game's texts are Spanish already. Needs the
// application object.
void install_translations();

}  // namespace ui
