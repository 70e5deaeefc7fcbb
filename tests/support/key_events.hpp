#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "console/keys.hpp"

namespace kav {

/// Key presses compared and shown field by field, for the tests' assertions.
inline bool operator==(const KeyEvent& a, const KeyEvent& b) {
    return a.character == b.character && a.scan_code == b.scan_code &&
           a.shift_flags == b.shift_flags && a.extended == b.extended;
}
inline std::ostream& operator<<(std::ostream& out, const KeyEvent& key) {
    return out << "{char " << int(key.character) << ", scan " << int(key.scan_code) << ", flags 0x"
               << std::hex << int(key.shift_flags) << std::dec << (key.extended ? ", ext}" : "}");
}

}  // namespace kav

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
    return a == b;
}

}  // namespace kav::test
