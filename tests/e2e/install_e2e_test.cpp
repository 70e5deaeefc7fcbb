// The programs as installed: their options on the real binaries (on pipes
// and on a terminal, whose settings they must leave alone), and what
// `cmake --install` puts into a staging folder, checked with the desktop's
// own validators.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/child_process.hpp"

namespace kav::e2e {
namespace {

namespace fs = std::filesystem;

// The name is compared letter for letter with what the binary prints about itself, so it has to
// match the program's own messages, not just its file name.
struct Program {
    const char* name;
    const char* path;
};
const Program programs[] = {{"kavalorium", KAV_GAME_PROGRAM},
                            {"kavalorium-term", KAV_TERM_PROGRAM}};

/// The environment of a program that must not open a window nor sound: a
/// display that does not exist, so that any attempt would say so.
std::vector<std::string> quiet_environment() {
    // SDL's dummy audio driver plays into nothing, and a fixed TERM keeps the answers from
    // depending on the terminal the suite is started from.
    return environment_with({"DISPLAY=:9999", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                             "SDL_AUDIODRIVER=dummy", "TERM=xterm"});
}

TEST(Options, AnswerAndExitWithoutTheGame) {
    // One command line and what it must produce. Status 0 goes with an answer on standard output,
    // 2 with a complaint on the error output about how the program was called.
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out_starts;  // the first line on standard output
        std::string err_starts;  // the first line on the error output
    };
    for (const Program& program : programs) {
        const std::string name = program.name;
        // Built anew for each program because the expected lines contain its name. In the last
        // case "--" ends the options, so the "-h" after it must be refused as an operand instead
        // of printing the help.
        const Case cases[] = {
            {{"--help"}, 0, "Usage: " + name + " [OPTION]", ""},
            {{"-h"}, 0, "Usage: " + name + " [OPTION]", ""},
            {{"--version"}, 0, name + " " KAV_VERSION, ""},
            {{"-V"}, 0, name + " " KAV_VERSION, ""},
            {{"--bogus"}, 2, "", name + ": unrecognized option '--bogus'"},
            {{"2"}, 2, "", name + ": extra operand '2'"},
            {{"--", "-h"}, 2, "", name + ": extra operand '-h'"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(name + " " + c.arguments.front());
            std::vector<std::string> args{program.path};
            args.insert(args.end(), c.arguments.begin(), c.arguments.end());
            const Finished run = run_to_end(args, quiet_environment(), std::chrono::seconds(20));
            // This has to be an ASSERT: the next line dereferences the optional, which holds
            // nothing when the time ran out.
            ASSERT_TRUE(run.ended) << "still running after 20 s";
            EXPECT_EQ(*run.ended, Ended::exit(c.status));
            // Without a newline, find gives npos and substr takes the whole text, so a silent
            // stream yields "" and matches an empty expectation.
            EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.out_starts);
            EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.err_starts);
            // For a wrong call the whole error output is fixed, not just its first line.
            // "kavalorium 2" must print "kavalorium: extra operand '2'", then "Try 'kavalorium
            // --help' for more information." and nothing more.
            if (c.status == 2) {
                EXPECT_EQ(run.err,
                          c.err_starts + "\nTry '" + name + " --help' for more information.\n");
            }
        }
    }
}

// Both programs, both answering options and both kinds of broken output make eight runs. Each must
// notice that its write failed, say why and exit with 1, which keeps this case apart from the 2 of
// a wrong call.
TEST(Options, AnAnswerThatCannotBeWrittenIsAnError) {
    // A full disk (/dev/full) and a closed standard output.
    for (const Program& program : programs) {
        for (const char* option : {"--help", "--version"}) {
            for (const bool closed : {false, true}) {
                SCOPED_TRACE(std::string(program.name) + " " + option +
                             (closed ? " >&-" : " >/dev/full"));
                // Opened in the closed round too, where it goes unused, so that the close after
                // the start needs no condition. Writing to this device fails with ENOSPC.
                const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
                ASSERT_GE(full, 0);
                int err[2];
                ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
                std::vector<ChildProcess::Descriptor> descriptors{{0, -1}, {2, err[1]}};
                // In the closed round descriptor 1 is left out of the list, and the child's write
                // is expected to fail with EBADF.
                if (!closed) descriptors.push_back({1, full});
                ChildProcess child({program.path, option}, quiet_environment(), descriptors);
                close(full);
                // The parent's copy of the write end must go before the reading starts. While it
                // stays open, the pipe never reports its end and the loop below would wait for
                // ever.
                close(err[1]);
                std::string said;
                char buffer[512];
                // Reads until the last write end is closed, and does so before waiting for the
                // exit, so that the child can't get stuck on a full pipe.
                for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
                    said.append(buffer, static_cast<std::size_t>(n));
                close(err[0]);
                EXPECT_EQ(child.wait_exit(std::chrono::seconds(20)), Ended::exit(1));
                EXPECT_EQ(said, std::string(program.name) + ": write error: " +
                                    (closed ? "Bad file descriptor" : "No space left on device") +
                                    "\n");
            }
        }
    }
}

