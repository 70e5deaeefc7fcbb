#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "console/bytes.hpp"
#include "console/keys.hpp"

namespace kav {

/// The key queue, the soft-key table and its expansion, and the recognition
/// of the trapped break press. `press` runs on the host's input thread; all
/// the rest on the game thread.
class Keyboard {
public:
    /// A key press arrives. The trapped break press only marks a pending
    /// break; every other press joins the queue. Thread-safe.
    void press(const KeyEvent& key);

    /// The key read: 0, 1 or 2 characters, never waiting.
    Bytes read();
    /// True when a read would return something.
    bool key_waiting();
    /// Empties the queue and ends any expansion.
    void discard_all();

    /// key_number 1-10 for F1-F10, 30 and 31 for F11 and F12 (checked by the caller).
    void set_soft_key(int key_number, const Bytes& text);
    void trap(std::uint8_t shift_flags, std::uint8_t scan_code);
    /// True once if a break press is pending; clears it.
    bool take_break() { return break_pending_.exchange(false); }
    bool break_pending() const { return break_pending_.load(); }

private:
    std::mutex mutex_;
    std::deque<KeyEvent> queue_;
    std::array<Bytes, 12> soft_keys_;
    Bytes expansion_;
    std::size_t expansion_next_ = 0;
    std::atomic<bool> trap_enabled_{false};
    std::uint8_t trap_shift_ = 0;
    std::uint8_t trap_scan_ = 0;
    std::atomic<bool> break_pending_{false};
};

}  // namespace kav
