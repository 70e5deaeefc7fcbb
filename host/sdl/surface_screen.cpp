/*
 * Keeps the window's surface in step with the snapshots and sends the changed rectangles to the
 * window. For each picture, draw takes the cheapest way open to it: leave a running blink to the
 * server, show pixels the server has, redraw changed cells, or render everything and compare.
 * drawn_, drawn_snapshot_ and drawn_phase_ describe the surface, while window_phase_ is set only
 * when the window is in another phase than the surface. Both drawing paths end in copy, which
 * scales a piece and notes it in rects_ for draw to send.
 */
#include "host/sdl/surface_screen.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/glyphs.hpp"
#include "console/snapshot.hpp"

namespace kav::window {

namespace {

void write_pixel(std::uint8_t* line, int x, int bytes, Uint32 value) {
    std::uint8_t* at = line + static_cast<std::ptrdiff_t>(x) * bytes;
    switch (bytes) {
        case 4:
            std::memcpy(at, &value, 4);
            break;
        case 2: {
            // Narrowed first, so that the low 16 bits are written whatever the byte order of the
            // machine.
            const auto half = static_cast<std::uint16_t>(value);
            std::memcpy(at, &half, 2);
            break;
        }
        default:
            std::memcpy(at, &value, static_cast<std::size_t>(bytes));
            break;
    }
}

}  // namespace

bool SurfaceScreen::draw(const Snapshot& snapshot, host::BlinkPhase phase) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return false;
    // A surface of another size does not hold the earlier picture in its place, so no partial
    // update can build on it.
    const bool whole = whole_ || surface->w != surface_w_ || surface->h != surface_h_;
    surface_w_ = surface->w;
    surface_h_ = surface->h;
    rects_.clear();
    // A snapshot with graphics does not count as the same, even at an equal generation, and so is
    // rendered and compared afresh.
    const bool same_snapshot = !whole && drawn_snapshot_ &&
                               drawn_snapshot_->generation == snapshot.generation &&
                               !snapshot.graphics;
    if (x11_.turning()) {
        // The server turns this snapshot's blink by itself.
        if (same_snapshot) return true;
        // The window shows the turned cells in one phase or the other: they
        // show the surface's again.
        const std::vector<SDL_Rect> turned = x11_.stop_turns();
        const int count = static_cast<int>(turned.size());
        if (count > 0 && !x11_.put(surface, turned.data(), count))
            SDL_UpdateWindowSurfaceRects(window_, turned.data(), count);
        // With the turned cells sent again, window and surface agree, both in drawn_phase_.
        window_phase_.reset();
    }
    const host::BlinkPhase window_phase = window_phase_.value_or(drawn_phase_);
    // A turn the server has the pixels of: nothing to render or send.
    if (same_snapshot && window_phase != phase &&
        x11_.show({snapshot.generation, window_phase, phase})) {
        // With the surface in phase A, a turn to B sets window_phase_ to B; the turn back to A
        // clears it, since the surface is right again.
        if (phase == drawn_phase_)
            window_phase_.reset();
        else
            window_phase_ = phase;
        return true;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    if (window_phase_ && !whole) {
        // The window turned without its surface: the surface catches up
        // first, so that what follows changes the window's own picture.
        draw_cells(surface, *drawn_snapshot_, *window_phase_);
        // The window shows these pixels already, so only the rectangles of the drawing that
        // follows are to be sent.
        rects_.clear();
        drawn_phase_ = *window_phase_;
    }
    window_phase_.reset();
    // Redrawing cells patches drawn_ in place, which needs text on both sides and a picture of the
    // same width and border.
    const bool cells = !whole && drawn_snapshot_ && !snapshot.graphics &&
                       !drawn_snapshot_->graphics && snapshot.width == drawn_snapshot_->width &&
                       snapshot.border == drawn_snapshot_->border;
    if (cells)
        draw_cells(surface, snapshot, phase);
    else
        draw_pixels(surface, snapshot, phase, whole);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // Only the phase turned: the server may hold these pixels already.
    const bool blink_turn = cells && drawn_snapshot_->generation == snapshot.generation;
    const int count = static_cast<int>(rects_.size());
    // The key names the turn from drawn_phase_ to phase, in the same form that show is asked with
    // above. So drawn_phase_ must not take its new value before this call.
    const bool put = count > 0 && (blink_turn ? x11_.put(surface, rects_.data(), count,
                                                         {snapshot.generation, drawn_phase_, phase})
                                              : x11_.put(surface, rects_.data(), count));
    if (count > 0 && !put) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), count);
    // A blink shows the same snapshot again: nothing to copy.
    if (!drawn_snapshot_ || drawn_snapshot_->generation != snapshot.generation)
        drawn_snapshot_ = snapshot;
    drawn_phase_ = phase;
    whole_ = false;
    return true;
}