// Compares field by field because termios may contain padding, which a memcmp of the whole
// structure would take in. The line discipline and the separate speed fields are not looked at.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(Options, LeaveTheTerminalAsItWas) {
    for (const Program& program : programs) {
        for (const char* option : {"--help", "--version", "--bogus"}) {
            SCOPED_TRACE(std::string(program.name) + " " + option);
            // O_NOCTTY here and on the slave keeps the new terminal from becoming the controlling
            // terminal of the test process itself.
            const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(master, 0);
            ASSERT_EQ(grantpt(master), 0);
            ASSERT_EQ(unlockpt(master), 0);
            // The slave can be opened only after grantpt and unlockpt. The test holds it open
            // until the end: its settings can then still be read once the child is gone, and the
            // master doesn't report a hang-up when the child closes its own copies.
            const int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(slave, 0);
            termios before{};
            ASSERT_EQ(tcgetattr(slave, &before), 0);

            std::string shown;
            {
                ChildProcess child({program.path, option}, quiet_environment(),
                                   {{0, slave}, {1, slave}, {2, slave}}, true);
                ASSERT_TRUE(child.started());
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                std::optional<Ended> ended;
                // Output is drained first, and the child's state is looked at only after 20 ms of
                // silence. Once the exit is seen, the loop polls again, so text written just
                // before the exit is still collected; only a silent poll after that leaves the
                // loop. The time limit is checked in the silent rounds.
                for (;;) {
                    pollfd fd{master, POLLIN, 0};
                    if (poll(&fd, 1, 20) > 0) {
                        char buffer[4096];
                        const ssize_t n = read(master, buffer, sizeof buffer);
                        if (n > 0) shown.append(buffer, static_cast<std::size_t>(n));
                        continue;
                    }
                    if (ended) break;  // ended, and everything it wrote is read
                    ended = child.wait_exit();
                    ASSERT_LT(std::chrono::steady_clock::now(), until) << "still running";
                }
                // The loop is left normally only with ended set, so the dereference holds. The
                // unknown option must give 2, the other two 0.
                EXPECT_EQ(*ended, Ended::exit(std::strcmp(option, "--bogus") == 0 ? 2 : 0));
            }
            termios after{};
            ASSERT_EQ(tcgetattr(slave, &after), 0);
            EXPECT_TRUE(same_settings(before, after));
            // No escape character at all: answering an option must not start any terminal control
            // sequence.
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
            // Searched for, not compared whole, since a terminal's output processing may turn each
            // newline into carriage return and newline.
            EXPECT_NE(shown.find(program.name), std::string::npos) << shown;
            close(slave);
            close(master);
        }
    }
}

/// A folder of its own for the test, removed at its end.
class Staging : public ::testing::Test {
  protected:
    void SetUp() override {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen letters over
        // the six X's.
        char name[] = "/tmp/kav-install-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        root_ = name;
    }
    void TearDown() override {
        std::error_code ignored;
        // The overload with an error code doesn't throw on a file system error, so a failed
        // clean-up doesn't fail the test.
        fs::remove_all(root_, ignored);
    }

