// Writes the program's icon as PNG files in the layout of an icon theme:
//
//     make_icons [--maskable] <directory> <icon name> <size>...
//
// gives <directory>/hicolor/<size>x<size>/apps/<icon name>.png for each size;
// with --maskable, the icon for the masks of a phone's home screen (the field
// to the edges) in place of the tile.
#include <charconv>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "host/common/icon.hpp"
#include "tools/icons/png.hpp"

namespace {

// Turns each size on the command line into one PNG: the text is checked and parsed, the icon is
// drawn at that size, encoded and written into its theme folder. Failures travel as exceptions to
// main, which prints them and returns 1; too few arguments return 2.
int parse_size(std::string_view text) {
    int size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // from_chars stops at the first character that is no digit, so "64px" parses as 64; comparing
    // the end pointer is what refuses it.
    if (error != std::errc{} || end != text.data() + text.size() ||
        size < kav::host::icon_min_size || size > 4096)
        throw std::invalid_argument("not an icon size from 16 to 4096: " + std::string(text));
    return size;
}

void write_icon(const std::filesystem::path& directory, const std::string& name, int size,
                kav::host::IconShape shape) {
    const kav::host::IconImage image = kav::host::draw_icon(size, shape);
    const auto png = kav::icons::encode_png(image.size, image.size, image.rgba);
    const std::string edge = std::to_string(size);
    const auto folder = directory / "hicolor" / (edge + "x" + edge) / "apps";
    std::filesystem::create_directories(folder);
    const auto path = folder / (name + ".png");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string_view(argv[1]) == "--maskable";
    const int first = maskable ? 2 : 1;
    if (argc < first + 3) {
        std::cerr << "usage: make_icons [--maskable] <directory> <icon name> <size>...\n";
        return 2;
    }
    const auto shape = maskable ? kav::host::IconShape::maskable : kav::host::IconShape::tile;
    try {
        for (int i = first + 2; i < argc; ++i)
            write_icon(argv[first], argv[first + 1], parse_size(argv[i]), shape);
    } catch (const std::exception& error) {
        std::cerr << "make_icons: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
