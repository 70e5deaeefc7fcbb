#pragma once

#include <array>

#include "console/console.hpp"

namespace kav {

/// The free texts of the title screen; each fits between its start column
/// and column 80.
namespace title_text {
inline constexpr const char* credit = "Un gioco scritto dagli autori di Kavalorium";
inline constexpr const char* rights = "Diritti d'autore (C) degli autori di Kavalorium";
// 0x8A is the e with grave accent in code page 437.
inline constexpr const char* download =
    "Il codice sorgente completo \x8A distribuito insieme al programma.";
inline constexpr const char* licence_1 =
    "Questo programma \x8A software libero, distribuito secondo la licenza MIT.";
inline constexpr const char* licence_2 =
    "Puoi usarlo, copiarlo, modificarlo e ridistribuirlo: vedi il file LICENSE.";
inline constexpr const char* prompt = "Premi un tasto per iniziare.";
}  // namespace title_text

/// The five rows of the banner, blanks and full blocks (0xDB) spelling the
/// game's name in large letters; each starts in column 1.
const std::array<Bytes, 5>& title_banner();

/// Draws the title screen on the 80-column text screen; the cursor ends in
/// row 24, column 1.
void draw_title_screen(Console& console);

}  // namespace kav
