// The real program in a pseudo-terminal, its output read through a terminal
// emulator: the screens as a player sees them, keys as a terminal sends
// them, and the terminal given back as it was on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

using Steady = std::chrono::steady_clock;

/// How long the program may take to reach a screen before the test gives
/// up: generous, as sanitizer builds on a busy machine are slow. Reaching it
/// sooner is never a failure.
constexpr auto patience = std::chrono::seconds(30);

std::string binary_path() {
    if (const char* term = std::getenv("KAV_TERM_BINARY"); term != nullptr && *term != '\0')
        return term;
    if (const char* any = std::getenv("KAV_BINARY"); any != nullptr) return any;
    return {};
}

void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool same_termios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

/// The program on the slave side of a pseudo-terminal of `columns` x `rows`,
/// and a terminal emulator fed with everything it writes.
class PtyGame {
  public:
    explicit PtyGame(int columns = 80, int rows = 25) : columns_(columns), rows_(rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        ::tcgetattr(slave_, &before_);

        vt_ = vterm_new(rows, columns);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        callbacks_.settermprop = &PtyGame::on_termprop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_reset(screen_, 1);

        const std::string binary = binary_path();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(slave_, TIOCSCTTY, 0);
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(slave_, 2);
            ::close(master_);
            ::close(slave_);
            ::setenv("TERM", "xterm-256color", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("COLORTERM");
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }

    PtyGame(const PtyGame&) = delete;
    PtyGame& operator=(const PtyGame&) = delete;

    ~PtyGame() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (vt_ != nullptr) vterm_free(vt_);
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }

    bool started() const { return !binary_path().empty() && pid_ > 0 && vt_ != nullptr; }

    /// Feeds the emulator what the program wrote, waiting up to `ms` for it.
    void pump(int ms) {
        char buffer[8192];
        pollfd fd{master_, POLLIN, 0};
        while (::poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN)) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            vterm_input_write(vt_, buffer, static_cast<std::size_t>(n));
            ms = 0;
        }
    }

    bool wait_for(const std::function<bool()>& condition) {
        const auto until = Steady::now() + patience;
        while (Steady::now() < until) {
            pump(20);
            if (condition()) return true;
            if (exited()) {
                pump(0);
                return condition();
            }
        }
        return false;
    }

    bool wait_for_text(int row, const std::string& text) {
        return wait_for([&] { return row_text(row).find(text) != std::string::npos; });
    }

    /// The exit status once the program has ended.
    std::optional<int> wait_exit() {
        const auto until = Steady::now() + patience;
        while (!exited() && Steady::now() < until) pump(20);
        pump(50);
        return status_;
    }

    void type(const std::string& bytes) {
        [[maybe_unused]] const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    }

    void signal(int sig) { ::kill(pid_, sig); }

    void resize(int columns, int rows) {
        columns_ = columns;
        rows_ = rows;
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        vterm_set_size(vt_, rows, columns);
        ::ioctl(master_, TIOCSWINSZ, &size);
    }

    /// Row `row` (from 1) as UTF-8, trailing blanks kept.
    std::string row_text(int row) const {
        std::string out;
        for (int column = 0; column < columns_; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
            append_utf8(out, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
        }
        return out;
    }

    /// Every row, for failure messages.
    std::string dump() const {
        std::string out;
        for (int row = 1; row <= rows_; ++row) out += "|" + row_text(row) + "|\n";
        return out;
    }

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
        return cell;
    }

    /// The cursor's row and column (from 1).
    std::pair<int, int> cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return {pos.row + 1, pos.col + 1};
    }

    bool alternate_screen() const { return alternate_screen_; }
    bool cursor_visible() const { return cursor_visible_; }
    bool termios_restored() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return same_termios(before_, now);
    }
    bool termios_raw() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return (now.c_lflag & (ICANON | ECHO | ISIG)) == 0;
    }

  private:
    bool exited() {
        if (status_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }

    static int on_termprop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<PtyGame*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        return 1;
    }

    int columns_;
    int rows_;
    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    pid_t pid_ = -1;
    std::optional<int> status_;

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    bool alternate_screen_ = false;
    bool cursor_visible_ = true;
};

