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
#include "host/common/blink.hpp"
#include "host/common/game_thread.hpp"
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

/// True when `a` and `b` show the same picture (their generations aside).
bool same_picture(const Snapshot& a, const Snapshot& b) {
    return a.width == b.width && a.border == b.border && a.cursor_visible == b.cursor_visible &&
           a.insert_mode == b.insert_mode && a.cursor_row == b.cursor_row &&
           a.cursor_column == b.cursor_column && a.graphics == b.graphics &&
           a.palette == b.palette && a.cells == b.cells && a.pixels == b.pixels;
}

/// What the console tells the page: a picture that looks different asks for
/// an animation frame (a game that prints the same text again and again
/// while it waits costs no drawing), the speaker and the bell go to Web
/// Audio.
class PageOutput final : public HostOutput {
  public:
    explicit PageOutput(BrowserAudio& audio) : audio_(audio) {}
    void attach(const Console& console) { console_ = &console; }

    void screen_changed() override {
        Snapshot latest = console_->snapshot();
        if (same_picture(latest, latest_)) return;
        latest_ = std::move(latest);
        kav_request_frame();
    }
    void speaker(Micros at, std::uint16_t frequency) override { audio_.speaker(at, frequency); }
    void bell() override { audio_.bell(); }

    /// The picture to draw.
    const Snapshot& latest() const { return latest_; }

  private:
    BrowserAudio& audio_;
    const Console* console_ = nullptr;
    Snapshot latest_;
};

}  // namespace

/// Everything the page's events reach: the console, the sound and the picture.
class WebHost {
  public:
    WebHost() : audio_(clock_), output_(audio_), console_(clock_, output_) {
        output_.attach(console_);
    }

    Console& console() { return console_; }
    BrowserClock& clock() { return clock_; }
    BrowserAudio& audio() { return audio_; }

    /// Draws the latest picture into a canvas of `width` x `height` device
    /// pixels; returns the milliseconds until the picture next changes by
    /// itself (a blink), or -1.
    double draw(int width, int height) {
        const Snapshot& shown = output_.latest();
        const Micros elapsed = clock_.now() - started_;
        const host::BlinkPhase phase = host::blink_phase_at(elapsed);
        host::render_picture(shown, phase, glyph_table(), picture_);
        rgba_.resize(picture_.pixels.size());
        for (std::size_t i = 0; i < picture_.pixels.size(); ++i) {
            const host::Rgb c = picture_.pixels[i];
            rgba_[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
        }
        const host::Rect place = host::picture_rect(width, height);
        kav_present(rgba_.data(), picture_.width, picture_.height, picture_.border, place.x,
                    place.y, place.w, place.h);
        const host::BlinkPhase parts = host::blinking_parts(shown, glyph_table());
        if (!parts.text_on && !parts.cursor_on) return -1;
        return static_cast<double>(host::next_blink_change(elapsed, parts) - elapsed) / 1000.0;
    }

  private:
    BrowserClock clock_;
    BrowserAudio audio_;
    PageOutput output_;
    Console console_;
    Micros started_ = clock_.now();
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
    auto& web = *static_cast<kav::web::WebHost*>(host);
    const kav::web::KeyResult result =
        kav::web::key_down(code, static_cast<char32_t>(typed), static_cast<unsigned>(modifiers));
    for (const kav::KeyEvent& key : result.presses) web.console().press_key(key);
    return static_cast<int>(result.use);
}

/// An animation frame: see WebHost::draw.
EMSCRIPTEN_KEEPALIVE double kav_web_draw(void* host, int width, int height) {
    return static_cast<kav::web::WebHost*>(host)->draw(width, height);
}

/// The sound's timer: 1 while sound plays (ask again soon), 0 when done.
EMSCRIPTEN_KEEPALIVE int kav_web_audio_pump(void* host) {
    return static_cast<kav::web::WebHost*>(host)->audio().pump() ? 1 : 0;
}
}

namespace kav {

int run_in_browser(const host::Game& game) {
    web::WebHost page;
    web::kav_attach(&page);
    const host::GameEnd end = host::play_to_end(game, page.console());
    web::kav_ended(end.status, end.message.c_str());
    return end.status;
}

}  // namespace kav
