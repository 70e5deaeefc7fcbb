#pragma once

#include "console/bytes.hpp"

namespace kav {

/// The number format of the console: a sign place ("-" or a blank), at most
/// seven significant digits, fixed or E form; no trailing blank.
Bytes format_number(float value);

}  // namespace kav
