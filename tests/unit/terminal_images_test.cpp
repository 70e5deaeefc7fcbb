// The graphics screen as terminal images: its place and scale in the
// terminal's pixels, the sixel and kitty encoders against golden bytes and
// decoded back to the exact pixels, and only the changed bands sent again.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/common/palette.hpp"
#include "host/terminal/drawing/image_encoder.hpp"
#include "host/terminal/drawing/image_layout.hpp"
#include "host/terminal/drawing/kitty_graphics.hpp"
#include "host/terminal/drawing/sixel.hpp"
#include "host/terminal/drawing/sixel_colours.hpp"
#include "host/terminal/screen_painter.hpp"

namespace kav::terminal {
namespace {

// --- test decoders ------------------------------------------------------

/// A sixel image read back: the colour register of every pixel (-1 where
/// none was drawn) and the registers' colours in percent.
struct SixelImage {
    int width = 0;   // from the raster attributes
    int height = 0;  // ditto
    // Register number to red, green and blue, each 0 to 100. A register that was selected without
    // being defined has no entry; shows_rows reports that as a wrong colour, and ImageScreen gets
    // an exception from at().
    std::map<int, std::vector<int>> registers;
    std::vector<std::vector<int>> rows;  // as far as sixels reached

    // Answers -1 both below the last row reached and right of a row's end, because rows grow only
    // as far as a set pixel. x must not be negative: unlike y, it is not checked.
    int at(int x, int y) const {
        if (y < 0 || y >= static_cast<int>(rows.size())) return -1;
        const auto& row = rows[static_cast<std::size_t>(y)];
        return x < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(x)] : -1;
    }
};

/// Reads one sixel image (DCS ... q ... ST) from the start of `s`; `used`
/// is how many bytes it took.
std::optional<SixelImage> decode_sixel(std::string_view s, std::size_t* used = nullptr) {
    if (s.substr(0, 2) != "\x1bP") return std::nullopt;
    std::size_t i = s.find('q');
    if (i == std::string_view::npos) return std::nullopt;
    ++i;
    SixelImage image;
    // Reads numbers parted by semicolons and leaves the position on the first character that is
    // neither a digit nor a semicolon. An empty field counts as 0 and the result holds at least
    // one value, so v[0] below exists even for a bare "#": "1;1;5;7" gives four values, "" gives
    // {0}.
    auto read_numbers = [&](std::size_t& at) {
        std::vector<int> values;
        int value = 0;
        bool any = false;
        while (at < s.size()) {
            const char c = s[at];
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                any = true;
            } else if (c == ';') {
                values.push_back(any ? value : 0);
                value = 0;
                any = false;
            } else {
                break;
            }
            ++at;
        }
        values.push_back(any ? value : 0);
        return values;
    };
    int x = 0;
    int band = 0;
    int colour = 0;
    // Draws one sixel `count` times in the current colour. Bit 0 is the top row of the band and
    // bit 5 the lowest: '@' (1) sets the top row, '}' (62) the five under it, '~' (63) all six.
    // Clear bits leave earlier colours in place, and x moves on even for a blank sixel.
    auto put = [&](int bits, int count) {
        for (int n = 0; n < count; ++n, ++x) {
            for (int r = 0; r < 6; ++r) {
                if ((bits & (1 << r)) == 0) continue;
                const auto y = static_cast<std::size_t>(band * 6 + r);
                // Rows and columns are created on demand, with -1 for pixels passed over, so a
                // later test can tell an undrawn pixel from one in register 0.
                if (image.rows.size() <= y) image.rows.resize(y + 1);
                auto& row = image.rows[y];
                if (row.size() <= static_cast<std::size_t>(x))
                    row.resize(static_cast<std::size_t>(x) + 1, -1);
                row[static_cast<std::size_t>(x)] = colour;
            }
        }
    };
    while (i < s.size()) {
        const char c = s[i];
        // An escape inside the image can be nothing but its terminator. Because `s` starts at the
        // image, i + 2 is also the image's length, which lets ImageScreen go on with the bytes
        // after it.
        if (c == '\x1b') {
            if (s.substr(i, 2) != "\x1b\\") return std::nullopt;
            if (used) *used = i + 2;
            return image;
        }
        // Raster attributes are four numbers: the pixel's aspect ratio, which is ignored here,
        // then the width and height. In "1;1;5;7 the image is 5 wide and 7 high.
        if (c == '"') {
            ++i;
            const auto v = read_numbers(i);
            if (v.size() != 4) return std::nullopt;
            image.width = v[2];
            image.height = v[3];
        } else if (c == '#') {
            // One number selects a register; five define it and select it too. Only colour space 2
            // (RGB in percent) is read, so an image with its registers in space 3 is refused here.
            ++i;
            const auto v = read_numbers(i);
            colour = v[0];
            if (v.size() == 5) {
                if (v[1] != 2) return std::nullopt;
                image.registers[colour] = {v[2], v[3], v[4]};
            } else if (v.size() != 1) {
                return std::nullopt;
            }
        } else if (c == '!') {
            // A repeat count and the one sixel it applies to: in "!4@" the number ends at '@',
            // which is then drawn four times. The bound on i is tested before s[i] is read, for an
            // image cut off after the count.
            ++i;
            const auto v = read_numbers(i);
            if (v.size() != 1 || i >= s.size() || s[i] < '?' || s[i] > '~') return std::nullopt;
            put(s[i] - '?', v[0]);
            ++i;
        } else if (c == '$') {
            // Back to the left edge of the same band, so that the next colour is laid over the
            // pixels the earlier ones left blank. '-' below does the same but goes six rows down.
            x = 0;
            ++i;
        } else if (c == '-') {
            x = 0;
            ++band;
            ++i;
        } else if (c >= '?' && c <= '~') {
            put(c - '?', 1);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    // The bytes ended before ESC \, so a truncated image is no image.
    return std::nullopt;
}

// Each component rounded to the nearest percent: 0x55 (85) gives (8500 + 127) / 255 = 33 and 0xAA
// (170) gives 67. shows_rows compares for equality, so this rounding has to agree with the one in
// encode_sixel's registers.
std::vector<int> percent_of(std::uint32_t rgb) {
    auto p = [](std::uint32_t v) { return static_cast<int>((v * 100 + 127) / 255); };
    return {p((rgb >> 16) & 0xFF), p((rgb >> 8) & 0xFF), p(rgb & 0xFF)};
}

/// True when `sixel` shows exactly rows `first`..`last` of `image`.
::testing::AssertionResult shows_rows(const SixelImage& sixel, const IndexedImage& image, int first,
                                      int last) {
    // `last` is exclusive here and in holds_rows: rows 7 to 20 make an image 13 high.
    if (sixel.width != image.width || sixel.height != last - first)
        return ::testing::AssertionFailure() << "raster " << sixel.width << "x" << sixel.height
                                             << ", expected " << image.width << "x" << last - first;
    // A band is six rows, so an image 7 high has five spare rows in its second band. Bits set
    // there would paint over what lies below the image.
    if (static_cast<int>(sixel.rows.size()) > last - first)
        return ::testing::AssertionFailure() << "sixels below the image";
    for (int y = first; y < last; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int reg = sixel.at(x, y - first);
            // A pixel left undrawn fails even where it would match the background, since the image
            // must not depend on what was on the screen before it.
            if (reg < 0) return ::testing::AssertionFailure() << "no pixel at " << x << "," << y;
            const auto found = sixel.registers.find(reg);
            if (found == sixel.registers.end() || found->second != percent_of(image.rgb(x, y)))
                return ::testing::AssertionFailure() << "wrong colour at " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// Collects six bits a character and gives out a byte whenever eight are there. In "TWE=" three
// letters hold 18 bits: 0x4D, 0x61 and two bits that are dropped. The '=' is skipped like other
// characters outside the alphabet. Old bits shifted out of the unsigned group do no harm, as just
// the newest are read.
std::string base64_decode(std::string_view text) {
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        int v = -1;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        if (c >= '0' && c <= '9') v = c - '0' + 52;
        if (c == '+') v = 62;
        if (c == '/') v = 63;
        if (v < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// Needs the exact size of the result beforehand. Broken data, too much data and too little all
// give an empty string, which holds_rows then rejects by its length. Inside this namespace the
// name hides zlib's own inflate.
std::string inflate(const std::string& bytes, std::size_t size) {
    std::string out(size, '\0');
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(bytes.data()),
                   static_cast<uLong>(bytes.size())) != Z_OK ||
        length != size)
        return {};
    return out;
}

/// One kitty graphics command, its chunks joined: the keys and the payload
/// decoded (base64, then zlib where o=z).
struct KittyCommand {
    std::map<std::string, std::string> keys;
    std::string payload;
    int chunks = 0;

    // The key's value as a number, 0 where the key is absent. Keys with a letter as value, such as
    // a=T, must be read from `keys` instead, because std::stoi throws on them.
    int key(const std::string& name) const {
        const auto found = keys.find(name);
        return found == keys.end() ? 0 : std::stoi(found->second);
    }
};

/// Reads the kitty command at the start of `s`, checking the chunking rules.
std::optional<KittyCommand> decode_kitty(std::string_view s, std::size_t* used = nullptr) {
    // Each turn of the loop reads one escape sequence, from ESC _ G to ESC \. The base64 text of
    // the chunks is joined first and decoded once at the end, since only the whole of it is the
    // compressed stream.
    KittyCommand command;
    std::string data;
    std::size_t at = 0;
    for (;;) {
        if (s.substr(at, 3) != "\x1b_G") return std::nullopt;
        const std::size_t end = s.find("\x1b\\", at);
        if (end == std::string_view::npos) return std::nullopt;
        const std::string_view body = s.substr(at + 3, end - at - 3);
        at = end + 2;
        const std::size_t semicolon = body.find(';');
        const std::string_view keys = body.substr(0, semicolon);
        // Without an m key a command is complete in one chunk, as the delete command is.
        std::string more = "0";
        std::size_t start = 0;
        // `<=` makes a trailing comma or an empty key list yield one empty pair, which has no '='
        // and is refused. After the last pair, start is one past the size and the loop ends.
        while (start <= keys.size()) {
            std::size_t comma = keys.find(',', start);
            if (comma == std::string_view::npos) comma = keys.size();
            const std::string_view pair = keys.substr(start, comma - start);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) return std::nullopt;
            const std::string name(pair.substr(0, equals));
            const std::string value(pair.substr(equals + 1));
            if (name == "m") {
                more = value;
            } else if (command.chunks > 0) {
                return std::nullopt;  // keys belong to the first chunk only
            } else {
                command.keys[name] = value;
            }
            start = comma + 1;
        }
        ++command.chunks;
        if (semicolon != std::string_view::npos) {
            const std::string_view chunk = body.substr(semicolon + 1);
            // The protocol allows at most 4096 characters of base64 a chunk, in whole groups of
            // four, so that a terminal can decode each chunk by itself.
            if (chunk.size() > 4096 || chunk.size() % 4 != 0) return std::nullopt;
            data += chunk;
        }
        if (more == "0") break;
    }
    command.payload = base64_decode(data);
    if (command.keys.count("o") && command.keys["o"] == "z") {
        // The compressed payload does not tell its own size, so it comes from the keys: s pixels
        // wide, v high, three bytes each. A wrong s or v thus shows up as an empty payload.
        const std::size_t size = static_cast<std::size_t>(command.key("s")) * command.key("v") * 3;
        command.payload = inflate(command.payload, size);
    }
    if (used) *used = at;
    return command;
}

/// True when `rgb` (3 bytes a pixel) holds rows `first`..`last` of `image`.
::testing::AssertionResult holds_rows(const std::string& rgb, const IndexedImage& image, int first,
                                      int last) {
    // The length is checked first, so that the indexes i to i + 2 below stay within the payload.
    if (rgb.size() != static_cast<std::size_t>(image.width) * (last - first) * 3)
        return ::testing::AssertionFailure() << "payload of " << rgb.size() << " bytes";
    std::size_t i = 0;
    for (int y = first; y < last; ++y) {
        for (int x = 0; x < image.width; ++x, i += 3) {
            // Through unsigned char first: where char is signed, a byte such as 0xFF would widen
            // to a negative number and spill ones into the other components.
            const std::uint32_t got =
                (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[i])) << 16) |
                (static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[i + 1])) << 8) |
                static_cast<unsigned char>(rgb[i + 2]);
            if (got != image.rgb(x, y))
                return ::testing::AssertionFailure() << "wrong colour at " << x << "," << y;
        }
    }
    return ::testing::AssertionSuccess();
}

