// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "runtime/error.h"

namespace rt {

// 16-bit signed arithmetic that raises the overflow error instead of wrapping.

inline std::int16_t to_int16(long long v) {
    if (v < INT16_MIN || v > INT16_MAX) raise_overflow();
    return static_cast<std::int16_t>(v);
}

inline std::int16_t add16(std::int16_t a, std::int16_t b) { return to_int16(static_cast<long long>(a) + b); }
inline std::int16_t sub16(std::int16_t a, std::int16_t b) { return to_int16(static_cast<long long>(a) - b); }
inline std::int16_t mul16(std::int16_t a, std::int16_t b) { return to_int16(static_cast<long long>(a) * b); }

// A fixed array of N elements with lower bound 0; every access is range-tested.
template <class T, int N>
class FixedArray {
public:
    static constexpr int size() { return N; }

    T &operator[](long long i) {
        check(i);
        return items_[static_cast<std::size_t>(i)];
    }
    const T &operator[](long long i) const {
        check(i);
        return items_[static_cast<std::size_t>(i)];
    }

    void fill(const T &v) {
        for (auto &x : items_) x = v;
    }

private:
    static void check(long long i) {
        if (i < 0 || i >= N) raise_subscript_out_of_range();
    }
    T items_[N]{};
};

}  // namespace rt
