#pragma once

#include <optional>

#include "console/clock.hpp"
#include "host/common/blink.hpp"

namespace kav::host {

/// When a host's loop wakes and whether it draws a frame; pure, so every host
/// paces the same way and a test runs it on a virtual clock. Times are the
/// host's (any clock, in microseconds); the blink counts from `blink_origin`.
///
/// A frame is due when the game published a new picture, when what the host
/// shows was lost (a resize, an exposure, a terminal taken back), or when a
/// part of the shown picture that blinks turns. Frames are at least
/// `frame_interval` apart, except a new picture after a key (the answer to a
/// key is drawn at once) and a picture redrawn at once because it was lost.
/// Nothing is drawn before the first picture. With nothing due and nothing
/// blinking the loop sleeps until an event: no wake-up without a change.
class FramePacer {
  public:
    FramePacer(Micros frame_interval, Micros now, Micros blink_origin = 0)
        : interval_(frame_interval),
          origin_(blink_origin),
          last_frame_(now - frame_interval),
          last_picture_frame_(last_frame_) {}

    // --- what happened --------------------------------------------------

    /// The game published a new picture.
    void picture_changed();
    /// What the host shows is gone: drawn again, `at_once` or at the next frame.
    void shown_lost(bool at_once);
    /// A key reached the game at `at`: the next new picture answers it.
    void key_pressed(Micros at);
    /// The parts of the shown picture that change with the blink phase (those
    /// the host draws itself).
    void set_blinking(BlinkPhase parts) { blinking_ = parts; }
    /// The blinking parts turn without the loop until `until` (the display
    /// was handed their turns): no frame is due for a turn before then, and
    /// one is at `until`, when the loop may hand on the next turns. Nothing:
    /// the loop draws every turn itself. A frame drawn ends it.
    void turns_ahead(std::optional<Micros> until) { ahead_until_ = until; }

    // --- what to do -----------------------------------------------------

    /// When the loop must look again though no event comes; nothing: sleep
    /// until one does.
    std::optional<Micros> wake_at(Micros now) const;
    /// The blink phase to draw a frame in now; nothing when no frame is due.
    std::optional<BlinkPhase> frame(Micros now) const;
    /// The loop drew the frame that `frame(now)` gave.
    void drawn(Micros now, BlinkPhase phase);

  private:
    bool due(Micros now) const;
    bool at_once() const;

    Micros interval_;
    Micros origin_;
    Micros last_frame_;
    Micros last_picture_frame_;  // the last frame that showed a new picture
    Micros last_key_ = INT64_MIN;
    bool pictured_ = false;  // the first picture came
    bool pending_ = false;   // a frame is due
    bool fresh_ = false;     // with a new picture
    bool lost_at_once_ = false;
    BlinkPhase blinking_{false, false};
    BlinkPhase drawn_phase_{};
    std::optional<Micros> ahead_until_;
};

}  // namespace kav::host
