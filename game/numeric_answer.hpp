#pragma once

#include <cstdint>

#include "console/bytes.hpp"

namespace kav {

/// The value of an answer that the numeric answer check accepted: one to
/// eight decimal digits, leading zeros allowed, so at most 99999999. Only
/// the leading digits count, as a number reader that stops at the first
/// character that is not a digit.
inline std::int32_t answer_value(const Bytes& answer) {
    std::int32_t value = 0;
    for (char c : answer) {
        if (c < '0' || c > '9' || value > 99'999'999) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace kav
