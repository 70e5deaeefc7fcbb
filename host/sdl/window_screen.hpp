#pragma once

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
};

}  // namespace kav::window
