#include "host/terminal/session/terminfo.hpp"

#if KAV_HAVE_TERMINFO
// term.h defines many short macros; it stays inside this file.
#include <curses.h>
#include <term.h>
#endif

namespace kav::terminal {

std::optional<TerminfoEntry> terminfo_entry(const char* term) {
#if KAV_HAVE_TERMINFO
    if (term == nullptr || *term == '\0') return std::nullopt;
    int error = 0;
    // A descriptor that is no terminal keeps setupterm from asking the
    // terminal anything; only the database is read.
    if (setupterm(term, -1, &error) != OK) return std::nullopt;
    TerminfoEntry entry;
    if (const int colours = tigetnum("colors"); colours >= 0) entry.colours = colours;
    // tigetflag gives 1 for a flag that is set, 0 for one absent, -1 for a
    // name that is no flag; Tc is tmux's own name for RGB.
    entry.direct_colour =
        tigetflag("RGB") == 1 || tigetflag("Tc") == 1 || entry.colours.value_or(0) >= (1 << 24);
    // tigetstr gives a null pointer for an absent string and -1 for a name
    // that is no string capability.
    const char* cup = tigetstr("cup");
    entry.cursor_addressing = cup != nullptr && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    return entry;
#else
    (void)term;
    return std::nullopt;
#endif
}

}  // namespace kav::terminal
