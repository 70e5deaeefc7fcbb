// The clock operations, random numbers, and resting: the console hands the
// processor back where `Pacing` says, until the clock reaches the time it
// counted, a key press or a stop.
#include <algorithm>
#include <utility>

#include "console/console.hpp"

namespace kav {

namespace {
constexpr Micros hundredth = micros_per_second / 100;
}  // namespace

void Console::pace(Micros length, Micros rest) {
    // What a pass shows belongs to the time the count has reached.
    if (picture_changed()) {
        catch_up();
        publish_if_changed();
    }
    check_stop();
    advance_sound();
    if (const auto until = pacing_.pass(clock_.now(), length, rest)) rest_until(*until);
}

void Console::catch_up() {
    if (const auto until = pacing_.owed(clock_.now())) rest_until(*until);
}

void Console::other_wait() {
    if (!handler_running_) pacing_.end_wait();
}

void Console::sleep_in_wait() {
    publish_if_changed();
    rest_until(pacing_.wait_end().value_or(no_deadline));
    pacing_.woke(clock_.now());
}

void Console::idle_until(Micros deadline) {
    if (picture_changed()) {
        catch_up();
        publish_if_changed();
    }
    rest_until(deadline);
}

void Console::rest_until(Micros deadline) {
    check_stop();
    advance_sound();
    // Each sleep ends at the latest at the next tick that changes the
    // speaker, so that the host hears of every change on time; a sleep cut
    // short by a key press (or a stop) ends the rest.
    for (Micros now = clock_.now(); now < deadline; now = clock_.now()) {
        const std::optional<Micros> change = sound_.next_change();
        const Micros until = change ? std::min(deadline, *change) : deadline;
        clock_.sleep_until(until);
        check_stop();
        advance_sound();
        if (clock_.now() < until) break;
    }
}

void Console::await_key(std::optional<std::int64_t> reads) {
    pacing_.declare_wait(Pacing::WaitKind::keys, reads, clock_.now());
}

void Console::await_pause(std::int64_t passes) {
    pacing_.declare_wait(Pacing::WaitKind::pause, passes, clock_.now());
}

void Console::await_time(std::function<bool(float)> reached) {
    pacing_.declare_timed_wait(std::move(reached));
}

float Console::timer_seconds() {
    service_break();
    other_wait();
    catch_up();
    float value = Pacing::timer_value(clock_.now());
    if (const auto next = pacing_.timer_poll(value, clock_.now())) {
        idle_until(*next);
        value = Pacing::timer_value(clock_.now());
    }
    pacing_.timer_returned(value);
    return value;
}

Bytes Console::clock_text() {
    service_break();
    catch_up();
    const Micros of_day = clock_.now() % micros_per_day;
    // Round to the nearest second: 50 hundredths or more round up.
    long seconds = static_cast<long>((of_day / hundredth + 50) / 100) % 86400;
    Bytes text;
    for (const long part : {seconds / 3600, seconds / 60 % 60, seconds % 60}) {
        if (!text.empty()) text += ':';
        text += static_cast<char>('0' + part / 10);
        text += static_cast<char>('0' + part % 10);
    }
    return text;
}

float Console::random_unit() {
    service_break();
    return random_.next();
}

void Console::reseed_random(double seed) {
    service_break();
    random_.reseed(seed);
}

}  // namespace kav
