// What every host shares: code page 437 both ways, the typed filter, UTF-8,
// and the game thread that turns every end of the game into a status and a
// message.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "console/console.hpp"
#include "host/common/cp437.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/sine.hpp"
#include "support/machine.hpp"

namespace kav::host {
namespace {

// Wraps append_utf8, which adds to a string the caller owns, so that a check can compare the bytes
// of one character alone.
std::string utf8(char32_t c) {
    std::string out;
    append_utf8(out, c);
    return out;
}

TEST(Cp437, EveryCodeHasItsGlyphAndTypedGlyphsComeBack) {
    const auto& table = cp437_to_unicode();
    const std::pair<int, char32_t> glyphs[] = {
        {0, U' '},         {1, U'\u263A'},    {3, U'\u2665'},    {7, U'\u2022'},
        {13, U'\u266A'},   {19, U'\u203C'},   {24, U'\u2191'},   {26, U'\u2192'},
        {31, U'\u25BC'},   {'A', U'A'},       {'~', U'~'},       {127, U'\u2302'},
        {0x80, U'\u00C7'}, {0x8A, U'\u00E8'}, {0xA0, U'\u00E1'}, {0xAF, U'\u00BB'},
        {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
        {0xE1, U'\u00DF'}, {0xE6, U'\u00B5'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
    };
    for (const auto& [code, glyph] : glyphs) EXPECT_EQ(table[code], glyph) << "code " << code;

    // Every glyph but that of 0 types its own code again; all are distinct.
    for (int code = 1; code < 256; ++code) {
        // The round trip itself proves the glyphs distinct: if two codes shared one, the lookup
        // could return only one of them and the other would fail. Code 0 is left out because it
        // shares the space with 32.
        const auto back = unicode_to_cp437(table[code]);
        ASSERT_TRUE(back.has_value()) << "code " << code;
        EXPECT_EQ(*back, code);
    }
    // The shared space goes back to 32, not 0.
    EXPECT_EQ(unicode_to_cp437(U' '), 32);
    // No entry of the table holds the beta, since 0xE1 maps to U+00DF. The way back therefore
    // accepts more characters than the table lists.
    EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);           // beta typed for the sharp s
    EXPECT_FALSE(unicode_to_cp437(U'\u20AC').has_value());  // euro: no code
    EXPECT_FALSE(unicode_to_cp437(U'\u00C0').has_value());  // A grave: no code

    // One character for each UTF-8 length, from one byte to four.
    EXPECT_EQ(utf8(U'A'), "A");
    EXPECT_EQ(utf8(U'\u00E8'), "\xc3\xa8");
    EXPECT_EQ(utf8(U'\u2588'), "\xe2\x96\x88");
    EXPECT_EQ(utf8(U'\U0001FB00'), "\xf0\x9f\xac\x80");
    // In a mixed string ASCII stays as it is, 0x85 grows to two bytes and 0xDB to three.
    EXPECT_EQ(cp437_to_utf8("Citt\x85 \xDB"), "Citt\xc3\xa0 \xe2\x96\x88");
}

// Stricter than unicode_to_cp437: U+263A has code 1 and comes back from that function, yet typing
// it must give nothing. The character decides, not the code alone: U+2302 gives 0x7F, while U+007F
// itself is refused.
TEST(Cp437, TypedCharactersNeverGiveTheCodesOfControlKeys) {
    struct Case {
        char32_t code_point;
        int cp437;  // -1: nothing typed
    };
    const Case cases[] = {
        {U'A', 'A'},       {U'~', '~'},       {U'\u00E1', 0xA0}, {U'\u00E0', 0x85},
        {U'\u00F2', 0x95}, {U'\u00C7', 0x80}, {U'\u00A0', 0xFF}, {U'\u2588', 0xDB},
        {U'\u2554', 0xC9}, {U'\u00BB', 0xAF}, {U'\u2302', 0x7F}, {U'\u00DF', 0xE1},
        {U'\u03B2', 0xE1}, {U'\u0001', -1},   {U'\u007F', -1},   {U'\u20AC', -1},
        {U'\uFFFD', -1},   {U'\u263A', -1},   {U'\u2665', -1},   {U'\u2191', -1},
    };
    for (const Case& c : cases) {
        const auto got = typed_cp437(c.code_point);
        if (c.cp437 < 0)
            EXPECT_FALSE(got.has_value()) << std::hex << static_cast<std::uint32_t>(c.code_point);
        else
            EXPECT_EQ(got, std::optional<std::uint8_t>(static_cast<std::uint8_t>(c.cp437)))
                << std::hex << static_cast<std::uint32_t>(c.code_point);
    }
}

// A length of 0 means that the bytes so far could still become a character, so the caller keeps
// them. A broken sequence has a length above 0 and no character, so the caller can step over it
// and go on.
TEST(Utf8, OneCharacterFromTheFrontStrictly) {
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t length;
        char32_t character;  // 0: broken
    };
    // The last three are well formed in their bit pattern and fail only by value: E0 80 AF would
    // be U+002F in too many bytes, ED A0 80 is U+D800 and F4 90 80 80 is U+110000. They are
    // consumed whole, whereas C0, which can never lead, costs one byte.
    const Case cases[] = {
        {"ascii", "ab", 1, U'a'},
        {"two bytes", "\xc3\xa8x", 2, U'\u00E8'},
        {"three bytes", "\xe2\x96\x88", 3, U'\u2588'},
        {"four bytes", "\xf0\x9f\xac\x80", 4, U'\U0001FB00'},
        {"cut short: wait for more", "\xe2\x96", 0, 0},
        {"stray continuation", "\xa8z", 1, 0},
        {"lead without its continuation", "\xc3z", 1, 0},
        {"overlong", "\xc0\xaf", 1, 0},
        {"overlong three bytes", "\xe0\x80\xaf", 3, 0},
        {"surrogate", "\xed\xa0\x80", 3, 0},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", 4, 0},
    };
    for (const Case& c : cases) {
        const Utf8Char got = decode_utf8(c.bytes);
        EXPECT_EQ(got.length, c.length) << c.name;
        // A missing character reads as 0 here, so U+0000 cannot serve as a valid case in this
        // table.
        EXPECT_EQ(got.character.value_or(0), c.character) << c.name;
    }
}

TEST(GameThread, EveryEndOfTheGameBecomesAStatusAndAUtf8Message) {
    struct Case {
        const char* name;
        Game game;
        GameEnd end;
    };
    const Case cases[] = {
        {"the game returns", [](Console&) {}, {0, ""}},
        {"Ctrl+C or a stop",
         [](Console&) {
             throw ProgramEnd{0, ""};
         },
         {0, ""}},
        {"a fatal error in code page 437",
         [](Console&) {
             // The message is thrown in the console's code page and must come out as UTF-8: 0x85
             // becomes C3 A0.
             throw ProgramEnd{1, "Errore: citt\x85"};
         },
         {1, "Errore: citt\xc3\xa0"}},
        {"an exception",
         [](Console&) { throw std::runtime_error("no memory"); },
         {1, "Internal error: no memory"}},
        {"anything thrown", [](Console&) { throw 42; }, {1, "Internal error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Machine machine;
        // The same end is expected from a direct call and from the thread. Both runs can share one
        // machine because none of these games touches its console.
        EXPECT_EQ(play_to_end(c.game, machine.console), c.end);

        // Declared before the thread, so that it outlives the callback that refers to it.
        std::atomic<int> woken{0};
        GameThread thread(c.game, machine.console, [&woken] { ++woken; });
        // Joining comes first: only then are the end flag and the wake count sure to be settled.
        EXPECT_EQ(thread.join(), c.end);
        EXPECT_TRUE(thread.ended_yet());
        // One wake-up for each end, whether the game returned or threw.
        EXPECT_EQ(woken.load(), 1);
    }
}

TEST(GameThread, AHostThatAsksTheGameToStopGetsStatusZero) {
    test::Machine machine;
    // Requested before the thread exists, so the result does not hang on which side runs first.
    machine.console.request_stop();
    GameThread thread([](Console& console) { console.read_key(); }, machine.console, {});
    EXPECT_EQ(thread.join(), (GameEnd{0, ""}));
}

// The sound's own sine and cosine agree with the library's across the
// arguments the sound gives them (thousands of radians), at the quadrant
// edges and at the multiples of pi/2 where the reduction cancels most.
TEST(Sine, AgreesWithTheLibrary) {
    // A failed ASSERT leaves only this lambda, so the loops below go on to the next argument.
    const auto check = [](double x) {
        // The tolerance is 4e-16 up to 1000 radians and then grows with the argument: 2e-15 at
        // 5000.
        ASSERT_NEAR(sine(x), std::sin(x), 4e-16 * std::max(1.0, std::abs(x) / 1000)) << x;
        ASSERT_NEAR(cosine(x), std::cos(x), 4e-16 * std::max(1.0, std::abs(x) / 1000)) << x;
    };
    for (double x = -5000; x <= 5000; x += 0.0123) check(x);
    for (int n = -2000; n <= 2000; ++n) {
        // Even n gives the multiples of pi/2, odd n the points midway. The nearest doubles on
        // either side are tried too, so that both sides of an edge are covered.
        const double edge = n * std::numbers::pi / 4;
        for (const double x : {edge, std::nextafter(edge, -1e9), std::nextafter(edge, 1e9)})
            check(x);
    }
    // Exact, with no tolerance.
    EXPECT_EQ(sine(0.0), 0.0);
    EXPECT_EQ(cosine(0.0), 1.0);
}

}  // namespace
}  // namespace kav::host
