#include "host/sdl/x11_pixels.hpp"

#include <SDL2/SDL_syswm.h>
// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/sdl/server_turns.hpp"

namespace kav::window {

namespace {

/// Above this many pixels SDL's update (through shared memory) is cheaper
/// than the pixels through the connection: a whole picture, not a blink.
constexpr long most_pixels = 256 * 256;

/// How far ahead the server is given a blink's turns, and how long before
/// the last of them the program hands on the next: a wake-up every seven
/// seconds or so, and a second to spare for a busy machine.
constexpr Micros turns_span = 8 * micros_per_second;
constexpr Micros turns_lead = micros_per_second;
/// At most this many copies are handed on at once (28 bytes each): the
/// server reads a waiting connection only as its turns come, so what is
/// handed on must fit into the connection's buffer, or the program would
/// wait for the server. A blink of so many pieces that not even a few turns
/// fit is drawn by the program turn by turn.
constexpr std::size_t most_copies = 1024;
constexpr std::size_t fewest_turns = 8;

/// The part of `r` inside a surface of `w` x `h`; empty when none is.
SDL_Rect clipped(const SDL_Rect& r, int w, int h) {
    const int x0 = std::max(r.x, 0);
    const int y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, w);
    const int y1 = std::min(r.y + r.h, h);
    if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool same_turn(const X11Pixels::Shown& a, const X11Pixels::Shown& b) {
    return a.generation == b.generation && a.from == b.from && a.phase == b.phase;
}

bool same_rects(const std::vector<SDL_Rect>& kept, const SDL_Rect* rects, int count) {
    return std::equal(kept.begin(), kept.end(), rects, rects + count,
                      [](const SDL_Rect& a, const SDL_Rect& b) {
                          return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
                      });
}

}  // namespace

/// What a pixmap holds: the rectangles `rects` of the turn `shown`, in
/// the pixels it turns to.
struct X11Pixels::Kept {
    Pixmap pixmap = 0;
    bool holds = false;
    Shown shown;
    std::vector<SDL_Rect> rects;
};

struct X11Pixels::State {
    ::Display* display = nullptr;
    ::Window window = 0;
    ::Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    std::array<Kept, 2> kept;  // a blink's two phases
    int kept_w = 0;            // the pixmaps' size: the surface's
    int kept_h = 0;
    std::size_t last = 0;                // the one written last
    std::optional<std::uint32_t> clock;  // the server's, once looked for (0: none)
    std::unique_ptr<ServerTurns> turns;
    Micros turned_through = 0;  // the time of the last turn handed to the server
};

X11Pixels::X11Pixels(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    auto state = std::make_unique<State>();
    state->display = info.info.x11.display;
    state->window = info.info.x11.window;
    // One round trip, once: the window's visual and depth.
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(state->display, state->window, &attributes) == 0) return;
    if (attributes.depth != 24 && attributes.depth != 32) return;
    state->visual = attributes.visual;
    state->depth = attributes.depth;
    // A copy from a pixmap is never obscured: no exposure events for it.
    XGCValues values{};
    values.graphics_exposures = False;
    state->gc = XCreateGC(state->display, state->window, GCGraphicsExposures, &values);
    if (state->gc == nullptr) return;
    state_ = std::move(state);
}

X11Pixels::~X11Pixels() {
    if (!state_) return;
    state_->turns.reset();
    for (const Kept& kept : state_->kept)
        if (kept.pixmap != 0) XFreePixmap(state_->display, kept.pixmap);
    XFreeGC(state_->display, state_->gc);
}

bool X11Pixels::put(SDL_Surface* surface, const SDL_Rect* rects, int count) {
    if (!sendable(surface, rects, count)) return false;
    return send(surface, rects, count, state_->window);
}

bool X11Pixels::put(SDL_Surface* surface, const SDL_Rect* rects, int count, const Shown& shown) {
    if (!sendable(surface, rects, count)) return false;
    State& state = *state_;
    if (state.kept_w != surface->w || state.kept_h != surface->h) {
        for (Kept& kept : state.kept) {
            if (kept.pixmap != 0) XFreePixmap(state.display, kept.pixmap);
            kept = Kept{};
        }
        state.kept_w = surface->w;
        state.kept_h = surface->h;
    }
    const auto holds = [&](const Kept& kept) {
        return kept.holds && same_turn(kept.shown, shown) && same_rects(kept.rects, rects, count);
    };
    auto found = std::find_if(state.kept.begin(), state.kept.end(), holds);
    if (found == state.kept.end()) {
        // Into the pixmap not written last (the other phase's stays).
        state.last = 1 - state.last;
        Kept& kept = state.kept[state.last];
        if (kept.pixmap == 0)
            kept.pixmap = XCreatePixmap(
                state.display, state.window, static_cast<unsigned>(surface->w),
                static_cast<unsigned>(surface->h), static_cast<unsigned>(state.depth));
        kept.holds = false;
        if (kept.pixmap == 0 || !send(surface, rects, count, kept.pixmap))
            return send(surface, rects, count, state.window);
        kept.holds = true;
        kept.shown = shown;
        kept.rects.assign(rects, rects + count);
        found = state.kept.begin() + static_cast<std::ptrdiff_t>(state.last);
    }
    copy_kept(*found);
    return true;
}

