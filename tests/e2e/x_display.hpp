#pragma once

// A private X server for the end-to-end tests, and a program's window on it
// read back pixel by pixel.
//
// The server is read through XCB, which answers a request about a window
// that has gone with an error value, where Xlib's default handler would end
// the test process. Such an error only means the window is looked for again:
// SDL, for one, replaces its first window while it sets up its renderer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/child_process.hpp"
#include "e2e/test_folder.hpp"

namespace kav::e2e {

using Rgb = std::uint32_t;

/// Whether the GoogleTest test that runs now has failed so far.
inline bool test_failed() {
    return testing::Test::HasFailure();
}

/// A private X server on a free display, chosen by the server itself (so
/// that tests and other users of the machine running at once never clash),
/// and the private desktop of its clients (e2e/test_folder.hpp): their
/// HOME, XDG folders, fonts and session bus.
class XServer {
  public:
    /// A server with one screen of `screen` (WIDTHxHEIGHTxDEPTH); what it
    /// says goes to `log`, or nowhere. Its clients' files are in `folder`,
    /// or in a folder of its own ("x_server_PID" in the tests' output),
    /// which goes with it when the test passed.
    explicit XServer(const std::string& screen = "800x600x24", const std::string& log = "",
                     TestFolder* folder = nullptr) {
        if (!folder) {
            own_folder_ = std::make_unique<TestFolder>("x_server", test_failed);
            folder = own_folder_.get();
        }
        folder_ = folder;
        bus_ = std::make_unique<SessionBus>(*folder_);
        const std::string program = find_program("Xvfb");
        int fds[2];
        if (program.empty() || pipe2(fds, O_CLOEXEC) != 0) return;
        const int out =
            log.empty() ? -1 : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{program, "-displayfd", "3", "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"},
            environment_with({}),
            std::vector<ChildProcess::Descriptor>{{0, -1}, {1, out}, {2, out}, {3, fds[1]}});
        if (out >= 0) close(out);
        close(fds[1]);
        // The server writes its display number once it accepts clients.
        const std::string number = first_line(fds[0]);
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XServer() {
        // The clients' bus and server end before their folder goes; the
        // server asked first, so that it takes its socket and lock file in
        // /tmp with it.
        bus_.reset();
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait_exit(std::chrono::seconds(10));
        }
        kill();
    }
    bool available() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    /// Ends the X server at once, as a crash would; its clients' bus stays.
    /// What a crashed server leaves in /tmp (its socket, its lock file) is
    /// taken away then.
    void kill() {
        if (!server_) return;
        const pid_t pid = server_->pid();
        server_.reset();
        if (name_.empty()) return;
        const std::string number = name_.substr(1);
        const std::string lock = "/tmp/.X" + number + "-lock";
        std::string holder;
        std::getline(std::ifstream(lock), holder);
        if (std::strtol(holder.c_str(), nullptr, 10) != static_cast<long>(pid)) return;
        std::remove(("/tmp/.X11-unix/X" + number).c_str());
        std::remove(lock.c_str());
    }
    /// What a client of this server is started with: its display, its
    /// session bus (without one, a program on a display starts a bus itself,
    /// which would outlive the test) and its private desktop's folders.
    std::vector<std::string> client_environment() const {
        return with({"DISPLAY=" + name_, "DBUS_SESSION_BUS_ADDRESS=" + bus_->address()},
                    folder_->home_environment());
    }
    /// The folder of the clients' files.
    TestFolder& folder() const { return *folder_; }

  private:
    std::unique_ptr<TestFolder> own_folder_;
    TestFolder* folder_ = nullptr;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<SessionBus> bus_;
    std::string name_;
};

struct Shot {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline std::string hex(Rgb colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}

/// A reply of XCB, freed with it; empty when the request failed.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

/// The reply to `cookie`, read with XCB's `read` function for its request.
/// An error in its place is dropped: the caller only sees no reply.
template <typename Reply, typename Cookie>
XReply<Reply> reply(xcb_connection_t* x,
                    Reply* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                    Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply* r = read(x, cookie, &error);
    std::free(error);
    return XReply<Reply>(r, &std::free);
}

/// True when the server accepted the checked request of `cookie`.
inline bool accepted(xcb_connection_t* x, xcb_void_cookie_t cookie) {
    xcb_generic_error_t* error = xcb_request_check(x, cookie);
    std::free(error);
    return error == nullptr;
}

/// Which window a program shows: the one with its process id (_NET_WM_PID,
/// which SDL sets), or with its window class (WM_CLASS, which a terminal
/// takes from its command line; "*" for any window that has a class, where
/// the program is the only one on its server).
struct WindowOf {
    pid_t pid = 0;
    std::string window_class;
};

/// A program's window on an X server, read back pixel by pixel, given the
/// keyboard and asked to close. Errors about a window that went away make it
/// look for the window again.
class ProgramWindow {
  public:
    ProgramWindow(const std::string& display, WindowOf which)
        : which_(std::move(which)),
          x_(xcb_connect(display.c_str(), &screen_number_), &xcb_disconnect) {
        if (xcb_connection_has_error(x_.get())) return;
        const xcb_setup_t* setup = xcb_get_setup(x_.get());
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen_number_ && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return;
        root_ = screens.data->root;
        lsb_first_ = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        pid_atom_ = atom("_NET_WM_PID");
        protocols_atom_ = atom("WM_PROTOCOLS");
        delete_atom_ = atom("WM_DELETE_WINDOW");
    }

