#pragma once

namespace kav::host {

/// sin and cos of `x` radians, |x| below about a million (the sound's
/// arguments are some thousands at most), within two units of the last
/// place of the library's. The library's own reduce any argument, with a
/// table of 2/pi's digits that is a twentieth of the web page's program.
double sine(double x);
double cosine(double x);

}  // namespace kav::host
