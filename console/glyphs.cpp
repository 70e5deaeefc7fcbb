// Placeholder: the 8 x 8 glyph table.
#include "console/glyphs.hpp"

namespace kav {

const std::array<Glyph, 256>& glyph_table() {
    static const std::array<Glyph, 256> table{};
    return table;
}

}  // namespace kav