int indexed(const VTermColor& colour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

constexpr const char* f2 = "\x1bOQ";

TEST(TerminalEndToEnd, TitleMenuResizeAndEscGiveTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";

    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare.")) << game.row_text(23);
    EXPECT_TRUE(game.alternate_screen());
    EXPECT_FALSE(game.cursor_visible());
    EXPECT_TRUE(game.termios_raw());
    // The banner's full blocks, light blue on brown in the 256 colours.
    const VTermScreenCell block = game.cell(5, 8);
    EXPECT_EQ(block.chars[0], 0x2588u);
    EXPECT_EQ(indexed(block.fg), 63);
    EXPECT_EQ(indexed(block.bg), 130);
    // Code page 437's e with grave accent arrives as its Unicode glyph.
    EXPECT_NE(game.row_text(18).find("completo \xc3\xa8 distribuito"), std::string::npos)
        << game.row_text(18);

    // Too small a terminal: a message; large enough again: the screen.
    game.resize(60, 20);
    EXPECT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 20; ++row)
            if (game.row_text(row).find("troppo piccolo") != std::string::npos) return true;
        return false;
    }));
    game.resize(80, 25);
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));

    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:")) << game.row_text(10);
    EXPECT_TRUE(game.wait_for_text(14, "F1   > per le istruzioni.")) << game.row_text(14);
    EXPECT_TRUE(game.wait_for_text(18, "Esc   > per uscire.")) << game.row_text(18);
    // The blinking title shows in its on phase.
    EXPECT_TRUE(game.wait_for_text(5, "K A V A L O R I U M"));

    game.type("\x1b");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end after Esc";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.cursor_visible());
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalEndToEnd, AnswersAreTypedAndSigtermGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:"));
    game.type(f2);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? ")) << game.row_text(10);
    // The cursor shows behind the prompt while the line is edited. (The frame
    // may reach the terminal in more than one read, so wait for its end.)
    const int prompt_end = static_cast<int>(game.row_text(10).find("? ")) + 3;
    EXPECT_TRUE(game.wait_for([&] {
        return game.cursor_visible() && game.cursor() == std::make_pair(10, prompt_end);
    })) << "cursor at "
        << game.cursor().first << "," << game.cursor().second;

    // 7, Left, 3 overwrites the 7; Enter takes the line.
    game.type("7");
    game.type("\x1b[D");
    game.type("3");
    ASSERT_TRUE(game.wait_for_text(10, "(1-4)? 3 "));
    game.type("\r");
    ASSERT_TRUE(game.wait_for_text(12, "GIOC.  1")) << game.row_text(12);
    game.type("ANNA\r");
    ASSERT_TRUE(game.wait_for_text(13, "GIOC.  2")) << game.dump();
    game.type("BRUNO\r");
    ASSERT_TRUE(game.wait_for_text(14, "GIOC.  3")) << game.dump();
    game.type("CARLO\r");
    ASSERT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 25; ++row)
            if (game.row_text(row).find("LISTA CAVALLI") != std::string::npos) return true;
        return false;
    }));
    ASSERT_TRUE(game.wait_for([&] {
        for (int row = 1; row <= 25; ++row)
            if (game.row_text(row).find("ANNA,su che cavallo punti") != std::string::npos)
                return true;
        return false;
    }));

    game.signal(SIGTERM);
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*status));
    if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), SIGTERM);
    }
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.cursor_visible());
    EXPECT_TRUE(game.termios_restored());
}

TEST(TerminalEndToEnd, CtrlCInAnAnswerEndsTheProgramAndGivesTheTerminalBack) {
    PtyGame game;
    ASSERT_TRUE(game.started()) << "no pseudo-terminal, or KAV_BINARY is not set";
    ASSERT_TRUE(game.wait_for_text(23, "Premi un tasto per iniziare."));
    game.type("x");
    ASSERT_TRUE(game.wait_for_text(10, "Premi:"));
    game.type(f2);
    ASSERT_TRUE(game.wait_for_text(10, "Quanti giocatori (1-4)? "));
    game.type("2\x03");
    const std::optional<int> status = game.wait_exit();
    ASSERT_TRUE(status.has_value()) << "the program did not end on Ctrl+C";
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_FALSE(game.alternate_screen());
    EXPECT_TRUE(game.termios_restored());
}

}  // namespace
