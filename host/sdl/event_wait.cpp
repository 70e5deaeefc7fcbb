#include "host/sdl/event_wait.hpp"

#include <SDL2/SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#if KAV_WINDOW_X11
// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#endif
// Without Xlib (KAV_WINDOW_X11 off) the wait is SDL's on every display.
struct _XDisplay;

#include <cerrno>
#include <cstdint>

namespace kav::window {

struct EventWait::X11 {
    _XDisplay* display = nullptr;
    int wake_fd = -1;
    ~X11() {
        if (wake_fd >= 0) ::close(wake_fd);
    }
};

EventWait::EventWait(SDL_Window* window, Uint32 wake_event) : wake_event_(wake_event) {
#if KAV_WINDOW_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    auto x11 = std::make_unique<X11>();
    x11->display = info.info.x11.display;
    x11->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (x11->wake_fd < 0) return;
    x11_ = std::move(x11);
#else
    static_cast<void>(window);
#endif
}

EventWait::~EventWait() = default;

bool EventWait::wake() {
    if (x11_) {
        const std::uint64_t one = 1;
        // A full counter already holds a wake-up.
        return ::write(x11_->wake_fd, &one, sizeof one) == sizeof one || errno == EAGAIN;
    }
    SDL_Event event{};
    event.type = wake_event_;
    return SDL_PushEvent(&event) == 1;
}

EventWait::Woken EventWait::wait(int timeout_ms, Micros now) {
#if KAV_WINDOW_X11
    if (!x11_) return {SDL_WaitEventTimeout(nullptr, timeout_ms) == 1, false};
    // One call sends what SDL and the drawing left queued for the server and
    // takes what has come; what Xlib or SDL then holds is there without a
    // wait.
    const bool queued = XEventsQueued(x11_->display, QueuedAfterFlush) > 0 ||
                        SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
    // After a key, SDL pumps for a while: an input method's text comes over
    // D-Bus, which only SDL's pump reads.
    const bool pumping = follow_up_.pumping(now);
    timeout_ms = queued ? 0 : follow_up_.timeout_ms(now, timeout_ms);
    pollfd fds[2] = {{ConnectionNumber(x11_->display), POLLIN, 0}, {x11_->wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    Woken woken;
    woken.events =
        queued || pumping || ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    if ((fds[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(x11_->wake_fd, &count, sizeof count);
        woken.wake = true;
    }
    return woken;
#else
    static_cast<void>(now);
    return {SDL_WaitEventTimeout(nullptr, timeout_ms) == 1, false};
#endif
}

void EventWait::key_seen(Micros now) {
    follow_up_.key_seen(now);
}

}  // namespace kav::window
