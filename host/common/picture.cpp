/*
 * Turns a console snapshot into a picture with one pixel per glyph dot, finds which parts of it
 * changed, and works out how it sits in a window. A full drawing lays down the text or graphics
 * first and the cursor over it; `render_cell` keeps the same order for one cell, so a picture
 * patched with the cells from `changed_cells` matches a fresh one. `changed_cells` compares
 * snapshots, and `cell_pieces` turns its cells into rectangles, while `changed_parts` compares
 * finished pixels. For the window, `picture_place` picks a rectangle and a scaling; `scale_taps`
 * and `reach` must both be given that scaling, or the window pixels redrawn would not match those
 * that read the changed ones.
 */
#include "host/common/picture.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace kav::host {

namespace {

constexpr int glyph_size = 8;

/// Glyph rows the cursor covers: the bottom line in overwrite mode, the
/// lower half of the cell in insert mode.
int cursor_top_row(bool insert_mode) {
    // Drawing runs from this row down to row 7, so insert mode covers rows 4 to 7 and overwrite
    // mode row 7 alone.
    return insert_mode ? glyph_size / 2 : glyph_size - 1;
}

Cell cell_of(const Snapshot& snapshot, int row, int column) {
    // Cells lie row by row, so row 2, column 3 of an 80-column screen is index 163. An index past
    // the stored cells gives a default cell, so a snapshot with too few cells can still be drawn.
    const std::size_t index = static_cast<std::size_t>(row) * snapshot.width + column;
    return index < snapshot.cells.size() ? snapshot.cells[index] : Cell{};
}

void draw_cell(const Snapshot& snapshot, BlinkPhase phase, const std::array<Glyph, 256>& glyphs,
               int row, int column, Picture& out) {
    const Cell cell = cell_of(snapshot, row, column);
    const Rgb background = pc_colour(cell.background());
    const bool hidden = cell.blinks() && !phase.text_on;
    // A blinking cell in its off half is drawn with its background as ink: the glyph vanishes but
    // the cell's background stays.
    const Rgb foreground = hidden ? background : pc_colour(cell.foreground());
    const Glyph& glyph = glyphs[cell.character];
    for (int y = 0; y < glyph_size; ++y) {
        Rgb* line = &out.pixels[static_cast<std::size_t>(row * glyph_size + y) * out.width +
                                column * glyph_size];
        for (int x = 0; x < glyph_size; ++x)
            line[x] = (glyph[y] & (0x80 >> x)) != 0 ? foreground : background;
    }
}

int text_columns(const Snapshot& snapshot, const Picture& out) {
    // The smaller of what the picture holds and what the snapshot has, so that drawing never runs
    // past a line's end. A negative width counts as no columns.
    return std::min(out.width / glyph_size, std::max(snapshot.width, 0));
}

void draw_text(const Snapshot& snapshot, BlinkPhase phase, const std::array<Glyph, 256>& glyphs,
               Picture& out) {
    const int columns = text_columns(snapshot, out);
    for (int row = 0; row < screen_rows; ++row)
        for (int column = 0; column < columns; ++column)
            draw_cell(snapshot, phase, glyphs, row, column, out);
}

void draw_graphics(const Snapshot& snapshot, Picture& out) {
    std::array<Rgb, 4> shown{};
    for (std::size_t i = 0; i < shown.size(); ++i) shown[i] = pc_colour(snapshot.palette[i]);
    // The snapshot may hold fewer or more pixels than the picture: extra ones are dropped, and the
    // missing rest is filled with palette entry 0 below.
    const std::size_t count = std::min(snapshot.pixels.size(), out.pixels.size());
    for (std::size_t i = 0; i < count; ++i) out.pixels[i] = shown[snapshot.pixels[i] & 0x03];
    std::fill(out.pixels.begin() + static_cast<std::ptrdiff_t>(count), out.pixels.end(), shown[0]);
}

/// The cursor's cell, from 0.
CellAt cursor_cell(const Snapshot& snapshot, const Picture& out) {
    // The snapshot counts the cursor from 1, and a position off the screen is pulled to the
    // nearest edge cell. The picture must be at least one cell wide, since `std::clamp` needs an
    // upper bound no lower than its lower one.
    const int columns = out.width / glyph_size;
    return {std::clamp(snapshot.cursor_row, 1, screen_rows) - 1,
            std::clamp(snapshot.cursor_column, 1, columns) - 1};
}

void draw_cursor(const Snapshot& snapshot, Picture& out) {
    const auto [row, column] = cursor_cell(snapshot, out);
    Rgb ink = pc_colour(snapshot.palette[3]);
    // On the text screen the cursor takes its cell's own foreground, whatever the blink phase, so
    // it still shows while a blinking glyph under it is hidden.
    if (!snapshot.graphics) ink = pc_colour(cell_of(snapshot, row, column).foreground());
    for (int y = cursor_top_row(snapshot.insert_mode); y < glyph_size; ++y) {
        Rgb* line = &out.pixels[static_cast<std::size_t>(row * glyph_size + y) * out.width +
                                column * glyph_size];
        std::fill(line, line + glyph_size, ink);
    }
}

/// True when `cell` looks different in the two halves of the blink.
bool blink_shows(const Cell& cell, const std::array<Glyph, 256>& glyphs) {
    // Ink in the background's colour, or a glyph without lit pixels, looks the same in both
    // halves, so such a cell needs no redrawing when the phase turns.
    if (!cell.blinks() || cell.foreground() == cell.background()) return false;
    const Glyph& glyph = glyphs[cell.character];
    return std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits != 0; });
}

