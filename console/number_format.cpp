// The console's number format: a sign place and at most seven significant
// digits, in fixed form where that stays within seven places of the point,
// otherwise in E form.
#include "console/number_format.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kav {

namespace {

constexpr int kept_digits = 7;

/// The first eight significant decimal digits of `magnitude` (> 0, finite),
/// cut off, not rounded, and the decimal exponent of the first one.
struct LeadingDigits {
    std::string digits;
    int exponent = 0;
};

LeadingDigits leading_digits(float magnitude) {
    // A float's exact decimal expansion has fewer than 120 significant
    // digits, so this prints it exactly and the cut below sees the true
    // eighth digit (no rounding has happened yet).
    char text[160];
    std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
    LeadingDigits result;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9' && result.digits.size() < kept_digits + 1) result.digits += *p;
    }
    result.exponent = std::atoi(p + 1);
    return result;
}

}  // namespace

Bytes format_number(float value) {
    if (std::isnan(value)) return " NaN";
    const Bytes sign = std::signbit(value) && value != 0.0f ? "-" : " ";
    if (value == 0.0f) return " 0";
    // An overflow shows as the largest magnitude a single can hold.
    const float magnitude =
        std::isinf(value) ? std::numeric_limits<float>::max() : std::fabs(value);

    LeadingDigits lead = leading_digits(magnitude);
    std::string digits = lead.digits.substr(0, kept_digits);
    int point = lead.exponent + 1;  // digits before the decimal point

    // Round half up on the eighth digit; a carry through nines leaves "1".
    if (lead.digits[kept_digits] >= '5') {
        int i = kept_digits - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.assign(1, '1');
            ++point;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int count = static_cast<int>(digits.size());

    Bytes text = sign;
    if (point <= kept_digits && point - count >= -kept_digits) {
        if (point >= count) {
            text.append(digits).append(point - count, '0');
        } else if (point > 0) {
            text.append(digits, 0, point).append(1, '.').append(digits, point);
        } else {
            text.append(1, '.').append(-point, '0').append(digits);
        }
        return text;
    }

    text.append(1, digits[0]);
    if (count > 1) text.append(1, '.').append(digits, 1);
    const int exponent = point - 1;
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return text + tail;
}

}  // namespace kav
