// The data reader operations: the program's fixed list of items, read one
// at a time.
#include "console/console.hpp"

namespace kav {

void Console::set_data_list(std::vector<Bytes> items) {
    service_break();
    data_.load(std::move(items));
}

void Console::restore_data() {
    service_break();
    data_.restore();
}

Bytes Console::read_data_item() {
    service_break();
    if (data_.at_end()) illegal_function_call();
    return data_.read();
}

}  // namespace kav
