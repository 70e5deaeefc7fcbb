/*
 * Runs a table of typed answers through check_numeric_answer, each on a fresh GameState, and
 * compares the returned verdict and the fields left in that state. One to eight digits are
 * accepted, and zeros alone within that length end the game. A refused answer also returns go_on,
 * so only answer_invalid tells it from an accepted one.
 */
#include <gtest/gtest.h>

#include "game/flow.hpp"
#include "game/numeric_answer.hpp"

namespace kav {
namespace {

struct Case {
    const char* answer;
    Verdict verdict;
    float invalid;
    // Counts every byte, in refused answers too: "12 3" gives 4.
    float length;
    std::int32_t value;  // checked for accepted answers that go on
};

TEST(CheckNumericAnswer, AcceptsOneToEightDigitsAndStopsOnZeros) {
    const Case cases[] = {
        {"", Verdict::go_on, 1, 0, 0},
        {"5", Verdict::go_on, 0, 1, 5},
        {"05", Verdict::go_on, 0, 2, 5},
        {"12345678", Verdict::go_on, 0, 8, 12345678},
        {"99999999", Verdict::go_on, 0, 8, 99999999},
        {"123456789", Verdict::go_on, 1, 9, 0},
        {"000000000", Verdict::go_on, 1, 9, 0},  // too long: refused, never stops
        {"0", Verdict::end_game, 0, 1, 0},
        {"00000000", Verdict::end_game, 0, 8, 0},
        {"0x", Verdict::go_on, 1, 2, 0},
        {"-0", Verdict::go_on, 1, 2, 0},
        {"0.0", Verdict::go_on, 1, 3, 0},
        {"-1", Verdict::go_on, 1, 2, 0},
        {"+5", Verdict::go_on, 1, 2, 0},
        {"5.0", Verdict::go_on, 1, 3, 0},
        {"1e3", Verdict::go_on, 1, 3, 0},
        {"x0", Verdict::go_on, 1, 2, 0},
        {"12 3", Verdict::go_on, 1, 4, 0},
        {"\xA0", Verdict::go_on, 1, 1, 0},  // a byte above 127 is no digit either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer \"" << c.answer << "\"");
        GameState state;
        state.answer = c.answer;
        // Set beforehand, so a check that cleared it would fail below.
        state.skip_standings = 1;
        EXPECT_EQ(check_numeric_answer(state), c.verdict);
        EXPECT_EQ(state.answer_invalid, c.invalid);
        EXPECT_EQ(state.answer_length, c.length);
        EXPECT_EQ(state.skip_standings, 1);  // not the check's business
        // Refused and game-ending rows carry a filler 0 as value, so answer_value is not called
        // for them.
        if (c.verdict == Verdict::go_on && c.invalid == 0) {
            EXPECT_EQ(answer_value(state.answer), c.value);
        }
    }
}

}  // namespace
}  // namespace kav
