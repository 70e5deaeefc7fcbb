// KAVALORIUM_SCREEN_READER: the values a person writes, and one line for
// anything else.
#include <gtest/gtest.h>

#include <string>

#include "host/terminal/drawing/text_output.hpp"

namespace kav {
namespace {

using terminal::screen_reader_wanted;

TEST(ScreenReaderSwitch, TakesTheWordsAPersonWritesInAnyCase) {
    const struct {
        const char* value;
        bool on;
    } taken[] = {
        {nullptr, false}, {"", false}, {"0", false},  {"no", false},  {"False", false},
        {"OFF", false},   {"1", true}, {"yes", true}, {"True", true}, {"ON", true},
    };
    for (const auto& [value, on] : taken) {
        const auto choice = screen_reader_wanted(false, value);
        EXPECT_EQ(choice.on, on) << (value ? value : "unset");
        EXPECT_EQ(choice.problem, "") << (value ? value : "unset");
        // The option switches it on whatever the variable leaves.
        EXPECT_TRUE(screen_reader_wanted(true, value).on);
    }
}

TEST(ScreenReaderSwitch, RefusesAnythingElseInOneSafeShortLine) {
    EXPECT_EQ(screen_reader_wanted(false, "zzz").problem,
              "KAVALORIUM_SCREEN_READER=zzz is not one of 1, yes, true, on, 0, no, false, off");
    EXPECT_NE(screen_reader_wanted(true, " 1").problem, "");
    EXPECT_NE(screen_reader_wanted(false, "onn").problem, "");
    // Controls are written out, never sent to the terminal.
    const std::string escapes = screen_reader_wanted(false, "\x1b[2J\r\n\x9b").problem;
    EXPECT_EQ(escapes.substr(0, 47), "KAVALORIUM_SCREEN_READER=\\x1B[2J\\x0D\\x0A\\x9B is");
    // A huge value is cut short, at a character's start, with its length said.
    std::string huge = "\xc3\xa9" + std::string(120 * 1024, 'x');
    huge[39] = '\xc3';
    huge[40] = '\xa9';
    EXPECT_EQ(screen_reader_wanted(false, huge.c_str()).problem,
              "KAVALORIUM_SCREEN_READER=\xc3\xa9" + std::string(37, 'x') +
                  "... (122882 bytes) is not one of 1, yes, true, on, 0, no, false, off");
}

}  // namespace
}  // namespace kav
