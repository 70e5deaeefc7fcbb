#pragma once

// A folder of a test's own under the build folder, and the private desktop
// a program started there lives in: its own HOME and XDG folders (config,
// cache, data, state, runtime), a font configuration that knows only the
// project's test font (DejaVu Sans Mono and DejaVu Sans, package
// fonts-dejavu-core) whatever else the machine has installed, and a session
// bus configuration that starts no service on demand (no desktop portal, no
// document store, no settings daemon): what a program under test finds is
// what the test gave it, and what it writes stays in the build folder.
//
// A socket's whole path has room for some hundred bytes only, which a build
// folder's may take already: the folders sockets are made in (TMPDIR,
// XDG_RUNTIME_DIR, a multiplexer's) are in a short folder of the test's own
// in /tmp instead.
//
// The folders go when their test passed; a failing test keeps them and says
// where they are.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/child_process.hpp"

namespace kav::e2e {

/// How long the server may take to start, and a window to appear or take
/// the keyboard: generous, as sanitizer builds on a busy machine are slow.
/// Getting there sooner is never a failure.
constexpr auto x_patience = std::chrono::seconds(30);

/// The first line a starting server writes to `fd` to say it is ready
/// (without its newline), or "" when none comes within x_patience.
inline std::string first_line(int fd) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + x_patience;
    pollfd pfd{fd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < until && poll(&pfd, 1, 100) >= 0) {
        char c = 0;
        if (!(pfd.revents & (POLLIN | POLLHUP))) continue;
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        line += c;
    }
    return line;
}

/// The folder the tests' folders go in: KAV_TEST_OUTPUT in the environment,
/// else the build's (a compile definition), else the temporary folder.
inline std::string test_output() {
    if (const char* given = std::getenv("KAV_TEST_OUTPUT"); given && *given) return given;
#ifdef KAV_TEST_OUTPUT
    return KAV_TEST_OUTPUT;
#else
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/kavalorium-tests";
#endif
}

class TestFolder {
  public:
    /// The test font's families, each in the styles the terminals use; all
    /// four files are in fonts-dejavu-core.
    static constexpr const char* font_package = "fonts-dejavu-core";

    /// Where the folder is: in the build's test output, or all of it in
    /// the short folder in /tmp (for programs of another user, who may not
    /// reach a build folder under a home folder).
    enum class Place { build, tmp };

