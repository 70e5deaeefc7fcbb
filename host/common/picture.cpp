#include "host/common/picture.hpp"

#include <algorithm>
#include <cstdint>

namespace kav::host {

namespace {

constexpr int glyph_size = 8;

/// Glyph rows the cursor covers: the bottom line in overwrite mode, the
/// lower half of the cell in insert mode.
int cursor_top_row(bool insert_mode) {
    return insert_mode ? glyph_size / 2 : glyph_size - 1;
}

void draw_text(const Snapshot& snapshot, BlinkPhase phase, const std::array<Glyph, 256>& glyphs,
               Picture& out) {
    const int columns = std::min(out.width / glyph_size, std::max(snapshot.width, 0));
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = static_cast<std::size_t>(row) * snapshot.width + column;
            const Cell cell = index < snapshot.cells.size() ? snapshot.cells[index] : Cell{};
            const Rgb background = pc_colour(cell.background());
            const bool hidden = cell.blinks() && !phase.text_on;
            const Rgb foreground = hidden ? background : pc_colour(cell.foreground());
            const Glyph& glyph = glyphs[cell.character];
            for (int y = 0; y < glyph_size; ++y) {
                Rgb* line = &out.pixels[static_cast<std::size_t>(row * glyph_size + y) * out.width +
                                        column * glyph_size];
                for (int x = 0; x < glyph_size; ++x)
                    line[x] = (glyph[y] & (0x80 >> x)) != 0 ? foreground : background;
            }
        }
    }
}

void draw_graphics(const Snapshot& snapshot, Picture& out) {
    std::array<Rgb, 4> shown{};
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = pc_colour(snapshot.palette[i]);
    const std::size_t count = std::min(snapshot.pixels.size(), out.pixels.size());
    for (std::size_t i = 0; i < count; ++i) out.pixels[i] = shown[snapshot.pixels[i] & 0x03];
    std::fill(out.pixels.begin() + static_cast<std::ptrdiff_t>(count), out.pixels.end(), shown[0]);
}

void draw_cursor(const Snapshot& snapshot, Picture& out) {
    const int columns = out.width / glyph_size;
    const int row = std::clamp(snapshot.cursor_row, 1, screen_rows) - 1;
    const int column = std::clamp(snapshot.cursor_column, 1, columns) - 1;
    Rgb ink = pc_colour(snapshot.palette[3]);
    if (!snapshot.graphics) {
        const std::size_t index = static_cast<std::size_t>(row) * snapshot.width + column;
        const Cell cell = index < snapshot.cells.size() ? snapshot.cells[index] : Cell{};
        ink = pc_colour(cell.foreground());
    }
    for (int y = cursor_top_row(snapshot.insert_mode); y < glyph_size; ++y) {
        Rgb* line = &out.pixels[static_cast<std::size_t>(row * glyph_size + y) * out.width +
                                column * glyph_size];
        std::fill(line, line + glyph_size, ink);
    }
}

}  // namespace

void render_picture(const Snapshot& snapshot, BlinkPhase phase,
                    const std::array<Glyph, 256>& glyphs, Picture& out) {
    const bool wide = !snapshot.graphics && snapshot.width == 80;
    out.width = wide ? 640 : graphics_width;
    out.height = graphics_height;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    out.border = pc_colour(snapshot.border);
    if (snapshot.graphics)
        draw_graphics(snapshot, out);
    else
        draw_text(snapshot, phase, glyphs, out);
    if (snapshot.cursor_visible && phase.cursor_on) draw_cursor(snapshot, out);
}

Picture render_picture(const Snapshot& snapshot, BlinkPhase phase) {
    Picture picture;
    render_picture(snapshot, phase, glyph_table(), picture);
    return picture;
}

BlinkPhase blinking_parts(const Snapshot& snapshot, const std::array<Glyph, 256>& glyphs) {
    BlinkPhase parts{false, snapshot.cursor_visible};
    if (snapshot.graphics) return parts;
    for (const Cell& cell : snapshot.cells) {
        if (!cell.blinks() || cell.foreground() == cell.background()) continue;
        const Glyph& glyph = glyphs[cell.character];
        if (std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits != 0; })) {
            parts.text_on = true;
            break;
        }
    }
    return parts;
}

std::vector<Rect> changed_parts(const Picture& before, const Picture& after) {
    if (before.width != after.width || before.height != after.height)
        return {Rect{0, 0, after.width, after.height}};
    std::vector<Rect> parts;
    for (int y0 = 0; y0 < after.height; y0 += 8) {
        const int y1 = std::min(y0 + 8, after.height);
        int x0 = after.width;
        int x1 = -1;
        for (int y = y0; y < y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * after.width;
            for (int x = 0; x < after.width; ++x) {
                if (after.pixels[row + x] == before.pixels[row + x]) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        }
        if (x1 >= x0) parts.push_back({x0, y0, x1 + 1 - x0, y1 - y0});
    }
    return parts;
}

Rect picture_rect(int window_w, int window_h) {
    if (window_w <= 0 || window_h <= 0) return {};
    const int whole = std::min(window_w / frame_unit_width, window_h / frame_unit_height);
    int w = 0;
    int h = 0;
    if (whole >= 1) {
        w = picture_unit_width * whole;
        h = picture_unit_height * whole;
    } else {
        const int inner_w = window_w * 8 / 9;
        const int inner_h = window_h * 8 / 9;
        w = std::min(inner_w, inner_h * 4 / 3);
        h = w * 3 / 4;
        w = std::max(w, 1);
        h = std::max(h, 1);
    }
    return {(window_w - w) / 2, (window_h - h) / 2, w, h};
}

}  // namespace kav::host