// --- pictures -------------------------------------------------------------

constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xFF0000;
constexpr std::uint32_t green = 0x55FF55;
constexpr std::uint32_t brown = 0xAA5500;

// Each character is a digit naming an entry of the palette. There must be at least one row, and
// the rows must be equally long, since the width is taken from the first.
IndexedImage image_of(const std::vector<std::string>& rows, std::vector<std::uint32_t> palette) {
    IndexedImage image;
    image.height = static_cast<int>(rows.size());
    image.width = static_cast<int>(rows[0].size());
    image.palette = std::move(palette);
    for (const std::string& row : rows)
        for (const char c : row) image.pixels.push_back(static_cast<std::uint8_t>(c - '0'));
    return image;
}

/// A picture of `count` random-looking pixels in four colours, the same
/// every run.
IndexedImage noise(int width, int height, unsigned seed) {
    IndexedImage image;
    image.width = width;
    image.height = height;
    image.palette = {black, red, green, brown};
    // A linear congruential generator; the unsigned multiplication wraps by definition, so each
    // platform gets the same pixels. The index comes from bits 16 and 17, as the lowest bits of
    // such a generator repeat after a few steps.
    for (int i = 0; i < width * height; ++i) {
        seed = seed * 1103515245u + 12345u;
        image.pixels.push_back(static_cast<std::uint8_t>((seed >> 16) % 4));
    }
    return image;
}

