#include "console/pacing.hpp"

#include <algorithm>
#include <utility>

namespace kav {

namespace {
constexpr Micros hundredth = micros_per_second / 100;
}  // namespace

std::optional<Micros> Pacing::pass(Micros now, Micros length, Micros rest) {
    // The pass after a key counts nothing, so that what the game draws in
    // answer to the key (often only after that pass) shows at once.
    if (after_key_) {
        after_key_ = false;
        return std::nullopt;
    }
    paced_until_ = std::max(paced_until_, now) + length;
    if (paced_until_ - now >= rest) return paced_until_;
    return std::nullopt;
}

std::optional<Micros> Pacing::owed(Micros now) const {
    if (paced_until_ > now) return paced_until_;
    return std::nullopt;
}

void Pacing::key_taken() {
    paced_until_ = 0;
    after_key_ = true;
    if (wait_ && wait_->kind == WaitKind::keys) wait_.reset();
}

void Pacing::break_serviced() {
    if (wait_) return;
    paced_until_ = 0;
    after_key_ = true;
}

float Pacing::timer_value(Micros at) {
    const Micros of_day = at % micros_per_day;
    return static_cast<float>(static_cast<double>(of_day / hundredth) / 100.0);
}

std::optional<Micros> Pacing::timer_poll(float value, Micros now) const {
    if (value != last_timer_) return std::nullopt;
    // A poll straight after a poll, or the third read of one hundredth,
    // waits for the next one, so a polling loop never spins. A first repeat
    // after other work is the start of a new wait and comes at once: a wait
    // that follows another lasts what it asks.
    const bool polled_again = operations_ == timer_read_at_ + 1;
    if (!polled_again && timer_repeats_ < 2) return std::nullopt;
    const Micros next = (now / hundredth + 1) * hundredth;
    if (!timed_wait_) return next;
    // The wait's end: the first hundredth whose value its own test accepts
    // (the game's timed waits last seconds; past ten minutes the polls go on
    // a hundredth at a time).
    constexpr Micros horizon = 600 * micros_per_second;
    for (Micros at = next; at <= next + horizon; at += hundredth)
        if (timed_wait_(timer_value(at))) return at;
    return next;
}

void Pacing::timer_returned(float value) {
    timer_repeats_ = value == last_timer_ ? timer_repeats_ + 1 : 1;
    last_timer_ = value;
    timer_read_at_ = operations_;
    if (timed_wait_ && timed_wait_(value)) timed_wait_ = nullptr;
}

void Pacing::declare_timed_wait(std::function<bool(float)> reached) {
    timed_wait_ = std::move(reached);
}

void Pacing::declare_wait(WaitKind kind, std::optional<std::int64_t> passes, Micros now) {
    if (wait_ && wait_->kind == kind) return;
    if (passes && *passes <= 0) {
        wait_.reset();
        return;
    }
    const Micros length = kind == WaitKind::keys ? key_read_length : pause_pass_length;
    // The wait goes on from what the passes before it counted.
    const Micros start = std::max(now, paced_until_);
    // A key wait's first pass never sleeps: the loop may draw after its first
    // read (the menu's sound line), and that shows before the wait.
    const bool at_once = kind == WaitKind::keys || after_key_;
    wait_ = Wait{kind, length, start, passes, 0, start, at_once, after_key_};
    paced_until_ = 0;
    after_key_ = false;
}

Pacing::Pass Pacing::next_pass(Micros now) {
    Wait& w = *wait_;
    if (w.at_once) {
        w.at_once = false;
        // It is one of the counted passes; after a key it takes no time, and
        // the ones after it count from now.
        if (w.first_free) {
            w.start = now - w.done * w.length - w.length;
            w.quiet_until = now;
        }
        count_pass();
        return Pass::at_once;
    }
    if (w.pass_end() < w.quiet_until) {
        count_pass();
        return Pass::behind;
    }
    return Pass::look;
}

bool Pacing::finish_pass(Micros now) {
    if (wait_->pass_end() > now) return false;
    count_pass();
    return true;
}

std::optional<Micros> Pacing::wait_end() const {
    if (!wait_->passes) return std::nullopt;
    return wait_->start + *wait_->passes * wait_->length;
}

void Pacing::woke(Micros now) {
    wait_->quiet_until = std::max(wait_->quiet_until, now);
}

void Pacing::count_pass() {
    ++wait_->done;
    if (wait_->passes && wait_->done >= *wait_->passes) wait_.reset();
}

}  // namespace kav
