#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kav::host {

/// What a program says of itself on its command line.
struct ProgramInfo {
    std::string_view name;     ///< as it is started, e.g. "kavalorium-term"
    std::string_view where;    ///< one line: where it plays
    std::string_view version;  ///< e.g. "1.0"
    /// Whether it takes --screen-reader (the terminal program does).
    bool screen_reader_option = false;
};

/// What the command line asks for. The game takes no arguments; its programs
/// answer the usual two options and refuse anything else before they touch
/// the terminal or open a window.
struct CommandLine {
    bool play = true;  ///< no arguments: the game starts
    int status = 0;    ///< otherwise the exit status: 0 for help or version, 2 for a wrong argument
    std::string out;   ///< what goes to the standard output
    std::string err;   ///< what goes to the error output
    bool screen_reader = false;  ///< --screen-reader: plain text for a screen reader
};

/// Reads the arguments after the program's name as GNU programs do:
/// `-h`/`--help` gives the usage, `-V`/`--version` the version, a long
/// option by any prefix of its name, short options bundled, the first
/// option that answers or is wrong deciding, and `--` ending the options. A
/// program that takes it also takes --screen-reader. A wrong option or any
/// operand gives one line naming it and "Try 'NAME --help' for more
/// information." on the error output, and status 2. The argument is shown
/// with its control characters escaped, so that it cannot drive the
/// terminal it is printed on.
CommandLine read_command_line(const ProgramInfo& program, std::span<const char* const> arguments);

/// What `main` does first: reads its arguments and, unless the game is to
/// start, writes the answer and returns the exit status (1 when the answer
/// could not be written: a full disk, a closed output). `screen_reader`,
/// when given, tells whether --screen-reader was among them.
std::optional<int> answer_command_line(const ProgramInfo& program, int argc,
                                       const char* const* argv, bool* screen_reader = nullptr);

/// The name the program was started by, which begins each of its messages
/// ("kavalorium-term: ..."), as GNU programs name themselves.
std::string_view program_name();

}  // namespace kav::host