// Column 0 of the first band is red in its top row and black in the five below: '}' (62) for
// register 0 and '@' (1) for register 1. Column 2 is red throughout, hence '?' and '~'. In the
// second band red stops after its one sixel instead of filling up to the width.
TEST(Sixel, ASmallPictureInGoldenBytesAndBackToItsPixels) {
    const IndexedImage image = image_of(
        {
            "11111",
            "00100",
            "00100",
            "00100",
            "00100",
            "00100",
            "10000",
        },
        {black, red});
    const std::string bytes = encode_sixel(image);
    EXPECT_EQ(bytes,
              "\x1bP0;1q\"1;1;5;7#0;2;0;0;0#1;2;100;0;0"
              "#0}}?}}$#1@@~@@-"
              "#0?!4@$#1@"
              "\x1b\\");
    const auto decoded = decode_sixel(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(shows_rows(*decoded, image, 0, image.height));
}

TEST(Sixel, EveryPictureAndEveryBandOfRowsComesBackExactly) {
    struct Case {
        int width, height, first, last;
    };
    // Width, height and the range of rows. They include heights that are no multiple of six (13),
    // ranges that start inside a band of the whole picture (7 and 13), and one shorter than a band
    // (60 to 64).
    const Case cases[] = {
        {1, 1, 0, 1},    {7, 6, 0, 6},      {13, 13, 0, 13},  {40, 25, 0, 25},
        {40, 25, 7, 20}, {320, 31, 13, 26}, {64, 64, 60, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " rows " +
                     std::to_string(c.first) + "-" + std::to_string(c.last));
        const IndexedImage image = noise(c.width, c.height, static_cast<unsigned>(c.width * 31));
        const auto decoded = decode_sixel(encode_sixel(image, c.first, c.last));
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(shows_rows(*decoded, image, c.first, c.last));
    }
}

// With 12 rows there are two bands of the same text. Black covers columns 0 to 99 as !100~ and
// stops there; red must first pass over those 100 columns with !100? before its !200~. No '-'
// follows the last band.
TEST(Sixel, RunsAndEmptyEndsAreShort) {
    // One colour per half: each band is two runs, and colour 0's sixels end
    // where the other colour starts.
    IndexedImage image;
    image.width = 300;
    image.height = 12;
    image.palette = {black, red};
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 300; ++x) image.pixels.push_back(x < 100 ? 0 : 1);
    EXPECT_EQ(encode_sixel(image),
              "\x1bP0;1q\"1;1;300;12#0;2;0;0;0#1;2;100;0;0"
              "#0!100~$#1!100?!200~-"
              "#0!100~$#1!100?!200~"
              "\x1b\\");
}

