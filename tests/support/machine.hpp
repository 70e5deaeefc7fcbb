#pragma once

#include "console/clock.hpp"
#include "console/console.hpp"
#include "support/recording_output.hpp"
#include "support/virtual_clock.hpp"

namespace kav::test {

/// The machine of a test that drives the console itself: a console on a
/// virtual clock, with an output that records the sound and the bell.
/// Members are public, so a fixture can inherit it and name them directly.
struct Machine {
    explicit Machine(Micros start = 12 * 3600 * micros_per_second) : clock(start) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    VirtualClock clock;
    RecordingOutput output{clock};
    Console console{clock, output};
};

}  // namespace kav::test
