// The programs' command line: the two options, and every other argument
// refused with a line naming it, before the game or the terminal is touched.
#include "host/common/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kav::host {
namespace {

const ProgramInfo program{"kavalorium-term", "Plays in the terminal it is started in.", "1.0"};

CommandLine read(const std::vector<const char*>& arguments) {
    return read_command_line(program, arguments);
}

TEST(CommandLine, WithoutArgumentsTheGameStarts) {
    const CommandLine line = read({});
    EXPECT_TRUE(line.play);
    EXPECT_EQ(line.out, "");
    EXPECT_EQ(line.err, "");
}

TEST(CommandLine, HelpAndVersionAnswerOnTheStandardOutput) {
    struct Case {
        std::vector<const char*> arguments;
        const char* first_line;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"-h"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"--version"}, "kavalorium-term 1.0\n"},
        {{"-V"}, "kavalorium-term 1.0\n"},
        // The first of them decides.
        {{"-V", "--help"}, "kavalorium-term 1.0\n"},
        {{"-h", "-V", "-h"}, "Usage: kavalorium-term [OPTION]\n"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        SCOPED_TRACE(c.arguments.front());
        EXPECT_FALSE(line.play);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out.substr(0, line.out.find('\n') + 1), c.first_line);
        EXPECT_EQ(line.err, "");
    }
    EXPECT_NE(read({"-h"}).out.find("Plays in the terminal it is started in."), std::string::npos);
    EXPECT_NE(read({"-h"}).out.find("-V, --version"), std::string::npos);
}

TEST(CommandLine, AnyOtherArgumentIsNamedWithTheUsageAndStatusTwo) {
    struct Case {
        std::vector<const char*> arguments;
        const char* named;
    };
    const Case cases[] = {
        {{"--bogus"}, "'--bogus'"},
        {{"players"}, "'players'"},
        {{"-hV"}, "'-hV'"},
        {{"--help=yes"}, "'--help=yes'"},
        {{"--"}, "'--'"},
        {{""}, "''"},
        // An unknown argument wins over the options around it.
        {{"--help", "x"}, "'x'"},
        {{"-V", "-x", "-y"}, "'-x'"},
        // Nothing in the argument reaches the terminal as a control: not
        // an escape sequence, not a C1 control in UTF-8 or alone, not a
        // broken sequence; what is text stays text.
        {{"\x1b]0;owned\a"}, "'\\x1B]0;owned\\x07'"},
        {{"a\xc2\x9b"
          "2J"},
         "'a\\xC2\\x9B2J'"},
        {{"\x9b"
          "2J"},
         "'\\x9B2J'"},
        {{"caf\xc3\xa9\xe2\x99\xa5"}, "'caf\xc3\xa9\xe2\x99\xa5'"},
        {{"it's\\"}, "'it\\x27s\\x5C'"},
        {{"\xe2\x99"}, "'\\xE2\\x99'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        SCOPED_TRACE(c.named);
        EXPECT_FALSE(line.play);
        EXPECT_EQ(line.status, 2);
        EXPECT_EQ(line.out, "");
        const std::string first = line.err.substr(0, line.err.find('\n'));
        EXPECT_EQ(first, std::string("kavalorium-term: unknown argument ") + c.named);
        EXPECT_NE(line.err.find("Usage: kavalorium-term [OPTION]\n"), std::string::npos);
    }
}

TEST(CommandLine, OnlyTheTerminalProgramTakesTheScreenReaderOption) {
    const ProgramInfo terminal{"kavalorium-term", "Plays in the terminal.", "1.0", true};
    const CommandLine line =
        read_command_line(terminal, std::vector<const char*>{"--screen-reader"});
    EXPECT_TRUE(line.play);
    EXPECT_TRUE(line.screen_reader);
    EXPECT_EQ(line.err, "");
    EXPECT_FALSE(read_command_line(terminal, std::vector<const char*>{}).screen_reader);
    // Help still answers, and says it.
    const CommandLine help =
        read_command_line(terminal, std::vector<const char*>{"--screen-reader", "-h"});
    EXPECT_FALSE(help.play);
    EXPECT_NE(help.out.find("--screen-reader"), std::string::npos);
    // The window program knows no such option.
    const CommandLine window = read_command_line({"kavalorium", "Plays in a window.", "1.0"},
                                                 std::vector<const char*>{"--screen-reader"});
    EXPECT_EQ(window.status, 2);
    EXPECT_EQ(read({"-h"}).out.find("--screen-reader"), std::string::npos);
}

}  // namespace
}  // namespace kav::host