TEST(Sixel, ColourRegistersShowThePcsColoursExactlyWhereTheTerminalHasAWay) {
    // Each terminal's component from a register's number, as measured:
    // xterm and foot round percent (33% shows 0x54, 67% 0xAB), konsole 22
    // truncates and keeps the low byte (134% shows 0x55), mlterm takes
    // colour space 3 as 0-255.
    struct Way {
        // One way to write a register: what sixel_register is asked for, the colour space it must
        // name, and a model of the terminal that turns a written component into the byte it shows.
        SixelColours how;
        int space;
        int (*shown)(int);
        int off_by;  // at most
    };
    const Way ways[] = {
        {SixelColours::percent, 2, [](int p) { return (p * 255 + 50) / 100; }, 1},
        {SixelColours::wrapped_percent, 2, [](int p) { return (p * 255 / 100) & 0xFF; }, 0},
        {SixelColours::bytes, 3, [](int v) { return v; }, 0},
    };
    for (const Way& way : ways)
        for (const std::uint32_t pc : host::pc_colours) {
            const std::string text = sixel_register(7, pc, way.how);
            SCOPED_TRACE(text);
            int space = 0, r = 0, g = 0, b = 0;
            // The literal #7 has to match as well as the four numbers, so this also checks that
            // the register's number is written.
            ASSERT_EQ(std::sscanf(text.c_str(), "#7;%d;%d;%d;%d", &space, &r, &g, &b), 4);
            EXPECT_EQ(space, way.space);
            const int wanted[3] = {static_cast<int>(pc >> 16), static_cast<int>(pc >> 8 & 0xFF),
                                   static_cast<int>(pc & 0xFF)};
            const int given[3] = {r, g, b};
            for (int i = 0; i < 3; ++i)
                EXPECT_LE(std::abs(way.shown(given[i]) - wanted[i]), way.off_by) << i;
        }
    // Under this rule no number up to 100 shows 0x55: 33 gives 84 and 34 gives 86. 134 does, as
    // 134 * 255 / 100 is 341 and its low byte 85. 0xFF needs no wrapping and stays 100.
    EXPECT_EQ(sixel_register(3, 0x55FF55, SixelColours::wrapped_percent), "#3;2;134;100;134");
    EXPECT_EQ(sixel_register(3, 0xAA5500, SixelColours::bytes), "#3;3;170;85;0");

    // The way by the terminal's name and its answer to XTVERSION.
    EXPECT_EQ(sixel_colours_of_term("mlterm"), SixelColours::bytes);
    // The null pointer stands for a terminal type that is not set. It needs the cast because the
    // elements of a braced list must agree in type for the loop to deduce it.
    for (const char* term : {"xterm", "foot", "xterm-256color", static_cast<const char*>(nullptr)})
        EXPECT_EQ(sixel_colours_of_term(term), SixelColours::percent);
    // The answer carries the version, and it matters: this way holds for a measured version, not
    // for the program's name alone.
    EXPECT_EQ(sixel_colours_of_version("Konsole 22.12.3"), SixelColours::wrapped_percent);
    // Not measured: no way is assumed.
    for (const char* version : {"Konsole 23.08.1", "XTerm(379)", "foot(1.13.1)", ""})
        EXPECT_EQ(sixel_colours_of_version(version), std::nullopt) << version;
}

// Two checks that support each other: fixed bytes pin the exact keys and compression, and a larger
// picture is decoded back to show that chunking and row ranges keep each pixel.
TEST(KittyGraphics, CommandsInGoldenBytesAndBackToTheirPixels) {
    const IndexedImage dot = image_of({"1"}, {black, red});
    // zlib's fastest setting over the three bytes FF 00 00.
    EXPECT_EQ(kitty_show(dot, 0, 1, 7),
              "\x1b_Ga=T,f=24,o=z,q=2,C=1,i=7,p=1,s=1,v=1,m=0;eAH7z8AAAAMAAQA=\x1b\\");
    EXPECT_EQ(kitty_delete_all(), "\x1b_Ga=d,d=A,q=2\x1b\\");
    // The three lengths of a last group: two bytes take one '=', three take none, one takes two.
    EXPECT_EQ(base64("Ma"), "TWE=");
    EXPECT_EQ(base64("Man"), "TWFu");
    EXPECT_EQ(base64("M"), "TQ==");

    const IndexedImage image = noise(320, 240, 5);
    // The whole picture and a range from its middle; the second fails if the rows were counted
    // from the top of the picture instead of from `first`.
    for (const auto& [first, last] : {std::pair{0, 240}, std::pair{100, 140}}) {
        const std::string shown = kitty_show(image, first, last, 9);
        std::size_t used = 0;
        const auto command = decode_kitty(shown, &used);
        ASSERT_TRUE(command);
        EXPECT_EQ(used, shown.size());
        // One chunk holds at most 4096 characters, or 3072 bytes, so more than one means that
        // joining chunks was really tested.
        if (last - first == 240) {
            EXPECT_GT(command->chunks, 1);  // noise compresses badly
        }
        // C=1 tells the terminal to leave the cursor where it was, so an image reaching the lower
        // edge does not scroll the screen. s and v are the size of the rows sent, not of the whole
        // picture.
        EXPECT_EQ(command->keys.at("a"), "T");
        EXPECT_EQ(command->key("i"), 9);
        EXPECT_EQ(command->key("p"), 1);
        EXPECT_EQ(command->key("C"), 1);
        EXPECT_EQ(command->key("s"), 320);
        EXPECT_EQ(command->key("v"), last - first);
        EXPECT_TRUE(holds_rows(command->payload, image, first, last));
    }
    // An empty range gives no bytes at all instead of a command for an image of height 0.
    EXPECT_EQ(kitty_show(image, 50, 50, 9), "");
}

// --- the place and scale --------------------------------------------------

