// Sine and cosine: the argument brought to [-pi/4, pi/4] by the nearest
// multiple of pi/2 (in two parts, the first exact in 33 bits, so that n times
// it is exact for |n| below 2^20), then the Taylor series, whose first left
// out term is below 2e-17 there.
#include "host/common/sine.hpp"

#include <cmath>

namespace kav::host {

namespace {

constexpr double two_over_pi = 0.63661977236758134308;
constexpr double half_pi_high = 1.57079632673412561417e+00;  // 0x3FF921FB54400000
constexpr double half_pi_low = 6.07710050650619224932e-11;   // pi/2 - half_pi_high

/// sin(r) for |r| <= pi/4: r(1 - r^2/(2*3)(1 - r^2/(4*5)(...))), to r^15.
double sin_near_zero(double r) {
    const double z = r * r;
    double s = 1.0;
    for (int k = 14; k >= 2; k -= 2) s = 1.0 - z / (k * (k + 1)) * s;
    return r * s;
}

/// cos(r) for |r| <= pi/4: 1 - r^2/(1*2)(1 - r^2/(3*4)(...)), to r^16.
double cos_near_zero(double r) {
    const double z = r * r;
    double s = 1.0;
    for (int k = 15; k >= 1; k -= 2) s = 1.0 - z / (k * (k + 1)) * s;
    return s;
}

/// `x` less the nearest multiple n of pi/2, and n's quadrant (n mod 4).
double reduced(double x, int& quadrant) {
    const double n = std::nearbyint(x * two_over_pi);
    quadrant = static_cast<int>(static_cast<long long>(n) & 3);
    return (x - n * half_pi_high) - n * half_pi_low;
}

/// The sine of r + q pi/2.
double sine_in_quadrant(double r, int q) {
    switch (q & 3) {
        case 0:
            return sin_near_zero(r);
        case 1:
            return cos_near_zero(r);
        case 2:
            return -sin_near_zero(r);
        default:
            return -cos_near_zero(r);
    }
}

}  // namespace

double sine(double x) {
    int quadrant = 0;
    const double r = reduced(x, quadrant);
    return sine_in_quadrant(r, quadrant);
}

double cosine(double x) {
    int quadrant = 0;
    const double r = reduced(x, quadrant);
    return sine_in_quadrant(r, quadrant + 1);
}

}  // namespace kav::host