    /// Runs a program found on PATH; fails the test when it is not there.
    Finished run(const std::string& tool, std::vector<std::string> args,
                 std::vector<std::string> environment_changes = {}) {
        // A path starting with "/" is used as it is, which lets a test start a program from the
        // staging folder. The name must not be empty, since front() needs a character.
        const std::string path = tool.front() == '/' ? tool : find_program(tool);
        EXPECT_FALSE(path.empty()) << tool << " is not installed (./test installs it)";
        // EXPECT_FALSE records the failure but doesn't leave the function, so the return is needed
        // to avoid starting an empty path.
        if (path.empty()) return {};
        args.insert(args.begin(), path);
        return run_to_end(args, environment_with(environment_changes), std::chrono::seconds(60));
    }

    /// `cmake --install` of this build into the staging folder, as /usr.
    void install() {
        // DESTDIR is put in front of the prefix: with the root /tmp/kav-install-abc123 the game
        // lands in /tmp/kav-install-abc123/usr/bin, while the install rules still see /usr as the
        // prefix. The real /usr is not written to.
        const Finished done = run("cmake", {"--install", KAV_BUILD_DIR, "--prefix", "/usr"},
                                  {"DESTDIR=" + root_.string()});
        // An install that ran out of time fails here as well, because an empty optional never
        // equals an exit status.
        ASSERT_EQ(done.ended, Ended::exit(0)) << done.out << done.err;
    }

    fs::path usr() const { return root_ / "usr"; }
    fs::path window_entry() const {
        return usr() / "share/applications/org.kavalorium.Kavalorium.desktop";
    }
    fs::path terminal_entry() const {
        return usr() / "share/applications/org.kavalorium.Kavalorium.Terminal.desktop";
    }
    fs::path metainfo() const {
        return usr() / "share/metainfo/org.kavalorium.Kavalorium.metainfo.xml";
    }
    fs::path manual() const { return usr() / "share/man/man6/kavalorium.6.gz"; }

    // Empty until SetUp has made the folder; the path helpers above all build on it, and TearDown
    // removes it with everything inside.
    fs::path root_;
};

