#pragma once

#include <cstdint>

#include "console/clock.hpp"

namespace kav {

/// The tone queue, the tone clock and the music state. Pure model, advanced
/// to a given time by the console.
class SoundModel {
public:
    /// True while the tone clock runs.
    bool running() const { return running_; }

private:
    bool running_ = false;
};

}  // namespace kav
