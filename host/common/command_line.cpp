#include "host/common/command_line.hpp"

#include <cstdio>

#include "host/common/shown_text.hpp"

namespace kav::host {

namespace {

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
        "  -h, --help       show this help and exit\n"
        "  -V, --version    show the version and exit\n";
    if (program.screen_reader_option)
        text +=
            "      --screen-reader  play as plain text, for a screen reader or a braille\n"
            "                   display (also KAVALORIUM_SCREEN_READER=1)\n";
    text +=
        "\n"
        "Without an option the game starts. Its keys and settings: man 6 kavalorium\n";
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
    return "'" + shown_text(argument, "'\\") + "'";
}

}  // namespace

CommandLine read_command_line(const ProgramInfo& program, std::span<const char* const> arguments) {
    CommandLine line;
    std::string_view first_option;
    for (const char* raw : arguments) {
        const std::string_view argument = raw != nullptr ? raw : "";
        if (argument == "-h" || argument == "--help" || argument == "-V" ||
            argument == "--version") {
            if (first_option.empty()) first_option = argument;
            continue;
        }
        if (argument == "--screen-reader" && program.screen_reader_option) {
            line.screen_reader = true;
            continue;
        }
        line.play = false;
        line.status = 2;
        line.err = std::string(program.name) + ": unknown argument " + quoted(argument) + "\n" +
                   usage(program);
        return line;
    }
    if (first_option.empty()) return line;
    line.play = false;
    line.out = first_option == "-h" || first_option == "--help" ? usage(program) : version(program);
    return line;
}

std::optional<int> answer_command_line(const ProgramInfo& program, int argc,
                                       const char* const* argv, bool* screen_reader) {
    const std::span<const char* const> arguments(argv, static_cast<std::size_t>(argc));
    const CommandLine line = read_command_line(program, arguments.subspan(argc > 0 ? 1 : 0));
    if (screen_reader != nullptr) *screen_reader = line.screen_reader;
    if (line.play) return std::nullopt;
    std::fputs(line.out.c_str(), stdout);
    std::fputs(line.err.c_str(), stderr);
    return line.status;
}

}  // namespace kav::host
