// libFuzzer's entry for the terminal's key decoder: any bytes, checked for
// the properties in key_decoder_properties.hpp. Built and run by
// bench/fuzz_keys.sh; the seed corpus is replayed by a unit test.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/key_decoder_properties.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string failure =
        kav::test::check_key_decoder(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!failure.empty()) {
        std::fprintf(stderr, "key decoder: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
