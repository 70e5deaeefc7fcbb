#pragma once

// SDL's declarations only: the program does not link the library.
#include <SDL.h>

#include <memory>
#include <string>
#include <variant>

namespace kav::audio {

/// The few entry points of SDL's audio that the sound device uses, from the
/// SDL library loaded when the first sound is played rather than when the
/// program starts: a terminal game that is never heard, or not yet, maps no
/// sound or window library at all (SDL brings PulseAudio, X11, Wayland and
/// the codecs behind them), so it starts as fast as a plain terminal program.
/// In the window program the library is already there, and loading it again
/// only counts a reference.
class SdlAudioLibrary {
  public:
    /// The library's name as the system knows it (its SONAME).
    static constexpr const char* default_name = "libSDL2-2.0.so.0";

    /// Loads `name` and resolves the entry points; what went wrong, as part
    /// of one line for the user, when it is not there or lacks one.
    static std::variant<std::unique_ptr<SdlAudioLibrary>, std::string> load(
        const std::string& name = default_name);

    SdlAudioLibrary(const SdlAudioLibrary&) = delete;
    SdlAudioLibrary& operator=(const SdlAudioLibrary&) = delete;
    ~SdlAudioLibrary();

    decltype(&SDL_SetHint) set_hint = nullptr;
    decltype(&SDL_GetError) get_error = nullptr;
    decltype(&SDL_InitSubSystem) init_subsystem = nullptr;
    decltype(&SDL_QuitSubSystem) quit_subsystem = nullptr;
    decltype(&SDL_OpenAudioDevice) open_audio_device = nullptr;
    decltype(&SDL_CloseAudioDevice) close_audio_device = nullptr;
    decltype(&SDL_PauseAudioDevice) pause_audio_device = nullptr;
    decltype(&SDL_LockAudioDevice) lock_audio_device = nullptr;
    decltype(&SDL_UnlockAudioDevice) unlock_audio_device = nullptr;
    /// Frees what SDL keeps for the calling thread (its error text); null in
    /// an SDL older than 2.0.16.
    void (*tls_cleanup)() = nullptr;

  private:
    SdlAudioLibrary() = default;
    void* handle_ = nullptr;
};

}  // namespace kav::audio
