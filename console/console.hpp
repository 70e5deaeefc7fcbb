#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/bytes.hpp"
#include "console/clock.hpp"
#include "console/data_reader.hpp"
#include "console/description.hpp"
#include "console/graphics_screen.hpp"
#include "console/guard_mutex.hpp"
#include "console/host_output.hpp"
#include "console/keyboard.hpp"
#include "console/keys.hpp"
#include "console/pacing.hpp"
#include "console/random.hpp"
#include "console/snapshot.hpp"
#include "console/sound.hpp"
#include "console/text_screen.hpp"

namespace kav {

/// How `print_text` and `print_number` end: the cursor stays behind the
/// output, or a line end follows.
enum class LineEnd { stay, newline };

/// Thrown by a console operation to end the program: at its normal end
/// (status 0: Ctrl+C in an answer, or the host asked the program to stop)
/// or on a fatal error such as "Illegal function call" (status 1). `message`,
/// when not empty, is for the host to show once the screen is given back.
struct ProgramEnd {
    int status = 0;
    std::string message;
};

/// The PC-style console the game runs on: text and graphics screen, keyboard
/// with soft keys and break trap, clock, random numbers, line input, data
/// reader and sound. Every operation below runs on the game thread and calls
/// `service_break` first; only the host-side operations at the end may be
/// called from other threads.
///
/// `Console` is a facade: each unit of the machine is a class of its own
/// (`TextScreen`, `GraphicsScreen`, `Keyboard`, `Pacing`, `SoundModel`,
/// `DataReader`, `RandomGenerator`, `DescriptionLog`), and the operations on
/// each are in a file named after it: `console_text.cpp`,
/// `console_graphics.cpp`, `console_keys.cpp`, `console_clock.cpp` (the
/// time, and resting as `Pacing` decides), `console_sound.cpp`,
/// `console_line_input.cpp` (with its editor in `line_editor.cpp`) and
/// `console_data.cpp`; `console.cpp` holds what they share: the break key,
/// the stop, publishing the picture and the description channel that goes
/// out with it.
class Console {
  public:
    Console(Clock& clock, HostOutput& host);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    ~Console();

    // --- text display (console_text.cpp) ---------------------------------
    void set_text_mode(int mode, int colour_switch, int page);
    void set_width(int columns);
    void set_colour(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                    std::optional<int> border = std::nullopt);
    void clear_screen();
    void locate(std::optional<int> row, std::optional<int> column = std::nullopt);
    void hide_key_line();
    void print_text(const Bytes& text, LineEnd end = LineEnd::newline);
    void print_number(float value, LineEnd end = LineEnd::newline);
    void print_spaces(std::int16_t count);
    void tab_to(std::int16_t column);
    void newline();
    Bytes format_number(float value);

    // --- keyboard (console_keys.cpp) -------------------------------------
    /// 0, 1 or 2 characters; never waits for a key. An empty read counts
    /// five milliseconds, so a run of empty reads takes five milliseconds
    /// each; the processor is handed back half a second at a time, and a key
    /// press ends that rest at once (see `Pacing`).
    Bytes read_key();
    void set_soft_key(int key_number, const Bytes& text);
    void trap_break_key(std::uint8_t shift_flags, std::uint8_t scan_code,
                        std::function<void()> handler);
    void service_break();
    /// One pass of a counted busy pause: services the break key and takes one
    /// millisecond, the same on every machine (rested as empty key reads are).
    void pause_pass();

    /// Says what the loop that follows waits for, so that the console sleeps
    /// through it instead of waking at every pass; what the loop does stays
    /// as it is written (the reads and passes still happen, each at its time
    /// on the clock). `await_key`: the key reads that follow wait for a key,
    /// or for `reads` empty reads when given (then it is over, as the loop
    /// is). The console sleeps until the key, a stop or the count's end; the
    /// key is taken by the read in whose five milliseconds it came, and the
    /// reads before it return at once. A wait already running goes on, so a
    /// loop may say it on every pass. `await_pause`: the pause passes that
    /// follow are one pause of `passes` passes, which keys do not end. Any
    /// other wait (line input, a timer poll, a sound) ends what was said.
    /// `await_time`: the timer polls that follow wait until `reached` holds
    /// for the value a poll returns (the loop's own test); the console sleeps
    /// straight to the hundredth at which it does.
    void await_key(std::optional<std::int64_t> reads = std::nullopt);
    void await_pause(std::int64_t passes);
    void await_time(std::function<bool(float)> reached);

    // --- clock and random numbers (console_clock.cpp) ---------------------
    /// Seconds since midnight in hundredths. A poll that would return the
    /// same value as the poll just before (with nothing else between), or
    /// that would return it a third time, first hands the processor back
    /// until the next hundredth begins.
    float timer_seconds();
    Bytes clock_text();
    float random_unit();
    void reseed_random(double seed);

    // --- line input (console_line_input.cpp) ------------------------------
    Bytes input_line(const Bytes& prompt);

