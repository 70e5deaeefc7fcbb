// The keyboard operations: key reads, soft keys, the break trap, and the
// passes of counted pauses, paced as `Pacing` says.
#include <utility>

#include "console/console.hpp"

namespace kav {

Bytes Console::take_key() {
    Bytes key = keyboard_.read();
    // A key ends the rest: what the game does with it happens now.
    if (!key.empty()) pacing_.key_taken();
    return key;
}

Bytes Console::read_key() {
    service_break();
    if (pacing_.waiting(Pacing::WaitKind::keys)) return read_key_in_wait();
    if (Bytes key = take_key(); !key.empty()) return key;
    pace(Pacing::key_read_length, Pacing::key_read_rest);
    return take_key();
}

Bytes Console::read_key_in_wait() {
    for (;;) {
        // The break key, pressed while the wait sleeps (or while its handler
        // ran), is serviced at each pass, as every read would: its handler
        // must not wait for the next key.
        service_break();
        switch (pacing_.next_pass(clock_.now())) {
            case Pacing::Pass::behind:
                return {};
            case Pacing::Pass::at_once:
                publish_if_changed();
                return take_key();
            case Pacing::Pass::look:
                break;
        }
        if (Bytes key = take_key(); !key.empty()) return key;
        if (pacing_.finish_pass(clock_.now())) {
            publish_if_changed();
            return {};
        }
        sleep_in_wait();
    }
}

Bytes Console::next_line_key() {
    for (;;) {
        if (Bytes key = take_key(); !key.empty()) return key;
        if (picture_changed()) {
            // The picture belongs to the time the passes before counted; a
            // key may come meanwhile.
            catch_up();
            publish_if_changed();
            continue;
        }
        rest_until(no_deadline);
    }
}

void Console::pause_pass() {
    service_break();
    if (pacing_.waiting(Pacing::WaitKind::pause)) return pause_pass_in_wait();
    other_wait();
    pace(Pacing::pause_pass_length, Pacing::pause_rest);
}

void Console::pause_pass_in_wait() {
    for (;;) {
        service_break();
        if (pacing_.next_pass(clock_.now()) != Pacing::Pass::look) return;
        if (pacing_.finish_pass(clock_.now())) {
            publish_if_changed();
            return;
        }
        sleep_in_wait();
    }
}

void Console::set_soft_key(int key_number, const Bytes& text) {
    service_break();
    if (!((key_number >= 1 && key_number <= 10) || key_number == 30 || key_number == 31))
        illegal_function_call();
    keyboard_.set_soft_key(key_number, text);
    if (text_.key_line_on()) draw_key_line();
}

void Console::trap_break_key(std::uint8_t shift_flags, std::uint8_t scan_code,
                             std::function<void()> handler) {
    service_break();
    break_handler_ = std::move(handler);
    keyboard_.trap(shift_flags, scan_code);
}

}  // namespace kav