std::optional<Micros> SurfaceScreen::turn_ahead(const Snapshot& snapshot, host::BlinkPhase parts,
                                                Micros origin, Micros now) {
    // Turns ahead start from what the window shows, so this snapshot must have been drawn and no
    // full redraw may be pending.
    if (whole_ || !drawn_snapshot_ || drawn_snapshot_->generation != snapshot.generation ||
        snapshot.graphics)
        return std::nullopt;
    const bool turning = x11_.turning();
    // This call can itself end the turns, hence the look at turning() before and after it.
    const std::optional<Micros> until = x11_.turn_ahead(snapshot.generation, parts, origin, now);
    // Turns that broke off left the window in either phase.
    if (turning && !x11_.turning()) whole_ = true;
    return until;
}

void SurfaceScreen::draw_pixels(SDL_Surface* surface, const Snapshot& snapshot,
                                host::BlinkPhase phase, bool whole) {
    host::render_picture(snapshot, phase, glyph_table(), picture_);
    // A new size or border also touches pixels outside the changed parts, so it forces a full
    // redraw.
    whole = whole || drawn_.width != picture_.width || drawn_.height != picture_.height ||
            drawn_.border != picture_.border;
    const host::Placing place = host::picture_place(surface->w, surface->h);
    if (whole) {
        const host::Rgb border = picture_.border;
        SDL_FillRect(surface, nullptr,
                     SDL_MapRGB(surface->format, static_cast<Uint8>(border >> 16),
                                static_cast<Uint8>(border >> 8), static_cast<Uint8>(border)));
        copy(surface, picture_, place, 0, 0, picture_.width, picture_.height);
        // copy notes only the picture's place; the border around it was filled too and has to be
        // sent.
        rects_.push_back({0, 0, surface->w, surface->h});
    } else {
        for (const host::Rect& part : host::changed_parts(drawn_, picture_))
            copy(surface, picture_, place, part.x, part.y, part.x + part.w, part.y + part.h);
    }
    // drawn_ now matches the surface. The swap copies no pixels, and the older picture left in
    // picture_ is rendered over next time.
    std::swap(drawn_, picture_);
}

// Needs drawn_ to hold drawn_snapshot_ in drawn_phase_, since only the cells that differ from that
// are rendered into it. When none differ, rects_ stays empty and nothing is sent.
void SurfaceScreen::draw_cells(SDL_Surface* surface, const Snapshot& snapshot,
                               host::BlinkPhase phase) {
    const std::vector<host::CellAt> cells =
        host::changed_cells(*drawn_snapshot_, drawn_phase_, snapshot, phase, glyph_table());
    if (cells.empty()) return;
    // All cells are rendered before any piece is copied, because smooth scaling at a piece's edge
    // can read pixels of the cell beside it.
    for (const host::CellAt& at : cells)
        host::render_cell(snapshot, phase, glyph_table(), at, drawn_);
    // Each run of neighbouring cells in a row as one piece: a blinking word
    // sends its letters, not the row.
    const host::Placing place = host::picture_place(surface->w, surface->h);
    for (const host::Rect& piece : host::cell_pieces(cells))
        copy(surface, drawn_, place, piece.x, piece.y, piece.x + piece.w, piece.y + piece.h);
}