bool shows_cursor(const Snapshot& snapshot, BlinkPhase phase) {
    return snapshot.cursor_visible && phase.cursor_on;
}

}  // namespace

void render_picture(const Snapshot& snapshot, BlinkPhase phase,
                    const std::array<Glyph, 256>& glyphs, Picture& out) {
    const bool wide = !snapshot.graphics && snapshot.width == 80;
    out.width = wide ? 640 : graphics_width;
    out.height = graphics_height;
    // Sized before any drawing, because the functions below index straight into the pixels.
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    out.border = pc_colour(snapshot.border);
    if (snapshot.graphics)
        draw_graphics(snapshot, out);
    else
        draw_text(snapshot, phase, glyphs, out);
    if (shows_cursor(snapshot, phase)) draw_cursor(snapshot, out);
}

std::vector<CellAt> changed_cells(const Snapshot& before, BlinkPhase before_phase,
                                  const Snapshot& after, BlinkPhase after_phase,
                                  const std::array<Glyph, 256>& glyphs) {
    std::vector<CellAt> changed;
    const int columns = std::max(after.width, 0);
    const bool text_turned = before_phase.text_on != after_phase.text_on;
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const Cell was = cell_of(before, row, column);
            const Cell now = cell_of(after, row, column);
            // Testing `now` alone is enough for the blink: when the two cells differ, the first
            // test has already taken them.
            if (!(was == now) || (text_turned && blink_shows(now, glyphs)))
                changed.push_back({row, column});
        }
    }
    // Position and shape count only while the cursor shows; one that is hidden in both pictures
    // may move without causing a redraw.
    const bool cursor_same =
        shows_cursor(before, before_phase) == shows_cursor(after, after_phase) &&
        (!shows_cursor(after, after_phase) ||
         (before.cursor_row == after.cursor_row && before.cursor_column == after.cursor_column &&
          before.insert_mode == after.insert_mode));
    if (!cursor_same) {
        // Only the width of this picture is used, to limit the cursor's column; it needs no
        // pixels.
        const Picture frame{after.width * glyph_size, graphics_height, {}, 0};
        for (const Snapshot* snapshot : {&before, &after}) {
            const CellAt at = cursor_cell(*snapshot, frame);
            // Keeps each cell in the list once: a cursor that merely turned on or off has the same
            // cell before and after, and its cell may already be there for a changed character.
            if (std::none_of(changed.begin(), changed.end(), [&](const CellAt& c) {
                    return c.row == at.row && c.column == at.column;
                }))
                changed.push_back(at);
        }
    }
    return changed;
}

