#pragma once

#include <stdexcept>
#include <string>

namespace rt {

// The one run-time error of the program: a number and a description. Raised by
// checked arithmetic, bounds-checked arrays and text conversions; caught once,
// at the top of event dispatch, where it ends the program with a message.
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
[[noreturn]] void raise_type_mismatch();

}  // namespace rt
