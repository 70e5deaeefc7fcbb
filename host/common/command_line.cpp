#include "host/common/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/shown_text.hpp"

namespace kav::host {

namespace {

constexpr std::string_view bug_reports = "https://kavalorium.org/bugs/";
constexpr std::string_view home_page = "https://kavalorium.org/";

std::string usage(const ProgramInfo& program) {
    std::string text = "Usage: ";
    text += program.name;
    text += " [OPTION]\n";
    text +=
        "A betting game on a race of five horses for one to four players who share one\n"
        "keyboard.\n";
    text += program.where;
    text += "\n\n";
    text +=
        "  -h, --help       display this help and exit\n"
        "  -V, --version    output version information and exit\n";
    if (program.screen_reader_option)
        text +=
            "      --screen-reader\n"
            "                   play as plain text for a screen reader or a braille\n"
            "                   display (also KAVALORIUM_SCREEN_READER=1)\n";
    text +=
        "\n"
        "Without an option the game starts. Its keys and settings: man 6 kavalorium\n"
        "\n";
    text += "Report bugs to: <" + std::string(bug_reports) + ">\n";
    text += "Kavalorium home page: <" + std::string(home_page) + ">\n";
    return text;
}

std::string version(const ProgramInfo& program) {
    std::string text(program.name);
    text += ' ';
    text += program.version;
    text +=
        "\nCopyright (c) 2026 The Kavalorium developers\n"
        "Free software under the MIT licence; there is NO WARRANTY.\n";
    return text;
}

/// The argument in quotes, as UTF-8 shows it, but with every byte that could
/// drive a terminal and the quote and backslash themselves written as \xNN.
std::string quoted(std::string_view argument) {
    // Built up in place: gcc 12's optimiser takes "'" + text + "'" for an
    // overlapping copy and warns.
    std::string text = "'";
    text += shown_text(argument, "'\\");
    text += '\'';
    return text;
}

/// A command line that is refused: one line saying why, and where to look.
CommandLine refused(const ProgramInfo& program, const std::string& why) {
    CommandLine line;
    line.play = false;
    line.status = 2;
    line.err = std::string(program.name) + ": " + why + "\nTry '" + std::string(program.name) +
               " --help' for more information.\n";
    return line;
}

CommandLine answered(const ProgramInfo& program, bool help) {
    CommandLine line;
    line.play = false;
    line.out = help ? usage(program) : version(program);
    return line;
}

}  // namespace

CommandLine read_command_line(const ProgramInfo& program, std::span<const char* const> arguments) {
    // As GNU getopt_long reads it: the options in order, wherever they stand,
    // the first that answers or is wrong deciding; a long option by any
    // prefix of its name; short ones bundled; "--" ends the options.
    std::vector<std::string_view> long_options{"help", "version"};
    if (program.screen_reader_option) long_options.emplace_back("screen-reader");
    bool screen_reader = false;
    std::string_view first_operand;
    bool operand_seen = false;
    bool options_ended = false;
    for (const char* raw : arguments) {
        const std::string_view argument = raw != nullptr ? raw : "";
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            if (!operand_seen) first_operand = argument;
            operand_seen = true;
            continue;
        }
        if (argument == "--") {
            options_ended = true;
            continue;
        }
        if (argument[1] == '-') {
            const std::size_t equals = argument.find('=');
            const std::string_view given = argument.substr(2, equals - 2);
            const auto option = std::find_if(
                long_options.begin(), long_options.end(),
                [given](std::string_view name) { return name.substr(0, given.size()) == given; });
            if (option == long_options.end())
                return refused(program, "unrecognized option " + quoted(argument));
            if (equals != std::string_view::npos)
                return refused(program,
                               "option '--" + std::string(*option) + "' doesn't allow an argument");
            if (*option == "screen-reader") {
                screen_reader = true;
                continue;
            }
            return answered(program, *option == "help");
        }
        for (const char option : argument.substr(1)) {
            if (option == 'h' || option == 'V') return answered(program, option == 'h');
            return refused(program, "invalid option -- " + quoted(std::string_view(&option, 1)));
        }
    }
    if (operand_seen) return refused(program, "extra operand " + quoted(first_operand));
    CommandLine line;
    line.screen_reader = screen_reader;
    return line;
}

std::optional<int> answer_command_line(const ProgramInfo& program, int argc,
                                       const char* const* argv, bool* screen_reader) {
    const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    const CommandLine line = read_command_line(program, arguments.subspan(argc > 0 ? 1 : 0));
    if (screen_reader != nullptr) *screen_reader = line.screen_reader;
    if (line.play) return std::nullopt;
    std::fputs(line.err.c_str(), stderr);
    if (!line.out.empty()) {
        // A help or version that did not reach its reader is an error, said
        // as GNU programs say it (a full disk, a closed output).
        errno = 0;
        const bool failed = std::fputs(line.out.c_str(), stdout) == EOF;
        if (std::fflush(stdout) != 0 || failed || std::ferror(stdout)) {
            const int error = errno;
            std::fprintf(stderr, "%s: write error%s%s\n", std::string(program.name).c_str(),
                         error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
            return 1;
        }
    }
    return line.status;
}

std::string_view program_name() {
#if defined(__GLIBC__)
    return program_invocation_short_name;
#else
    return "kavalorium";
#endif
}

}  // namespace kav::host