    /// True while the connection to the server holds.
    bool connected() const { return root_ != 0 && !xcb_connection_has_error(x_.get()); }

    /// Waits until the program's window is mapped and stays the same window,
    /// while `alive` holds.
    bool find(
        std::chrono::milliseconds timeout,
        const std::function<bool()>& alive = [] { return true; }) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        std::optional<xcb_window_t> before;
        while (connected() && alive() && std::chrono::steady_clock::now() < until) {
            const std::optional<xcb_window_t> now = scan();
            if (now && now == before) {
                window_ = now;
                return true;
            }
            before = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    /// The window's title (WM_NAME); nothing while there is no window.
    std::optional<std::string> title() {
        if (!window_) window_ = scan();
        if (!window_) return std::nullopt;
        xcb_connection_t* x = x_.get();
        const auto name = reply(x, xcb_get_property_reply,
                                xcb_get_property(x, false, *window_, XCB_ATOM_WM_NAME,
                                                 XCB_GET_PROPERTY_TYPE_ANY, 0, 1024));
        if (!name) return std::nullopt;
        return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    }

    /// The window's picture; nothing while there is no window to read.
    std::optional<Shot> capture() {
        if (!window_) window_ = scan();
        if (!window_) return std::nullopt;
        xcb_connection_t* x = x_.get();
        const auto geometry = reply(x, xcb_get_geometry_reply, xcb_get_geometry(x, *window_));
        if (!geometry) return lost();
        const auto image = reply(x, xcb_get_image_reply,
                                 xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, *window_, 0, 0,
                                               geometry->width, geometry->height, ~0U));
        if (!image || geometry->width == 0 || geometry->height == 0) return lost();
        // Depth 24 comes as 32 bits a pixel.
        const std::uint8_t* data = xcb_get_image_data(image.get());
        const auto length = static_cast<std::size_t>(xcb_get_image_data_length(image.get()));
        const std::size_t stride = length / geometry->height;
        if (stride < std::size_t{4} * geometry->width) return lost();
        Shot shot;
        shot.width = geometry->width;
        shot.height = geometry->height;
        shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const std::uint8_t* p = data + y * stride + x * 4;
                shot.pixels[static_cast<std::size_t>(y) * shot.width + x] =
                    lsb_first_ ? Rgb{p[2]} << 16 | Rgb{p[1]} << 8 | p[0]
                               : Rgb{p[1]} << 16 | Rgb{p[2]} << 8 | p[3];
            }
        return shot;
    }

    /// Gives the window the keyboard, so that xdotool's keys reach it.
    bool focus(std::chrono::milliseconds timeout) {
        return until_done(timeout, [this](xcb_window_t window) {
            xcb_connection_t* x = x_.get();
            if (!accepted(x, xcb_set_input_focus_checked(x, XCB_INPUT_FOCUS_PARENT, window,
                                                         XCB_CURRENT_TIME)))
                return false;
            const auto now = reply(x, xcb_get_input_focus_reply, xcb_get_input_focus(x));
            return now && now->focus == window;
        });
    }

    /// Where the window is on the screen and how large: x, y, width, height.
    std::optional<std::array<int, 4>> place(std::chrono::milliseconds timeout) {
        std::optional<std::array<int, 4>> found;
        until_done(timeout, [&](xcb_window_t w) {
            xcb_connection_t* x = x_.get();
            const auto geometry = reply(x, xcb_get_geometry_reply, xcb_get_geometry(x, w));
            const auto at = reply(x, xcb_translate_coordinates_reply,
                                  xcb_translate_coordinates(x, w, root_, 0, 0));
            if (!geometry || !at) return false;
            found = std::array<int, 4>{at->dst_x, at->dst_y, geometry->width, geometry->height};
            return true;
        });
        return found;
    }

    /// Destroys the window, as another client may (a task bar, `xdotool
    /// windowclose`), without asking the program.
    bool destroy(std::chrono::milliseconds timeout) {
        return until_done(timeout, [&](xcb_window_t w) {
            return accepted(x_.get(), xcb_destroy_window_checked(x_.get(), w));
        });
    }

