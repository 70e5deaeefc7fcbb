// Bytes from a terminal, with the time they arrived, to PC key presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "host/terminal/key_decoder.hpp"

namespace kav::terminal {
namespace {

constexpr std::uint8_t sh = shift::left_shift;
constexpr std::uint8_t ctrl = shift::ctrl;
constexpr std::uint8_t alt = shift::alt;
constexpr std::uint8_t ext = shift::extended;

KeyEvent extended_key(std::uint8_t scan_code, std::uint8_t flags = 0) {
    return {0, scan_code, static_cast<std::uint8_t>(flags | ext), true};
}

/// A key of the numeric keypad with Num Lock on, as typed.
KeyEvent pad(char c, std::uint8_t scan_code) {
    return {static_cast<std::uint8_t>(c), scan_code, shift::num_lock};
}

std::string describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    for (const KeyEvent& k : keys)
        out += "{" + std::to_string(k.character) + "," + std::to_string(k.scan_code) + "," +
               std::to_string(k.shift_flags) + (k.extended ? ",ext" : "") + "}";
    return out;
}

bool same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].character != b[i].character || a[i].scan_code != b[i].scan_code ||
            a[i].shift_flags != b[i].shift_flags || a[i].extended != b[i].extended)
            return false;
    return true;
}

/// All of `bytes` arriving at once, then a long quiet.
std::vector<KeyEvent> decode_all(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<KeyEvent> keys;
    decoder.feed(bytes, 0, keys);
    decoder.expire(micros_per_second, keys);
    return keys;
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<KeyEvent> keys;
};

