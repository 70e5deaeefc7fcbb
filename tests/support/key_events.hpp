#pragma once

#include <string>
#include <vector>

#include "console/keys.hpp"

namespace kav::test {

/// Key presses as text, for failure messages.
inline std::string describe(const std::vector<KeyEvent>& keys) {
    std::string out;
    for (const KeyEvent& k : keys)
        out += "{" + std::to_string(k.character) + "," + std::to_string(k.scan_code) + "," +
               std::to_string(k.shift_flags) + (k.extended ? ",ext" : "") + "}";
    return out;
}

inline bool same(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].character != b[i].character || a[i].scan_code != b[i].scan_code ||
            a[i].shift_flags != b[i].shift_flags || a[i].extended != b[i].extended)
            return false;
    return true;
}

}  // namespace kav::test
