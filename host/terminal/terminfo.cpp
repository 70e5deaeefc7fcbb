#include "host/terminal/terminfo.hpp"

#if KAV_HAVE_TERMINFO
// term.h defines many short macros; it stays inside this file.
#include <curses.h>
#include <term.h>
#endif

namespace kav::terminal {

std::optional<int> terminfo_colours(const char* term) {
#if KAV_HAVE_TERMINFO
    if (term == nullptr || *term == '\0') return std::nullopt;
    int error = 0;
    // A descriptor that is no terminal keeps setupterm from asking the
    // terminal anything; only the database is read.
    if (setupterm(term, -1, &error) != OK) return std::nullopt;
    const int colours = tigetnum("colors");
    del_curterm(cur_term);
    if (colours < 0) return std::nullopt;
    return colours;
#else
    (void)term;
    return std::nullopt;
#endif
}

}  // namespace kav::terminal
