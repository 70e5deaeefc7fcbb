#include "game/flow.hpp"

namespace kav {

void wait_seconds(Console& console, float seconds) {
    const float start = console.timer_seconds();
    for (;;) {
        float now = console.timer_seconds();
        // At midnight the timer starts again from 0: count on from the day before.
        if (now < start) now += 86400.0f;
        if (now >= start + seconds) return;
    }
}

void busy_pause(Console& console, int passes) {
    for (int pass = 1; pass <= passes; ++pass) console.pause_pass();
}

}  // namespace kav
