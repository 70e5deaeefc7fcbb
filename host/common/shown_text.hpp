#pragma once

#include <string>
#include <string_view>

namespace kav::host {

/// `text` (from the environment, the command line, a library's message) as
/// it can be shown on a terminal without driving it: UTF-8 as it is, but
/// every byte of a C0 or C1 control, Delete or a byte that is no UTF-8, and
/// each character of `also`, written as \xNN.
std::string shown_text(std::string_view text, std::string_view also = {});

}  // namespace kav::host
