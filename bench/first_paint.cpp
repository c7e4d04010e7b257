// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into a benchmark's copy of a program: ends it at its first paint.
#include "first_paint.h"

namespace {

void end_at_first_paint() { new EndAtFirstPaint; }  // the application object owns it

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(end_at_first_paint)
