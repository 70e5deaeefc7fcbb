// Placeholder: the terminal host.
#include "host/terminal/terminal_host.hpp"

namespace kav {
int run_in_terminal() { return 0; }
}  // namespace kav
