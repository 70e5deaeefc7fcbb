#include "console/keyboard.hpp"

#include <optional>

namespace kav {

namespace {

/// The soft-key slot of a function key (0-11 for F1-F12), if it is one.
std::optional<int> function_key_index(std::uint8_t scan_code) {
    if (scan_code >= scan::f1 && scan_code <= scan::f10) return scan_code - scan::f1;
    if (scan_code == scan::f11) return 10;
    if (scan_code == scan::f12) return 11;
    return std::nullopt;
}

/// Whether a key without a character has a scan code that a read reports.
/// The extended codes of the PC keyboard run from 1 to 166; the shift and
/// lock keys themselves (Ctrl, both Shifts, Alt, Caps, Num and Scroll Lock)
/// are never keys of their own.
bool known_scan_code(std::uint8_t code) {
    switch (code) {
        case 29:  // Ctrl
        case 42:  // left Shift
        case 54:  // right Shift
        case 56:  // Alt
        case 58:  // Caps Lock
        case 69:  // Num Lock
        case 70:  // Scroll Lock
            return false;
        default:
            return code >= 1 && code <= 166;
    }
}

}  // namespace

bool Keyboard::is_break(const KeyEvent& key) const {
    if (!trap_enabled_ || key.scan_code != trap_scan_) return false;
    if (key.extended || (key.shift_flags & shift::extended) != 0) return false;
    // Scroll Lock's own state never takes part; the Insert state is not part
    // of this byte at all.
    const std::uint8_t flags = key.shift_flags & ~shift::scroll_lock & ~shift::extended;
    return flags == trap_shift_;
}

void Keyboard::press(const KeyEvent& key) {
    std::lock_guard lock(mutex_);
    if (is_break(key)) {
        break_pending_.store(true);
        return;
    }
    if (queue_.size() >= capacity) return;
    queue_.push_back(key);
}

Bytes Keyboard::next_expanded() {
    if (expansion_next_ >= expansion_.size()) return {};
    Bytes character = chr(static_cast<unsigned char>(expansion_[expansion_next_++]));
    if (expansion_next_ >= expansion_.size()) {
        expansion_.clear();
        expansion_next_ = 0;
    }
    return character;
}

Bytes Keyboard::read() {
    std::lock_guard lock(mutex_);
    if (Bytes character = next_expanded(); !character.empty()) return character;
    while (!queue_.empty()) {
        const KeyEvent key = queue_.front();
        queue_.pop_front();
        if (key.character != 0) return chr(key.character);
        if (const auto index = function_key_index(key.scan_code)) {
            if (!soft_keys_[*index].empty()) {
                expansion_ = soft_keys_[*index];
                expansion_next_ = 0;
                return next_expanded();
            }
        }
        if (known_scan_code(key.scan_code)) return Bytes{'\0', static_cast<char>(key.scan_code)};
        // Neither a character nor a scan code we know: dropped, read on.
    }
    return {};
}

bool Keyboard::key_waiting() {
    std::lock_guard lock(mutex_);
    if (expansion_next_ < expansion_.size()) return true;
    for (const KeyEvent& key : queue_) {
        if (key.character != 0 || known_scan_code(key.scan_code)) return true;
        if (const auto index = function_key_index(key.scan_code);
            index && !soft_keys_[*index].empty())
            return true;
    }
    return false;
}

std::size_t Keyboard::queued() {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void Keyboard::discard_all() {
    std::lock_guard lock(mutex_);
    queue_.clear();
    expansion_.clear();
    expansion_next_ = 0;
}

void Keyboard::set_soft_key(int key_number, const Bytes& text) {
    const int index = key_number <= 10 ? key_number - 1 : key_number - 30 + 10;
    if (index < 0 || index >= soft_key_count) return;
    std::lock_guard lock(mutex_);
    soft_keys_[index] = text.substr(0, soft_key_length);
}

Bytes Keyboard::soft_key(int index) {
    if (index < 0 || index >= soft_key_count) return {};
    std::lock_guard lock(mutex_);
    return soft_keys_[index];
}

void Keyboard::trap(std::uint8_t shift_flags, std::uint8_t scan_code) {
    std::lock_guard lock(mutex_);
    trap_shift_ = shift_flags;
    trap_scan_ = scan_code;
    trap_enabled_ = true;
}

}  // namespace kav
