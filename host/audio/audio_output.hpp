#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "console/clock.hpp"
#include "host/audio/sdl_audio_library.hpp"
#include "host/common/loop_output.hpp"
#include "host/common/speaker_renderer.hpp"

namespace kav::audio {

/// The sound device shared by the window and the terminal hosts: the
/// speaker's timeline (and, in the window, the bell) played through SDL's
/// audio at 48 kHz mono.
///
/// The device renders the timeline a fixed latency behind the clock, so that
/// changes, which the game reports a little after they happen, are all known
/// by the time their samples are made; a tone then starts in the output
/// exactly as far from its neighbours as the tone clock says. The mapping from
/// clock time to samples follows the device: it runs at the device's own pace,
/// measured against the clock over the last few seconds, and what difference
/// is left is taken up a little at each callback, so no tone is cut or
/// stretched by more than a fraction of a millisecond.
///
/// Nothing happens at construction: the first sound (or the first question
/// about the device) starts a thread of its own, which loads the SDL library
/// (see SdlAudioLibrary) and opens the device, so that a game that is not
/// heard maps no sound library, and no picture ever waits for the sound
/// systems to be probed. Loading and opening take a few milliseconds, well
/// within `latency`, so the first tone still starts on time. It is closed once
/// nothing has sounded for `close_after`, so that a waiting game costs no
/// wake-ups of the audio thread, and opened again (on that thread) at the next
/// change: the stream runs `latency` behind the clock, so a device that comes
/// back within that time plays the change on time, out of silence, without a
/// click.
///
/// When the library is missing or no device opens, the output is silent:
/// every call does nothing and `problem()` holds the one line the host should
/// show (on stderr, where it does not disturb the screen). The game never
/// stops for it.
///
/// `speaker`, `bell` and `stop` may be called from any one thread (the game's);
/// the clock's `now()` is read from the audio threads as well.
class AudioOutput final : public host::Sound {
  public:
    struct Options {
        int frames = 256;                ///< device buffer, in samples (at most 1024)
        Micros latency = 20'000;         ///< how far the rendering runs behind the clock
        bool log_callbacks = false;      ///< keep a record of the callbacks (for measurements)
        Micros close_after = 2'000'000;  ///< the device goes after this long without sound
        std::string library = SdlAudioLibrary::default_name;  ///< the SDL library loaded
    };

    explicit AudioOutput(Clock& clock) : AudioOutput(clock, Options{}) {}
    AudioOutput(Clock& clock, Options options);
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    /// True when no device could be opened. Makes the first try if no sound
    /// has yet, and waits for it.
    bool silent();
    /// Why there is no sound, as one line for the user; empty when there is,
    /// or when nothing has tried the device yet. Waits for a try under way.
    std::string problem() const;

    /// The speaker sounds `frequency` Hz (0: nothing) from clock time `at` on.
    void speaker(Micros at, std::uint16_t frequency) override;
    /// A short bell tone, now.
    void bell() override;
    /// Silences everything at once and for good.
    void stop();

    /// One audio callback, as recorded with `log_callbacks`.
    struct Callback {
        Micros clock = 0;        ///< when it ran
        std::int64_t first = 0;  ///< stream position of its first sample
        double origin = 0;       ///< clock time of stream position 0, in the mapping used
        double per_micro = 0;    ///< stream samples per clock microsecond, in that mapping
    };
    /// The callbacks so far (up to a fixed number); call after `stop`.
    std::vector<Callback> callbacks() const;
    /// How often the mapping had to jump (the device stalled, or started late).
    int corrections() const { return corrections_.load(); }
    /// The device buffer in samples. Makes the first try if no sound has
    /// yet, and waits for it.
    int frames();
    Micros latency() const { return options_.latency; }
    Micros close_after() const { return options_.close_after; }

  private:
    struct Pending {
        Micros at;
        std::uint16_t frequency;
        bool bell;
    };

    /// Starts the device thread, the first time only.
    void start();
    /// The device thread: loads the library and opens the device, then
    /// closes and opens it again as the sound goes and comes, until the
    /// object goes.
    void run_device();
    /// Loads the library and starts SDL's audio; what went wrong, if it did
    /// not.
    std::optional<std::string> start_sdl();
    /// Opens the device (on the device thread); what went wrong, if it did not.
    std::optional<std::string> open_device();
    void wait_until_tried() const;

    static void callback(void* self, std::uint8_t* stream, int length);
    void fill(std::span<float> out);
    /// Asks the device thread to close the device once nothing has sounded
    /// for `close_after` (`news`: this block took changes).
    void note_quiet(Micros now, bool news);
    /// Keeps the mapping from clock time to stream position in line with the
    /// device's pace; `earliest` is the earliest change this block takes.
    void follow_device(Micros now, std::int64_t first, std::optional<Micros> earliest);
    void hand_over(const Pending& change);

    Clock& clock_;
    Options options_;
    std::uint32_t device_ = 0;              // the device thread's
    std::unique_ptr<SdlAudioLibrary> sdl_;  // the device thread's

    mutable std::mutex mutex_;
    std::condition_variable state_changed_;     // for the device thread
    mutable std::condition_variable tried_cv_;  // the first try is over
    // Guarded by mutex_:
    bool tried_ = false;        // the first try to open is over
    bool open_ = false;         // the device is open
    bool failed_ = false;       // no device: silent for good
    bool close_asked_ = false;  // the callback found nothing sounding for a while
    bool quit_ = false;
    int frames_ = 0;
    std::string problem_;
    std::vector<Pending> pending_;  // from the game thread

    std::vector<Pending> incoming_;  // the audio thread's side of the swap
    std::atomic<bool> stopped_{false};
    std::atomic<bool> closing_{false};  // the device is going: play nothing more
    std::once_flag start_once_;
    std::atomic<bool> started_{false};
    std::thread device_thread_;

    // Audio thread only.
    host::SpeakerRenderer renderer_;
    bool mapped_ = false;
    double origin_ = 0;                           // clock time (us) of stream position 0
    double per_micro_ = host::device_rate / 1e6;  // stream samples per clock microsecond
    double drift_ = 0;          // smoothed distance of the mapping from the clock, us
    Micros silent_since_ = -1;  // clock time since when nothing has sounded
    struct PaceMark {
        Micros clock;
        std::int64_t first;
    };
    static constexpr std::size_t pace_marks = 16;
    static constexpr std::size_t pace_stride = 32;  // callbacks between marks
    std::array<PaceMark, pace_marks> pace_marks_{};
    std::size_t pace_count_ = 0;
    std::size_t callback_count_ = 0;
    std::atomic<int> corrections_{0};
    std::vector<Callback> log_;
    std::atomic<std::size_t> logged_{0};
};

}  // namespace kav::audio
