// The sound operations: tones, melodies and the bell, through the tone queue.
//
// Every wait below sleeps until the tick of the tone clock that brings its
// condition about (the model knows it, since only the game queues sound), so
// a wait takes no processor time and ends on the exact period, also in
// virtual time. `rest_until` wakes as well at each tick that changes the
// speaker, so that the host hears of the change on time, and brings the model
// up to date after each sleep; a sleep cut short by a key press just goes
// round the loop again. Each operation first rests until the time the paced
// passes before it counted up to, so that a tone after a counted pause starts
// when the pause ends.
#include "console/console.hpp"

namespace kav {

void Console::advance_sound() {
    for (const SpeakerChange& change : sound_.advance_to(clock_.now()))
        host_.speaker(change.at, change.frequency);
}

void Console::play_tone(std::int16_t frequency, float duration) {
    service_break();
    other_wait();
    catch_up();
    if (duration == 0.0f) {
        if (const auto change = sound_.stop(clock_.now())) host_.speaker(change->at, 0);
        return;
    }
    const std::optional<std::uint32_t> units = tone_units(duration);
    if (!units) illegal_function_call();
    if (*units == 0) return;  // too short to queue; the frequency is not looked at
    if (!tone_frequency_legal(frequency)) illegal_function_call();

    while (const auto at = sound_.when_foreground_ready()) idle_until(*at);
    while (const auto at = sound_.when_room()) idle_until(*at);
    advance_sound();
    sound_.push(
        {ToneEntry::Kind::note, periods_for_units(*units), static_cast<std::uint16_t>(frequency)});
    sound_.start(clock_.now());
}

void Console::play_music(const Bytes& music) {
    service_break();
    other_wait();
    catch_up();
    const auto entries = parse_music(music, sound_.music());
    if (!entries) illegal_function_call();
    for (const ToneEntry& entry : *entries) {
        if (sound_.queue().full()) {
            sound_.start(clock_.now());
            while (const auto at = sound_.when_room()) idle_until(*at);
        }
        advance_sound();
        sound_.push(entry);
    }
    if (!sound_.queue().empty()) sound_.start(clock_.now());
    if (sound_.music().foreground) {
        while (const auto at = sound_.when_foreground_ready()) idle_until(*at);
    }
}

void Console::beep() {
    service_break();
    other_wait();
    ring_bell();
}

void Console::ring_bell() {
    catch_up();
    // Everything queued plays out first: wait for the tick that stops the
    // tone clock.
    while (const auto at = sound_.when_stopped()) idle_until(*at);
    host_.bell();
}

}  // namespace kav
