// The game in a web page: one thread for everything. The game runs until it
// waits; a wait hands the page back to the browser (BrowserClock), whose
// events then call in here: a key press, an animation frame to draw, a timer
// that feeds the sound.
#include "host/web/web_host.hpp"

#include <emscripten/emscripten.h>

#include <algorithm>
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
#include "host/common/screen_reader.hpp"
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

// The picture's pixels (`width` x `height`, four bytes each), and the parts
// that changed: x, y, width and height of each, in `count` groups of four.
EM_JS(void, kav_present, (const std::uint32_t* rgba, int width, int height, std::uint32_t border,
                          const int* parts, int count), {
    kavPage.present(HEAPU8, rgba, width, height, border,
                    HEAP32.subarray(parts >> 2, (parts >> 2) + count * 4));
});

EM_JS(void, kav_read, (const char* text), {
    kavPage.read(UTF8ToString(text));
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
        // Every picture is read, also one that only brings a description.
        if (const std::string text = reader_.read(latest); !text.empty()) kav_read(text.c_str());
        if (latest.same_picture(shown_)) return true;
        shown_ = std::move(latest);
        pacer_.set_blinking(host::blinking_parts(shown_, glyph_table()));
        pacer_.picture_changed();
        kav_request_frame();
        return true;
    }

    // --- keys -----------------------------------------------------------

    /// Gives the game the presses of a key it takes (see kav_web_key).
    void press(const KeyResult& result) {
        for (const KeyEvent& key : result.presses) console_.press_key(key);
    }

    // --- drawing --------------------------------------------------------

    /// An animation frame (`whole`: the canvas lost what it showed): when a
    /// frame is due, hands the page the parts of the picture that changed
    /// since it last drew, nothing when none did; returns the milliseconds
    /// until the picture next changes by itself (a blink), or -1.
    double draw(bool whole) {
        const Micros now = clock_.now();
        if (whole) {
            picture_ = {};  // all of it again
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
        // The text cells that look different, where the page shows a text
        // screen of the same width and border; otherwise the whole picture,
        // sent where its pixels changed.
        std::vector<host::Rect> changed;
        if (!picture_.pixels.empty() && !drawn_.graphics && !shown_.graphics &&
            drawn_.width == shown_.width && drawn_.border == shown_.border) {
            const std::vector<host::CellAt> cells =
                host::changed_cells(drawn_, drawn_phase_, shown_, phase, glyph_table());
            for (const host::CellAt& at : cells)
                host::render_cell(shown_, phase, glyph_table(), at, picture_);
            changed = host::cell_pieces(cells);
        } else {
            host::render_picture(shown_, phase, glyph_table(), fresh_);
            // A new border goes with the picture's pixels.
            changed = picture_.border != fresh_.border
                          ? std::vector<host::Rect>{{0, 0, fresh_.width, fresh_.height}}
                          : host::changed_parts(picture_, fresh_);
            std::swap(picture_, fresh_);
        }
        rgba_.resize(picture_.pixels.size());
        parts_.clear();
        for (const host::Rect& part : changed) {
            add_part(part);
            // The page's colours (red first) of the part's pixels.
            for (int y = part.y; y < part.y + part.h; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * picture_.width;
                for (std::size_t i = row + part.x; i < row + part.x + part.w; ++i) {
                    const host::Rgb c = picture_.pixels[i];
                    rgba_[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
                }
            }
        }
        drawn_ = shown_;
        drawn_phase_ = phase;
        if (parts_.empty()) return;
        kav_present(rgba_.data(), picture_.width, picture_.height, picture_.border, parts_.data(),
                    static_cast<int>(parts_.size() / 4));
    }

    /// Adds `part` to the parts the page puts into its canvas. The parts of
    /// one band (the changed cells of one row come in order) go as one that
    /// spans them: the pixels between them are those the canvas already shows
    /// (`rgba_` holds every pixel as last put), and a put costs the browser
    /// far more than its few pixels do (Firefox records each for the process
    /// that draws its canvases): the menu's blinking word was sixteen puts a
    /// turn.
    void add_part(const host::Rect& part) {
        const std::size_t n = parts_.size();
        if (n >= 4 && parts_[n - 3] == part.y && parts_[n - 1] == part.h) {
            const int left = std::min(parts_[n - 4], part.x);
            const int right = std::max(parts_[n - 4] + parts_[n - 2], part.x + part.w);
            parts_[n - 4] = left;
            parts_[n - 2] = right - left;
            return;
        }
        parts_.insert(parts_.end(), {part.x, part.y, part.w, part.h});
    }

    BrowserClock clock_;
    BrowserAudio audio_;
    host::LoopOutput output_;
    Console console_;
    Snapshot shown_;
    host::ScreenReader reader_;
    host::FramePacer pacer_;
    Snapshot drawn_;  // what the page shows, in `drawn_phase_`
    host::BlinkPhase drawn_phase_;
    host::Picture picture_;  // its pixels
    host::Picture fresh_;    // a whole new picture
    std::vector<int> parts_;
    std::vector<std::uint32_t> rgba_;
};

}  // namespace kav::web

extern "C" {

/// A key went down in the page, or one of its own keys was pressed. `code`
/// is KeyboardEvent.code (empty for a character without a key), `typed` the
/// code point of KeyboardEvent.key when it is one character (else 0),
/// `modifiers` the bits of web::Modifier. Gives the game the key when it
/// takes it (and there is a game: `host` may be null) and returns at once
/// what the page does with the browser's own handling of it (web::KeyUse).
EMSCRIPTEN_KEEPALIVE int kav_web_key(void* host, const char* code, int typed, int modifiers) {
    const kav::web::KeyResult result =
        kav::web::key_down(code, static_cast<char32_t>(typed), static_cast<unsigned>(modifiers));
    if (host != nullptr) static_cast<kav::web::PageLoop*>(host)->press(result);
    return static_cast<int>(result.use);
}

/// An animation frame: see PageLoop::draw.
EMSCRIPTEN_KEEPALIVE double kav_web_draw(void* host, int whole) {
    return static_cast<kav::web::PageLoop*>(host)->draw(whole != 0);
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
