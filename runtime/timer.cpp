#include "runtime/timer.h"

namespace rt {

void ManualTimer::advance(int ms) {
    if (!enabled()) return;
    elapsed_ += ms;
    while (enabled() && interval() > 0 && elapsed_ >= interval()) {
        elapsed_ -= interval();
        fire();
    }
}

}  // namespace rt
