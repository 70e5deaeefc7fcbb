// Bytes from a terminal, with the time they arrived, to PC key presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.hpp"
#include "host/terminal/keys/key_decoder.hpp"
#include "support/key_events.hpp"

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

using test::describe;
using test::same;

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
        // Function keys in the xterm, vt220 and Linux console forms; F3
        // alone is F2 as well, for the terminals that keep F2.
        {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {{0, 59}, {0, 60}, {0, 60}, {0, 62}}},
        {"F1-F4 vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {{0, 59}, {0, 60}, {0, 60}, {0, 62}}},
        {"F1-F5 linux",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {{0, 59}, {0, 60}, {0, 60}, {0, 62}, {0, 63}}},
        {"shift+F3 stays", "\x1b[1;2R\x1b[13;2~", {{0, 86, sh}, {0, 86, sh}}},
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

/// A terminal's replies and reports, each between two typed letters: dropped
/// whole, not a byte of them typed, whether they come in one read or byte
/// by byte.
TEST(TerminalKeys, ControlKeysAreReadInEveryXtermAndKittyKeyboardMode) {
    // The same keys as xterm sends them with modifyOtherKeys 1 and 2 (CSI 27
    // ; modifiers ; code ~, or CSI code ; modifiers u where formatOtherKeys
    // is 1) and the kitty protocol with its flags: disambiguated (1), event
    // types (2: a release is no press), alternate keys (4), every key as a
    // sequence (8), the text as code points (16).
    const Case cases[] = {
        {"ctrl+c, modifyOtherKeys", "\x1b[27;5;99~", {{3, 46, ctrl}}},
        {"ctrl+c, formatOtherKeys", "\x1b[99;5u", {{3, 46, ctrl}}},
        {"ctrl+c, modifyOtherKeys 1", "\x03", {{3, 46, ctrl}}},
        {"ctrl+z and ctrl+u, modifyOtherKeys",
         "\x1b[27;5;122~\x1b[27;5;117~",
         {{26, 44, ctrl}, {21, 22, ctrl}}},
        {"ctrl+shift+c, modifyOtherKeys", "\x1b[27;6;67~", {{3, 46, ctrl | sh}}},
        {"ctrl+space, modifyOtherKeys", "\x1b[27;5;32~", {ctrl_break_key}},
        {"alt+a, modifyOtherKeys", "\x1b[27;3;97~", {{0, 30, alt}}},
        {"enter, tab, esc, backspace, modifyOtherKeys",
         "\x1b[27;2;13~\x1b[27;5;9~\x1b[27;5;27~\x1b[27;5;127~",
         {{13, 28, sh},
          *pc::press(pc::Key::tab, ctrl),
          *pc::press(pc::Key::escape, ctrl),
          *pc::press(pc::Key::backspace, ctrl)}},
        {"shift+a, modifyOtherKeys 2", "\x1b[27;2;65~", {{'A', 30, sh}}},
        {"a character without a PC key dropped", "\x1b[27;3;8364~a", {{'a', 30}}},
        {"ctrl+c, kitty press and release", "\x1b[99;5:1u\x1b[99;5:3u", {{3, 46, ctrl}}},
        {"ctrl+c, kitty repeat", "\x1b[99;5:2u", {{3, 46, ctrl}}},
        {"ctrl+c, kitty with caps lock", "\x1b[99;69u", {{3, 46, ctrl}}},
        {"shift+a, kitty alternate keys", "\x1b[97:65;2u", {{'A', 30, sh}}},
        {"letters and enter, kitty every key", "\x1b[97u\x1b[13u", {{'a', 30}, {13, 28}}},
        {"a letter and its release, kitty text", "\x1b[97;1:1;97u\x1b[97;1:3u", {{'a', 30}}},
        {"F2 released, kitty", "\x1b[12;1:3~\x1b[1;1:3Q\x1bOQ", {{0, 60}}},
        // The cursor at the first cell is a report, not F3 with no modifier.
        {"a cursor report at the home cell", "\x1b[1;1Ra", {{'a', 30}}},
    };
    for (const Case& c : cases) {
        const std::vector<KeyEvent> keys = decode_all(c.bytes);
        EXPECT_TRUE(same(keys, c.keys))
            << c.name << ": got " << describe(keys) << ", want " << describe(c.keys);
    }
}

TEST(TerminalKeys, RepliesAndReportsAreDroppedWholeWithoutAKey) {
    const std::string long_parameters = [] {
        std::string s = "\x1b[";
        for (int i = 1; i < 60; ++i) s += std::to_string(i) + ";";
        return s + "1m";
    }();
    const struct {
        const char* name;
        std::string bytes;
    } replies[] = {
        // CSI replies, with any private marker, intermediates and parameters.
        {"mode report, private", "\x1b[?2026;2$y"},
        {"mode report, ANSI", "\x1b[4;2$y"},
        {"cursor position", "\x1b[12;40R"},
        {"cursor position, DEC", "\x1b[?12;40;1R"},
        {"primary attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
        {"secondary attributes", "\x1b[>41;379;0c"},
        {"status", "\x1b[0n"},
        {"window size", "\x1b[8;25;80t"},
        {"cell size", "\x1b[6;16;8t"},
        {"sixel geometry", "\x1b[?2;0;480;325S"},
        {"keyboard flags", "\x1b[?1u"},
        {"equals marker", "\x1b[=1;2c"},
        {"sub-parameters", "\x1b[38:2::10:20:30m"},
        {"intermediates", "\x1b[1 q\x1b[2$w\x1b[!p"},
        {"longer than 32 bytes", long_parameters},
        {"past the bound", "\x1b[" + std::string(20'000, '1') + "m"},
        // Strings ended by ST or BEL.
        {"OSC with BEL", "\x1b]11;rgb:0000/0000/0000\x07"},
        {"OSC with ST", "\x1b]11;rgb:0000/0000/0000\x1b\\"},
        {"OSC with 8-bit ST", "\x1b]4;1;rgb:cdcd/0000/0000\xc2\x9c"},
        {"OSC clipboard, long", "\x1b]52;c;" + std::string(6000, 'Q') + "\x07"},
        {"DCS version", "\x1bP>|XTerm(379)\x1b\\"},
        {"DCS setting", "\x1bP1$r0m\x1b\\"},
        {"DCS setting with a blank", "\x1bP1$r2 q\x1b\\"},
        {"DCS terminal name", "\x1bP!|00000000\x1b\\"},
        {"DCS with BEL", "\x1bP1+r544e=787465726d\x07"},
        {"APC graphics answer", "\x1b_Gi=31;OK\x1b\\"},
        {"PM", "\x1b^private message\x1b\\"},
        {"SOS", "\x1bXstart of string\x1b\\"},
        {"8-bit CSI", "\xc2\x9b?1;2c"},
        {"8-bit OSC",
         "\xc2\x9d"
         "11;rgb:0/0/0\xc2\x9c"},
        // Mouse and focus reports.
        {"X10 mouse", "\x1b[M 4'"},
        {"X10 mouse, high bytes", "\x1b[M \xff\xff"},
        {"mouse, UTF-8 coordinates", "\x1b[M \xc3\xa9\xc3\xa9"},
        {"SGR mouse press and release", "\x1b[<0;20;7M\x1b[<0;20;7m"},
        {"SGR mouse wheel", "\x1b[<64;10;5M"},
        {"urxvt mouse", "\x1b[32;120;40M"},
        {"focus in and out", "\x1b[I\x1b[O"},
        // The markers around a paste.
        {"paste markers", "\x1b[200~\x1b[201~"},
    };
    const KeyEvent a{'a', 30};
    const KeyEvent b{'b', 48};
    for (const auto& reply : replies) {
        const std::string bytes = "a" + reply.bytes + "b";
        const std::vector<KeyEvent> whole = decode_all(bytes);
        EXPECT_TRUE(same(whole, {a, b})) << reply.name << ": got " << describe(whole);
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        for (const char c : bytes) decoder.feed(std::string(1, c), 0, keys);
        decoder.expire(micros_per_second, keys);
        EXPECT_TRUE(same(keys, {a, b})) << reply.name << ", byte by byte: got " << describe(keys);
    }
}

/// Every key of `bytes`, and every whole reply, arriving at once and byte
/// by byte (which must agree), in a terminal that sends UTF-8 or not.
struct Decoded {
    std::vector<KeyEvent> keys;
    std::vector<std::string> replies;
};
Decoded decode_with_replies(const std::string& bytes, bool utf8) {
    Decoded whole;
    Decoded split;
    for (Decoded* into : {&whole, &split}) {
        KeyDecoder decoder([into](const Token& t) { into->replies.emplace_back(t.bytes); }, utf8);
        if (into == &whole) {
            decoder.feed(bytes, 0, into->keys);
        } else {
            for (const char c : bytes) decoder.feed(std::string(1, c), 0, into->keys);
        }
        decoder.expire(micros_per_second, into->keys);
    }
    EXPECT_TRUE(same(whole.keys, split.keys)) << describe(whole.keys) << describe(split.keys);
    EXPECT_EQ(whole.replies, split.replies);
    return whole;
}

TEST(TerminalKeys, EveryTerminalsWayOfAnsweringIsAnAnswerNeverAKey) {
    const KeyEvent a{'a', 30};
    const struct {
        const char* name;
        std::string bytes;
        bool utf8;
        std::vector<std::string> replies;  // the whole answers taken
    } cases[] = {
        // rxvt ends its colour answers with an Esc alone, and the next answer
        // follows at once.
        {"rxvt's answers",
         "\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b]4;9;rgb:ffff/0000/0000\x1b\x1b[?1;2ca",
         true,
         {"\x1b]4;1;rgb:cdcd/0000/0000\x1b", "\x1b]4;9;rgb:ffff/0000/0000\x1b", "\x1b[?1;2c"}},
        {"rxvt's answer last",
         "a\x1b]4;1;rgb:cdcd/0000/0000\x1b",
         true,
         {"\x1b]4;1;rgb:cdcd/0000/0000\x1b"}},
        {"rxvt's answer and a key",
         "\x1b]4;1;rgb:cd/00/00\x1b"
         "a",
         true,
         {"\x1b]4;1;rgb:cd/00/00\x1b"}},
        // A string cut off by the start of the next answer is dropped whole.
        {"an OSC cut by a CSI", "\x1b]4;1;rgb:cd\x1b[?62ca", true, {"\x1b[?62c"}},
        {"a DCS cut by an OSC",
         "\x1bP1$r0\x1b]4;1;rgb:0/0/0\x07"
         "a",
         true,
         {"\x1b]4;1;rgb:0/0/0\x07"}},
        {"an OSC cut by an 8-bit CSI", "\x1b]11;rgb\x9b?62ca", true, {"\x9b?62c"}},
        {"an OSC cut by a UTF-8 CSI", "\x1b]11;rgb\xc2\x9b?62ca", true, {"\xc2\x9b?62c"}},
        // A UTF-8 character in a string whose last byte is that of ST (U+00DC).
        {"a title with a character", "\x1b]l\xc3\x9c\x1b\\a", true, {"\x1b]l\xc3\x9c\x1b\\"}},
        // 8-bit controls: bytes alone where no UTF-8 character can have them.
        {"8-bit DA1 in UTF-8", "\x9b?62;22ca", true, {"\x9b?62;22c"}},
        {"8-bit DA1", "\x9b?62;22ca", false, {"\x9b?62;22c"}},
        {"8-bit CPR",
         "\x9b"
         "12;40Ra",
         false,
         {"\x9b"
          "12;40R"}},
        {"8-bit DECRQM", "\x9b?2026;2$ya", false, {"\x9b?2026;2$y"}},
        {"8-bit OSC",
         "\x9d"
         "11;rgb:0/0/0\x9c"
         "a",
         false,
         {"\x9d"
          "11;rgb:0/0/0\x9c"}},
        {"8-bit OSC, Latin-1 inside",
         "\x9dl\xdc\x9c"
         "a",
         false,
         {"\x9dl\xdc\x9c"}},
        {"8-bit DCS",
         "\x90>|XTerm(379)\x9c"
         "a",
         false,
         {"\x90>|XTerm(379)\x9c"}},
        {"8-bit APC",
         "\x9fGi=31;OK\x9c"
         "a",
         false,
         {"\x9fGi=31;OK\x9c"}},
        {"8-bit PM and SOS",
         "\x9ep\x9c\x98s\x9c"
         "a",
         false,
         {"\x9ep\x9c", "\x98s\x9c"}},
        {"8-bit X10 mouse", "\x9bM 4'a", false, {"\x9bM 4'"}},
        {"8-bit SGR mouse", "\x9b<0;20;7Ma", false, {"\x9b<0;20;7M"}},
        {"8-bit SS3 report",
         "\x8f"
         "1$ra",
         false,
         {"\x8f"
          "1$r"}},
        {"a stray ST",
         "\x9c"
         "a",
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded decoded = decode_with_replies(c.bytes, c.utf8);
        EXPECT_TRUE(same(decoded.keys, {a})) << describe(decoded.keys);
        EXPECT_EQ(decoded.replies, c.replies);
    }
    // The keys of the 8-bit forms, and Latin-1 where the terminal is not in UTF-8.
    EXPECT_TRUE(same(decode_with_replies("\x8fP\x9b"
                                         "A",
                                         false)
                         .keys,
                     {{0, 59}, extended_key(72)}));
    EXPECT_TRUE(same(decode_with_replies("\xe9", false).keys, decode_all("\xc3\xa9")));
    EXPECT_EQ(decode_all("\xc3\xa9").size(), 1u);
}

TEST(TerminalKeys, PastedTextIsTypedBetweenTheMarkers) {
    EXPECT_TRUE(same(decode_all("\x1b[200~ab\r\x1b[A\x1b[201~"),
                     {{'a', 30}, {'b', 48}, {13, 28}, extended_key(72)}));
}

TEST(TerminalKeys, ASequenceCutOffIsDroppedNotTyped) {
    // Nothing more comes within the timeout: the start of a reply is not
    // typed, nor the start of a string.
    for (const char* start :
         {"\x1b[?2026;2", "\x1b[12;4", "\x1b]11;rgb:00", "\x1bP>|XTe", "\x1b[M ", "\x1b[<0;20"}) {
        const std::vector<KeyEvent> keys = decode_all(start);
        EXPECT_TRUE(keys.empty()) << start + 1 << ": got " << describe(keys);
    }
    // An escape inside a string ends it: what follows is read afresh.
    EXPECT_TRUE(same(decode_all("\x1b]11;rgb\x1b[A"), {extended_key(72)}));
    // A control byte inside a sequence breaks it, and is a key of its own.
    EXPECT_TRUE(same(decode_all("\x1b[?12;\x03"), {{3, 46, ctrl}}));
}

TEST(TerminalKeys, AnEscAndTheFirstByteOfAStringAreAltWithThatKey) {
    // Alt+] Alt+_ Alt+^ Alt+P Alt+X send what a string's start is; alone
    // until the timeout they are the Alt keys, as Alt+[ and Alt+O are.
    EXPECT_TRUE(same(decode_all("\x1b]"), {{0, 27, alt}}));
    EXPECT_TRUE(same(decode_all("\x1bP"), {{0, 25, alt | sh}}));
    EXPECT_TRUE(same(decode_all("\x1bX"), {{0, 45, alt | sh}}));
    EXPECT_TRUE(same(decode_all("\x1b_"), {{0, 130, alt | sh}}));
    EXPECT_TRUE(same(decode_all("\x1b^"), {{0, 125, alt | sh}}));
    EXPECT_TRUE(same(decode_all("\x1bO"), {{0, 24, alt | sh}}));
    // rxvt's Shift with the editing keys ends in '$', which a reply uses as
    // an intermediate byte: alone, or before another key, it is the key.
    EXPECT_TRUE(same(decode_all("\x1b[2$"), {extended_key(82, sh)}));
    EXPECT_TRUE(same(decode_all("\x1b[3$\x1b[3$"), {extended_key(83, sh), extended_key(83, sh)}));
}

TEST(TerminalKeys, WholeRepliesGoToTheRepliesSinkAsTheyCame) {
    std::vector<std::string> replies;
    KeyDecoder decoder([&](const Token& token) { replies.emplace_back(token.bytes); });
    std::vector<KeyEvent> keys;
    const std::string cut_off = "\x1b]11;rgb:00";
    const std::string too_long = "\x1b]52;c;" + std::string(InputTokenizer::longest_sequence, 'Q');
    const std::string input =
        "a\x1b[?64;1;2c\x1bP>|XTerm(379)\x1b\\b\x1b_Gi=31;OK\x1b\\\x1b[6;16;8t\x1b[?2026;2$y" +
        too_long + "\x07\x1b[M 4'\x1b[12;40Rc\x1b[I" + cut_off;
    // In pieces of every size the same.
    for (std::size_t at = 0; at < input.size(); at += 7)
        decoder.feed(std::string_view(input).substr(at, 7), 0, keys);
    decoder.expire(micros_per_second, keys);
    EXPECT_TRUE(same(keys, {{'a', 30}, {'b', 48}, {'c', 46}})) << describe(keys);
    const std::vector<std::string> expected = {
        "\x1b[?64;1;2c",       "\x1bP>|XTerm(379)\x1b\\",
        "\x1b_Gi=31;OK\x1b\\", "\x1b[6;16;8t",
        "\x1b[?2026;2$y",      "\x1b[M 4'",
        "\x1b[12;40R",         "\x1b[I",
    };
    EXPECT_EQ(replies, expected);
}

TEST(TerminalKeys, TheTokenizerGivesTheParts) {
    InputTokenizer tokenizer;
    std::vector<std::string> seen;
    tokenizer.feed("\x1b[?2026;2$y\x1b]11;rgb:0/0/0\x07\xc2\x9b>1c", [&](const Token& t) {
        seen.push_back(std::string(t.parameters) + "|" + std::string(t.intermediates) + "|" +
                       std::string(1, t.final) + "|" +
                       std::string(1, t.introducer ? t.introducer : '-') + "|" +
                       std::string(t.body));
    });
    EXPECT_FALSE(tokenizer.pending());
    const std::vector<std::string> expected = {
        std::string("?2026;2|$|y|-|"),
        std::string("||") + '\0' + "|]|11;rgb:0/0/0",
        std::string(">1||c|-|"),
    };
    EXPECT_EQ(seen, expected);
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