// A file that can't be opened gives an empty string, so the searches in the tests fail with their
// own message and nothing is thrown.
std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The width and height in a PNG file's header, or 0 x 0.
std::array<unsigned, 2> png_size(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type,
    // then width at 16 and height at 20. A shorter or absent file makes the read fail and gives 0
    // x 0.
    std::array<unsigned char, 24> head{};
    in.read(reinterpret_cast<char*>(head.data()), head.size());
    if (!in || std::memcmp(head.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return {0, 0};
    // PNG stores numbers with the highest byte first: 00 00 01 00 is 256. Each byte becomes
    // unsigned before the shift, as a high byte of 0x80 or more would not fit a signed int when
    // shifted by 24.
    const auto be32 = [&](int at) {
        return unsigned(head[at]) << 24 | unsigned(head[at + 1]) << 16 |
               unsigned(head[at + 2]) << 8 | unsigned(head[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST_F(Staging, InstallPutsEveryFileWhereTheDesktopFindsIt) {
    install();
    const fs::path usr = this->usr();
    for (const char* program : {"bin/kavalorium", "bin/kavalorium-term"}) {
        const fs::path file = usr / program;
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(access(file.c_str(), X_OK), 0) << file;
    }
    const fs::path doc = usr / "share/doc/kavalorium";
    for (const fs::path& file : {window_entry(), terminal_entry(), metainfo(), manual(),
                                 doc / "copyright", doc / "changelog.gz"})
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    // The terminal program's manual is the game's.
    EXPECT_EQ(fs::read_symlink(usr / "share/man/man6/kavalorium-term.6.gz"), "kavalorium.6.gz");

    const std::string window_text = text_of(window_entry());
    // The newline is part of each pattern, so "Exec=kavalorium" can't be satisfied by a line that
    // reads "Exec=kavalorium-term".
    for (const char* line : {"Type=Application\n", "Exec=kavalorium\n", "Terminal=false\n",
                             "StartupWMClass=org.kavalorium.Kavalorium\n",
                             "Categories=Game;SportsGame;\n", "Icon=org.kavalorium.Kavalorium\n"})
        EXPECT_NE(window_text.find(line), std::string::npos) << line;
    const std::string terminal_text = text_of(terminal_entry());
    for (const char* line : {"Exec=kavalorium-term\n", "Terminal=true\n"})
        EXPECT_NE(terminal_text.find(line), std::string::npos) << line;

    // Every file that names the version names this one.
    EXPECT_NE(text_of(metainfo()).find("<release version=\"" KAV_VERSION "\""), std::string::npos);
    // With -dc gzip writes the text to standard output and leaves the installed file as it is.
    const Finished changelog = run("gzip", {"-dc", (doc / "changelog.gz").string()});
    EXPECT_EQ(changelog.out.substr(0, changelog.out.find('\n')),
              "kavalorium (" KAV_VERSION ") unstable; urgency=medium");

    // The icons: the theme's usual sizes, each as large as its folder says.
    const fs::path hicolor = usr / "share/icons/hicolor";
    for (const unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path icon = hicolor / folder / "apps/org.kavalorium.Kavalorium.png";
        // A missing or damaged icon comes back as 0 x 0 and so fails here too, with its path in
        // the message.
        EXPECT_EQ(png_size(icon), (std::array<unsigned, 2>{size, size})) << icon;
    }

    // The installed program runs from where it was put.
    const Finished version = run((usr / "bin/kavalorium-term").string(), {"--version"});
    EXPECT_EQ(version.ended, Ended::exit(0));
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), "kavalorium-term " KAV_VERSION);
}

TEST_F(Staging, TheDesktopsToolsAcceptEveryFile) {
    install();
    // The tools a distribution checks these files with; those not installed
    // are named in the skip at the end.
    std::vector<std::string> missing;
    // Besides answering, this notes each absent tool in missing, from which the skip message is
    // built.
    const auto have = [&](const char* tool) {
        if (!find_program(tool).empty()) return true;
        missing.emplace_back(tool);
        return false;
    };
    if (have("desktop-file-validate")) {
        for (const fs::path& entry : {window_entry(), terminal_entry()}) {
            const Finished check = run("desktop-file-validate", {entry.string()});
            EXPECT_EQ(check.ended, Ended::exit(0)) << entry << "\n" << check.out << check.err;
            // The validator can exit with 0 and still print warnings or hints, so its silence is
            // demanded separately.
            EXPECT_EQ(check.out + check.err, "") << entry;
        }
    }
    if (have("appstreamcli")) {
        const Finished check =
            run("appstreamcli", {"validate", "--pedantic", "--no-net", metainfo().string()});
        EXPECT_EQ(check.ended, Ended::exit(0)) << check.out << check.err;
    }
    if (have("appstream-util")) {
        const Finished check = run("appstream-util", {"validate", "--nonet", metainfo().string()});
        EXPECT_EQ(check.ended, Ended::exit(0)) << check.out << check.err;
    }
    // The manual formats without a warning and says what it must.
    if (have("man")) {
        // With -l man formats the given file instead of looking a page up by name. The width is
        // fixed and cat stands in for the pager, so that the text comes straight back without
        // waiting for a key.
        const Finished page = run("man", {"--warnings", "-l", manual().string()},
                                  {"MANWIDTH=80", "MANPAGER=cat", "PAGER=cat", "LC_ALL=C.UTF-8"});
        EXPECT_EQ(page.ended, Ended::exit(0));
        // Formatting warnings don't have to change the exit status; they show up on the error
        // output.
        EXPECT_EQ(page.err, "");
        for (const char* part : {"NAME", "SYNOPSIS", "KEYS", "Ctrl+Break", "Ctrl+F12", "Ctrl+Pause",
                                 "ENVIRONMENT", "KAVALORIUM_GRAPHICS", "EXIT STATUS", "--version",
                                 "SEE ALSO", "REPORTING BUGS", "Kavalorium " KAV_VERSION})
            EXPECT_NE(page.out.find(part), std::string::npos) << part;
    }
    if (have("mandoc")) {
        const Finished lint = run("mandoc", {"-Tlint", "-W", "all", manual().string()});
        EXPECT_EQ(lint.ended, Ended::exit(0)) << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "");
    }
    // The skip comes last because GTEST_SKIP returns from the test: the tools that are there have
    // done their checks by now, and a failure among them still counts as a failure, not as a skip.
    if (!missing.empty()) {
        std::string names;
        for (const std::string& tool : missing) names += " " + tool;
        GTEST_SKIP() << "not installed, so not checked with:" << names;
    }
}

}  // namespace
}  // namespace kav::e2e
