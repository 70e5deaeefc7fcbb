// The game in a web page: one thread for everything. The game runs until it
// waits; a wait hands the page back to the browser (BrowserClock), whose
// events then call in here: a key press, an animation frame to draw, a timer
// that feeds the sound.
#include "host/web/web_host.hpp"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "host/common/frame_pacer.hpp"
#include "host/common/game_thread.hpp"
#include "host/common/loop_output.hpp"
#include "host/common/picture.hpp"
#include "host/web/browser_audio.hpp"
#include "host/web/browser_clock.hpp"
#include "host/web/key_input.hpp"

namespace kav::web {

namespace {

// clang-format off
EM_JS(void, kav_attach, (void* host), {
    kavPage.attach(host);
});

EM_JS(void, kav_request_frame, (), {
    kavPage.requestFrame();
});

EM_JS(void, kav_present, (const std::uint32_t* rgba, int width, int height, std::uint32_t border,
                          int x, int y, int w, int h), {
    kavPage.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, border,
                    x, y, w, h);
});

EM_JS(void, kav_ended, (int status, const char* message), {
    kavPage.ended(status, UTF8ToString(message));
});
// clang-format on

}  // namespace

/// The page while the game plays. The browser's event loop is the loop: its
/// events call in here between two waits of the game (a key, an animation
/// frame, the sound's timer), and the console's news calls in while the game
/// runs. The parts are those of every host's loop: events, keys, drawing,
/// ending.
class PageLoop {
  public:
    PageLoop()
        : audio_(clock_),
          output_(audio_, [this] { return woken(); }),
          console_(clock_, output_),
          // The browser paces the frames; the blink counts from the start.
          pacer_(0, clock_.now(), clock_.now()) {}

    Console& console() { return console_; }
    BrowserAudio& audio() { return audio_; }

    // --- events ---------------------------------------------------------

    /// The console has news (on the game's stack, between two of its
    /// steps): a picture that looks different asks for an animation frame,
    /// so a game that prints the same text again and again while it waits
    /// costs no drawing.
    bool woken() {
        output_.woken();
        if (!output_.take_picture()) return true;
        Snapshot latest = console_.snapshot();
        if (latest.same_picture(shown_)) return true;
        shown_ = std::move(latest);
        pacer_.set_blinking(host::blinking_parts(shown_, glyph_table()));
        pacer_.picture_changed();
        kav_request_frame();
        return true;
    }

    // --- keys -----------------------------------------------------------

    /// See kav_web_key.
    int key(const char* code, int typed, int modifiers) {
        const KeyResult result =
            key_down(code, static_cast<char32_t>(typed), static_cast<unsigned>(modifiers));
        for (const KeyEvent& key : result.presses) console_.press_key(key);
        return static_cast<int>(result.use);
    }

    // --- drawing --------------------------------------------------------

    /// An animation frame, in a canvas of `width` x `height` device pixels
    /// (a new size has lost what it showed): draws the picture when a frame
    /// is due; returns the milliseconds until the picture next changes by
    /// itself (a blink), or -1.
    double draw(int width, int height) {
        const Micros now = clock_.now();
        if (width != canvas_width_ || height != canvas_height_) {
            canvas_width_ = width;
            canvas_height_ = height;
            pacer_.shown_lost(true);
        }
        if (const auto phase = pacer_.frame(now)) {
            present(*phase);
            pacer_.drawn(now, *phase);
        }
        const auto wake_at = pacer_.wake_at(now);
        if (!wake_at) return -1;
        return static_cast<double>(*wake_at - now) / 1000.0;
    }

    // --- ending ---------------------------------------------------------

    /// Plays `game` to its end and tells the page how it ended.
    int play(const host::Game& game) {
        const host::GameEnd end = host::play_to_end(game, console_);
        kav_ended(end.status, end.message.c_str());
        return end.status;
    }

  private:
    void present(host::BlinkPhase phase) {
        host::render_picture(shown_, phase, glyph_table(), picture_);
        rgba_.resize(picture_.pixels.size());
        for (std::size_t i = 0; i < picture_.pixels.size(); ++i) {
            const host::Rgb c = picture_.pixels[i];
            rgba_[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
        const host::Rect place = host::picture_rect(canvas_width_, canvas_height_);
        kav_present(rgba_.data(), picture_.width, picture_.height, picture_.border, place.x,
                    place.y, place.w, place.h);
    }

    BrowserClock clock_;
    BrowserAudio audio_;
    host::LoopOutput output_;
    Console console_;
    Snapshot shown_;
    host::FramePacer pacer_;
    int canvas_width_ = 0;
    int canvas_height_ = 0;
    host::Picture picture_;
    std::vector<std::uint32_t> rgba_;
};

}  // namespace kav::web

extern "C" {

/// A key went down in the page. `code` is KeyboardEvent.code, `typed` the
/// code point of KeyboardEvent.key when it is one character (else 0),
/// `modifiers` the bits of web::Modifier. Returns what the page does with the
/// browser's own handling of the key (web::KeyUse).
EMSCRIPTEN_KEEPALIVE int kav_web_key(void* host, const char* code, int typed, int modifiers) {
    return static_cast<kav::web::PageLoop*>(host)->key(code, typed, modifiers);
}

/// An animation frame: see PageLoop::draw.
EMSCRIPTEN_KEEPALIVE double kav_web_draw(void* host, int width, int height) {
    return static_cast<kav::web::PageLoop*>(host)->draw(width, height);
}

/// The sound's timer: 1 while sound plays (ask again soon), 0 when done.
EMSCRIPTEN_KEEPALIVE int kav_web_audio_pump(void* host) {
    return static_cast<kav::web::PageLoop*>(host)->audio().pump() ? 1 : 0;
}
}

namespace kav {

int run_in_browser(const host::Game& game) {
    web::PageLoop page;
    web::kav_attach(&page);
    return page.play(game);
}

}  // namespace kav
