#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "console/clock.hpp"

namespace kav {

/// How the game's polling turns into time on the console's clock, and when
/// the console hands the processor back.
///
/// The game waits by polling: a key wait reads the keys until one comes, a
/// counted pause runs a fixed number of empty passes, a timed wait polls the
/// timer. Pacing gives every pass a length on the clock, the same on every
/// machine, and tells the console when to rest (sleep), so that a waiting
/// game costs nothing and every wait keeps its length:
///
/// - A paced pass (an empty key read, a pause pass) is counted one length
///   after the one before (or after now, when that lies in the past); the
///   console rests once the count runs far enough ahead of the clock, until
///   the clock has caught up (`pass`). A game that reads the keys waits for a
///   key or counts whole seconds of reads, so its rests are half a second:
///   two wake-ups a second instead of two hundred. The game's counted pauses
///   are whole tenths of a second, so theirs are a tenth.
/// - Before the game shows, sounds or reads the time, the console rests until
///   what the passes counted (`owed`), so counted pauses keep their length.
/// - A key taken (or the break key serviced) drops what was counted ahead,
///   and the pass after it counts nothing, so that what the game does with
///   the key happens at once (`key_taken`).
/// - A timer poll that repeats the poll just before it, or that would return
///   one value a third time, first waits for the next hundredth
///   (`timer_poll`), so a polling loop never spins; in a declared timed wait
///   it waits at once for the hundredth that ends the wait.
/// - A routine may declare the wait its loop makes (`declare_wait`): the
///   reads or passes that follow wait for a key, or count to a given end.
///   Then no pass runs ahead of the clock: the console sleeps until a key
///   (for a key wait), a stop or the count's end, with no wake-up between;
///   what woke it is taken by the pass in which it came, and the passes
///   before that return at once (`next_pass`).
///
/// Pacing only decides: it reads no clock (every call is given `now`) and
/// sleeps nowhere; the console does the resting.
class Pacing {
  public:
    /// An empty key read counts this long (line input waits at the same
    /// pace), so that the standings' wait of 10000 reads ends by itself after
    /// 50 s.
    static constexpr Micros key_read_length = 5000;
    /// How far the count of key reads runs ahead before the console rests.
    static constexpr Micros key_read_rest = 500'000;
    /// One pass of a counted busy pause: the same on every machine, so that
    /// the game's 5400-pass pause shows its message for about 5 s.
    static constexpr Micros pause_pass_length = 1000;
    /// How far the count of pause passes runs ahead before the console rests.
    static constexpr Micros pause_rest = 100'000;

    /// A console operation began (each services the break key first).
    void operation() { ++operations_; }

    /// One paced pass of `length` at `now`, outside a declared wait: the time
    /// to rest until, when the count has run `rest` ahead of the clock.
    std::optional<Micros> pass(Micros now, Micros length, Micros rest);
    /// The time the passes have counted up to, while it lies after `now`.
    std::optional<Micros> owed(Micros now) const;
    /// A key was read: the count ahead is dropped, the next pass counts
    /// nothing, and a declared key wait is over.
    void key_taken();
    /// The break key was serviced: as a key, except that a declared wait
    /// goes on as counted (the break is no key for it).
    void break_serviced();

    /// A timer poll at `now` would return `value`: the time to wait for
    /// first, when the poll would spin: the next hundredth, or in a declared
    /// timed wait the first hundredth whose value ends it.
    std::optional<Micros> timer_poll(float value, Micros now) const;
    /// The poll returned `value` (a value that ends a declared timed wait
    /// ends it).
    void timer_returned(float value);
    /// The timer polls that follow wait until `reached` holds for the value
    /// a poll returns (the wait's own test, midnight included).
    void declare_timed_wait(std::function<bool(float)> reached);
    /// The timer's value at time `at`: seconds since midnight, in hundredths.
    static float timer_value(Micros at);

    // --- declared waits ---------------------------------------------------
    /// What a declared wait's passes are.
    enum class WaitKind {
        keys,   // empty key reads, ended by a key
        pause,  // pause passes, which no key ends
    };
    /// The loop that follows waits: `kind`'s passes from `now`, at most
    /// `passes` of them when given (a key wait without a count lasts until a
    /// key). A wait of the same kind already running goes on unchanged, so a
    /// loop may declare itself on every pass.
    void declare_wait(WaitKind kind, std::optional<std::int64_t> passes, Micros now);
    /// Whether a declared wait of `kind` is running.
    bool waiting(WaitKind kind) const { return wait_ && wait_->kind == kind; }
    /// The wait is over (the routine went on to something else).
    void end_wait() { wait_.reset(); }

    /// What the next pass of a declared wait does at `now`.
    enum class Pass {
        behind,   // it belongs before what last woke the console: it is over,
                  // empty, and looks at no key
        at_once,  // the first pass of a key wait, or the first after a key:
                  // over at once, so that what the loop draws after it shows
                  // before the console sleeps (after a key it counts no time,
                  // so the answer to the key shows now); it may take a key
        look,     // it may take a key; `finish_pass` decides the rest
    };
    Pass next_pass(Micros now);
    /// After a `look` pass found no key: true when the pass is over (it
    /// ended by `now`), false when the console must sleep until `wait_end`
    /// (or a wake) and then `woke`.
    bool finish_pass(Micros now);
    /// The end of the count, or nothing for a wait that only a key ends.
    std::optional<Micros> wait_end() const;
    /// The console woke at `now`: nothing came before it.
    void woke(Micros now);

  private:
    struct Wait {
        WaitKind kind;
        Micros length;
        Micros start;                        // the start of the first pass
        std::optional<std::int64_t> passes;  // the count that ends it
        std::int64_t done = 0;               // passes over
        Micros quiet_until;                  // nothing came before this
        bool at_once = false;                // the first pass is over at once
        bool first_free = false;             // and counts no time
        Micros pass_end() const { return start + (done + 1) * length; }
    };
    void count_pass();

    /// Grows with every operation.
    std::uint64_t operations_ = 0;
    float last_timer_ = -1.0f;
    int timer_repeats_ = 0;            // polls in a row that gave `last_timer_`
    std::uint64_t timer_read_at_ = 0;  // `operations_` at the last timer poll
    /// The time the paced passes have counted up to.
    Micros paced_until_ = 0;
    bool after_key_ = false;
    std::optional<Wait> wait_;
    std::function<bool(float)> timed_wait_;
};

}  // namespace kav