    /// Asks the window to close, as a window manager's close button does.
    bool close(std::chrono::milliseconds timeout) {
        return until_done(timeout, [this](xcb_window_t window) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.window = window;
            event.type = protocols_atom_;
            event.format = 32;
            event.data.data32[0] = delete_atom_;
            event.data.data32[1] = XCB_CURRENT_TIME;
            xcb_connection_t* x = x_.get();
            return accepted(x, xcb_send_event_checked(x, false, window, XCB_EVENT_MASK_NO_EVENT,
                                                      reinterpret_cast<const char*>(&event)));
        });
    }

  private:
    xcb_atom_t atom(const char* name) {
        xcb_connection_t* x = x_.get();
        const auto r =
            reply(x, xcb_intern_atom_reply,
                  xcb_intern_atom(x, false, static_cast<std::uint16_t>(std::strlen(name)), name));
        return r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    std::nullopt_t lost() {
        window_.reset();
        return std::nullopt;
    }

    /// Does `act` on the window until it succeeds, looking for the window
    /// again whenever it fails.
    bool until_done(std::chrono::milliseconds timeout,
                    const std::function<bool(xcb_window_t)>& act) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (connected() && std::chrono::steady_clock::now() < until) {
            if (!window_) window_ = scan();
            if (window_ && act(*window_)) return true;
            lost();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    /// The one viewable window of the program now, if there is one.
    std::optional<xcb_window_t> scan() {
        xcb_connection_t* x = x_.get();
        std::vector<xcb_window_t> found;
        std::vector<xcb_window_t> level{root_};
        while (!level.empty()) {
            // One round trip for each level of the tree: all the requests
            // of a level go out before the first answer is read.
            std::vector<xcb_query_tree_cookie_t> trees;
            for (xcb_window_t w : level) trees.push_back(xcb_query_tree(x, w));
            std::vector<xcb_window_t> next;
            for (xcb_query_tree_cookie_t cookie : trees) {
                const auto tree = reply(x, xcb_query_tree_reply, cookie);
                if (!tree) continue;
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                next.insert(next.end(), children,
                            children + xcb_query_tree_children_length(tree.get()));
            }
            std::vector<xcb_get_property_cookie_t> pids;
            std::vector<xcb_get_property_cookie_t> classes;
            std::vector<xcb_get_window_attributes_cookie_t> attributes;
            for (xcb_window_t w : next) {
                pids.push_back(xcb_get_property(x, false, w, pid_atom_, XCB_ATOM_CARDINAL, 0, 1));
                classes.push_back(
                    xcb_get_property(x, false, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64));
                attributes.push_back(xcb_get_window_attributes(x, w));
            }
            for (std::size_t i = 0; i < next.size(); ++i) {
                const auto pid = reply(x, xcb_get_property_reply, pids[i]);
                const auto names = reply(x, xcb_get_property_reply, classes[i]);
                const auto a = reply(x, xcb_get_window_attributes_reply, attributes[i]);
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && pid && names &&
                    matches(*pid, *names))
                    found.push_back(next[i]);
            }
            level = std::move(next);
        }
        if (found.size() != 1) return std::nullopt;
        return found.front();
    }

    /// Whether a window with these _NET_WM_PID and WM_CLASS properties is
    /// the program's.
    bool matches(xcb_get_property_reply_t& pid, xcb_get_property_reply_t& names) const {
        if (which_.pid > 0) {
            if (xcb_get_property_value_length(&pid) != 4) return false;
            std::uint32_t value = 0;
            std::memcpy(&value, xcb_get_property_value(&pid), sizeof value);
            if (value != static_cast<std::uint32_t>(which_.pid)) return false;
        }
        if (which_.window_class == "*") return xcb_get_property_value_length(&names) > 0;
        if (!which_.window_class.empty()) {
            // WM_CLASS holds the instance name and the class, each ended by a 0.
            const auto* text = static_cast<const char*>(xcb_get_property_value(&names));
            const std::string value(
                text, static_cast<std::size_t>(xcb_get_property_value_length(&names)));
            const std::size_t end_of_name = value.find('\0');
            if (end_of_name == std::string::npos) return false;
            std::string window_class = value.substr(end_of_name + 1);
            if (!window_class.empty() && window_class.back() == '\0') window_class.pop_back();
            if (window_class != which_.window_class) return false;
        }
        return true;
    }

    WindowOf which_;
    int screen_number_ = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x_;
    xcb_window_t root_ = 0;
    bool lsb_first_ = true;
    xcb_atom_t pid_atom_ = XCB_ATOM_NONE;
    xcb_atom_t protocols_atom_ = XCB_ATOM_NONE;
    xcb_atom_t delete_atom_ = XCB_ATOM_NONE;
    std::optional<xcb_window_t> window_;
};

/// Sends keys to the window that has the keyboard on `display` with xdotool
/// (`arguments` after its name, e.g. {"key", "--delay", "40", "F2"}); how
/// xdotool ended, or nothing if it did not within x_patience.
inline std::optional<Ended> xdotool(const std::string& display,
                                    const std::vector<std::string>& arguments) {
    std::vector<std::string> args{find_program("xdotool")};
    args.insert(args.end(), arguments.begin(), arguments.end());
    ChildProcess sender(args, environment_with({"DISPLAY=" + display}));
    if (!sender.started()) return std::nullopt;
    return sender.wait_exit(x_patience);
}

/// X key names (as xdotool knows them) apart, from a list with spaces.
inline std::vector<std::string> key_names(const std::string& names) {
    std::vector<std::string> result;
    std::stringstream words(names);
    for (std::string name; words >> name;) result.push_back(name);
    return result;
}

}  // namespace kav::e2e
