/*
 * Turns tone durations and music strings into lengths and pitches, and plays a queue of them
 * against a time the caller supplies. parse_music() reads a string into entries but queues
 * nothing; entries enter the model through push(), and start() sets the clock going. advance_to()
 * converts elapsed time to a tick number, and run_ticks() takes entries as they come due and
 * records when the speaker's frequency changes. Tick times are worked out from start_ and ticks_,
 * so no rounding error builds up.
 */
#include "console/sound.hpp"

#include <algorithm>
#include <cmath>

namespace kav {

// An exact half goes to the even neighbour: 2.5 has below = 2 and gives 2, while 3.5 has below = 3
// and gives 4.
double round_half_even(double value) {
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5) return below + 1;
    if (fraction < 0.5) return below;
    return std::fmod(below, 2.0) == 0 ? below : below + 1;
}

std::optional<std::uint32_t> tone_units(float duration) {
    if (!(duration >= 0.0f)) return std::nullopt;  // negative or not a number
    const double ticks = duration;
    // The limit applies to the rounded count, so 65535.5, which rounds to 65536, is refused.
    // Infinity is turned away here too.
    if (round_half_even(ticks) >= 65536) return std::nullopt;
    // A float times 22 is exact in a double, so only the one rounding below
    // decides, as the rule says.
    const double units = round_half_even(ticks * units_per_tick);
    return static_cast<std::uint32_t>(std::min(units, 65535.0));
}

