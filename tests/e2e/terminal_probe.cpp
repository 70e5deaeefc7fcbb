// Asks the terminal it runs in what it shows now and writes the answers, as
// they came, to the file named by its argument: the 16 palette colours, the
// default foreground and background, the kitty keyboard flags, and the
// primary device attributes last, which every terminal answers, and what
// comes within a second after them. The terminal matrix runs it before and
// after the game and compares the two; the second run is given the first's
// file and reads on (for up to ten seconds) until it has as many bytes: a
// multiplexer answers the device attributes itself at once and passes other
// questions to the terminal outside, whose answers may come much later on a
// busy machine.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

/// True once `answers` holds the primary device attributes' answer.
bool fenced(const std::string& answers) {
    for (std::size_t at = answers.find("\x1b[?"); at != std::string::npos;
         at = answers.find("\x1b[?", at + 1)) {
        const std::size_t end = answers.find_first_not_of("0123456789;", at + 3);
        if (end != std::string::npos && answers[end] == 'c') return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: terminal_probe FILE [EARLIER-FILE]\n", stderr);
        return 2;
    }
    std::size_t expected = 0;
    if (argc == 3) {
        std::ifstream earlier(argv[2], std::ios::binary);
        expected = std::string(std::istreambuf_iterator<char>(earlier), {}).size();
    }
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    std::string questions;
    for (int i = 0; i < 16; ++i) questions += "\x1b]4;" + std::to_string(i) + ";?\x1b\\";
    questions += "\x1b]10;?\x1b\\\x1b]11;?\x1b\\\x1b[?u\x1b[c";
    std::string answers;
    if (write_all(STDOUT_FILENO, questions)) {
        // Until the fence, as many bytes as the earlier run had, and then a
        // second without a byte.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            const bool done = fenced(answers) && answers.size() >= expected;
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            const int ready = poll(&fd, 1, done ? 1000 : 100);
            if (ready <= 0 && done) break;
            if (ready <= 0) continue;
            char buffer[512];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            answers.append(buffer, static_cast<std::size_t>(n));
        }
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    const int out = open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) return 1;
    const bool written = write_all(out, answers);
    close(out);
    return written && fenced(answers) ? 0 : 1;
}
