#include "host/sdl/server_turns.hpp"

// Xlib's macros (None, Bool, Status) stay in this file.
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace kav::window {

namespace {

Micros steady_micros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The server's clock now, in milliseconds; a round trip.
std::optional<std::int64_t> server_millis(::Display* display, XSyncCounter clock) {
    XSyncValue value;
    if (XSyncQueryCounter(display, clock, &value) == 0) return std::nullopt;
    return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) |
           static_cast<std::int64_t>(XSyncValueLow32(value));
}

}  // namespace

struct ServerTurns::Connection {
    ::Display* display = nullptr;  // the program's own, which stops the turns
    xcb_connection_t* turns = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    xcb_sync_counter_t clock = 0;
    /// The server's clock in microseconds minus the steady clock.
    Micros offset = 0;
    ~Connection() {
        if (turns == nullptr) return;
        // The server forgets the connection and its waiting turns at once,
        // before the next request of the program's own. One that is lost
        // already is not named: its client's ids may be another's by now.
        if (gc != 0 && xcb_connection_has_error(turns) == 0) XKillClient(display, gc);
        xcb_disconnect(turns);
    }
};

std::uint32_t ServerTurns::find_clock(_XDisplay* display) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (XSyncQueryExtension(display, &event_base, &error_base) == 0 ||
        XSyncInitialize(display, &major, &minor) == 0)
        return 0;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    std::uint32_t clock = 0;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(counters[i].name, "SERVERTIME") == 0)
            clock = static_cast<std::uint32_t>(counters[i].counter);
    if (counters != nullptr) XSyncFreeSystemCounterList(counters);
    return clock;
}

std::unique_ptr<ServerTurns> ServerTurns::open(_XDisplay* display, unsigned long window,
                                               std::uint32_t clock) {
    if (clock == 0) return nullptr;
    auto connection = std::make_unique<Connection>();
    connection->display = display;
    connection->window = static_cast<xcb_window_t>(window);
    connection->clock = clock;
    // How the server's clock stands to the steady one, to the millisecond.
    const Micros before = steady_micros();
    const std::optional<std::int64_t> millis = server_millis(display, clock);
    const Micros after = steady_micros();
    if (!millis) return nullptr;
    connection->offset = *millis * 1000 - (before + after) / 2;
    connection->turns = xcb_connect(DisplayString(display), nullptr);
    if (xcb_connection_has_error(connection->turns) != 0) return nullptr;
    xcb_sync_initialize_reply_t* initialised = xcb_sync_initialize_reply(
        connection->turns,
        xcb_sync_initialize(connection->turns, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
        nullptr);
    if (initialised == nullptr) return nullptr;
    std::free(initialised);
    connection->gc = xcb_generate_id(connection->turns);
    // A copy from a pixmap is never obscured: no exposure events for it.
    const std::uint32_t no_exposures = 0;
    xcb_create_gc(connection->turns, connection->gc, connection->window, XCB_GC_GRAPHICS_EXPOSURES,
                  &no_exposures);
    return std::unique_ptr<ServerTurns>(new ServerTurns(std::move(connection)));
}

ServerTurns::ServerTurns(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

ServerTurns::~ServerTurns() = default;

void ServerTurns::add(Micros at, unsigned long pixmap, const std::vector<SDL_Rect>& rects) {
    Connection& c = *connection_;
    // The first millisecond of the server's clock at or after `at`.
    const std::int64_t millis = (at + c.offset + 999) / 1000;
    xcb_sync_waitcondition_t condition{};
    condition.trigger.counter = c.clock;
    condition.trigger.wait_type = XCB_SYNC_VALUETYPE_ABSOLUTE;
    condition.trigger.wait_value.hi = static_cast<std::int32_t>(millis >> 32);
    condition.trigger.wait_value.lo = static_cast<std::uint32_t>(millis);
    condition.trigger.test_type = XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON;
    // The clock passes a turn's time by a few milliseconds at most, far
    // below this threshold: the server sends no event for a turn made.
    condition.event_threshold.hi = INT32_MAX;
    condition.event_threshold.lo = UINT32_MAX;
    xcb_sync_await(c.turns, 1, &condition);
    for (const SDL_Rect& r : rects)
        xcb_copy_area(c.turns, static_cast<xcb_drawable_t>(pixmap), c.window, c.gc,
                      static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                      static_cast<std::int16_t>(r.x), static_cast<std::int16_t>(r.y),
                      static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h));
}

bool ServerTurns::send() {
    xcb_connection_t* turns = connection_->turns;
    // Nothing is asked of this connection that answers; whatever came
    // (an error about a window already gone) is dropped.
    while (xcb_generic_event_t* event = xcb_poll_for_event(turns)) std::free(event);
    return xcb_flush(turns) > 0 && xcb_connection_has_error(turns) == 0;
}

}  // namespace kav::window
