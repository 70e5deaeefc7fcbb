/*
 * Decides when a frame is drawn from flags and times that the event methods record. `due` says
 * whether there is a reason to draw, `at_once` whether the minimum spacing is waived; `frame` and
 * `wake_at` combine the two. The loop must report each frame through `drawn`, which clears the
 * reasons, or the same frame stays due.
 */
#include "host/common/frame_pacer.hpp"

#include <algorithm>

namespace kav::host {

void FramePacer::picture_changed() {
    pictured_ = pending_ = fresh_ = true;
}

void FramePacer::shown_lost(bool at_once) {
    if (!pictured_) return;
    pending_ = true;
    lost_at_once_ = lost_at_once_ || at_once;
}

void FramePacer::key_pressed(Micros at) {
    last_key_ = std::max(last_key_, at);
}

bool FramePacer::at_once() const {
    // A key counts until a new picture has been drawn after it; blink frames in between do not use
    // it up.
    return lost_at_once_ || (fresh_ && last_key_ >= last_picture_frame_);
}

bool FramePacer::due(Micros now) const {
    if (pending_) return true;
    if (ahead_until_) return now >= *ahead_until_;
    const BlinkPhase phase = blink_phase_at(now - origin_);
    return (blinking_.text_on && phase.text_on != drawn_phase_.text_on) ||
           (blinking_.cursor_on && phase.cursor_on != drawn_phase_.cursor_on);
}

std::optional<Micros> FramePacer::wake_at(Micros now) const {
    // When a frame is next due, then no sooner than it may be drawn: a wake
    // that could not draw would be one for nothing.
    Micros due_at = now;
    if (!due(now) && ahead_until_) {
        due_at = *ahead_until_;
    } else if (!due(now)) {
        if (!blinking_.text_on && !blinking_.cursor_on) return std::nullopt;
        due_at = origin_ + next_blink_change(now - origin_, blinking_);
    }
    if (at_once()) return due_at;
    // With an interval of 16000 and the last frame at 100000, a change at 105000 wakes the loop at
    // 116000.
    return std::max(due_at, last_frame_ + interval_);
}

std::optional<BlinkPhase> FramePacer::frame(Micros now) const {
    if (!due(now) || (!at_once() && now < last_frame_ + interval_)) return std::nullopt;
    return blink_phase_at(now - origin_);
}

void FramePacer::drawn(Micros now, BlinkPhase phase) {
    last_frame_ = now;
    // Must run before `fresh_` is cleared below.
    if (fresh_) last_picture_frame_ = now;
    pending_ = fresh_ = lost_at_once_ = false;
    drawn_phase_ = phase;
    ahead_until_.reset();
}

}  // namespace kav::host
