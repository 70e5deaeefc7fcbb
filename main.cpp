#include "host/terminal/terminal_host.hpp"

int main() { return kav::run_in_terminal(); }
