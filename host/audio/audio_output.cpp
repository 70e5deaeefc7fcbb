#include "host/audio/audio_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "host/common/command_line.hpp"

namespace kav::audio {

namespace {

constexpr std::size_t log_capacity = 1 << 16;
constexpr std::size_t pending_limit = 1 << 16;
constexpr double jump_limit = 20'000;  // us the mapping may stray before it jumps
constexpr double pace_window = 3e5;    // us of callbacks the device's pace needs at least

/// Keeps the sound libraries' own complaints (an audio library may print a
/// line for every device it cannot find) off the terminal while the device
/// opens; our one line says what matters.
class QuietStderr {
  public:
    QuietStderr() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_;
};

}  // namespace

AudioOutput::AudioOutput(Clock& clock, Options options)
    : clock_(clock), options_(std::move(options)), renderer_(host::device_rate) {
    pending_.reserve(1024);
    incoming_.reserve(1024);
    if (options_.log_callbacks) log_.resize(log_capacity);
}

AudioOutput::~AudioOutput() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    state_changed_.notify_all();
    if (device_thread_.joinable()) device_thread_.join();
}

void AudioOutput::start() {
    std::call_once(start_once_, [this] {
        started_.store(true);
        try {
            device_thread_ = std::thread([this] { run_device(); });
        } catch (const std::system_error& error) {
            std::lock_guard lock(mutex_);
            tried_ = failed_ = true;
            problem_ = std::string(host::program_name()) +
                       ": no sound (no thread for it: " + error.what() +
                       "); the game plays silently";
        }
    });
}

std::optional<std::string> AudioOutput::start_sdl() {
    auto loaded = SdlAudioLibrary::load(options_.library);
    if (auto* why = std::get_if<std::string>(&loaded))
        return std::string(host::program_name()) + ": no sound (" + *why +
               "); the game plays silently";
    sdl_ = std::move(std::get<std::unique_ptr<SdlAudioLibrary>>(loaded));
    // SDL would install its own handlers of SIGINT and SIGTERM as it starts
    // up, at a moment the host does not choose, over the host's own.
    sdl_->set_hint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    QuietStderr quiet;
    if (sdl_->init_subsystem(SDL_INIT_AUDIO) != 0)
        return std::string(host::program_name()) + ": no sound (" + sdl_->get_error() +
               "); the game plays silently";
    return std::nullopt;
}

std::optional<std::string> AudioOutput::open_device() {
    QuietStderr quiet;
    SDL_AudioSpec want{};
    want.freq = host::device_rate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = static_cast<Uint16>(std::clamp(options_.frames, 64, 1024));
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to the device's format if it must, so
    // the callback always sees 48 kHz mono floats in buffers of our size.
    device_ = sdl_->open_audio_device(nullptr, 0, &want, &have, 0);
    if (device_ == 0)
        return std::string(host::program_name()) + ": no sound device (" + sdl_->get_error() +
               "); the game plays silently";
    {
        std::lock_guard lock(mutex_);
        frames_ = have.samples;
    }
    // The stream starts again: the mapping to the clock follows it anew
    // (at the device's pace already learnt). The callback does not run
    // before the device is unpaused.
    mapped_ = false;
    drift_ = 0;
    silent_since_ = -1;
    closing_.store(false);
    sdl_->pause_audio_device(device_, 0);
    return std::nullopt;
}

void AudioOutput::run_device() {
    std::optional<std::string> problem = start_sdl();
    bool subsystem = !problem;
    if (subsystem) problem = open_device();
    const bool open = !problem;
    if (subsystem && !open) {
        // Without a device the subsystem would only keep its device watch
        // running, waking the processor several times a second.
        sdl_->quit_subsystem(SDL_INIT_AUDIO);
        subsystem = false;
    }
    std::unique_lock lock(mutex_);
    tried_ = true;
    open_ = open;
    failed_ = !open;
    if (problem) problem_ = *problem;
    tried_cv_.notify_all();
    while (!failed_) {
        state_changed_.wait(lock, [this] {
            return quit_ || (open_ && close_asked_) || (!open_ && !pending_.empty());
        });
        if (quit_) break;
        if (open_) {
            // Nothing has sounded for a while: the device goes, so that its
            // thread stops waking every few milliseconds. The callback is
            // held while this is decided, and plays nothing more after.
            close_asked_ = false;
            lock.unlock();
            sdl_->lock_audio_device(device_);
            lock.lock();
            const bool still_quiet = pending_.empty();
            if (still_quiet) {
                closing_.store(true);
                open_ = false;
            }
            lock.unlock();
            sdl_->unlock_audio_device(device_);
            if (still_quiet) sdl_->close_audio_device(device_);
            lock.lock();
        } else {
            // A change to play: the device comes back, well ahead of the
            // change's time in the stream, which runs `latency` behind.
            lock.unlock();
            problem = open_device();
            lock.lock();
            open_ = !problem;
            failed_ = static_cast<bool>(problem);
            if (problem) problem_ = *problem;
        }
    }
    lock.unlock();
    if (open_) sdl_->close_audio_device(device_);
    if (subsystem) sdl_->quit_subsystem(SDL_INIT_AUDIO);
    // What SDL keeps for this thread (an error text), which it frees by
    // itself only for threads it made.
    if (sdl_ && sdl_->tls_cleanup) sdl_->tls_cleanup();
}