bool X11Pixels::show(const Shown& shown) {
    if (!state_) return false;
    const auto found =
        std::find_if(state_->kept.begin(), state_->kept.end(),
                     [&](const Kept& kept) { return kept.holds && same_turn(kept.shown, shown); });
    if (found == state_->kept.end()) return false;
    copy_kept(*found);
    return true;
}

void X11Pixels::copy_kept(const Kept& kept) {
    const State& state = *state_;
    for (const SDL_Rect& r : kept_rects(kept))
        XCopyArea(state.display, kept.pixmap, state.window, state.gc, r.x, r.y,
                  static_cast<unsigned>(r.w), static_cast<unsigned>(r.h), r.x, r.y);
}

std::vector<SDL_Rect> X11Pixels::kept_rects(const Kept& kept) const {
    std::vector<SDL_Rect> rects;
    for (const SDL_Rect& rect : kept.rects) {
        const SDL_Rect r = clipped(rect, state_->kept_w, state_->kept_h);
        if (r.w != 0) rects.push_back(r);
    }
    return rects;
}

std::optional<Micros> X11Pixels::turn_ahead(std::uint64_t generation, host::BlinkPhase parts,
                                            Micros origin, Micros now) {
    if (!state_ || parts.text_on == parts.cursor_on) return std::nullopt;
    State& state = *state_;
    const Kept& a = state.kept[0];
    const Kept& b = state.kept[1];
    const auto phase_of = [&](const Kept& kept) {
        return host::only_parts(kept.shown.phase, parts);
    };
    // Both phases of this picture, each the turn from the other.
    if (!a.holds || !b.holds || a.shown.generation != generation ||
        b.shown.generation != generation || phase_of(a) == phase_of(b) ||
        host::only_parts(a.shown.from, parts) != phase_of(b) ||
        host::only_parts(b.shown.from, parts) != phase_of(a))
        return std::nullopt;
    const std::size_t copies = std::max(kept_rects(a).size(), kept_rects(b).size());
    if (copies * fewest_turns > most_copies) return std::nullopt;
    if (!state.turns) {
        if (!state.clock) state.clock = ServerTurns::find_clock(state.display);
        state.turns = ServerTurns::open(state.display, state.window, *state.clock);
        if (!state.turns) {
            state.clock = 0;  // not again
            return std::nullopt;
        }
        state.turned_through = now;  // the window shows the phase of `now`
    }
    const auto kept_at = [&](Micros at) -> const Kept& {
        return host::only_parts(host::blink_phase_at(at - origin), parts) == phase_of(a) ? a : b;
    };
    // Handed on late: the window is set right first.
    if (state.turned_through < now) {
        state.turns->add(now, kept_at(now).pixmap, kept_rects(kept_at(now)));
        state.turned_through = now;
    }
    std::size_t turns = 0;
    for (Micros at = origin + host::next_blink_change(state.turned_through - origin, parts);
         at <= now + turns_span && (turns + 1) * copies <= most_copies;
         at = origin + host::next_blink_change(at - origin, parts), ++turns) {
        state.turns->add(at, kept_at(at).pixmap, kept_rects(kept_at(at)));
        state.turned_through = at;
    }
    if (!state.turns->send()) {
        stop_turns();
        return std::nullopt;
    }
    // Handed on a second before the last turn, or halfway when fewer fit.
    return std::max(state.turned_through - turns_lead, now + (state.turned_through - now) / 2);
}

bool X11Pixels::turning() const {
    return state_ && state_->turns;
}

std::vector<SDL_Rect> X11Pixels::stop_turns() {
    if (!turning()) return {};
    State& state = *state_;
    state.turns.reset();
    std::vector<SDL_Rect> rects;
    for (Kept& kept : state.kept) {
        if (kept.holds)
            for (const SDL_Rect& r : kept_rects(kept)) rects.push_back(r);
        // No turn the server might still make can copy these pixels again.
        if (kept.pixmap != 0) XFreePixmap(state.display, kept.pixmap);
        kept = Kept{};
    }
    return rects;
}

bool X11Pixels::sendable(SDL_Surface* surface, const SDL_Rect* rects, int count) const {
    if (!state_ || surface->format->BytesPerPixel != 4 ||
        surface->format->Rmask != state_->visual->red_mask ||
        surface->format->Gmask != state_->visual->green_mask ||
        surface->format->Bmask != state_->visual->blue_mask)
        return false;
    long pixels = 0;
    for (int i = 0; i < count; ++i) pixels += static_cast<long>(rects[i].w) * rects[i].h;
    return pixels <= most_pixels;
}

bool X11Pixels::send(SDL_Surface* surface, const SDL_Rect* rects, int count,
                     unsigned long drawable) {
    XImage* image =
        XCreateImage(state_->display, state_->visual, static_cast<unsigned>(state_->depth), ZPixmap,
                     0, static_cast<char*>(surface->pixels), static_cast<unsigned>(surface->w),
                     static_cast<unsigned>(surface->h), 32, surface->pitch);
    if (image == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        const SDL_Rect r = clipped(rects[i], surface->w, surface->h);
        if (r.w == 0) continue;
        XPutImage(state_->display, drawable, state_->gc, image, r.x, r.y, r.x, r.y,
                  static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    }
    image->data = nullptr;  // the surface's own
    XDestroyImage(image);
    return true;
}

}  // namespace kav::window