TEST(ImageLayout, TheLargestWholeScaleOf320x240CentredInWholeCells) {
    // The limits are whether the last text row is kept free, then the greatest width and height,
    // where 0 sets none. An expected layout reads scale, x, y, width, height in pixels, then
    // column, row, columns, rows in cells.
    struct Case {
        const char* name;
        CellGeometry geometry;
        ImageLimits limits;
        ImageLayout expected;
    };
    // For the first case 320 x 240 is centred in 480 x 312: x = 160 / 2 = 80, y = 72 / 2 = 36. The
    // first cell is 80 / 6 = 13 and 36 / 13 = 2, rounded down. The right edge, 400, rounds up to
    // cell 67 and the lower, 276, to 22, which leaves 54 x 20 cells.
    const Case cases[] = {
        // xterm's 6 x 13 cells at 80 x 25: 480 x 312 above the last row.
        {"xterm 80x25", {80, 25, 6, 13}, {true, 0, 0}, {1, 80, 36, 320, 240, 13, 2, 54, 20}},
        // kitty's 9 x 18 cells: 720 x 450, placed to the pixel.
        {"kitty 80x25", {80, 25, 9, 18}, {false, 0, 0}, {1, 200, 105, 320, 240, 22, 5, 36, 15}},
        {"twice", {160, 50, 6, 13}, {true, 0, 0}, {2, 160, 78, 640, 480, 26, 6, 108, 37}},
        {"held to the sixel limit",
         {160, 50, 6, 13},
         {true, 480, 312},
         {1, 320, 198, 320, 240, 53, 15, 54, 19}},
        {"exactly", {40, 20, 8, 12}, {false, 0, 0}, {1, 0, 0, 320, 240, 0, 0, 40, 20}},
        {"a row short with sixel", {40, 20, 8, 12}, {true, 0, 0}, {}},
        {"too narrow", {50, 25, 6, 13}, {false, 0, 0}, {}},
        {"no cell size", {80, 25, 0, 0}, {false, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImageLayout layout = layout_image(c.geometry, c.limits);
        EXPECT_EQ(layout, c.expected)
            << layout.scale << " " << layout.x << "," << layout.y << " " << layout.width << "x"
            << layout.height << " cells " << layout.column << "," << layout.row << " "
            << layout.columns << "x" << layout.rows;
        // Where not even scale 1 fits, the layout equals a default one and there is no rectangle
        // to check.
        if (!layout.fits()) continue;
        // The cells hold the picture, and stay inside the terminal.
        const auto& g = c.geometry;
        // The cell rectangle is rounded outwards from the picture: its start lies at or before the
        // picture's, its end at or after. The last two lines keep that rounding from passing the
        // terminal's edge or entering the reserved last row.
        EXPECT_LE(layout.column * g.cell_width, layout.x);
        EXPECT_LE(layout.row * g.cell_height, layout.y);
        EXPECT_GE((layout.column + layout.columns) * g.cell_width, layout.x + layout.width);
        EXPECT_GE((layout.row + layout.rows) * g.cell_height, layout.y + layout.height);
        EXPECT_LE(layout.column + layout.columns, g.columns);
        EXPECT_LE(layout.row + layout.rows, g.rows - (c.limits.keep_last_row ? 1 : 0));
    }
}

TEST(ImageLayout, ScreenRowsGrowBySixFifthsAndColumnsByTheScale) {
    // A screen of 320 x 200 whose pixel at (x, y) tells x and y apart
    // (within 16 columns and 15 rows).
    auto colour_at = [](int x, int y) {
        // Gives 240 colours at most, 0 to 239; with the border that makes 241, which indexes of
        // one byte can still tell apart.
        return static_cast<std::uint32_t>(x % 16 + 16 * (y % 15));
    };
    std::vector<std::uint32_t> screen(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            screen[static_cast<std::size_t>(y * 320 + x)] = colour_at(x, y);
    // 720 x 520 pixels: twice 320 x 240 fits, three times would need 960 across.
    const CellGeometry geometry{120, 40, 6, 13};
    const ImageLayout layout = layout_image(geometry, image_limits(ImageProtocol::none));
    ASSERT_EQ(layout.scale, 2);
    // With false as its last argument the result is the picture alone; the call further down
    // passes true and gets the whole cells around it, filled with the border colour.
    const IndexedImage picture = scale_picture(screen, 320, 200, 0xABCDEF, layout, geometry, false);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Steps of 7 and 5 keep the test short and still meet both halves of the doubled columns and
    // different places in the 12-pixel pattern of the rows.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(picture.rgb(x, y), colour_at(x / 2, screen_row_at(y, 2))) << x << "," << y;
    // Every screen row is shown, 2 or 3 pixels tall, each five rows 12.
    int five = 0;
    // 480 pixel rows for 200 screen rows are 2.4 each, which whole pixels can give only as a mix
    // of 2 and 3. Each screen row is counted over the full height, so a row shown in two separate
    // places would count too.
    for (int row = 0; row < 200; ++row) {
        int count = 0;
        for (int y = 0; y < 480; ++y) count += screen_row_at(y, 2) == row;
        EXPECT_TRUE(count == 2 || count == 3) << row;
        five += count;
        if (row % 5 == 4) {
            // std::exchange hands over the sum and sets it back to 0 for the next five rows.
            EXPECT_EQ(std::exchange(five, 0), 12) << row;
        }
    }

    // In whole cells the border colour is all around.
    const IndexedImage cells = scale_picture(screen, 320, 200, 0xABCDEF, layout, geometry, true);
    ASSERT_EQ(cells.width, layout.columns * 6);
    ASSERT_EQ(cells.height, layout.rows * 13);
    // Where the picture begins inside its cells. Across, it starts at pixel (720 - 640) / 2 = 40,
    // in column 6, which starts at 36, so 4 pixels of border come before it.
    const int left = layout.x - layout.column * 6;
    const int top = layout.y - layout.row * 13;
    EXPECT_EQ(cells.rgb(0, 0), 0xABCDEFu);
    EXPECT_EQ(cells.rgb(cells.width - 1, cells.height - 1), 0xABCDEFu);
    EXPECT_EQ(cells.rgb(left, top), colour_at(0, 0));
    EXPECT_EQ(cells.rgb(left + 639, top + 479), colour_at(319, 199));
    // The two reads below step one pixel left and up, so there must be a border on both sides for
    // them to stay in the image.
    ASSERT_GT(left, 0);
    ASSERT_GT(top, 0);
    EXPECT_EQ(cells.rgb(left - 1, top), 0xABCDEFu);
    EXPECT_EQ(cells.rgb(left, top - 1), 0xABCDEFu);
}

// --- frames of images -----------------------------------------------------

/// A terminal's pixels as far as images reach: draws the sixel and kitty
/// images in `bytes` where the cursor puts them, and checks that the cursor
/// is not saved and put back around them (DECSC would overwrite the cursor
/// that some terminals restore when they leave the alternate screen).
class ImageScreen {
  public:
    // Starts with no pixel drawn. The store is one row of the terminal's pixels after another, as
    // at() and set() index it.
    ImageScreen(CellGeometry geometry) : g_(geometry) {
        pixels_.assign(
            static_cast<std::size_t>(g_.columns * g_.cell_width) * g_.rows * g_.cell_height, unset);
    }

    ::testing::AssertionResult apply(std::string_view bytes) {
        // Takes the bytes piece by piece, each a cursor position, a sixel image or a kitty
        // command; whatever begins otherwise fails. Pixels and cursor stay between calls, so
        // updates are laid over earlier frames just as on a terminal.
        if (bytes.empty()) return ::testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < bytes.size()) {
            const std::string_view rest = bytes.substr(at);
            if (rest.substr(0, 2) ==
                    "\x1b"
                    "7" ||
                rest.substr(0, 2) ==
                    "\x1b"
                    "8")
                return ::testing::AssertionFailure() << "the cursor saved or restored at " << at;
            std::size_t used = 0;
            // Expects the form ESC [ row ; column H. Both count from 1 in the sequence and from 0
            // here. An image leaves the position unchanged, so a second one with no move before it
            // would cover the first.
            if (rest.substr(0, 2) == "\x1b[") {
                const std::size_t h = rest.find('H');
                const std::string_view position = rest.substr(2, h - 2);
                const std::size_t semicolon = position.find(';');
                row_ = std::stoi(std::string(position.substr(0, semicolon))) - 1;
                column_ = std::stoi(std::string(position.substr(semicolon + 1))) - 1;
                used = h + 1;
            } else if (rest.substr(0, 2) == "\x1bP") {
                const auto sixel = decode_sixel(rest, &used);
                if (!sixel) return ::testing::AssertionFailure() << "a broken sixel image";
                for (int y = 0; y < static_cast<int>(sixel->rows.size()); ++y)
                    for (int x = 0; x < sixel->width; ++x)
                        if (sixel->at(x, y) >= 0) {
                            // The register's percentages are packed where the bytes of a colour
                            // would be: pure red is kept as 0x640000. Expected colours must go
                            // through as_sent before they are compared.
                            const auto& p = sixel->registers.at(sixel->at(x, y));
                            set(column_ * g_.cell_width + x, row_ * g_.cell_height + y,
                                static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
                        }
                ++sixels_;
            } else if (rest.substr(0, 3) == "\x1b_G") {
                const auto command = decode_kitty(rest, &used);
                if (!command) return ::testing::AssertionFailure() << "a broken kitty command";
                // Deleting wipes the pixels but is not counted as an image, so kitty_commands()
                // tells how many images were sent. It moves `at` on itself because it skips the
                // end of the loop.
                if (command->keys.at("a") == "d") {
                    std::fill(pixels_.begin(), pixels_.end(), unset);
                    at += used;
                    continue;
                }
                const int x0 = column_ * g_.cell_width;
                const int y0 = row_ * g_.cell_height;
                const std::string& rgb = command->payload;
                for (int y = 0; y < command->key("v"); ++y)
                    for (int x = 0; x < command->key("s"); ++x) {
                        const std::size_t i =
                            (static_cast<std::size_t>(y) * command->key("s") + x) * 3;
                        set(x0 + x, y0 + y,
                            static_cast<std::uint32_t>(static_cast<unsigned char>(rgb[i]) << 16 |
                                                       static_cast<unsigned char>(rgb[i + 1]) << 8 |
                                                       static_cast<unsigned char>(rgb[i + 2])));
                    }
                ++kitty_commands_;
            } else {
                return ::testing::AssertionFailure() << "unexpected bytes at " << at;
            }
            at += used;
        }
        return ::testing::AssertionSuccess();
    }

    // Unlike set() it does not check its arguments, so callers must keep to the terminal's pixels.
    std::uint32_t at(int x, int y) const {
        return pixels_[static_cast<std::size_t>(y) * g_.columns * g_.cell_width + x];
    }
    int sixels() const { return sixels_; }
    int kitty_commands() const { return kitty_commands_; }
    // Counts start again for the next frame while the pixels remain, since the next frame may send
    // only what changed.
    void reset_counts() { sixels_ = kitty_commands_ = 0; }

    // No colour can equal this mark, as they use just the low 24 bits.
    static constexpr std::uint32_t unset = 0xFFFFFFFF;

  private:
    // Pixels outside the terminal are dropped, as a terminal clips them. The test of x is needed
    // by itself: a column too far right would otherwise land in the next row.
    void set(int x, int y, std::uint32_t colour) {
        if (x < 0 || y < 0 || x >= g_.columns * g_.cell_width || y >= g_.rows * g_.cell_height)
            return;
        pixels_[static_cast<std::size_t>(y) * g_.columns * g_.cell_width + x] = colour;
    }

    CellGeometry g_;
    std::vector<std::uint32_t> pixels_;
    // The cursor in cells, counted from 0; multiplied by the cell size it gives the upper left
    // pixel of the next image.
    int row_ = 0;
    int column_ = 0;
    int sixels_ = 0;
    int kitty_commands_ = 0;
};

/// The colour a terminal shows for `rgb` sent with `protocol`: sixel
/// registers are in percent (as the screen above keeps them).
std::uint32_t as_sent(ImageProtocol protocol, std::uint32_t rgb) {
    // Kitty carries full bytes and needs no change. For sixel 0x55FF55 becomes 33, 100, 33
    // percent, kept as 0x216421.
    if (protocol != ImageProtocol::sixel) return rgb;
    const auto p = percent_of(rgb);
    return static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]);
}

/// True when the screen shows `picture` (the graphics screen's 320 x 200
/// colours) at `layout`, and nothing outside the image's own rectangle.
::testing::AssertionResult shows(const ImageScreen& screen, ImageProtocol protocol,
                                 const std::vector<std::uint32_t>& picture,
                                 const ImageLayout& layout, const CellGeometry& g) {
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x) {
            // Goes back from a pixel of the image to the screen's: the column is divided by the
            // scale, the row found by screen_row_at, which also covers the stretch of 200 rows to
            // 240.
            const std::uint32_t expected = as_sent(
                protocol, picture[static_cast<std::size_t>(screen_row_at(y, layout.scale)) * 320 +
                                  x / layout.scale]);
            if (screen.at(layout.x + x, layout.y + y) != expected)
                return ::testing::AssertionFailure() << "picture pixel " << x << "," << y;
        }
    // The outer check uses the cell rectangle, not the picture, because the border fills the cells
    // that the picture covers in part. Pixels between the two are not compared.
    const int left = layout.column * g.cell_width;
    const int top = layout.row * g.cell_height;
    const int right = (layout.column + layout.columns) * g.cell_width;
    const int bottom = (layout.row + layout.rows) * g.cell_height;
    for (int y = 0; y < g.rows * g.cell_height; ++y)
        for (int x = 0; x < g.columns * g.cell_width; ++x) {
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            if (!inside && screen.at(x, y) != ImageScreen::unset)
                return ::testing::AssertionFailure() << "drawn outside at " << x << "," << y;
        }
    return ::testing::AssertionSuccess();
}

