// What terminals answer to the questions asked at start, taken apart.
#include "host/terminal/terminal_answers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kav::terminal {
namespace {

TEST(TerminalAnswers, EachAnswerTellsItsPart) {
    struct Case {
        const char* name;
        std::string sequence;
        bool taken;
        TerminalAnswers expected;
    };
    auto with = [](auto change) {
        TerminalAnswers a;
        change(a);
        return a;
    };
    const Case cases[] = {
        {"DA1 with sixel", "\x1b[?63;1;2;4;6;9;15;16;22;28c", true,
         with([](auto& a) { a.device_attributes = a.sixel = true; })},
        {"DA1 without", "\x1b[?62;c", true, with([](auto& a) { a.device_attributes = true; })},
        {"DA1 of a VT100 whose class is 4", "\x1b[?4;2c", true,
         with([](auto& a) { a.device_attributes = true; })},
        {"DA1, 8-bit", "\x9b?64;4c", true,
         with([](auto& a) { a.device_attributes = a.sixel = true; })},
        {"kitty graphics OK", "\x1b_Gi=31;OK\x1b\\", true,
         with([](auto& a) { a.kitty_graphics = true; })},
        {"kitty graphics refused", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", true, {}},
        {"another image's answer", "\x1b_Gi=7;OK\x1b\\", false, {}},
        {"kitty keyboard flags", "\x1b[?0u", true, with([](auto& a) { a.kitty_keyboard = 0; })},
        {"kitty keyboard flags set", "\x1b[?5u", true, with([](auto& a) { a.kitty_keyboard = 5; })},
        {"cell size", "\x1b[6;18;9t", true, with([](auto& a) {
             a.cell_height = 18;
             a.cell_width = 9;
         })},
        {"cell size of nothing", "\x1b[6;0;0t", false, {}},
        {"sixel geometry", "\x1b[?2;0;480;312S", true, with([](auto& a) {
             a.sixel_max_width = 480;
             a.sixel_max_height = 312;
         })},
        {"sixel geometry failed", "\x1b[?2;3;0S", true, {}},
        {"colour registers", "\x1b[?1;0;1024S", true, {}},
        {"24-bit, colons, empty space", "\x1bP1$r0;48:2::1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, colons", "\x1bP1$r48:2:1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, semicolons", "\x1bP1$r48;2;1;2;3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"24-bit, a colour space", "\x1bP1$r48:2:0:1:2:3m\x1b\\", true,
         with([](auto& a) { a.truecolor = true; })},
        {"rounded to the 256 colours", "\x1bP1$r0;48;5;16m\x1b\\", true, {}},
        {"not understood", "\x1bP0$r\x1b\\", true, {}},
        {"palette, ST", "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", true,
         with([](auto& a) { a.palette = true; })},
        {"palette, BEL", "\x1b]4;1;rgb:cc/00/00\a", true, with([](auto& a) { a.palette = true; })},
        {"a title report", "\x1b]l title\x1b\\", false, {}},
        {"a key", "\x1b[A", false, {}},
        {"a function key", "\x1b[15;2~", false, {}},
        {"a key in the kitty protocol", "\x1b[27u", false, {}},
        {"a cursor report", "\x1b[3;7R", false, {}},
        {"an unfinished string", "\x1b_Gi=31;OK", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalAnswers answers;
        EXPECT_EQ(take_answer(c.sequence, answers), c.taken);
        EXPECT_EQ(answers, c.expected);
    }
}

TEST(TerminalAnswers, WhatXtermAndKittyAnswerAddsUp) {
    // As read from `xterm -ti vt340` (window operations not allowed, so no
    // cell size) and from kitty, answer by answer.
    const std::vector<std::string> xterm = {
        "\x1b[?2;0;480;312S", "\x1b[?1;0;1024S", "\x1bP1$r0;48:2::1:2:3m\x1b\\",
        "\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", "\x1b[?63;1;2;4;6;9;15;16;22;28c"};
    TerminalAnswers a;
    for (const auto& s : xterm) EXPECT_TRUE(take_answer(s, a)) << s.substr(1);
    EXPECT_TRUE(a.device_attributes);
    EXPECT_TRUE(a.sixel);
    EXPECT_FALSE(a.kitty_graphics);
    EXPECT_FALSE(a.kitty_keyboard);
    EXPECT_FALSE(a.cell_width);
    EXPECT_EQ(a.sixel_max_width, 480);
    EXPECT_TRUE(a.truecolor);
    EXPECT_TRUE(a.palette);

    const std::vector<std::string> kitty = {"\x1b_Gi=31;OK\x1b\\",
                                            "\x1b[?0u",
                                            "\x1b[6;18;9t",
                                            "\x1bP1$r48:2:1:2:3m\x1b\\",
                                            "\x1b]4;1;rgb:cccc/0404/0303\x1b\\",
                                            "\x1b[?62;c"};
    TerminalAnswers k;
    for (const auto& s : kitty) EXPECT_TRUE(take_answer(s, k)) << s.substr(1);
    EXPECT_TRUE(k.device_attributes);
    EXPECT_FALSE(k.sixel);
    EXPECT_TRUE(k.kitty_graphics);
    EXPECT_EQ(k.kitty_keyboard, 0);
    EXPECT_EQ(k.cell_width, 9);
    EXPECT_EQ(k.cell_height, 18);
    EXPECT_TRUE(k.truecolor);
}

TEST(TerminalAnswers, TheQuestionsEndWithTheFenceAndLeaveTheColoursAsTheyWere) {
    const std::string query = capability_query();
    EXPECT_EQ(query.substr(query.size() - 3), "\x1b[c");
    EXPECT_EQ(query.find("\x1b[c"), query.size() - 3);
    const std::size_t set = query.find("\x1b[48;2;1;2;3m");
    ASSERT_NE(set, std::string::npos);
    EXPECT_GT(query.find("\x1b[0m", set), set);
    EXPECT_NE(query.find("\x1b_Gi=31,"), std::string::npos);
}

}  // namespace
}  // namespace kav::terminal
