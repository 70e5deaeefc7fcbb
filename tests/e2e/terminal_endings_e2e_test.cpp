// Every way the terminal program ends, run as a shell runs a job: a paste
// with the keyboard's signal keys in it, every signal that ends or stops a
// process, signals inherited ignored, and terminals that cannot show the
// game. However it ends, the terminal is given back as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/pty_game.hpp"
#include "support/pty_steps.hpp"

namespace {

using kav::test::expect_given_back;
using kav::test::PtyGame;
using kav::test::PtyOptions;
using kav::test::reach_player_count;
using kav::test::reach_title;

/// 100 KB of typed text with Ctrl+C, Ctrl+\ and Ctrl+Z all through it, the
/// first Ctrl+C after 2 KB: most of it arrives after the game has ended.
std::string paste_with_signal_keys() {
    std::string paste;
    // Each pass adds 26 letters and at most three keys, so the result is between 100,000 and
    // 100,028 bytes long.
    while (paste.size() < 100'000) {
        paste += "abcdefghijklmnopqrstuvwxyz";
        if (paste.size() % 13 == 0) paste += '\x1c';  // Ctrl+\ .
        if (paste.size() % 17 == 0) paste += '\x1a';  // Ctrl+Z
        // 26 shares no factor with 17 or 7, so the letters alone carry the length through each
        // remainder; the first Ctrl+Z is byte 392, at length 391 = 17 * 23.
        if (paste.size() > 2'000 && paste.size() % 7 == 0) paste += '\x03';
    }
    return paste;
}

// A failed ASSERT returns only from this function, so the loops that call it look at
// HasFatalFailure before they start another run.
void paste_at_the_player_question(const PtyOptions& options, const std::string& context) {
    PtyGame game(options);
    ASSERT_NO_FATAL_FAILURE(reach_player_count(game, context));

    game.type(paste_with_signal_keys());
    // No status means the job is still there. A Ctrl+Z in the paste could have stopped it instead
    // of ending it, which the failure message tells apart.
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value())
        << context
        << ": the program did not end (stopped: " << (game.job() && game.job()->stopped()) << ")";
    EXPECT_TRUE(WIFEXITED(*status)) << context << ": killed by signal " << WTERMSIG(*status);
    // The EXPECT above does not return, and WEXITSTATUS has a meaning only for a process that
    // exited.
    if (WIFEXITED(*status)) {
        EXPECT_EQ(WEXITSTATUS(*status), 0) << context;
    }
    expect_given_back(game, context);
    // Why the game ended is left on the normal screen, though the rest of
    // the paste, echoed there, may have scrolled it up.
    EXPECT_TRUE(game.shown_or_scrolled_off("*Break*")) << context << "\n" << game.dump();
}

TEST(TerminalEndings, APasteFullOfSignalKeysEndsTheGameCleanlyEveryTime) {
    // Where the program's end falls within the paste depends on timing, so one run that passes
    // proves little.
    for (int run = 1; run <= 8 && !::testing::Test::HasFatalFailure(); ++run)
        paste_at_the_player_question({}, "run " + std::to_string(run));
}

TEST(TerminalEndings, APasteFullOfSignalKeysEndsCleanlyWithTheSignalsInheritedIgnored) {
    PtyOptions options;
    // Ignored signals stay ignored across exec. The checks are the same as without them, so Ctrl+C
    // must end the game with status 0 and *Break* even when SIGINT starts out ignored.
    options.ignored_signals = {SIGINT, SIGQUIT, SIGTSTP};
    for (int run = 1; run <= 4 && !::testing::Test::HasFatalFailure(); ++run)
        paste_at_the_player_question(options, "run " + std::to_string(run));
}

struct SignalCase {
    // Becomes part of the test's name, where googletest takes only letters, digits and
    // underscores, and must be unique: hence SIGRTMIN_1.
    const char* name;
    int sig;
};

// SIGRTMIN and SIGRTMAX are run-time values in glibc, so the list is built in a function. SIGKILL
// and SIGSTOP cannot be caught, so no program could restore its terminal on them.
std::vector<SignalCase> ending_signals() {
    return {
        {"SIGHUP", SIGHUP},           {"SIGINT", SIGINT},     {"SIGQUIT", SIGQUIT},
        {"SIGTRAP", SIGTRAP},         {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},
        {"SIGPIPE", SIGPIPE},         {"SIGALRM", SIGALRM},   {"SIGTERM", SIGTERM},
        {"SIGSTKFLT", SIGSTKFLT},     {"SIGXCPU", SIGXCPU},   {"SIGXFSZ", SIGXFSZ},
        {"SIGVTALRM", SIGVTALRM},     {"SIGPROF", SIGPROF},   {"SIGIO", SIGIO},
        {"SIGPWR", SIGPWR},           {"SIGSYS", SIGSYS},     {"SIGRTMIN", SIGRTMIN},
        {"SIGRTMIN_1", SIGRTMIN + 1}, {"SIGRTMAX", SIGRTMAX}, {"SIGSEGV", SIGSEGV},
        {"SIGBUS", SIGBUS},           {"SIGFPE", SIGFPE},     {"SIGILL", SIGILL},
        {"SIGABRT", SIGABRT},
    };
}

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, GivesTheTerminalBackThenEndsTheProgramAsTheSignalWould) {
    PtyOptions options;
    // The sanitizers report a fault and exit instead of dying of it; the
    // program must die of a fault signal sent to it as it would without them.
    options.sanitizer_options = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0";
    PtyGame game(options);
    ASSERT_NO_FATAL_FAILURE(reach_title(game));
    const SignalCase& c = GetParam();
    // Sent only once the title is up, when the terminal has been taken and there is something to
    // give back.
    game.signal(c.sig);
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << c.name << ": the program did not end";
    // The parent must see a death by signal. Leaving with exit(143) on SIGTERM (128 + 15) looks
    // the same in a shell's $?, but fails here.
    EXPECT_TRUE(WIFSIGNALED(*status))
        << c.name << ": exited with " << (WIFEXITED(*status) ? WEXITSTATUS(*status) : -1);
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), c.sig) << c.name;
    }
    expect_given_back(game, c.name);
}

