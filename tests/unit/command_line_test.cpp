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
        // Long options by a prefix, as getopt_long takes them.
        {{"--he"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"--v"}, "kavalorium-term 1.0\n"},
        // The first option decides, wherever it stands, and bundled short
        // options are read in order.
        {{"-V", "--help"}, "kavalorium-term 1.0\n"},
        {{"-h", "-V", "-h"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"-hV"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"-h", "--bogus"}, "Usage: kavalorium-term [OPTION]\n"},
        {{"players", "--version"}, "kavalorium-term 1.0\n"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        SCOPED_TRACE(c.arguments.front());
        EXPECT_FALSE(line.play);
        EXPECT_EQ(line.status, 0);
        EXPECT_EQ(line.out.substr(0, line.out.find('\n') + 1), c.first_line);
        EXPECT_EQ(line.err, "");
    }
    const std::string help = read({"-h"}).out;
    for (const char* part : {"Plays in the terminal it is started in.", "-V, --version",
                             "Report bugs to: <https://", "home page: <https://"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
}

TEST(CommandLine, DoubleDashEndsTheOptions) {
    EXPECT_TRUE(read({"--"}).play);
    const CommandLine line = read({"--", "--help"});
    EXPECT_FALSE(line.play);
    EXPECT_EQ(line.status, 2);
    EXPECT_EQ(line.err.substr(0, line.err.find('\n')), "kavalorium-term: extra operand '--help'");
}

TEST(CommandLine, AWrongArgumentIsNamedInOneLineWithWhereToLookAndStatusTwo) {
    struct Case {
        std::vector<const char*> arguments;
        const char* said;
    };
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--helper"}, "unrecognized option '--helper'"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--ver=1"}, "option '--version' doesn't allow an argument"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-xV"}, "invalid option -- 'x'"},
        {{"players"}, "extra operand 'players'"},
        {{"-"}, "extra operand '-'"},
        {{""}, "extra operand ''"},
        // A wrong option wins over the options after it; an operand is
        // named only once every option is read.
        {{"-x", "-V"}, "invalid option -- 'x'"},
        {{"x", "y"}, "extra operand 'x'"},
        {{"x", "--bogus"}, "unrecognized option '--bogus'"},
        // Nothing in the argument reaches the terminal as a control: not
        // an escape sequence, not a C1 control in UTF-8 or alone, not a
        // broken sequence; what is text stays text.
        {{"\x1b]0;owned\a"}, "extra operand '\\x1B]0;owned\\x07'"},
        {{"a\xc2\x9b"
          "2J"},
         "extra operand 'a\\xC2\\x9B2J'"},
        {{"\x9b"
          "2J"},
         "extra operand '\\x9B2J'"},
        {{"caf\xc3\xa9\xe2\x99\xa5"}, "extra operand 'caf\xc3\xa9\xe2\x99\xa5'"},
        {{"it's\\"}, "extra operand 'it\\x27s\\x5C'"},
        {{"\xe2\x99"}, "extra operand '\\xE2\\x99'"},
        {{"--\x1b[2J"}, "unrecognized option '--\\x1B[2J'"},
        {{"-\x1b"}, "invalid option -- '\\x1B'"},
    };
    for (const Case& c : cases) {
        const CommandLine line = read(c.arguments);
        SCOPED_TRACE(c.said);
        EXPECT_FALSE(line.play);
        EXPECT_EQ(line.status, 2);
        EXPECT_EQ(line.out, "");
        EXPECT_EQ(line.err, std::string("kavalorium-term: ") + c.said +
                                "\nTry 'kavalorium-term --help' for more information.\n");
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
