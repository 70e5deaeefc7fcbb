#include "console/number_format.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace kav {
namespace {

struct Example {
    float value;
    const char* text;
};

TEST(FormatNumber, FixedAndExponentForms) {
    const Example examples[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {500.0f, " 500"},
        {-5.0f, "-5"},
        {3000.0f, " 3000"},
        {1234567.0f, " 1234567"},
        {123.456f, " 123.456"},
        {0.5f, " .5"},
        {-0.25f, "-.25"},
        {0.05f, " .05"},
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {0.1234567f, " .1234567"},
        {0.0000001f, " .0000001"},
        // One place too far behind the point for the fixed form.
        {0.00000015f, " 1.5E-07"},
        {0.01234567f, " 1.234567E-02"},
        // Seven digits before the point are the most the fixed form shows.
        {1000000.0f, " 1000000"},
        {10000000.0f, " 1E+07"},
        {12345678.0f, " 1.234568E+07"},
        {3.4e38f, " 3.4E+38"},
        {-1e-10f, "-1E-10"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
    };
    for (const auto& [value, text] : examples) EXPECT_EQ(format_number(value), text) << value;
}

TEST(FormatNumber, RoundsHalfUpOnTheEighthDigitAndCarriesThroughNines) {
    const Example examples[] = {
        // Exactly half way: raised, even though the seventh digit is even.
        {1234566.5f, " 1234567"},
        // 19.99999809...: the carry runs through every digit.
        {19.999998f, " 20"},
        // 9.999999974e-07: the carry moves the point one place.
        {0.000001f, " .000001"},
        // 0.99999994: the eighth digit is 4, nothing is raised.
        {0.99999994f, " .9999999"},
    };
    for (const auto& [value, text] : examples) EXPECT_EQ(format_number(value), text) << value;
}

TEST(FormatNumber, ValuesNoSingleCanHoldStillGiveText) {
    EXPECT_EQ(format_number(std::numeric_limits<float>::infinity()), " 3.402823E+38");
    EXPECT_EQ(format_number(-std::numeric_limits<float>::infinity()), "-3.402823E+38");
    EXPECT_EQ(format_number(std::numeric_limits<float>::quiet_NaN()), " NaN");
}

// The digits are worked out without formatted printing; printf's exact
// expansion ("%.120e" holds every digit a single has) is the reference, over
// every 65537th positive finite single (some hundred of every exponent,
// subnormals among them) and a few chosen ones.
TEST(FormatNumber, LeadingDigitsAreThoseOfTheExactExpansion) {
    const auto check = [](float magnitude) {
        char text[160];
        std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
        std::string digits;
        const char* p = text;
        for (; *p != 'e'; ++p)
            if (*p != '.' && digits.size() < 12) digits += *p;
        const LeadingDigits lead = leading_digits(magnitude, 12);
        ASSERT_EQ(lead.digits, digits) << text;
        ASSERT_EQ(lead.exponent, std::atoi(p + 1)) << text;
    };
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 65537)
        check(std::bit_cast<float>(bits));
    for (const float value :
         {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
          std::numeric_limits<float>::max(), 1.0f, 10.0f, 1e-10f, 1e10f, 0.1f})
        check(value);
}

}  // namespace
}  // namespace kav
