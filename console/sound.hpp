#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/bytes.hpp"
#include "console/clock.hpp"

namespace kav {

// Time bases of the tone generator.
//
// The tone clock ticks 1193180/2048 times a second (about 582.6); one tick
// ends one tone-clock period. Durations are computed in sound units of 1.5
// periods, and one clock tick (the unit of `play_tone`) counts 22 units.
inline constexpr std::int64_t tone_clock_base_hz = 1'193'180;
inline constexpr std::int64_t tone_clock_divisor = 2048;
inline constexpr std::uint32_t units_per_tick = 22;
inline constexpr std::uint16_t lowest_tone_hz = 37;

/// Start time of tone-clock period `k` (k = 0 is the period that begins when
/// the clock starts), in microseconds after the start, rounded down.
constexpr Micros tone_period_offset(std::int64_t k) {
    // 2048 / 1193180 s = 102400000 / 59659 us.
    return k * 102'400'000 / 59'659;
}

/// A duration of `units` sound units in tone-clock periods: n + floor(n/2),
/// at most 65535.
constexpr std::uint16_t periods_for_units(std::uint32_t units) {
    const std::uint64_t periods = std::uint64_t{units} + units / 2;
    return static_cast<std::uint16_t>(periods > 65535 ? 65535 : periods);
}

/// Rounds to the nearest whole number, a half to the even neighbour.
double round_half_even(double value);

/// The length in sound units of a `play_tone` duration given in clock ticks:
/// duration x 22, rounded with halves to even, at most 65535. Empty for an
/// illegal duration (negative, not a number, or 65536 ticks or more once
/// rounded). A duration of exactly 0 (which stops all sound) is legal and
/// gives 0, like any duration below 1/44 of a tick.
std::optional<std::uint32_t> tone_units(float duration);

/// Whether `play_tone` accepts `frequency`: 0 (silence) or 37 to 32767 Hz.
constexpr bool tone_frequency_legal(std::int16_t frequency) {
    return frequency == 0 || frequency >= lowest_tone_hz;
}

/// One queued piece of sound.
struct ToneEntry {
    enum class Kind : std::uint8_t {
        note,  ///< a tone or a rest; counted in `notes_waiting`
        gap,   ///< the silent tail of a melody note; not counted
    };
    Kind kind = Kind::note;
    std::uint16_t periods = 0;    ///< length in tone-clock periods
    std::uint16_t frequency = 0;  ///< Hz; 0 is silence

    friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

/// The tone queue: at most 38 entries, first in, first out, with the counters
/// the tone clock and the waits look at.
class ToneQueue {
  public:
    static constexpr std::size_t capacity = 38;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity; }
    /// The `i`-th entry still queued, 0 being the next to play.
    const ToneEntry& operator[](std::size_t i) const { return entries_[(head_ + i) % capacity]; }

    /// Number of `note` entries queued and not yet started.
    int notes_waiting() const { return notes_waiting_; }
    /// Periods left of the entry being played; 0 when nothing plays.
    std::uint32_t periods_left() const { return periods_left_; }
    /// Whether the tone clock is on.
    bool running() const { return running_; }

  private:
    friend class SoundModel;

