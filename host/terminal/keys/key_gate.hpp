#pragma once

#include <atomic>

#include "console/keys.hpp"
#include "console/pc_keys.hpp"

namespace kav::terminal {

/// Whether the keys typed go on to the game: not while the terminal is too
/// small to show it, so that nothing the game does with a key happens
/// where the player cannot see it. The loop opens and shuts it as it draws;
/// the keyboard thread drops what comes while it is shut (the notice in its
/// place says so), except the break: it is the player's way out.
class KeyGate {
  public:
    void set_open(bool open) { open_.store(open); }
    bool lets_through(const KeyEvent& key) const {
        if (open_.load()) return true;
        return (key.character == pc::ctrl_break.character &&
                key.scan_code == pc::ctrl_break.scan_code) ||
               key.character == ctrl_c;
    }

  private:
    static constexpr std::uint8_t ctrl_c = 3;
    std::atomic<bool> open_{true};
};

}  // namespace kav::terminal