/// A race-like screen: a course colour with five figures at given places.
std::vector<std::uint32_t> course(const std::vector<int>& places) {
    // Lane n covers rows 40n + 10 to 40n + 17, so five lanes end at row 177 and a sixth would
    // leave the 200 rows. A place must be at most 306 for the figure's 14 columns to stay on its
    // row.
    std::vector<std::uint32_t> pixels(320 * 200, green);
    for (std::size_t lane = 0; lane < places.size(); ++lane)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 14; ++x)
                pixels[(40 * lane + 10 + y) * 320 + places[lane] + x] = (x + y) % 3 ? red : brown;
    return pixels;
}

// One encoder and one screen live through all steps of a case, since each update is correct only
// on top of what was sent before. The whole screen is compared each time, so a changed row left
// out is noticed as well as one sent wrongly.
TEST(ImageEncoder, SendsTheWholePictureOnceThenOnlyTheRowsOfCellsThatChanged) {
    struct Case {
        ImageProtocol protocol;
        CellGeometry geometry;
    };
    const Case cases[] = {{ImageProtocol::sixel, {80, 25, 6, 13}},
                          {ImageProtocol::sixel, {160, 50, 7, 15}},
                          {ImageProtocol::kitty, {80, 25, 9, 18}},
                          {ImageProtocol::kitty, {120, 45, 7, 15}}};
    for (const Case& c : cases) {
        const bool sixel = c.protocol == ImageProtocol::sixel;
        SCOPED_TRACE(sixel ? "sixel" : "kitty");
        const CellGeometry& g = c.geometry;
        const ImageLayout layout = layout_image(g, image_limits(c.protocol));
        ASSERT_TRUE(layout.fits());
        ImageEncoder encoder(c.protocol);
        ImageScreen screen(g);
        // Scales to whole cells, with the border in the course's green, and passes the result on.
        // The encoder compares it with the picture it was given last, so the order of these calls
        // matters.
        auto frame = [&](const std::vector<std::uint32_t>& picture) {
            return encoder.encode(scale_picture(picture, 320, 200, green, layout, g, true), layout,
                                  g);
        };
        auto images = [&] { return screen.sixels() + screen.kitty_commands(); };

        const auto start = course({0, 0, 0, 0, 0});
        const std::string first = frame(start);
        ASSERT_TRUE(screen.apply(first));
        EXPECT_TRUE(shows(screen, c.protocol, start, layout, g));
        // Sixel sends a run of neighbouring cell rows as one image, kitty one image for each cell
        // row; the bounds below follow from that.
        EXPECT_EQ(images(), sixel ? 1 : layout.rows);
        EXPECT_EQ(frame(start), "");  // nothing changed

        // One horse moves: its rows of cells only (its figure spans one or
        // two), far fewer bytes.
        screen.reset_counts();
        // Only lane 1 differs, in screen rows 50 to 57.
        const auto step = course({0, 5, 0, 0, 0});
        const std::string one = frame(step);
        ASSERT_TRUE(screen.apply(one));
        EXPECT_TRUE(shows(screen, c.protocol, step, layout, g));
        if (sixel) {
            EXPECT_EQ(images(), 1);
        } else {
            EXPECT_GE(images(), 1);
            EXPECT_LE(images(), 2);
        }
        // The update has to be less than a third of the first frame's bytes.
        EXPECT_LT(one.size() * 3, first.size());

        // Two far apart: two runs of rows.
        screen.reset_counts();
        // Against the frame before, lane 1 (rows 50 to 57) and lane 4 (rows 170 to 177) change.
        // The unchanged cells between them must not be sent, hence two sixel images, or one to two
        // kitty images for each figure.
        const auto two = course({0, 9, 0, 0, 9});
        ASSERT_TRUE(screen.apply(frame(two)));
        EXPECT_TRUE(shows(screen, c.protocol, two, layout, g));
        if (sixel) {
            EXPECT_EQ(images(), 2);
        } else {
            EXPECT_GE(images(), 2);
            EXPECT_LE(images(), 4);
        }

        // Forgotten (the screen was cleared): whole again.
        encoder.invalidate();
        // An empty screen takes the same picture the encoder sent last. Had it sent nothing, or
        // just some rows, pixels would stay unset and the comparison would fail.
        ImageScreen fresh(g);
        ASSERT_TRUE(fresh.apply(frame(two)));
        EXPECT_TRUE(shows(fresh, c.protocol, two, layout, g));
    }
}

