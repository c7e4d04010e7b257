// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/error.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/translate.h"

namespace rt {

void raise_overflow() { throw RuntimeError(kOverflow, translate("rt::RuntimeError", "Desbordamiento")); }

void raise_subscript_out_of_range() {
    throw RuntimeError(kSubscriptOutOfRange, translate("rt::RuntimeError", "El subíndice está fuera del intervalo"));
}

namespace {

[[noreturn]] void report_to_stderr(const RuntimeError &error) {
    std::fprintf(stderr, "nifo: Error %d en tiempo de ejecución: %s\n", error.number(), error.what());
    // std::_Exit neither flushes streams nor runs exit handlers, so all output is flushed first.
    std::fflush(nullptr);
    std::_Exit(1);
}

ErrorReport current_report = report_to_stderr;

}  // namespace

// A null report puts the stderr default back.
void set_error_report(ErrorReport report) { current_report = report ? report : report_to_stderr; }

void report_error(const RuntimeError &error) {
    // A report that returns falls through to the default, so this function never returns.
    current_report(error);
    // A report that returned still ends the program.
    report_to_stderr(error);
}

}  // namespace rt