void AudioOutput::wait_until_tried() const {
    std::unique_lock lock(mutex_);
    tried_cv_.wait(lock, [this] { return tried_; });
}

bool AudioOutput::silent() {
    start();
    wait_until_tried();
    std::lock_guard lock(mutex_);
    return failed_;
}

std::string AudioOutput::problem() const {
    if (!started_.load()) return {};
    wait_until_tried();
    std::lock_guard lock(mutex_);
    return problem_;
}

int AudioOutput::frames() {
    start();
    wait_until_tried();
    std::lock_guard lock(mutex_);
    return frames_;
}

void AudioOutput::hand_over(const Pending& change) {
    if (stopped_.load()) return;
    start();
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (failed_) return;
        // Only a device that has stopped calling back lets this grow; what is
        // that old no longer matters.
        if (pending_.size() >= pending_limit)
            pending_.erase(pending_.begin(), pending_.begin() + pending_limit / 2);
        pending_.push_back(change);
        wake = tried_ && !open_;
    }
    if (wake) state_changed_.notify_all();
}

void AudioOutput::speaker(Micros at, std::uint16_t frequency) {
    hand_over({at, frequency, false});
}

void AudioOutput::bell() {
    hand_over({clock_.now(), 0, true});
}

void AudioOutput::stop() {
    stopped_.store(true);
}

void AudioOutput::callback(void* self, std::uint8_t* stream, int length) {
    auto* out = reinterpret_cast<float*>(stream);
    static_cast<AudioOutput*>(self)->fill(
        std::span(out, static_cast<std::size_t>(length) / sizeof(float)));
}

void AudioOutput::fill(std::span<float> out) {
    if (stopped_.load() || closing_.load()) {
        std::fill(out.begin(), out.end(), 0.0f);
        return;
    }
    const Micros now = clock_.now();
    const std::int64_t first = renderer_.position();
    {
        std::lock_guard lock(mutex_);
        incoming_.swap(pending_);
    }
    std::optional<Micros> earliest;
    for (const Pending& change : incoming_)
        if (!earliest || change.at < *earliest) earliest = change.at;
    follow_device(now, first, earliest);
    const bool news = !incoming_.empty();
    for (const Pending& change : incoming_) {
        const double position = (static_cast<double>(change.at) - origin_) * per_micro_;
        renderer_.add({position, change.frequency, change.bell});
    }
    incoming_.clear();
    renderer_.render(out);
    note_quiet(now, news);

    const std::size_t index = logged_.load();
    if (index < log_.size()) {
        log_[index] = {now, first, origin_, per_micro_};
        logged_.store(index + 1);
    }
}

void AudioOutput::note_quiet(Micros now, bool news) {
    if (news || !renderer_.quiet()) {
        silent_since_ = -1;
        return;
    }
    if (silent_since_ < 0) silent_since_ = now;
    if (now - silent_since_ < options_.close_after) return;
    silent_since_ = now;  // asked once a while at most
    {
        std::lock_guard lock(mutex_);
        close_asked_ = true;
    }
    state_changed_.notify_all();
}

void AudioOutput::follow_device(Micros now, std::int64_t first, std::optional<Micros> earliest) {
    // The block starting at stream position `first` should sound the clock's
    // time `latency` ago.
    const double wanted = static_cast<double>(now - options_.latency);
    const double stream = static_cast<double>(first);
    if (!mapped_) {
        // A device that took longer than the latency to open (a busy machine
        // loading the library for the first sound) starts its stream with
        // the change that opened it, a little late but whole rather than
        // cut; the mapping then catches up with the clock as it does with
        // any difference.
        const double start = earliest && static_cast<double>(*earliest) < wanted
                                 ? static_cast<double>(*earliest)
                                 : wanted;
        origin_ = start - stream / per_micro_;
        mapped_ = true;
        pace_marks_[0] = {now, first};
        pace_count_ = 1;
        return;
    }

    // The device's own pace: samples taken per clock microsecond over the
    // last few seconds. The mapping runs at that pace, joined up at this block.
    if (++callback_count_ % pace_stride == 0) {
        const PaceMark oldest =
            pace_marks_[pace_count_ < pace_marks ? 0 : pace_count_ % pace_marks];
        pace_marks_[pace_count_ % pace_marks] = {now, first};
        ++pace_count_;
        const double span = static_cast<double>(now - oldest.clock);
        if (span >= pace_window) {
            const double nominal = host::device_rate / 1e6;
            const double pace = std::clamp(static_cast<double>(first - oldest.first) / span,
                                           nominal * 0.9, nominal * 1.1);
            const double here = origin_ + stream / per_micro_;
            per_micro_ = pace;
            origin_ = here - stream / per_micro_;
        }
    }

    // What is left is taken up gently. Callbacks come unevenly (some devices
    // ask for several blocks at once), so only a lasting difference counts;
    // a large one (a device that stalled) is taken up at once.
    const double mapped = origin_ + stream / per_micro_;
    drift_ += (wanted - mapped - drift_) / 16;
    if (std::abs(drift_) > jump_limit) {
        origin_ += drift_;
        drift_ = 0;
        corrections_.fetch_add(1);
    } else {
        origin_ += drift_ / 32;
    }
}

std::vector<AudioOutput::Callback> AudioOutput::callbacks() const {
    const std::size_t count = logged_.load();
    return {log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace kav::audio
