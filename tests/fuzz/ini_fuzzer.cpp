// SPDX-License-Identifier: GPL-3.0-or-later
// The store's reader and writer under libFuzzer: no input may crash them or
// break the round trip. Seeds: tests/store_corpus.
#include <cstdio>
#include <cstdlib>

#include "support/ini_property.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const char *fault = support::round_trip_fault(bytes)) {
        std::fprintf(stderr, "round trip: %s\n", fault);
        std::abort();
    }
    return 0;
}
