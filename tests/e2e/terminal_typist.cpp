// Types into the terminal it runs in what comes through the pipe named by
// its argument, byte by byte, as if the terminal had sent it (TIOCSTI into
// its controlling terminal, which needs no privilege of its own where
// /proc/sys/dev/tty/legacy_tiocsti allows it). The terminal matrix starts it
// in the background of the shell in a terminal whose keys it cannot send
// through a display server (foot on a headless Wayland desktop). It ends
// when the pipe's writer closes it or its terminal hangs up; a byte the
// terminal refuses ends it with status 1 and what went wrong on its error
// output.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: terminal_typist FIFO\n", stderr);
        return 2;
    }
    const int terminal = open("/dev/tty", O_RDWR | O_CLOEXEC);
    const int keys = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (terminal < 0 || keys < 0) {
        std::perror("terminal_typist");
        return 1;
    }
    char buffer[256];
    for (;;) {
        const ssize_t n = read(keys, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        for (ssize_t i = 0; i < n; ++i)
            if (ioctl(terminal, TIOCSTI, &buffer[i]) != 0) {
                std::fprintf(stderr, "terminal_typist: TIOCSTI: %s\n", std::strerror(errno));
                return 1;
            }
    }
}
