// Placeholder: line input and the data reader.
#include "console/console.hpp"

namespace kav {

Bytes Console::input_line(const Bytes&) { service_break(); return {}; }
void Console::set_data_list(std::vector<Bytes> items) { data_.load(std::move(items)); }
void Console::restore_data() { service_break(); data_.restore(); }
Bytes Console::read_data_item() { service_break(); if (data_.at_end()) illegal_function_call(); return data_.read(); }

}  // namespace kav