    // --- data reader (console_data.cpp) -----------------------------------
    void set_data_list(std::vector<Bytes> items);
    void restore_data();
    Bytes read_data_item();

    // --- graphics screen (console_graphics.cpp) ---------------------------
    void set_graphics_mode();
    void set_graphics_colours(int background, int palette);
    void draw_line(float x1, float y1, float x2, float y2,
                   std::optional<int> colour = std::nullopt);
    void set_point(float x, float y, int colour);
    void draw_path(const Bytes& path);

    // --- sound (console_sound.cpp) ----------------------------------------
    void play_tone(std::int16_t frequency, float duration);
    void play_music(const Bytes& music);
    void beep();

    // --- description channel --------------------------------------------
    /// Says in one line what the screen shows where its text does not (the
    /// race on the graphics screen). The line goes out at once, with the
    /// picture as it is, in `Snapshot::descriptions`.
    void describe(const Bytes& line);
    /// Says that rows `first` to `last` of the screen as it is now are told
    /// by the lines described from here on, so a reader leaves their text
    /// out (until the screen is cleared or changes mode).
    void tell_rows(int first, int last);

    // --- host side: safe from any thread --------------------------------
    /// A key press from the host's keyboard.
    void press_key(const KeyEvent& key);
    /// Asks the program to end: the game's next console operation ends it
    /// with status 0 (a closed window, a hang-up).
    void request_stop();
    /// The latest published picture.
    Snapshot snapshot() const;

    // --- for tests: the model itself, read on the game thread -----------
    const TextScreen& text() const { return text_; }
    const GraphicsScreen& graphics() const { return graphics_; }
    const SoundModel& sound() const { return sound_; }
    bool in_graphics_mode() const { return graphics_mode_; }
    const DescriptionLog& descriptions() const { return descriptions_; }
    /// Key presses waiting in the queue.
    std::size_t queued_keys() { return keyboard_.queued(); }

  private:
    [[noreturn]] void illegal_function_call();
    /// Throws `ProgramEnd` when the host asked the program to end.
    void check_stop();
    /// Publishes the picture if it changed (at the time the paced passes
    /// have counted up to), then rests until `deadline`.
    void idle_until(Micros deadline);
    /// Brings the sound up to date and hands the processor back until
    /// `deadline` (or a key press, or a stop), passing every speaker change
    /// to the host at its time meanwhile.
    void rest_until(Micros deadline);
    /// One paced pass of `length` outside a declared wait: publishes a
    /// changed picture and rests when `pacing_` says so.
    void pace(Micros length, Micros rest);
    /// Rests until the clock reaches what the paced passes counted, before
    /// the game shows, sounds or reads the time.
    void catch_up();
    /// The game waits in some other way than the wait it declared (unless
    /// the break handler runs inside that wait): the declared wait is over.
    void other_wait();
    /// A key read in a declared key wait.
    Bytes read_key_in_wait();
    /// A pause pass in a declared pause.
    void pause_pass_in_wait();
    /// Sleeps in a declared wait until its end, a key or a stop.
    void sleep_in_wait();
    /// A key from the queue; a key ends what rest the passes counted ahead.
    Bytes take_key();
    /// Line input's wait for its next key: it shows the picture and sleeps
    /// until a key or a stop (reading no time, so with no deadline).
    Bytes next_line_key();
    bool picture_changed() const;
    void publish_if_changed();
    /// Plays the tone clock forward to now, passing its changes to the host.
    void advance_sound();
    /// The graphics side of the text operations (in the graphics unit).
    void enter_graphics_mode();
    void leave_graphics_mode();
    void clear_graphics_screen();
    /// The bell as `beep` rings it (after the queued sound has played out),
    /// without servicing the break key: line input rings it while editing.
    void ring_bell();
    /// Draws the soft-key labels on row 25 (line input's Ctrl+T).
    void draw_key_line();
    /// Edits one line of `input_line` until Enter (line_editor.cpp).
    Bytes edit_line();
    class LineEditor;

    Clock& clock_;
    HostOutput& host_;

    TextScreen text_;
    Keyboard keyboard_;
    RandomGenerator random_;
    DataReader data_;
    GraphicsScreen graphics_;
    SoundModel sound_;
    DescriptionLog descriptions_;
    ScreenPicture::Rows told_rows_;
    std::uint64_t told_screen_ = 0;
    LineInputStart line_input_;
    LineAnswer line_answer_;
    bool graphics_mode_ = false;

    Pacing pacing_;

    std::function<void()> break_handler_;
    bool handler_running_ = false;

    std::atomic<bool> stop_requested_{false};
    std::uint64_t published_text_revision_ = ~std::uint64_t{0};
    std::uint64_t published_graphics_revision_ = ~std::uint64_t{0};
    bool published_cursor_visible_ = false;
    std::uint64_t published_description_ = 0;
    mutable GuardMutex snapshot_mutex_;
    Snapshot published_;
};

}  // namespace kav
