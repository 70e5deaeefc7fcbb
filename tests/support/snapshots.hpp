#pragma once

#include <cstddef>
#include <cstdint>

#include "console/snapshot.hpp"

namespace kav::test {

/// A text screen of `width` columns, every cell blank, for the hosts' pure
/// renderers.
inline Snapshot text_snapshot(int width) {
    Snapshot snapshot;
    snapshot.width = width;
    snapshot.cells.assign(static_cast<std::size_t>(screen_rows) * width, Cell{});
    return snapshot;
}

/// Puts one character with its attribute at row, column (from 1).
inline void put(Snapshot& snapshot, int row, int column, std::uint8_t character,
                std::uint8_t attribute) {
    snapshot.cells[static_cast<std::size_t>(row - 1) * snapshot.width + (column - 1)] = {character,
                                                                                         attribute};
}

}  // namespace kav::test
