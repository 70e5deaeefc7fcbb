#pragma once

#include <cstddef>
#include <string>

#include "console/bytes.hpp"

namespace kav {

/// The number format of the console: a sign place ("-" or a blank), at most
/// seven significant digits, fixed or E form; no trailing blank.
Bytes format_number(float value);

/// The first `count` significant decimal digits of `magnitude` (> 0,
/// finite) as its exact decimal expansion has them, cut off, not rounded
/// (zeros past its last digit), and the decimal exponent of the first one.
struct LeadingDigits {
    std::string digits;
    int exponent = 0;
};
LeadingDigits leading_digits(float magnitude, std::size_t count);

}  // namespace kav