TEST(TerminalKeys, BytesBecomeThePcKeyPresses) {
    const Case cases[] = {
        // Characters with the scan code of their key on a US keyboard.
        {"letter", "a", {{'a', 30}}},
        {"capital", "A", {{'A', 30, sh}}},
        {"digit", "1", {{'1', 2}}},
        {"shifted digit", "!", {{'!', 2, sh}}},
        {"blank", " ", {{' ', 57}}},
        {"punctuation", "/?", {{'/', 53}, {'?', 53, sh}}},
        // Control bytes.
        {"enter", "\r", {{13, 28}}},
        {"backspace as DEL", "\x7f", {{8, 14}}},
        {"backspace as BS", "\b", {{8, 14}}},
        {"tab", "\t", {{9, 15}}},
        {"ctrl+c", "\x03", {{3, 46, ctrl}}},
        {"ctrl+j", "\n", {{10, 36, ctrl}}},
        {"ctrl+backslash", "\x1c", {{28, 43, ctrl}}},
        {"ctrl+]", "\x1d", {{29, 27, ctrl}}},
        // Cursor and editing keys, with the extended-key prefix.
        {"up", "\x1b[A", {extended_key(72)}},
        {"up, application mode", "\x1bOA", {extended_key(72)}},
        {"down", "\x1b[B", {extended_key(80)}},
        {"right", "\x1b[C", {extended_key(77)}},
        {"left", "\x1b[D", {extended_key(75)}},
        {"ctrl+left", "\x1b[1;5D", {extended_key(115, ctrl)}},
        {"ctrl+right", "\x1b[1;5C", {extended_key(116, ctrl)}},
        {"shift+left", "\x1b[1;2D", {extended_key(75, sh)}},
        {"alt+up", "\x1b[1;3A", {extended_key(152, alt)}},
        {"home", "\x1b[H", {extended_key(71)}},
        {"home, vt220", "\x1b[1~", {extended_key(71)}},
        {"home, rxvt", "\x1b[7~", {extended_key(71)}},
        {"end", "\x1b[F", {extended_key(79)}},
        {"end, vt220", "\x1b[4~", {extended_key(79)}},
        {"ctrl+home", "\x1b[1;5H", {extended_key(119, ctrl)}},
        {"ctrl+end", "\x1b[1;5F", {extended_key(117, ctrl)}},
        {"insert", "\x1b[2~", {extended_key(82)}},
        {"delete", "\x1b[3~", {extended_key(83)}},
        {"page up", "\x1b[5~", {extended_key(73)}},
        {"page down", "\x1b[6~", {extended_key(81)}},
        {"ctrl+page down", "\x1b[6;5~", {extended_key(118, ctrl)}},
        {"ctrl+page up", "\x1b[5;5~", {extended_key(132, ctrl)}},
        {"rxvt ctrl+insert", "\x1b[2^", {extended_key(146, ctrl)}},
        {"rxvt ctrl+left", "\x1bOd", {extended_key(115, ctrl)}},
        {"rxvt shift+up", "\x1b[a", {extended_key(72, sh)}},
        {"shift+tab", "\x1b[Z", {{0, 15, sh}}},
        // Function keys in the xterm, vt220 and Linux console forms.
        {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
        {"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {{0, 59}, {0, 60}, {0, 61}, {0, 62}}},
        {"F1-F5 linux",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {{0, 59}, {0, 60}, {0, 61}, {0, 62}, {0, 63}}},
        {"F5-F10",
         "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {{0, 63}, {0, 64}, {0, 65}, {0, 66}, {0, 67}, {0, 68}}},
        {"F11 F12", "\x1b[23~\x1b[24~", {{0, 133}, {0, 134}}},
        {"shift+F1", "\x1b[1;2P", {{0, 84, sh}}},
        {"ctrl+F5", "\x1b[15;5~", {{0, 98, ctrl}}},
        {"alt+F1", "\x1b[1;3P", {{0, 104, alt}}},
        {"shift+F12", "\x1b[24;2~", {{0, 136, sh}}},
        {"alt+F11", "\x1b[23;3~", {{0, 139, alt}}},
        // The host's Ctrl+Break.
        {"ctrl+F12", "\x1b[24;5~", {ctrl_break_key}},
        {"ctrl+space", std::string(1, '\0'), {ctrl_break_key}},
        // Alt with a key: Esc first.
        {"alt+a",
         "\x1b"
         "a",
         {{0, 30, alt}}},
        {"alt+shift+a",
         "\x1b"
         "A",
         {{0, 30, alt | sh}}},
        {"alt+1",
         "\x1b"
         "1",
         {{0, 120, alt}}},
        {"alt+=", "\x1b=", {{0, 131, alt}}},
        {"alt+backspace", "\x1b\x7f", {{0, 14, alt}}},
        {"alt+enter", "\x1b\r", {{0, 28, alt}}},
        // Esc and a control key read together stay two keys.
        {"esc, ctrl+d", "\x1b\x04", {{27, 1}, {4, 32, ctrl}}},
        {"esc, tab", "\x1b\t", {{27, 1}, {9, 15}}},
        // UTF-8 to code page 437; characters without a code are dropped.
        {"e grave", "\xc3\xa8", {{0x8A, 0}}},
        // Symbols of codes 1-31 are not typed: the heart would be Ctrl+C.
        {"smiley", "\xe2\x98\xba", {}},
        {"heart", "\xe2\x99\xa5", {}},
        {"euro dropped",
         "\xe2\x82\xac"
         "a",
         {{'a', 30}}},
        {"broken utf-8 dropped",
         "\xa8"
         "b",
         {{'b', 48}}},
        // The kitty keyboard protocol: Esc and the keys with Ctrl or Alt as
        // sequences of their own, the keypad's keys by their own codes (Num
        // Lock and Caps Lock among the modifiers change nothing).
        {"esc, kitty", "\x1b[27u", {{27, 1}}},
        {"ctrl+c, kitty", "\x1b[99;5u", {{3, 46, ctrl}}},
        {"alt+a, kitty", "\x1b[97;3u", {{0, 30, alt}}},
        {"ctrl+space, kitty", "\x1b[32;5u", {ctrl_break_key}},
        {"keypad 1, kitty", "\x1b[57400u\x1b[57400;129u", {pad('1', 79), pad('1', 79)}},
        {"keypad enter, kitty", "\x1b[57414u", {{13, 28, shift::num_lock | shift::extended, true}}},
        {"keypad end, kitty", "\x1b[57424u", {*pc::press(pc::Key::keypad_1, 0)}},
        {"keypad keys as in application mode",
         "\x1b[57399u\x1b[57409u\x1b[57413u",
         {pad('0', 82), pad('.', 83), pad('+', 78)}},
        // Reports and mouse events are not keys; a sequence broken by a
        // control byte is dropped up to it.
        {"mouse report",
         "\x1b[<0;1;1M"
         "a",
         {{'a', 30}}},
        {"unknown sequence",
         "\x1b[99~"
         "a",
         {{'a', 30}}},
        {"broken sequence", "\x1b[1;5\x01", {{1, 30, ctrl}}},
        {"several in one read", "ab\x1b[Bc", {{'a', 30}, {'b', 48}, extended_key(80), {'c', 46}}},
    };
    for (const Case& c : cases) {
        const std::vector<KeyEvent> keys = decode_all(c.bytes);
        EXPECT_TRUE(same(keys, c.keys))
            << c.name << ": got " << describe(keys) << ", want " << describe(c.keys);
    }
}

TEST(TerminalKeys, ALoneEscIsToldFromASequenceByTheTimeout) {
    const KeyEvent esc{27, scan::escape};
    {
        // Nothing follows: Esc once the timeout has passed, not before.
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed("\x1b", 1000, keys);
        ASSERT_TRUE(decoder.deadline().has_value());
        EXPECT_EQ(*decoder.deadline(), 1000 + KeyDecoder::escape_timeout);
        decoder.expire(1000 + KeyDecoder::escape_timeout - 1, keys);
        EXPECT_TRUE(keys.empty());
        decoder.expire(1000 + KeyDecoder::escape_timeout, keys);
        EXPECT_TRUE(same(keys, {esc})) << describe(keys);
        EXPECT_FALSE(decoder.deadline().has_value());
    }
    {
        // The rest of the sequence within the timeout: one key.
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed("\x1b", 0, keys);
        decoder.feed("[1;", 10'000, keys);
        decoder.feed("5C", 20'000, keys);
        EXPECT_TRUE(same(keys, {extended_key(116, ctrl)})) << describe(keys);
    }
    {
        // The same bytes after the timeout: Esc, then two typed characters.
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed("\x1b", 0, keys);
        decoder.feed("[A", KeyDecoder::escape_timeout + 1, keys);
        EXPECT_TRUE(same(keys, {esc, {'[', 26}, {'A', 30, sh}})) << describe(keys);
    }
    {
        // In the kitty keyboard protocol Esc is a sequence of its own: it
        // counts at once, however quickly Enter follows.
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed("\x1b[27u", 0, keys);
        EXPECT_TRUE(same(keys, {esc})) << describe(keys);
        EXPECT_FALSE(decoder.deadline().has_value());
        decoder.feed("\r", 1, keys);
        EXPECT_TRUE(same(keys, {esc, {13, 28}})) << describe(keys);
    }
    {
        // Esc pressed twice: two Escs.
        EXPECT_TRUE(same(decode_all("\x1b\x1b"), {esc, esc}));
    }
    {
        // Alt+[ sends the start of a sequence and nothing more.
        EXPECT_TRUE(same(decode_all("\x1b["), {{0, 26, alt}}));
    }
    {
        // A character split across two reads.
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed("\xc3", 0, keys);
        EXPECT_TRUE(keys.empty());
        decoder.feed("\xa8", 5'000, keys);
        EXPECT_TRUE(same(keys, {{0x8A, 0}})) << describe(keys);
    }
}

TEST(TerminalKeys, TheConsoleReadsTheDecodedKeysAsOnAPc) {
    Keyboard keyboard;
    keyboard.trap(shift::ctrl, scan::scroll_lock);
    auto press = [&keyboard](const std::string& bytes) {
        for (const KeyEvent& key : decode_all(bytes)) keyboard.press(key);
    };

    press("\x1b[24;5~");  // Ctrl+F12: the trapped break, not a key
    EXPECT_TRUE(keyboard.take_break());
    press("\x1b[24;6~");  // Ctrl+Shift+F12 is not the trapped combination
    EXPECT_FALSE(keyboard.take_break());
    EXPECT_EQ(keyboard.read(), "");  // and has no key of its own, as on a PC

    press(
        "\x1b[1;5D\x1b[3~\x1bOQ\x1b"
        "a\xc3\xa8\r");
    EXPECT_EQ(keyboard.read(), Bytes("\0s", 2));     // Ctrl+Left: 0, 115
    EXPECT_EQ(keyboard.read(), Bytes("\0S", 2));     // Delete: 0, 83
    EXPECT_EQ(keyboard.read(), Bytes("\0<", 2));     // F2 without a text: 0, 60
    EXPECT_EQ(keyboard.read(), Bytes("\0\x1e", 2));  // Alt+A: 0, 30
    EXPECT_EQ(keyboard.read(), "\x8A");
    EXPECT_EQ(keyboard.read(), "\r");
}

}  // namespace
}  // namespace kav::terminal
