#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "console/bytes.hpp"

namespace kav {

/// One line the game says about what its screen shows where the screen's
/// text does not say it (the race on the graphics screen, a payout that is
/// nowhere shown): for a host that reads the game aloud or in braille. A
/// host that only draws ignores it, and no host guesses it from the pixels.
struct Description {
    /// Grows by one with every line the game describes, from 1.
    std::uint64_t serial = 0;
    /// The line in code page 437, as the game's own texts are.
    Bytes text;
    /// The screen it was said on (`ScreenPicture::screen`): a reader that
    /// sees a later screen in the same picture tells the line before it.
    std::uint64_t screen = 0;

    friend bool operator==(const Description&, const Description&) = default;
};

/// The description channel: the lines the game described, the latest
/// `kept` of them, so that a picture carries every line described since
/// any recent picture.
class DescriptionLog {
  public:
    /// More lines than a host that reads every picture it is told of can
    /// miss between two of them (the game describes a few lines a second at
    /// most).
    static constexpr std::size_t kept = 32;

    void add(Bytes text, std::uint64_t screen) {
        lines_.push_back({++serial_, std::move(text), screen});
        if (lines_.size() > kept) lines_.pop_front();
    }
    /// The serial of the latest line, 0 before the first.
    std::uint64_t serial() const { return serial_; }
    std::vector<Description> recent() const { return {lines_.begin(), lines_.end()}; }

  private:
    std::deque<Description> lines_;
    std::uint64_t serial_ = 0;
};

}  // namespace kav
