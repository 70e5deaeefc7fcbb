#pragma once

#include <optional>

#include "console/clock.hpp"
#include "console/snapshot.hpp"
#include "host/common/blink.hpp"

namespace kav::window {

/// Draws pictures into the window: through a renderer (`RendererScreen`) or
/// straight into the window's own pixels (`SurfaceScreen`).
class Screen {
  public:
    virtual ~Screen() = default;
    /// Shows `snapshot` in `phase`; false when the window cannot be drawn.
    virtual bool draw(const Snapshot& snapshot, host::BlinkPhase phase) = 0;
    /// What the window shows is gone (a new size, an exposure, a lost
    /// renderer): the next picture is drawn whole.
    virtual void forget() = 0;
    /// Hands the display the turns of the blink of `snapshot`, last drawn at
    /// `now`, for a while ahead (`parts` blink, counting from `origin`);
    /// returns the time by which the loop hands on the next, or nothing when
    /// the display cannot make them (the loop draws every turn). The next
    /// picture drawn that is not the same snapshot's ends them.
    virtual std::optional<Micros> turn_ahead(const Snapshot& /*snapshot*/,
                                             host::BlinkPhase /*parts*/, Micros /*origin*/,
                                             Micros /*now*/) {
        return std::nullopt;
    }
};

}  // namespace kav::window
