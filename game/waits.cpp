#include "game/flow.hpp"

namespace kav {

void wait_seconds(Console& console, float seconds) {
    const float start = console.timer_seconds();
    const auto reached = [start, seconds](float now) {
        // At midnight the timer starts again from 0: count on from the day before.
        if (now < start) now += 86400.0f;
        return now >= start + seconds;
    };
    console.await_time(reached);
    while (!reached(console.timer_seconds())) {
    }
}

void busy_pause(Console& console, int passes) {
    console.await_pause(passes);
    for (int pass = 1; pass <= passes; ++pass) console.pause_pass();
}

}  // namespace kav
