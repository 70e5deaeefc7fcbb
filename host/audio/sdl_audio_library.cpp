/*
 * Opens a shared library at run time with dlopen and fills a set of function pointers from it by
 * symbol name. The caller gets either an object with every required pointer set or an error text,
 * never a half-filled object. The object owns the dlopen handle and gives it back when destroyed.
 */
#include "host/audio/sdl_audio_library.hpp"

#include <dlfcn.h>

#include <type_traits>

namespace kav::audio {

std::variant<std::unique_ptr<SdlAudioLibrary>, std::string> SdlAudioLibrary::load(
    const std::string& name) {
    // Kept mapped once loaded (RTLD_NODELETE): the audio backends it starts
    // may leave threads or handlers behind that must not lose their code.
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        return "the sound library " + name + " could not be loaded (" +
               (why != nullptr ? why : "not found") + ")";
    }
    std::unique_ptr<SdlAudioLibrary> library(new SdlAudioLibrary);
    library->handle_ = handle;
    std::string missing;
    const auto resolve = [&](auto& entry, const char* symbol) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(handle, symbol));
        // Goes on after a miss, so that the message names every absent symbol at once, as "A, B".
        if (entry == nullptr) missing += std::string(missing.empty() ? "" : ", ") + symbol;
    };
    resolve(library->set_hint, "SDL_SetHint");
    resolve(library->get_error, "SDL_GetError");
    resolve(library->init_subsystem, "SDL_InitSubSystem");
    resolve(library->quit_subsystem, "SDL_QuitSubSystem");
    resolve(library->open_audio_device, "SDL_OpenAudioDevice");
    resolve(library->close_audio_device, "SDL_CloseAudioDevice");
    resolve(library->pause_audio_device, "SDL_PauseAudioDevice");
    resolve(library->lock_audio_device, "SDL_LockAudioDevice");
    resolve(library->unlock_audio_device, "SDL_UnlockAudioDevice");
    // Leaving here destroys `library`, whose destructor closes the handle.
    if (!missing.empty()) return "the sound library " + name + " lacks " + missing;
    // Looked up without `resolve`, so its absence leaves null instead of failing the load; test it
    // before calling.
    library->tls_cleanup = reinterpret_cast<void (*)()>(::dlsym(handle, "SDL_TLSCleanup"));
    return library;
}

SdlAudioLibrary::~SdlAudioLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

}  // namespace kav::audio
