#include "host/web/browser_clock.hpp"

#include <emscripten/emscripten.h>

#include <cmath>

namespace kav::web {

namespace {

// The page's side of the wait lives in kavPage (page_clock.js): one pending sleep
// at most, resumed by its timer or by a wake. A wake that finds nobody
// asleep is kept for the next sleep, which then returns at once.
// clang-format off
EM_JS(double, kav_time_of_day_ms, (), {
    var d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// The page's monotonic time in milliseconds, which stands still while the
// tab is hidden.
EM_JS(double, kav_page_now_ms, (), {
    return kavPage.now();
});

EM_JS(void, kav_sleep_ms, (double ms), {
    return Asyncify.handleSleep(function(wakeUp) { kavPage.sleep(ms, wakeUp); });
});

EM_JS(void, kav_wake, (), {
    kavPage.wake();
});
// clang-format on

}  // namespace

BrowserClock::BrowserClock()
    : start_(static_cast<Micros>(kav_time_of_day_ms() * 1000.0)),
      page_start_ms_(kav_page_now_ms()) {}

Micros BrowserClock::now() {
    return start_ + static_cast<Micros>((kav_page_now_ms() - page_start_ms_) * 1000.0);
}

double BrowserClock::page_time_ms(Micros at) const {
    return page_start_ms_ + static_cast<double>(at - start_) / 1000.0;
}

void BrowserClock::sleep_until(Micros deadline) {
    // A sleep without a deadline sets no timer at all (-1): only a wake ends
    // it, so a page waiting for a key costs the browser nothing.
    if (deadline == no_deadline) {
        kav_sleep_ms(-1);
        return;
    }
    // Browser timers count whole milliseconds; a wait never ends early, so
    // the console's paced waits keep their length.
    const double ms = std::ceil(static_cast<double>(deadline - now()) / 1000.0);
    kav_sleep_ms(ms > 0 ? ms : 0);
}

void BrowserClock::wake() {
    kav_wake();
}

}  // namespace kav::web
