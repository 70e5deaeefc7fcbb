// The console's number format: a sign place and at most seven significant
// digits, in fixed form where that stays within seven places of the point,
// otherwise in E form.
#include "console/number_format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace kav {

namespace {

constexpr int kept_digits = 7;

}  // namespace

LeadingDigits leading_digits(float magnitude, std::size_t count) {
    // The float is whole * 2^power exactly; its decimal digits are those of
    // whole * 2^power, or of whole * 5^-power with the point moved -power
    // places left, worked out one decimal digit at a time (least
    // significant first). This sees the true eighth digit (no rounding has
    // happened yet), and needs no formatted printing.
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof magnitude);
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biased = static_cast<int>(bits >> 23);
    std::uint32_t whole = bits & 0x7FFFFFu;
    int power = -149;  // of a subnormal
    if (biased != 0) {
        whole |= 0x800000u;
        power = biased - 150;
    }
    std::vector<std::uint8_t> number;
    for (; whole != 0; whole /= 10) number.push_back(static_cast<std::uint8_t>(whole % 10));
    const unsigned factor = power > 0 ? 2 : 5;
    for (int i = 0; i < std::abs(power); ++i) {
        unsigned carry = 0;
        for (std::uint8_t& digit : number) {
            const unsigned product = digit * factor + carry;
            digit = static_cast<std::uint8_t>(product % 10);
            carry = product / 10;
        }
        if (carry != 0) number.push_back(static_cast<std::uint8_t>(carry));
    }
    LeadingDigits result;
    result.exponent = static_cast<int>(number.size()) - 1 + std::min(power, 0);
    for (std::size_t i = 0; i < count; ++i)
        result.digits +=
            i < number.size() ? static_cast<char>('0' + number[number.size() - 1 - i]) : '0';
    return result;
}

Bytes format_number(float value) {
    if (std::isnan(value)) return " NaN";
    const Bytes sign = std::signbit(value) && value != 0.0f ? "-" : " ";
    if (value == 0.0f) return " 0";
    // An overflow shows as the largest magnitude a single can hold.
    const float magnitude =
        std::isinf(value) ? std::numeric_limits<float>::max() : std::fabs(value);

    LeadingDigits lead = leading_digits(magnitude, kept_digits + 1);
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
    const int places = std::abs(exponent);  // two digits: a single's are below 46
    text.append(1, 'E').append(1, exponent < 0 ? '-' : '+');
    text.append(1, static_cast<char>('0' + places / 10 % 10))
        .append(1, static_cast<char>('0' + places % 10));
    return text;
}

}  // namespace kav
