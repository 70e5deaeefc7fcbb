#pragma once

#include <string>
#include <string_view>

namespace kav::test {

/// Feeds `bytes` to a fresh key decoder whole, and to another in pieces
/// (their sizes drawn from the bytes themselves) as reads of a terminal
/// spread over less than the Esc timeout, each read followed by an expire
/// at the same moment as the host does. Checks what must hold for any
/// input:
///   - never more keys than bytes;
///   - the same keys whether the bytes come whole or in pieces;
///   - nothing pending after an expire well past the timeout.
/// Returns what failed, or an empty string.
std::string check_key_decoder(std::string_view bytes);

}  // namespace kav::test
