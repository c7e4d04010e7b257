#include "runtime/error.h"

namespace rt {

void raise_overflow() { throw RuntimeError(kOverflow, "Desbordamiento"); }

void raise_subscript_out_of_range() {
    throw RuntimeError(kSubscriptOutOfRange, "El subíndice está fuera del intervalo");
}

void raise_type_mismatch() { throw RuntimeError(kTypeMismatch, "No coinciden los tipos"); }

}  // namespace rt