// The place of the old image has to vanish before the new one is drawn, and the two protocols
// differ in who clears it. Removal is then checked to work once and to do nothing the second time.
TEST(ImageEncoder, AResizeDrawsTheImageWholeInItsNewPlaceAndRemovingItIsClean) {
    const auto picture = course({30, 60, 90, 120, 150});
    for (const ImageProtocol protocol : {ImageProtocol::sixel, ImageProtocol::kitty}) {
        SCOPED_TRACE(protocol == ImageProtocol::sixel ? "sixel" : "kitty");
        ImageEncoder encoder(protocol);
        const CellGeometry small{80, 25, 6, 13};
        const CellGeometry large{200, 60, 6, 13};
        const ImageLayout before = layout_image(small, image_limits(protocol));
        const ImageLayout after = layout_image(large, image_limits(protocol));
        // The sizes must lead to different scales, or the resize would not change the picture and
        // the rest would prove little.
        ASSERT_NE(before.scale, after.scale);
        // Of the larger size from the start, so that the image for the small terminal can be drawn
        // on it first and its remains, if left, are seen by the check for pixels outside the new
        // place.
        ImageScreen screen(large);
        ASSERT_TRUE(screen.apply(encoder.encode(
            scale_picture(picture, 320, 200, green, before, small, true), before, small)));
        // Kitty's rows of the old place go first; sixel's are cleared with the
        // text screen that the terminal host redraws whole on a resize.
        const std::string moved = encoder.encode(
            scale_picture(picture, 320, 200, green, after, large, true), after, large);
        if (protocol == ImageProtocol::kitty) {
            EXPECT_EQ(moved.find(kitty_delete_all()), 0u);
        } else {
            screen = ImageScreen(large);
        }
        ASSERT_TRUE(screen.apply(moved));
        EXPECT_TRUE(shows(screen, protocol, picture, after, large));

        EXPECT_TRUE(encoder.showing());
        // For sixel the attributes are reset before the screen is erased, because many terminals
        // erase with the current background colour and would otherwise leave a coloured screen.
        EXPECT_EQ(encoder.remove(),
                  protocol == ImageProtocol::sixel ? "\x1b[0m\x1b[2J" : kitty_delete_all());
        EXPECT_FALSE(encoder.showing());
        // With nothing shown there is nothing to send, so a caller may remove without asking
        // showing() first.
        EXPECT_EQ(encoder.remove(), "");
    }
}

