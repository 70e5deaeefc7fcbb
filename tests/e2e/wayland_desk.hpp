#pragma once

// A private headless Wayland desktop for a terminal that runs only on
// Wayland (foot): sway on its headless backend with the pixman renderer,
// every window floating at the top left corner as large as it asks, pictures
// of the screen by grim, window titles by swaymsg. sway will not run as
// root, so a test running as root starts it, and every client of it, as the
// unprivileged user "nobody" (setpriv, with the parent-death signal set again
// after the change of user, which clears it), in a runtime folder of that
// user's own; a test running as another user starts them as itself.
//
// Keys do not go through the compositor: a typist in the terminal's shell
// (e2e/terminal_typist.cpp) puts the bytes the terminal would send into its
// terminal's input (TIOCSTI).
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/x_display.hpp"

namespace kav::e2e {

/// Why a process cannot put bytes into its own terminal's input here
/// (TIOCSTI, e2e/terminal_typist.cpp), or "" when it can: Linux refuses it
/// to a process without CAP_SYS_ADMIN once /proc/sys/dev/tty/legacy_tiocsti
/// is 0.
inline std::string why_no_typing() {
    std::string legacy;
    std::getline(std::ifstream("/proc/sys/dev/tty/legacy_tiocsti"), legacy);
    if (legacy != "0") return {};
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("CapEff:") &&
            (std::stoull(line.substr(7), nullptr, 16) >> 21 & 1) != 0)  // CAP_SYS_ADMIN
            return {};
    return "TIOCSTI is refused: /proc/sys/dev/tty/legacy_tiocsti is 0 and the test has no "
           "CAP_SYS_ADMIN";
}

/// Writes bytes into a pipe without this process dying of SIGPIPE when its
/// reader is gone (the write fails instead).
inline bool write_to_pipe(int fd, const std::string& bytes) {
    sigset_t pipe_signal, before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // A SIGPIPE the failed write raised is taken here, not later.
    const timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return done == bytes.size();
}

class WaylandDesk {
  public:
    /// A desktop of `width` x `height` pixels whose files (its runtime
    /// folder, its configuration) are in `dir`, a folder it may give to its
    /// user, and whose compositor writes to `log`.
    WaylandDesk(const std::string& dir, int width, int height, const std::string& log) {
        const std::string sway = find_program("sway");
        if (sway.empty()) return;
        if (getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            user_ = nobody ? nobody->pw_uid : 65534;
            group_ = nobody ? nobody->pw_gid : 65534;
        }
        runtime_ = dir + "/run";
        std::filesystem::create_directories(runtime_);
        std::filesystem::permissions(runtime_, std::filesystem::perms::owner_all);
        const std::string config = dir + "/sway.config";
        std::ofstream(config) << "output HEADLESS-1 resolution " << width << "x" << height
                              << " position 0,0\n"
                                 "xwayland disable\n"
                                 "default_border none\n"
                                 "default_floating_border none\n"
                                 "for_window [app_id=\".*\"] floating enable, move position 0 0\n";
        if (user_ && chown(runtime_.c_str(), *user_, group_) != 0) return;
        const int out =
            open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_APPEND, 0644);
        compositor_ = std::make_unique<ChildProcess>(
            as_user({sway, "-c", config}),
            with(environment(),
                 {"WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"}),
            std::vector<ChildProcess::Descriptor>{{0, -1}, {1, out}, {2, out}});
        if (out >= 0) close(out);
        // Ready once its display's socket and its command socket are there.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until && !compositor_->wait_exit()) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(runtime_, error)) {
                const std::string name = entry.path().filename();
                if (name.starts_with("wayland-") && !name.ends_with(".lock")) display_ = name;
                if (name.starts_with("sway-ipc.")) command_socket_ = entry.path();
            }
            if (!display_.empty() && !command_socket_.empty()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool available() const { return !display_.empty() && !command_socket_.empty(); }

    /// `args` (a full path first) as the desktop's user runs them: through
    /// setpriv when this process is root.
    std::vector<std::string> as_user(std::vector<std::string> args) const {
        if (!user_) return args;
        args.insert(args.begin(), {find_program("setpriv"), "--reuid=" + std::to_string(*user_),
                                   "--regid=" + std::to_string(group_), "--clear-groups",
                                   "--pdeathsig=SIGKILL", "--"});
        return args;
    }
    /// Gives `path` (and what is in it) to the desktop's user.
    bool give(const std::string& path) const {
        if (!user_) return true;
        std::error_code error;
        if (chown(path.c_str(), *user_, group_) != 0) return false;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error))
            if (lchown(entry.path().c_str(), *user_, group_) != 0) return false;
        return !error;
    }
    /// The environment of a client: this process's, with the desktop's
    /// display and runtime folder and without an X display.
    std::vector<std::string> client_environment() const {
        return {"WAYLAND_DISPLAY=" + display_, "XDG_RUNTIME_DIR=" + runtime_,
                "SWAYSOCK=" + command_socket_, "DISPLAY"};
    }

    /// The whole screen; nothing if grim could not take it.
    std::optional<Shot> capture() const {
        const Finished grim =
            run_to_end(as_user({find_program("grim"), "-t", "ppm", "-"}),
                       environment_with(client_environment()), std::chrono::seconds(20));
        return read_ppm(grim.out);
    }

    /// The title of the first window whose application is `app_id`.
    std::optional<std::string> title(const std::string& app_id) const {
        const Finished tree =
            run_to_end(as_user({find_program("swaymsg"), "-t", "get_tree"}),
                       environment_with(client_environment()), std::chrono::seconds(20));
        // A window's "name" comes before its "app_id" in sway's tree.
        const std::size_t app = tree.out.find("\"app_id\": \"" + app_id + "\"");
        if (app == std::string::npos) return std::nullopt;
        const std::string key = "\"name\": \"";
        const std::size_t name = tree.out.rfind(key, app);
        if (name == std::string::npos) return std::nullopt;
        const std::size_t start = name + key.size();
        const std::size_t end = tree.out.find("\",\n", start);
        if (end == std::string::npos || end > app) return std::nullopt;
        return tree.out.substr(start, end - start);
    }

  private:
    std::vector<std::string> environment() const {
        return environment_with({"XDG_RUNTIME_DIR=" + runtime_, "DISPLAY", "WAYLAND_DISPLAY"});
    }

    static std::optional<Shot> read_ppm(const std::string& bytes) {
        int width = 0, height = 0, max = 0, header = 0;
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &max, &header) != 3 ||
            max != 255 || width <= 0 || height <= 0)
            return std::nullopt;
        const std::size_t start = static_cast<std::size_t>(header) + 1;
        if (bytes.size() < start + std::size_t{3} * width * height) return std::nullopt;
        Shot shot;
        shot.width = width;
        shot.height = height;
        shot.pixels.resize(static_cast<std::size_t>(width) * height);
        for (std::size_t i = 0; i < shot.pixels.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + start + 3 * i);
            shot.pixels[i] = Rgb{p[0]} << 16 | Rgb{p[1]} << 8 | p[2];
        }
        return shot;
    }

    std::optional<uid_t> user_;
    gid_t group_ = 0;
    std::string runtime_;
    std::string display_;
    std::string command_socket_;
    std::unique_ptr<ChildProcess> compositor_;
};

}  // namespace kav::e2e