    /// A new empty folder `name`_PID under test_output() (or a new folder in
    /// /tmp); `failed` says at its end whether its test failed (and the
    /// folder stays).
    TestFolder(const std::string& name, std::function<bool()> failed, Place place = Place::build)
        : path_(test_output() + "/" + name + "_" + std::to_string(getpid())),
          failed_(std::move(failed)) {
        std::error_code error;
        if (place == Place::tmp) {
            path_ = make_short();
            if (path_.empty()) std::fprintf(stderr, "cannot make a folder in /tmp\n");
            return;
        }
        std::filesystem::remove_all(path_, error);
        std::filesystem::create_directories(path_, error);
        if (error)
            std::fprintf(stderr, "cannot make %s: %s\n", path_.c_str(), error.message().c_str());
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder() {
        if (failed_ && failed_()) {
            std::fprintf(stderr, "The test's files are kept in %s%s%s\n", path_.c_str(),
                         short_.empty() || short_ == path_ ? "" : " and ",
                         short_ == path_ ? "" : short_.c_str());
            return;
        }
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        if (!short_.empty() && short_ != path_) std::filesystem::remove_all(short_, error);
    }

    const std::string& path() const { return path_; }

    /// Makes the private desktop's folders, fonts and bus configuration
    /// (once) and gives the environment of a program in it: HOME, the XDG
    /// folders, TMPDIR and FONTCONFIG_FILE (that one only when the test
    /// font is there: missing_font() says why not); the desktop's own
    /// variables that would lead it elsewhere are removed.
    /// A program that draws no text (`with_font` false) is given no font.
    std::vector<std::string> home_environment(bool with_font = true) {
        if (with_font) make_fonts();
        if (!made_) make();
        std::vector<std::string> environment{"HOME=" + path_ + "/home",
                                             "XDG_CONFIG_HOME=" + path_ + "/home/.config",
                                             "XDG_CACHE_HOME=" + path_ + "/home/.cache",
                                             "XDG_DATA_HOME=" + path_ + "/home/.local/share",
                                             "XDG_STATE_HOME=" + path_ + "/home/.local/state",
                                             "XDG_RUNTIME_DIR=" + short_ + "/run",
                                             "TMPDIR=" + short_ + "/tmp",
                                             "XDG_CONFIG_DIRS",
                                             "XDG_SESSION_TYPE",
                                             "XDG_CURRENT_DESKTOP",
                                             "DESKTOP_SESSION",
                                             "SESSION_MANAGER",
                                             "XAUTHORITY",
                                             "GTK_USE_PORTAL=0"};
        if (!with_font) return environment;
        environment.push_back(missing_font_.empty()
                                  ? "FONTCONFIG_FILE=" + path_ + "/fonts/fonts.conf"
                                  : "FONTCONFIG_FILE");
        return environment;
    }
    /// Why the test font cannot be given ("" when it can).
    const std::string& missing_font() {
        make_fonts();
        return missing_font_;
    }
    /// The short folder in /tmp, for sockets (its run/ is XDG_RUNTIME_DIR,
    /// its tmp/ TMPDIR).
    const std::string& short_folder() {
        if (!made_) make();
        return short_;
    }
    /// The folder of the test font's files (for a terminal that is given
    /// a font folder rather than a family).
    std::string font_folder() const { return path_ + "/fonts"; }
    /// The configuration of a private session bus: dbus-daemon
    /// --config-file with it starts nothing on demand.
    std::string bus_config() {
        if (!made_) make();
        return path_ + "/session-bus.conf";
    }

  private:
    /// The short folder in /tmp, made once; "" when it cannot be.
    std::string make_short() {
        char pattern[] = "/tmp/kav-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return short_;
        short_ = pattern;
        // As a folder of the build: another user's desktop given parts of
        // it can reach them.
        chmod(pattern, 0755);
        return short_;
    }

    void make() {
        made_ = true;
        std::error_code error;
        for (const char* dir : {"/home/.config", "/home/.cache", "/home/.local/share",
                                "/home/.local/state", "/fonts"})
            std::filesystem::create_directories(path_ + dir, error);
        if (short_.empty()) make_short();
        std::filesystem::create_directories(short_ + "/run", error);
        std::filesystem::create_directories(short_ + "/tmp", error);
        std::filesystem::permissions(short_ + "/run", std::filesystem::perms::owner_all, error);
        // The bus's socket in the short folder too: a bus ended by a kill
        // leaves its socket file behind.
        std::filesystem::create_directories(short_ + "/bus", error);
        std::ofstream(path_ + "/session-bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <keep_umask/>\n"
               "  <listen>unix:dir="
            << short_
            << "/bus</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n";
    }

    /// The test font's files, found by the machine's own configuration and
    /// linked into the folder, the only one the private configuration
    /// reads; once.
    void make_fonts() {
        if (!made_) make();
        if (fonts_made_) return;
        fonts_made_ = true;
        std::error_code error;
        // The font's files, found by the machine's own configuration and
        // linked into the folder, the only one the private configuration
        // reads.
        const std::string fc_list = find_program("fc-list");
        if (fc_list.empty()) {
            missing_font_ = "fc-list is not installed (package fontconfig)";
            return;
        }
        for (const char* font : {"DejaVu Sans Mono:style=Book", "DejaVu Sans Mono:style=Bold",
                                 "DejaVu Sans:style=Book", "DejaVu Sans:style=Bold"}) {
            const Finished listed = run_to_end({fc_list, font, "file"}, environment_with({}));
            std::stringstream lines(listed.out);
            std::string file;
            std::getline(lines, file);
            if (const std::size_t colon = file.rfind(':'); colon != std::string::npos)
                file.resize(colon);
            if (file.empty() || access(file.c_str(), R_OK) != 0) {
                missing_font_ = std::string("the test font ") + font +
                                " is not installed (package " + font_package + ")";
                return;
            }
            std::filesystem::create_symlink(
                file, path_ + "/fonts/" + std::filesystem::path(file).filename().string(), error);
        }
        // Every family asked for, the generic ones and any other, comes to
        // one of these.
        std::ofstream(path_ + "/fonts/fonts.conf")
            << "<?xml version=\"1.0\"?>\n"
               "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
               "<fontconfig>\n"
               "  <dir>"
            << path_ << "/fonts</dir>\n  <cachedir>" << path_
            << "/home/.cache/fontconfig</cachedir>\n"
               "  <alias binding=\"same\"><family>monospace</family>"
               "<prefer><family>DejaVu Sans Mono</family></prefer></alias>\n"
               "  <alias binding=\"same\"><family>sans-serif</family>"
               "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
               "  <alias binding=\"same\"><family>serif</family>"
               "<prefer><family>DejaVu Sans</family></prefer></alias>\n"
               "  <match target=\"pattern\"><edit name=\"family\" mode=\"append_last\">"
               "<string>DejaVu Sans Mono</string></edit></match>\n"
               "</fontconfig>\n";
    }

    std::string path_;
    std::function<bool()> failed_;
    bool made_ = false;
    bool fonts_made_ = false;
    std::string short_;
    std::string missing_font_;
};

/// A private session bus of a test folder's programs: a dbus-daemon that
/// ends with this object and starts no service on demand (no desktop
/// portal); where dbus-daemon is missing, an address of no bus, so that
/// the programs have none (and start none: a program on a display without
/// a bus would start one itself, which would outlive the test).
class SessionBus {
  public:
    explicit SessionBus(TestFolder& folder) {
        const std::string program = find_program("dbus-daemon");
        int fds[2];
        if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) return;
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{program, "--config-file=" + folder.bus_config(), "--nofork",
                                     "--nopidfile", "--print-address=3"},
            environment_with({}),
            std::vector<ChildProcess::Descriptor>{{0, -1}, {1, -1}, {2, -1}, {3, fds[1]}});
        close(fds[1]);
        // The bus writes its address once it accepts clients.
        const std::string address = first_line(fds[0]);
        close(fds[0]);
        if (!address.empty()) address_ = address;
    }
    const std::string& address() const { return address_; }

  private:
    std::unique_ptr<ChildProcess> daemon_;
    std::string address_ = "disabled:";
};

}  // namespace kav::e2e