void render_cell(const Snapshot& snapshot, BlinkPhase phase, const std::array<Glyph, 256>& glyphs,
                 CellAt at, Picture& out) {
    // `draw_cell` writes without checks, so a cell outside the picture or the snapshot's columns
    // is dropped here.
    if (at.row < 0 || at.row >= screen_rows || at.column < 0 ||
        at.column >= text_columns(snapshot, out))
        return;
    draw_cell(snapshot, phase, glyphs, at.row, at.column, out);
    if (!shows_cursor(snapshot, phase)) return;
    // Drawing the cell has painted over the cursor's rows, so the cursor must be put back if this
    // is its cell.
    const CellAt cursor = cursor_cell(snapshot, out);
    if (cursor.row == at.row && cursor.column == at.column) draw_cursor(snapshot, out);
}

Picture render_picture(const Snapshot& snapshot, BlinkPhase phase) {
    Picture picture;
    render_picture(snapshot, phase, glyph_table(), picture);
    return picture;
}

BlinkPhase blinking_parts(const Snapshot& snapshot, const std::array<Glyph, 256>& glyphs) {
    BlinkPhase parts{false, snapshot.cursor_visible};
    if (snapshot.graphics) return parts;
    parts.text_on = std::any_of(snapshot.cells.begin(), snapshot.cells.end(),
                                [&](const Cell& cell) { return blink_shows(cell, glyphs); });
    return parts;
}