INSTANTIATE_TEST_SUITE_P(EverySignal, EndingSignal, ::testing::ValuesIn(ending_signals()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TerminalEndings, AStopGivesTheTerminalBackAndAContinueTakesItAgain) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(reach_title(game));
    // SIGTSTP can be caught, unlike SIGSTOP, which gives the program its chance to restore the
    // terminal before it stops.
    game.signal(SIGTSTP);
    const std::optional<int> stop = game.wait_stop();
    ASSERT_TRUE(stop.has_value()) << "the program did not stop";
    // The stop must be reported as SIGTSTP itself; a program that stopped itself with SIGSTOP
    // would fail here.
    EXPECT_EQ(*stop, SIGTSTP);
    expect_given_back(game, "stopped");

    game.resume();
    // The screen and the terminal mode are two separate changes, so the wait is for both to hold
    // at once.
    ASSERT_TRUE(game.wait_for([&] { return game.alternate_screen() && game.termios_raw(); }))
        << "the terminal was not taken again";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare.")) << game.dump();
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << game.dump();
    game.type("\x1b");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    expect_given_back(game, "after Esc");
}

/// The program at its title in a terminal that answered as xterm answers
/// its first question and then stopped reading (a stalled link) while the
/// program had frames to write: each resize draws the whole screen again.
/// (At this width the terminal's buffer ends up with no room at all.)
void stall_at_title(PtyGame& game, const std::string& context) {
    ASSERT_TRUE(game.started());
    ASSERT_TRUE(game.wait_for([&] { return game.output().find("\x1b[c") != std::string::npos; }))
        << context;
    game.type("\x1b[?64;1;2;6;9;15;18;21;22c");
    ASSERT_NO_FATAL_FAILURE(reach_title(game, context));
    for (int i = 0; i < 80; ++i) {
        game.resize(100 + i % 2, 25);
        ::usleep(20'000);
    }
}

/// Not a measure of speed: a program caught in a write never ends, and the
/// tests give it this long.
constexpr auto hang_limit = std::chrono::seconds(10);

/// In a terminal that reads nothing an ending signal still ends the program
/// and a stop stops it, and the terminal's settings come back (its modes
/// are written only where the terminal takes them).
TEST(TerminalEndings, SignalsActWhileTheTerminalReadsNothing) {
    for (const SignalCase c : {SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT},
                               SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGTSTP", SIGTSTP}}) {
        PtyGame game;
        ASSERT_NO_FATAL_FAILURE(stall_at_title(game, c.name));
        game.signal(c.sig);
        std::optional<kav::test::JobState> job = game.wait_job_unread(hang_limit);
        ASSERT_TRUE(job && (job->exited() || job->stopped()))
            << c.name << ": neither ended nor stopped 10 s after the signal";
        if (c.sig == SIGTSTP) {
            EXPECT_TRUE(job->stopped()) << c.name;
            EXPECT_TRUE(game.termios_restored()) << c.name << ": stopped";
            // Continued, it writes on into the full terminal, and still ends.
            game.resume();
            ::usleep(100'000);
            game.signal(SIGTERM);
            job = game.wait_job_unread(hang_limit);
            ASSERT_TRUE(job && job->exited()) << c.name << ": still running after SIGTERM";
            EXPECT_TRUE(WIFSIGNALED(job->status) && WTERMSIG(job->status) == SIGTERM) << c.name;
        } else {
            EXPECT_TRUE(WIFSIGNALED(job->status) && WTERMSIG(job->status) == c.sig) << c.name;
        }
        EXPECT_TRUE(game.termios_restored()) << c.name;
    }
}

/// The keys still reach the game while the terminal reads nothing, and a
/// game they end ends the program: the bytes still waiting are given up.
TEST(TerminalEndings, AGameEndedByItsKeysEndsWhileTheTerminalReadsNothing) {
    PtyGame game;
    ASSERT_NO_FATAL_FAILURE(stall_at_title(game, "stalled"));
    game.type_unread("x");  // the title goes on to the menu
    ::usleep(200'000);
    game.type_unread("\x1b");  // which Esc leaves
    const std::optional<kav::test::JobState> job = game.wait_job_unread(hang_limit);
    ASSERT_TRUE(job && job->exited()) << "still running 10 s after Esc";
    EXPECT_TRUE(WIFEXITED(job->status) && WEXITSTATUS(job->status) == 0);
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalEndings, SignalsInheritedIgnoredStayIgnored) {
    PtyOptions options;
    options.ignored_signals = {SIGINT, SIGQUIT, SIGTSTP, SIGHUP};
    PtyGame game(options);
    ASSERT_NO_FATAL_FAILURE(reach_title(game));
    // The signals go before the key: the menu that answers the key then shows that the program
    // still runs and reads input after them.
    for (int sig : {SIGINT, SIGQUIT, SIGTSTP, SIGHUP}) game.signal(sig);
    // Still playing, in the game's own terminal mode.
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << game.dump();
    // A job status is there once the program has ended or stopped, so none may be found here.
    EXPECT_FALSE(game.job().has_value()) << "the program ended or stopped";
    EXPECT_TRUE(game.alternate_screen());
    EXPECT_TRUE(game.termios_raw());
    game.type("\x1b");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    expect_given_back(game, "after Esc");
}

struct TermCase {
    const char* name;
    // No value leaves TERM unset, which is a different case from an empty string, though both must
    // be told that TERM is not set.
    std::optional<std::string> term;
    const char* message;  // null: the game plays
};

TEST(TerminalEndings, ATerminalThatCannotMoveItsCursorIsToldSoInOneLine) {
    const TermCase cases[] = {
        {"dumb", std::string("dumb"), "TERM=dumb cannot move the cursor; the game needs that"},
        {"unset", std::nullopt, "TERM is not set; the game needs a cursor it can move"},
        {"empty", std::string(""), "TERM is not set"},
        {"unknown name", std::string("kavalorium-no-such-terminal"), nullptr},
    };
    for (const TermCase& c : cases) {
        PtyOptions options;
        options.term = c.term;
        PtyGame game(options);
        // Only the start is checked for all cases, since those with a message never reach a title.
        ASSERT_TRUE(game.started()) << c.name;
        if (c.message == nullptr) {
            ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare.")) << c.name << "\n"
                                                                                << game.dump();
            game.type("x");
            ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << c.name;
            game.type("\x1b");
        }
        const std::optional<int> status = game.wait_exit();
        ASSERT_TRUE(status.has_value()) << c.name << ": the program did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << c.name;
        if (c.message == nullptr) {
            EXPECT_EQ(WEXITSTATUS(*status), 0) << c.name;
            expect_given_back(game, c.name);
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(*status), 1) << c.name;
        // Asks whether the alternate screen was ever entered: a program that entered and left it
        // again before the message would fail too.
        EXPECT_FALSE(game.alternate_screen_seen()) << c.name;
        const int row = game.find_row(c.message);
        EXPECT_EQ(row, 1) << c.name << "\n" << game.dump();
        EXPECT_EQ(game.row_text(1).find("kavalorium-term: "), 0u) << c.name;
        // Finding nothing but spaces gives npos, so row 2 must be blank and the message must fit
        // on row 1.
        EXPECT_EQ(game.row_text(2).find_first_not_of(' '), std::string::npos)
            << c.name << ": more than one line\n"
            << game.dump();
        EXPECT_TRUE(game.termios_restored()) << c.name;
    }
}

}  // namespace
