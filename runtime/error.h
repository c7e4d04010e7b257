// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace rt {

// The one run-time error of the program: a number and a description. Raised by
// checked arithmetic, bounds-checked arrays and text conversions; caught at the
// entry point where the toolkit called us, where it ends the program.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const std::string &description) : std::runtime_error(description), number_(number) {}

    int number() const noexcept { return number_; }
    std::string description() const { return what(); }

private:
    int number_;
};

inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;

[[noreturn]] void raise_overflow();
[[noreturn]] void raise_subscript_out_of_range();

// What ends the program on a run-time error: reports it once and never
// returns. The default writes the error to stderr and exits with status 1; the
// application puts its message box in front of that.
using ErrorReport = void (*)(const RuntimeError &);
void set_error_report(ErrorReport report);
[[noreturn]] void report_error(const RuntimeError &error);

// Every call from the toolkit into our code (a timer tick, a click, a key, a
// menu command) goes through here, so that no error travels back through the
// toolkit's own frames.
template <class F>
void guarded(F &&f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (const RuntimeError &error) {
        report_error(error);
    }
}

}  // namespace rt
