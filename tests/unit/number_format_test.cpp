#include "console/number_format.hpp"

#include <gtest/gtest.h>

#include <limits>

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

}  // namespace
}  // namespace kav
