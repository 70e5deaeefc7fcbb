// The key decoder's fuzzing corpus, replayed on every run: real terminal
// replies and keys, and what the fuzzer found worth keeping, each checked for
// the fuzzer's properties. A terminal's reply (a file named reply-*) must
// give no key at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/key_decoder_properties.hpp"
#include "host/terminal/keys/key_decoder.hpp"

namespace kav::terminal {
namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(KeyDecoderCorpus, EveryInputKeepsTheDecodersProperties) {
    int files = 0;
    int replies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KAV_KEY_CORPUS)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string name = entry.path().filename().string();
        const std::string bytes = read_file(entry.path());
        EXPECT_EQ(test::check_key_decoder(bytes), "") << name;
        if (name.rfind("reply-", 0) != 0) continue;
        ++replies;
        KeyDecoder decoder;
        std::vector<KeyEvent> keys;
        decoder.feed(bytes, 0, keys);
        decoder.expire(micros_per_second, keys);
        EXPECT_TRUE(keys.empty()) << name << " gives " << keys.size() << " keys";
    }
    EXPECT_GT(files, 0) << "no corpus in " << KAV_KEY_CORPUS;
    EXPECT_GT(replies, 0);
}

}  // namespace
}  // namespace kav::terminal