// One painter goes from text to image, to the same image, back to text and then to graphics in
// characters. Each paint relies on what the painter remembers of the one before, so the steps
// cannot be reordered.
TEST(ScreenPainter, TheGraphicsScreenAsAnImageWhereItFitsAndTheTextCleanAfterIt) {
    Snapshot text;  // a blank 80-column screen
    Snapshot graphics;
    graphics.graphics = true;
    graphics.width = 40;
    graphics.cells.assign(screen_rows * 40, Cell{});
    graphics.border = 10;
    graphics.pixels.assign(graphics_width * graphics_height, 0);
    // A single pixel, at column 160 of row 100, differs from the rest; the function below shows it
    // red on green.
    graphics.pixels[100 * graphics_width + 160] = 2;
    // Gives the painter its RGB pixels, in the order of the snapshot's. It stands apart from the
    // palette: index 0 is green, every other index red.
    const GraphicsPicture picture = [](const Snapshot& s) {
        std::vector<std::uint32_t> rgb;
        for (const std::uint8_t p : s.pixels) rgb.push_back(p == 0 ? green : red);
        return rgb;
    };
    const CellGeometry xterm{80, 25, 6, 13};
    for (const ImageProtocol protocol : {ImageProtocol::sixel, ImageProtocol::kitty}) {
        SCOPED_TRACE(protocol == ImageProtocol::sixel ? "sixel" : "kitty");
        TerminalModes modes;
        modes.images = protocol;
        ScreenPainter painter(modes, picture);
        painter.terminal_reset();
        const std::string title = painter.paint(text, xterm, true);
        EXPECT_EQ(title.find("\x1bP"), std::string::npos);
        EXPECT_EQ(title.find("\x1b_G"), std::string::npos);

        // One frame: the cells in the border colour, then the image.
        const std::string race = painter.paint(graphics, xterm, true);
        EXPECT_TRUE(painter.showing_image());
        const std::size_t image = race.find(protocol == ImageProtocol::sixel ? "\x1bP" : "\x1b_G");
        ASSERT_NE(image, std::string::npos);
        // What comes before the first image: enough blanks for all 2000 cells, so the text is gone
        // from the whole screen, not just from beneath the image.
        const std::string cells = race.substr(0, image);
        EXPECT_GE(std::count(cells.begin(), cells.end(), ' '), 80 * 25);
        EXPECT_EQ(race.find("\x1b[?2026h"), 0u);
        // The closing sequence is 8 bytes long, so this position means that nothing follows it.
        // Together with the opening one at 0 it keeps cells and image in one update.
        EXPECT_EQ(race.rfind("\x1b[?2026l"), race.size() - 8);
        // The cursor is never saved around the image (foot restores that one
        // when it leaves the alternate screen).
        EXPECT_EQ(race.find("\x1b"
                            "7"),
                  std::string::npos);
        if (protocol == ImageProtocol::sixel) {
            // After it, the column right of the image and the row under it
            // are drawn again in the border's colour (konsole blanks them).
            const ImageLayout at = layout_image(xterm, image_limits(protocol));
            // Starts at the last ESC \, the end of the sixel image, so that cursor moves made
            // before the image cannot satisfy the two checks.
            const std::string after = race.substr(race.rfind("\x1b\\"));
            // Cells count from 0 and the sequence from 1: row 2, column 67 is written as ESC [ 3 ;
            // 68 H.
            const auto move = [](int row, int column) {
                return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
            };
            EXPECT_NE(after.find(move(at.row, at.column + at.columns)), std::string::npos);
            EXPECT_NE(after.find(move(at.row + at.rows, at.column)), std::string::npos);
        }
        // An unchanged snapshot sends no bytes at all, not even an empty pair of frame marks.
        EXPECT_EQ(painter.paint(graphics, xterm, true), "");

        // The text again: the image goes first, then every cell is drawn.
        const std::string back = painter.paint(text, xterm, true);
        EXPECT_FALSE(painter.showing_image());
        const std::string removal =
            protocol == ImageProtocol::sixel ? "\x1b[0m\x1b[2J" : kitty_delete_all();
        // The removal comes straight after the opening mark. Later in the frame, sixel's erasing
        // of the screen would take the new text with it.
        EXPECT_EQ(back.find("\x1b[?2026h" + removal), 0u);
        // More than 2000 bytes means at least a byte for every cell: the text equals the one
        // painted before the image, yet it must be sent in full because the screen was erased.
        EXPECT_GT(back.size(), 80u * 25u);

        // Without the cells' size, or where the image would not fit, the
        // graphics screen is drawn with characters.
        for (const CellGeometry& g : {CellGeometry{80, 25, 0, 0}, CellGeometry{80, 25, 3, 6}}) {
            // Cells of 0 x 0 give no size to work with, and 80 x 25 cells of 3 x 6 make 240 x 150
            // pixels, less than the smallest image of 320 x 240.
            const std::string characters = painter.paint(graphics, g, true);
            EXPECT_FALSE(painter.showing_image());
            EXPECT_EQ(characters.find("\x1bP"), std::string::npos);
            EXPECT_EQ(characters.find("\x1b_G"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace kav::terminal