std::vector<Rect> changed_parts(const Picture& before, const Picture& after) {
    if (before.width != after.width || before.height != after.height)
        return {Rect{0, 0, after.width, after.height}};
    std::vector<Rect> parts;
    for (int y0 = 0; y0 < after.height; y0 += 8) {
        const int y1 = std::min(y0 + 8, after.height);
        // Starting values that no pixel can have: if the band has no difference, `x1` stays below
        // `x0` and no part is added. Changes at columns 10 and 20 give x = 10 and a width of 11.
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

std::vector<Rect> cell_pieces(std::vector<CellAt> cells) {
    // Runs are found by comparing each cell with the one before it, so neighbours must stand next
    // to each other first.
    std::sort(cells.begin(), cells.end(), [](const CellAt& a, const CellAt& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    std::vector<Rect> pieces;
    for (std::size_t i = 0; i < cells.size();) {
        std::size_t j = i + 1;
        // Columns 5, 6 and 8 of row 2 give two pieces: x = 40, 16 wide, and x = 64, 8 wide, both
        // at y = 16. A cell listed twice ends the run and starts another piece.
        while (j < cells.size() && cells[j].row == cells[i].row &&
               cells[j].column == cells[j - 1].column + 1)
            ++j;
        pieces.push_back({cells[i].column * glyph_size, cells[i].row * glyph_size,
                          (cells[j - 1].column + 1 - cells[i].column) * glyph_size, glyph_size});
        i = j;
    }
    return pieces;
}

Placing picture_place(int window_w, int window_h) {
    if (window_w <= 0 || window_h <= 0) return {};
    int w = std::min(window_w * 8 / 9, window_h * picture_unit_width / picture_unit_height);
    // The nearest whole step, if it is near enough and fits.
    const int step = (w + picture_unit_width / 2) / picture_unit_width;
    const int step_w = picture_unit_width * step;
    // The last test is the 5% limit in whole numbers. A 700 x 500 window gives w = 622; that is 18
    // short of 640, and 18 * 20 = 360 is within 640, so the picture grows to 640 x 480, taking a
    // little of the side frame. A 1000 x 700 window gives 888, too far from 640, and stays 888 x
    // 666.
    const bool whole = step >= 1 && step_w <= window_w && picture_unit_height * step <= window_h &&
                       std::abs(w - step_w) * 20 <= step_w;
    if (whole) w = step_w;
    w = std::max(w, 1);
    const int h = std::max(w * picture_unit_height / picture_unit_width, 1);
    return {{(window_w - w) / 2, (window_h - h) / 2, w, h},
            whole ? Scaling::nearest : Scaling::sharp_smooth};
}

Rect picture_rect(int window_w, int window_h) {
    return picture_place(window_w, window_h).rect;
}

void scale_taps(int source, int target, Scaling scaling, std::vector<Tap>& out) {
    out.resize(static_cast<std::size_t>(std::max(target, 0)));
    if (source <= 0 || target <= 0) return;
    // 64 bits, so that the products below do not overflow an int.
    const std::int64_t s = source;
    const std::int64_t t = target;
    if (scaling == Scaling::nearest) {
        for (std::int64_t d = 0; d < t; ++d)
            out[static_cast<std::size_t>(d)] = {static_cast<int>(d * s / t), 0};
        return;
    }
    // The picture first scaled up by `n`, the next whole step, then sampled
    // between its pixels at each window pixel's centre: at (2d + 1) s n / 2t
    // - 1/2 of the larger picture's pixels, `at / 2t` here.
    const std::int64_t n = (t + s - 1) / s;
    for (std::int64_t d = 0; d < t; ++d) {
        // With 2 picture pixels on 3 window pixels, n is 2 and `at` is 1, 9 and 17, in sixths of a
        // larger pixel. The taps come out as pixel 0 alone, pixel 0 with 128/256 of pixel 1, and
        // pixel 1 alone.
        const std::int64_t at = (2 * d + 1) * s * n - t;
        const std::int64_t before = at >= 0 ? at / (2 * t) : -1;  // the larger pixel left of it
        const std::int64_t part = at - before * 2 * t;            // and how far past its centre
        const std::int64_t a = std::clamp<std::int64_t>(before, 0, s * n - 1) / n;
        // Dividing by `n` leads from the larger picture back to the source pixel. At the right end
        // `before + 1` can be one past the last larger pixel, so it is held inside.
        const std::int64_t b = std::clamp<std::int64_t>(before + 1, 0, s * n - 1) / n;
        // When both neighbours are copies of one source pixel there is nothing to mix, which keeps
        // the insides sharp. Otherwise `part` is rounded to the nearest 256th.
        int mix = a == b ? 0 : static_cast<int>((part * 256 + t) / (2 * t));
        std::int64_t from = a;
        // Rounding can reach a full 256 on targets of 256 pixels or more; that is the next pixel
        // alone, so `mix` stays within 0 to 255.
        if (mix >= 256) {
            from = b;
            mix = 0;
        }
        out[static_cast<std::size_t>(d)] = {static_cast<int>(from), mix};
    }
}

Span reach(int from, int to, int source, int target, Scaling scaling) {
    if (source <= 0 || target <= 0) return {};
    // The first window pixel whose nearest picture pixel is at or past `at`.
    const auto edge = [&](int at) {
        // Rounds up, the inverse of the rounding down in `scale_taps`: with 320 pixels on 640,
        // picture pixel 10 starts at window pixel 20.
        return static_cast<int>((static_cast<std::int64_t>(at) * target + source - 1) / source);
    };
    // A mixed pixel also takes from the picture pixel after its nearest.
    const int before = scaling == Scaling::nearest ? 0 : 1;
    // With 2 pixels on 3 and smooth edges, a change of pixel 1 gives [1, 3): window pixel 1
    // belongs to pixel 0 but mixes in pixel 1. The limits keep the span inside the target.
    return {std::max(edge(from) - before, 0), std::min(edge(to), target)};
}

}  // namespace kav::host
