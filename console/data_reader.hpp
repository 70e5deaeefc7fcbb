#pragma once

#include <cstddef>
#include <vector>

#include "console/bytes.hpp"

namespace kav {

/// The program's fixed list of data items, read one at a time.
class DataReader {
  public:
    void load(std::vector<Bytes> items) {
        items_ = std::move(items);
        position_ = 0;
    }
    void restore() { position_ = 0; }
    bool at_end() const { return position_ >= items_.size(); }
    /// The item at the read position; the position moves on. Not at the end.
    const Bytes& read() { return items_[position_++]; }

  private:
    std::vector<Bytes> items_;
    std::size_t position_ = 0;
};

}  // namespace kav
