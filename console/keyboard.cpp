// Placeholder: the key queue and soft keys.
#include "console/keyboard.hpp"

namespace kav {

void Keyboard::press(const KeyEvent& key) { std::lock_guard lock(mutex_); queue_.push_back(key); }
Bytes Keyboard::read() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return {};
    KeyEvent key = queue_.front();
    queue_.pop_front();
    return key.character ? chr(key.character) : Bytes{'\0', static_cast<char>(key.scan_code)};
}
bool Keyboard::key_waiting() { std::lock_guard lock(mutex_); return !queue_.empty(); }
void Keyboard::discard_all() { std::lock_guard lock(mutex_); queue_.clear(); expansion_.clear(); }
void Keyboard::set_soft_key(int, const Bytes&) {}
void Keyboard::trap(std::uint8_t shift_flags, std::uint8_t scan_code) { trap_shift_ = shift_flags; trap_scan_ = scan_code; trap_enabled_ = true; }

}  // namespace kav