    std::array<ToneEntry, capacity> entries_{};
    std::size_t head_ = 0;
    std::size_t size_ = 0;
    int notes_waiting_ = 0;
    std::uint32_t periods_left_ = 0;
    bool running_ = false;
};

/// The state the music strings change; it lasts for the whole run.
struct MusicState {
    int tempo = 120;         ///< quarter notes per minute, 32-255
    int octave = 4;          ///< octave of the note letters, 0-6
    int default_length = 4;  ///< length of a note or rest given without one, 1-64
    /// Eighths of a note's length that sound: 8 legato, 7 normal, 6 staccato.
    int articulation = 7;
    bool foreground = true;  ///< `play_music` ends with the foreground wait
};

/// Pitch in Hz of `semitone` (0 = C to 11 = B) in `octave` (0-6): the octave-6
/// table value shifted right by 6 - octave bits, plus 1 when the last bit
/// shifted out was 1.
std::uint16_t note_frequency(int octave, int semitone);

/// Reads a music string into the entries it queues, changing `state` as its
/// commands say. Empty when the string is illegal (a command outside the
/// language, a missing number, a number out of range, a sharp or flat that
/// does not exist).
///
/// The language: notes A-G with "#"/"+" (sharp) or "-" (flat) and an optional
/// length 1-64 (0 or none: the default length) and dots (each makes it half
/// again as long); "N" 0-84 (a note by number, 0 a rest); "P" 1-64 a rest
/// (P0 nothing); "L" 1-64 the default length; "O" 0-6 the octave, ">" and "<"
/// one up or down; "T" 32-255 the tempo; "MN", "ML", "MS" normal, legato, staccato;
/// "MF", "MB" foreground or background. Letters in either case; blanks and
/// tabs are skipped.
std::optional<std::vector<ToneEntry>> parse_music(const Bytes& music, MusicState& state);

/// The speaker sounds `frequency` Hz (0: nothing) from time `at` on.
struct SpeakerChange {
    Micros at = 0;
    std::uint16_t frequency = 0;
    friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
};

/// The tone generator as a pure model: the tone queue, the tone clock that
/// plays it out and the music state. It never reads a clock: it is advanced to
/// a given time and reports the speaker changes it makes, with their exact
/// times, so that a virtual clock sees exact periods.
///
/// When the tone clock starts at time s, its periods begin at
/// s + tone_period_offset(k); the first tick (the end of the first period)
/// comes one period after the start, so the first entry sounds from
/// s + tone_period_offset(1) on. Until that tick the game can still queue
/// behind the first entry without waiting.
class SoundModel {
  public:
    const ToneQueue& queue() const { return queue_; }
    bool running() const { return queue_.running_; }
    int notes_waiting() const { return queue_.notes_waiting_; }
    std::uint32_t periods_left() const { return queue_.periods_left_; }
    /// What the speaker sounds now (0: silent).
    std::uint16_t speaker() const { return speaker_; }

    MusicState& music() { return music_; }
    const MusicState& music() const { return music_; }

    /// Runs every tick of the tone clock that falls at or before `now`.
    std::vector<SpeakerChange> advance_to(Micros now);

    /// Queues `entry`, raising `notes_waiting` for a note. False (and nothing
    /// queued) when the queue is full.
    bool push(const ToneEntry& entry);

    /// Starts the tone clock at `now` if it is off.
    void start(Micros now);

    /// Empties the queue, silences the speaker and stops the tone clock; the
    /// change to silence when the speaker was sounding.
    std::optional<SpeakerChange> stop(Micros now);

    /// The foreground wait's condition: at most one note waiting and at most
    /// one period left of the entry being played.
    bool foreground_ready() const {
        return queue_.notes_waiting_ <= 1 && queue_.periods_left_ <= 1;
    }

    // The times at which a condition the game waits for will first hold, if
    // nothing more is queued: the time of the tick that brings it about. Empty
    // when it holds already, or when it never will (the clock is off).
    std::optional<Micros> when_foreground_ready() const;
    std::optional<Micros> when_room() const;
    std::optional<Micros> when_stopped() const;

    /// Time of the next tick, when the clock runs.
    std::optional<Micros> next_tick() const;
    /// Time of the next tick that takes an entry or stops the clock, the only
    /// ticks that can change what the speaker sounds; empty when the clock is
    /// off.
    std::optional<Micros> next_change() const;

  private:
    Micros tick_time(std::int64_t tick) const { return start_ + tone_period_offset(tick); }
    /// Runs ticks up to and including tick number `last`.
    void run_ticks(std::int64_t last, std::vector<SpeakerChange>* changes);
    void sound(Micros at, std::uint16_t frequency, std::vector<SpeakerChange>* changes);
    template <class Condition>
    std::optional<Micros> first_tick_when(Condition holds) const;

    ToneQueue queue_;
    MusicState music_;
    Micros start_ = 0;        // when the tone clock last started
    std::int64_t ticks_ = 0;  // ticks run since then
    std::uint16_t speaker_ = 0;
};

}  // namespace kav