void SurfaceScreen::prepare_taps(const host::Picture& picture, const host::Placing& placing) {
    if (tapped_.x == picture.width && tapped_.y == picture.height && tapped_placing_ == placing)
        return;
    host::scale_taps(picture.width, placing.rect.w, placing.scaling, column_taps_);
    host::scale_taps(picture.height, placing.rect.h, placing.scaling, row_taps_);
    tapped_ = {picture.width, picture.height};
    tapped_placing_ = placing;
}

// Walks the window pixels that the piece reaches and looks up for each the picture pixels it comes
// from. Row and column taps are worked out beforehand, so the loops only fetch and mix colours.
void SurfaceScreen::copy(SDL_Surface* surface, const host::Picture& picture,
                         const host::Placing& placing, int x0, int y0, int x1, int y1) {
    prepare_taps(picture, placing);
    const host::Rect& place = placing.rect;
    const host::Span across = host::reach(x0, x1, picture.width, place.w, placing.scaling);
    const host::Span down = host::reach(y0, y1, picture.height, place.h, placing.scaling);
    const int dx0 = place.x + across.first;
    const int dx1 = place.x + across.last;
    const int dy0 = place.y + down.first;
    const int dy1 = place.y + down.last;
    // In this layout a pixel's value equals the picture's 0xRRGGBB colour, which saves a call of
    // SDL_MapRGB for each pixel.
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
    const int bytes = surface->format->BytesPerPixel;
    const int from_x = std::max(dx0, 0);
    const int to_x = std::min(dx1, surface->w);
    if (to_x <= from_x) return;
    // Taps count from the left edge of the place: if that lies at -10, the first visible column 0
    // uses tap 10.
    const host::Tap* columns = column_taps_.data() + (from_x - place.x);
    const int count = to_x - from_x;
    const std::uint8_t* previous = nullptr;  // the window row drawn with the same tap
    std::optional<host::Tap> previous_tap;
    for (int dy = std::max(dy0, 0); dy < std::min(dy1, surface->h); ++dy) {
        const host::Tap tap = row_taps_[static_cast<std::size_t>(dy - place.y)];
        auto* line = static_cast<std::uint8_t*>(surface->pixels) +
                     static_cast<std::ptrdiff_t>(dy) * surface->pitch;
        std::uint8_t* start = line + static_cast<std::ptrdiff_t>(from_x) * bytes;
        // Enlarged three times by the nearest pixel, a picture row fills three window rows: the
        // first is computed and the other two are copied from it. Before the first row
        // previous_tap is empty and matches nothing.
        if (tap == previous_tap) {
            std::memcpy(start, previous, static_cast<std::size_t>(count) * bytes);
            continue;
        }
        const host::Rgb* from =
            picture.pixels.data() + static_cast<std::size_t>(tap.from) * picture.width;
        if (tap.mix != 0) {
            // The row between two of the picture's, where the columns need it.
            const int first = columns[0].from;
            // One column further than the last tap, because a mixed column also reads its right
            // neighbour; the limit keeps this inside the row.
            const int last = std::min(columns[count - 1].from + 1, picture.width - 1);
            mixed_row_.resize(static_cast<std::size_t>(picture.width));
            for (int x = first; x <= last; ++x)
                mixed_row_[static_cast<std::size_t>(x)] =
                    host::mix_colours(from[x], from[x + picture.width], tap.mix);
            // The mixed row is indexed by picture column like a real one, so the loop below serves
            // both.
            from = mixed_row_.data();
        }
        for (int i = 0; i < count; ++i) {
            const host::Tap column = columns[i];
            // An unmixed column does not touch its right neighbour, which the last column of the
            // picture does not have.
            const host::Rgb rgb =
                column.mix == 0
                    ? from[column.from]
                    : host::mix_colours(from[column.from], from[column.from + 1], column.mix);
            const Uint32 value =
                direct ? rgb
                       : SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                    static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
            write_pixel(line, from_x + i, bytes, value);
        }
        previous = start;
        previous_tap = tap;
    }
    rects_.push_back({dx0, dy0, dx1 - dx0, dy1 - dy0});
}

}  // namespace kav::window
