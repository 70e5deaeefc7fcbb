#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "console/bytes.hpp"
#include "console/guard_mutex.hpp"
#include "console/keys.hpp"

namespace kav {

/// The key queue, the soft-key table and its expansion, and the recognition
/// of the trapped break press. `press` runs on the host's input thread; all
/// the rest on the game thread.
class Keyboard {
  public:
    /// Keys waiting beyond this many are dropped, so that a stuck key or a
    /// flood of input cannot grow memory without end.
    static constexpr std::size_t capacity = 4096;
    /// A soft-key text keeps at most this many characters.
    static constexpr std::size_t soft_key_length = 15;
    static constexpr int soft_key_count = 12;

    /// A key press arrives. The trapped break press only marks a pending
    /// break; every other press joins the queue (unless it is full).
    /// Thread-safe.
    void press(const KeyEvent& key);

    /// The key read: 0, 1 or 2 characters, never waiting. A running soft-key
    /// expansion comes first, one character per read; a function key with a
    /// text starts one; a character key gives its character; any other key
    /// gives character 0 and its scan code; a key with neither is dropped.
    Bytes read();
    /// True when a read would return something.
    bool key_waiting();
    /// The presses in the queue that no read has taken yet.
    std::size_t queued();
    /// Empties the queue and ends any expansion.
    void discard_all();

    /// key_number 1-10 for F1-F10, 30 and 31 for F11 and F12 (checked by the
    /// caller). The text is cut to 15 characters; an empty text removes the
    /// assignment.
    void set_soft_key(int key_number, const Bytes& text);
    /// The text of the soft key at `index` 0-11 (F1-F12).
    Bytes soft_key(int index);

    void trap(std::uint8_t shift_flags, std::uint8_t scan_code);
    /// True once if a break press is pending; clears it.
    bool take_break() { return break_pending_.exchange(false); }
    bool break_pending() const { return break_pending_.load(); }

  private:
    bool is_break(const KeyEvent& key) const;
    /// Next character of the running expansion, or empty. Lock held.
    Bytes next_expanded();

    GuardMutex mutex_;
    // Guarded by mutex_:
    std::deque<KeyEvent> queue_;
    std::array<Bytes, soft_key_count> soft_keys_;
    Bytes expansion_;
    std::size_t expansion_next_ = 0;
    std::uint8_t trap_shift_ = 0;
    std::uint8_t trap_scan_ = 0;
    bool trap_enabled_ = false;

    std::atomic<bool> break_pending_{false};
};

}  // namespace kav
