#pragma once

#include <cstdint>

#include "console/clock.hpp"

namespace kav::host {

/// Blink timing of every host: blinking characters are on and off for 16
/// frames of a 60 Hz screen each (about 1.9 Hz), the line-input cursor
/// twice as fast. Phases count from any fixed moment the host chooses. The
/// characters turn exactly with every other turn of the cursor, so a screen
/// with both changes once per turn of the cursor, never twice in a row.
inline constexpr Micros cursor_blink_half_period = 133'333;
inline constexpr Micros text_blink_half_period = 2 * cursor_blink_half_period;

/// Which half of their blink cycle the blinking parts of the screen are in.
struct BlinkPhase {
    bool text_on = true;    // blinking characters show their foreground
    bool cursor_on = true;  // the line-input cursor is drawn
    friend bool operator==(const BlinkPhase&, const BlinkPhase&) = default;
};

/// `phase` in the parts set in `parts` alone, the others off: a part that
/// does not blink looks the same in either half, so that a picture's blink
/// shows the same two pictures turn after turn.
constexpr BlinkPhase only_parts(BlinkPhase phase, BlinkPhase parts) {
    return {parts.text_on && phase.text_on, parts.cursor_on && phase.cursor_on};
}

/// The phase `time` microseconds after the host's fixed moment.
constexpr BlinkPhase blink_phase_at(Micros time) {
    return {(time / text_blink_half_period) % 2 == 0, (time / cursor_blink_half_period) % 2 == 0};
}

/// The first time after `time` at which a part in `parts` (those set) turns;
/// INT64_MAX when none is set.
constexpr Micros next_blink_change(Micros time, BlinkPhase parts) {
    const auto next = [time](Micros half) { return (time / half + 1) * half; };
    Micros at = INT64_MAX;
    if (parts.text_on) at = next(text_blink_half_period);
    if (parts.cursor_on && next(cursor_blink_half_period) < at) at = next(cursor_blink_half_period);
    return at;
}

}  // namespace kav::host