// The table index is not checked, so semitone must be 0 to 11 and octave 0 to 6. C in octave 4 is
// 4186 shifted right by 2, which is 1046; the last bit shifted out is 1, so the result is 1047.
std::uint16_t note_frequency(int octave, int semitone) {
    static constexpr std::array<std::uint16_t, 12> top_octave = {
        4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
    const unsigned value = top_octave[static_cast<std::size_t>(semitone)];
    const int shift = 6 - octave;
    // Octave 6 must leave here, because the next line would shift by -1, which is undefined.
    if (shift == 0) return static_cast<std::uint16_t>(value);
    const unsigned last_out = (value >> (shift - 1)) & 1u;
    return static_cast<std::uint16_t>((value >> shift) + last_out);
}

// --- music strings --------------------------------------------------------

namespace {

// Reads one string from left to right, with pos_ as its place in it. Commands change state_ as
// soon as they are read, so when a later command is illegal the entries are dropped but earlier
// changes to tempo, octave and the like stay.
class MusicReader {
  public:
    MusicReader(const Bytes& text, MusicState& state) : text_(text), state_(state) {}

    std::optional<std::vector<ToneEntry>> read() {
        std::vector<ToneEntry> entries;
        while (true) {
            skip_blanks();
            if (at_end()) return entries;
            if (!command(entries)) return std::nullopt;
        }
    }

  private:
    static constexpr int no_number = -1;
    static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

    bool at_end() const { return pos_ >= text_.size(); }
    void skip_blanks() {
        while (!at_end() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
    }
    /// The next non-blank character, upper-cased, without taking it; 0 at the end.
    char peek() {
        skip_blanks();
        return at_end() ? '\0' : upper(text_[pos_]);
    }
    /// A run of digits, or `no_number`. Long runs saturate rather than
    /// overflow; they are out of range anyway.
    int number() {
        if (peek() < '0' || peek() > '9') return no_number;
        int value = 0;
        // Blanks are skipped before the first digit but end the number after it: in "L1 6" the
        // length is 1, and the 6 is then read as an illegal command.
        while (!at_end() && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = std::min(value * 10 + (text_[pos_] - '0'), 100000);
            ++pos_;
        }
        return value;
    }
    /// Dots after a length: each makes the note half again as long.
    int dots() {
        int count = 0;
        while (peek() == '.') {
            ++pos_;
            ++count;
        }
        return count;
    }

    /// Sound units of a note or rest of length `length` with `dot_count` dots.
    std::uint32_t units(int length, int dot_count) const {
        // At tempo 120 a length of 4 gives 96000 / 480 = 200 units.
        std::uint32_t u = static_cast<std::uint32_t>(96000 / (state_.tempo * length));
        // Each dot acts on the already lengthened value, so two dots take 200 to 300 and then 450.
        // Stopping at 65535 keeps u * 3 from overflowing however many dots follow.
        for (int i = 0; i < dot_count && u < 65535; ++i) u = u * 3 / 2;
        return std::min<std::uint32_t>(u, 65535);
    }

    // A rest is queued as a note of frequency 0, so it counts in notes_waiting, and articulation
    // does not split it.
    static void rest(std::vector<ToneEntry>& entries, std::uint32_t u) {
        entries.push_back({ToneEntry::Kind::note, periods_for_units(u), 0});
    }

    // Splits the length into a sounding part and a silent tail: 200 units at articulation 7 become
    // 175 and 25, that is 262 and 37 periods. Both divisions round down, so a unit can be lost: 5
    // units give 4 and 0.
    void note(std::vector<ToneEntry>& entries, std::uint16_t frequency, std::uint32_t u) const {
        const std::uint32_t sounding =
            std::max<std::uint32_t>(u * static_cast<std::uint32_t>(state_.articulation) / 8, 1);
        const std::uint32_t silent = u * static_cast<std::uint32_t>(8 - state_.articulation) / 8;
        entries.push_back({ToneEntry::Kind::note, periods_for_units(sounding), frequency});
        if (silent != 0) entries.push_back({ToneEntry::Kind::gap, periods_for_units(silent), 0});
    }

    /// The length of a note: a number 1-64, none or 0 for the default.
    std::optional<int> note_length() {
        const int n = number();
        if (n == no_number || n == 0) return state_.default_length;
        if (n > 64) return std::nullopt;
        return n;
    }

    bool command(std::vector<ToneEntry>& entries) {
        const char c = peek();
        ++pos_;
        switch (c) {
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G': {
                // Semitones from C of the letters A to G.
                static constexpr std::array<int, 7> from_c = {9, 11, 0, 2, 4, 5, 7};
                int semitone = from_c[static_cast<std::size_t>(c - 'A')];
                const char sign = peek();
                if (sign == '#' || sign == '+') {
                    // Refusing B sharp here and C flat below also keeps semitone within the 0 to
                    // 11 that note_frequency() can look up.
                    if (c == 'B' || c == 'E') return false;
                    ++pos_;
                    ++semitone;
                } else if (sign == '-') {
                    if (c == 'C' || c == 'F') return false;
                    ++pos_;
                    --semitone;
                }
                const std::optional<int> length = note_length();
                if (!length) return false;
                const int dot_count = dots();
                note(entries, note_frequency(state_.octave, semitone), units(*length, dot_count));
                return true;
            }
            case 'N': {
                const int n = number();
                if (n == no_number || n > 84) return false;
                const std::uint32_t u = units(state_.default_length, dots());
                // Numbers start at 1 for C of octave 0, whatever the current octave: 49 gives
                // octave 4, semitone 0, and 84 gives octave 6, semitone 11.
                if (n == 0)
                    rest(entries, u);
                else
                    note(entries, note_frequency((n - 1) / 12, (n - 1) % 12), u);
                return true;
            }
            case 'P': {
                const int n = number();
                if (n == no_number || n > 64) return false;
                // Dots are read even for P0; left over, they would be taken for an illegal
                // command.
                const int dot_count = dots();
                if (n != 0) rest(entries, units(n, dot_count));
                return true;
            }
            case 'L': {
                const int n = number();
                if (n < 1 || n > 64) return false;
                state_.default_length = n;
                return true;
            }
            case 'O': {
                const int n = number();
                if (n < 0 || n > 6) return false;
                state_.octave = n;
                return true;
            }
            case '>':
                state_.octave = std::min(state_.octave + 1, 6);
                return true;
            case '<':
                state_.octave = std::max(state_.octave - 1, 0);
                return true;
            case 'T': {
                const int n = number();
                if (n < 32 || n > 255) return false;
                state_.tempo = n;
                return true;
            }
            case 'M': {
                const char mode = peek();
                // At the end of the text mode is 0 and pos_ goes one past the end, which at_end()
                // allows for.
                ++pos_;
                switch (mode) {
                    case 'N':
                        state_.articulation = 7;
                        return true;
                    case 'L':
                        state_.articulation = 8;
                        return true;
                    case 'S':
                        state_.articulation = 6;
                        return true;
                    case 'F':
                        state_.foreground = true;
                        return true;
                    case 'B':
                        state_.foreground = false;
                        return true;
                    default:
                        return false;
                }
            }
            default:
                return false;
        }
    }

    const Bytes& text_;
    MusicState& state_;
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<ToneEntry>> parse_music(const Bytes& music, MusicState& state) {
    return MusicReader(music, state).read();
}

// --- the tone clock -------------------------------------------------------

namespace {

/// Number of the last tick at or before `elapsed` microseconds after the
/// start: the largest k with tone_period_offset(k) <= elapsed.
std::int64_t last_tick_by(Micros elapsed) {
    if (elapsed < 0) return 0;
    // floor(k * A / B) <= e  <=>  k * A < (e + 1) * B
    return ((elapsed + 1) * 59'659 - 1) / 102'400'000;
}

}  // namespace

void SoundModel::sound(Micros at, std::uint16_t frequency, std::vector<SpeakerChange>* changes) {
    if (frequency == speaker_) return;
    speaker_ = frequency;
    if (changes) changes->push_back({at, frequency});
}

// The tick that ends an entry also takes the next one. After an entry of 3 periods is taken at
// tick 1, ticks 2 and 3 are skipped in one step and tick 4 takes the following entry.
void SoundModel::run_ticks(std::int64_t last, std::vector<SpeakerChange>* changes) {
    ToneQueue& q = queue_;
    while (q.running_ && ticks_ < last) {
        if (q.periods_left_ > 1) {
            // Ticks that only count down need no one-by-one visit.
            const std::int64_t skip = std::min<std::int64_t>(q.periods_left_ - 1, last - ticks_);
            q.periods_left_ -= static_cast<std::uint32_t>(skip);
            ticks_ += skip;
            continue;
        }
        ++ticks_;
        // The count is 0 at the first tick after a start, when nothing plays yet, so that tick
        // takes an entry at once.
        if (q.periods_left_ > 0) --q.periods_left_;
        const Micros at = tick_time(ticks_);
        // The clock stops when the last entry has ended, not when it is taken. ticks_ keeps the
        // number of that tick, which first_tick_when() turns into a time.
        if (q.size_ == 0) {
            sound(at, 0, changes);
            q.running_ = false;
            break;
        }
        const ToneEntry entry = q.entries_[q.head_];
        q.head_ = (q.head_ + 1) % ToneQueue::capacity;
        --q.size_;
        if (entry.kind == ToneEntry::Kind::note) --q.notes_waiting_;
        q.periods_left_ = entry.periods;
        sound(at, entry.kind == ToneEntry::Kind::gap ? 0 : entry.frequency, changes);
    }
}

std::vector<SpeakerChange> SoundModel::advance_to(Micros now) {
    std::vector<SpeakerChange> changes;
    if (!queue_.running_) return changes;
    const std::int64_t last = last_tick_by(now - start_);
    if (last > ticks_) run_ticks(last, &changes);
    return changes;
}

bool SoundModel::push(const ToneEntry& entry) {
    ToneQueue& q = queue_;
    if (q.full()) return false;
    // The place behind the last entry wraps round the array: with head_ 36 and 4 queued it is 40 %
    // 38 = 2.
    q.entries_[(q.head_ + q.size_) % ToneQueue::capacity] = entry;
    ++q.size_;
    if (entry.kind == ToneEntry::Kind::note) ++q.notes_waiting_;
    return true;
}

// A running clock keeps its original start, so sound already queued is not shifted. Otherwise
// start_ and ticks_ are set together, as tick times are computed from both.
void SoundModel::start(Micros now) {
    if (queue_.running_) return;
    queue_.running_ = true;
    start_ = now;
    ticks_ = 0;
}

std::optional<SpeakerChange> SoundModel::stop(Micros now) {
    queue_.head_ = 0;
    queue_.size_ = 0;
    queue_.notes_waiting_ = 0;
    queue_.periods_left_ = 0;
    queue_.running_ = false;
    if (speaker_ == 0) return std::nullopt;
    speaker_ = 0;
    return SpeakerChange{now, 0};
}

std::optional<Micros> SoundModel::next_tick() const {
    if (!queue_.running_) return std::nullopt;
    return tick_time(ticks_ + 1);
}

std::optional<Micros> SoundModel::next_change() const {
    if (!queue_.running_) return std::nullopt;
    // With 5 periods left the fifth tick from now takes the next entry; with 0 or 1 it is the very
    // next tick.
    return tick_time(ticks_ + std::max<std::uint32_t>(queue_.periods_left_, 1));
}

template <class Condition>
std::optional<Micros> SoundModel::first_tick_when(Condition holds) const {
    if (holds(*this)) return std::nullopt;
    // The search runs on a copy, so the real queue, clock and speaker stay as they are.
    SoundModel ahead = *this;
    while (ahead.queue_.running_) {
        // The conditions depend on the entries taken and on whether more
        // than one period is left, so only these ticks can change them.
        const std::uint32_t left = ahead.queue_.periods_left_;
        // With 5 periods left this goes 4 ticks on, to where one is left, since foreground_ready()
        // can turn true there. The next round runs the single tick that takes an entry or stops
        // the clock.
        const std::int64_t tick = ahead.ticks_ + (left > 1 ? left - 1 : 1);
        ahead.run_ticks(tick, nullptr);
        if (holds(ahead)) return tick_time(ahead.ticks_);
    }
    return std::nullopt;
}

std::optional<Micros> SoundModel::when_foreground_ready() const {
    return first_tick_when([](const SoundModel& m) { return m.foreground_ready(); });
}

std::optional<Micros> SoundModel::when_room() const {
    return first_tick_when([](const SoundModel& m) { return !m.queue_.full(); });
}

std::optional<Micros> SoundModel::when_stopped() const {
    return first_tick_when([](const SoundModel& m) { return !m.queue_.running_; });
}

}  // namespace kav
