#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/glyphs.hpp"
#include "console/random.hpp"
#include "game/race_rules.hpp"
#include "race_fixture.hpp"

namespace kav {
namespace {

using test::figure_pixels;
using test::lane_figure;
using test::started_state;

constexpr Micros noon = 12 * 3600 * micros_per_second;

/// True when the cell's pixels are exactly its glyph: glyph pixels in the
/// text colour 3, the rest 0.
::testing::AssertionResult cell_is_glyph(const GraphicsScreen& screen, int row, int column,
                                         std::uint8_t character) {
    const Glyph& glyph = glyph_table()[character];
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const int x = 8 * (column - 1) + dx;
            const int y = 8 * (row - 1) + dy;
            const int expected = (glyph[dy] >> (7 - dx)) & 1 ? 3 : 0;
            if (screen.pixel(x, y) != expected)
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") of cell " << row << "," << column
                       << " is " << int{screen.pixel(x, y)} << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(Course, LabelsLinesAndFinishWordAfterTheStartSequence) {
    HeadlessHost host;
    GameState state = started_state();
    const RunResult result = host.run([&](Console& console) {
        console.set_data_list(game_data_list());
        EXPECT_EQ(start_race(state, console).routine, &run_race);
    });
    EXPECT_TRUE(completed(result)) << host.dump();
    const GraphicsScreen& screen = host.console().graphics();
    ASSERT_TRUE(host.console().in_graphics_mode());
    ASSERT_EQ(host.console().text().width(), 40) << host.dump();

    // Text: lane labels with their arrows, the distance labels, the finish word.
    const std::string arrow(1, '\x18');
    EXPECT_EQ(host.row_text(23), "5" + arrow + "100 200 300 400 500 600 700 800 900   ")
        << host.dump();
    for (int lane = 1; lane <= 4; ++lane)
        EXPECT_EQ(host.text_at(5 * lane - 2, 1, 3), std::to_string(lane) + arrow + " ");
    std::string column_40;
    for (int row = 9; row <= 14; ++row) column_40 += host.text_at(row, 40, 1);
    EXPECT_EQ(column_40, "ARRIVO");
    EXPECT_EQ(host.row_text(1), std::string(40, ' ')) << "the start messages are wiped";

    // Every printed cell replaced what the lines had drawn there.
    for (int column = 1; column <= 38; ++column)
        EXPECT_TRUE(cell_is_glyph(screen, 23, column, host.character(23, column)));
    for (int row = 9; row <= 14; ++row)
        EXPECT_TRUE(cell_is_glyph(screen, row, 40, host.character(row, 40)));

    // Distance lines run from y 1 to 175 (y 176 lies in the labels' row),
    // also the three whose tops the messages cut and the repair redrew.
    for (int x = 29; x <= 285; x += 32) {
        EXPECT_EQ(screen.pixel(x, 0), 0) << "x " << x;
        for (int y = 1; y <= 175; ++y) ASSERT_EQ(screen.pixel(x, y), 1) << x << "," << y;
    }
    // The finish lines, yellow, broken by the finish word (y 64-111) and by
    // the lane lines drawn over them; they keep their lowest pixel.
    for (int x : {313, 318}) {
        for (int y = 1; y <= 176; ++y) {
            if (y >= 64 && y <= 111) continue;
            const int expected = (y == 24 || y == 144) ? 1 : 3;
            ASSERT_EQ(screen.pixel(x, y), expected) << x << "," << y;
        }
    }
    // Lane lines from x 1 to the screen's edge, apart from the finish word.
    for (int y : {24, 64, 104, 144}) {
        EXPECT_EQ(screen.pixel(0, y), 0);
        const int end = (y == 64 || y == 104) ? 311 : 319;
        for (int x = 1; x <= end; ++x) {
            if (x == 313 || x == 318) continue;
            ASSERT_EQ(screen.pixel(x, y), 1) << x << "," << y;
        }
    }

    // The five horses stand at the start in the first figure.
    for (int horse = 1; horse <= 5; ++horse)
        EXPECT_EQ(lane_figure(screen, horse), figure_pixels(horse_figure_a, 10, 40 * (horse - 1)))
            << "horse " << horse;
    EXPECT_EQ(state.current_shape, horse_figure_a);
}

class StartSequence : public ::testing::TestWithParam<Micros> {};

TEST_P(StartSequence, ReadyForThreeSecondsGoForOne) {
    HeadlessHost host(GetParam());
    GameState state = started_state();
    std::int64_t ready_at = -1;
    std::int64_t go_at = -1;
    host.when_shows(1, "Pronti ...", test::no_keys,
                    [&](HeadlessHost& h) {
                        ready_at = h.elapsed_ms();
                        EXPECT_EQ(h.text_at(1, 15, 10), "Pronti ...");
                    })
        .when_shows(1, "Via !!!!!!", test::no_keys, [&](HeadlessHost& h) {
            go_at = h.elapsed_ms();
            EXPECT_EQ(h.text_at(1, 15, 10), "Via !!!!!!");
        });
    RunResult result = host.run([&](Console& console) {
        console.set_data_list(game_data_list());
        start_race(state, console);
    });
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result));
    // The horses' 0.4 s pause comes first.
    EXPECT_NEAR(ready_at, 400, 20);
    EXPECT_NEAR(go_at - ready_at, 3000, 20);
    EXPECT_NEAR(host.elapsed_ms() - go_at, 1000, 20);
}

INSTANTIATE_TEST_SUITE_P(AtNoonAndAcrossMidnight, StartSequence,
                         ::testing::Values(noon, micros_per_day - 2 * micros_per_second));

TEST(FinishTest, FurthestBeyondTheMarkLowestNumberOnTies) {
    struct Case {
        std::array<float, 5> positions;
        float winner;
    };
    const Case cases[] = {
        {{10, 10, 10, 10, 10}, 6},         {{10, 320, 10, 330, 10}, 4},
        {{10, 320.5f, 10, 320.5f, 10}, 2}, {{315, 315, 315, 315, 315}, 6},
        {{315, 315.25f, 10, 10, 10}, 2},   {{330, 10, 320, 10, 329.5f}, 1},
        {{316, 317, 318, 319, 320}, 5},
    };
    for (const Case& c : cases) {
        std::array<float, 6> position{};
        for (int slot = 0; slot < 5; ++slot) position[slot] = c.positions[slot];
        EXPECT_EQ(finish_winner(position), c.winner)
            << c.positions[0] << " " << c.positions[1] << " " << c.positions[2] << " "
            << c.positions[3] << " " << c.positions[4];
    }
}

TEST(StepRule, RandomPartPlusHalfThePreviousStep) {
    // Draws of 4 from a standing start: 4, 6, 7, 7.5, 7.75.
    float position = 10;
    float previous = 10;
    std::vector<float> steps;
    for (int n = 0; n < 5; ++n) {
        const float step = step_length(position, previous, 4);
        steps.push_back(step);
        previous = position;
        position += step;
    }
    EXPECT_EQ(steps, (std::vector<float>{4, 6, 7, 7.5f, 7.75f}));

    // The first race after start-up: the previous position is still 0.
    EXPECT_EQ(step_length(10, 0, 4), 9);

    // The draw: 4-7 for each fifth of [0, 4/4.8), 8 above.
    const std::pair<float, int> draws[] = {
        {0.0f, 4}, {0.2f, 4}, {0.21f, 5}, {0.5f, 6}, {0.8f, 7}, {0.84f, 8}, {0.99999994f, 8},
    };
    for (const auto& [u, r] : draws) EXPECT_EQ(draw_length(u), r) << u;
}

TEST(Race, FiveDrawsPerStepInHorseOrderAlsoInTheLastStep) {
    HeadlessHost host;
    GameState state = started_state();
    // A console that has drawn nothing yet: predict its draws with a
    // generator of the same kind.
    RandomGenerator predicted;
    std::array<float, 5> position{10, 10, 10, 10, 10};
    std::array<float, 5> previous{0, 0, 0, 0, 0};  // the first race after start-up
    float winner = 6;
    int drawn_steps = 0;
    for (int step = 0; winner == 6; ++step) {
        for (int slot = 0; slot < 5; ++slot) {
            if (position[slot] > 315 &&
                (winner == 6 || position[slot] > position[static_cast<int>(winner) - 1]))
                winner = static_cast<float>(slot + 1);
        }
        if (winner == 6) ++drawn_steps;
        for (int slot = 0; slot < 5; ++slot) {
            const float r = static_cast<float>(static_cast<int>(predicted.next() * 4.8f) + 4);
            const float length = r + (position[slot] - previous[slot]) / 2;
            if (step == 0) {
                EXPECT_EQ(length, r + 5) << "slot " << slot;
            }
            previous[slot] = position[slot];
            position[slot] += length;
        }
    }

    RunResult result = host.run([&](Console& console) {
        console.set_data_list(game_data_list());
        start_race(state, console);
        EXPECT_EQ(run_race(state, console).routine, &settle_race);
        EXPECT_EQ(console.random_unit(), predicted.next()) << "the race drew more or fewer";
    });
    ASSERT_TRUE(result.returned);
    EXPECT_TRUE(completed(result)) << host.dump();
    EXPECT_EQ(state.winner, winner);
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(state.position[slot], position[slot]) << "slot " << slot;
        EXPECT_EQ(state.previous_position[slot], previous[slot]) << "slot " << slot;
    }
    // The last step is not drawn: the figures stand where the finish test saw them.
    for (int horse = 1; horse <= 5; ++horse)
        EXPECT_EQ(lane_figure(host.console().graphics(), horse),
                  figure_pixels(state.current_shape, state.previous_position[horse - 1],
                                40 * (horse - 1)))
            << "horse " << horse;
    // 4.4 s of start, then 0.4 s per drawn step (0.41 where the single
    // precision timer rounds the end of the pause up a hundredth).
    EXPECT_GE(host.elapsed_ms(), 4400 + 400 * drawn_steps - 20);
    EXPECT_LE(host.elapsed_ms(), 4400 + 410 * drawn_steps + 20);
}

TEST(Race, GaitsAlternateAndEachStepMovesTheWholeFigures) {
    HeadlessHost host;
    GameState state = started_state();
    const RunResult result = host.run([&](Console& console) {
        console.set_data_list(game_data_list());
        start_race(state, console);
        const Bytes* expected_shape[] = {&horse_figure_b, &horse_figure_a, &horse_figure_b,
                                         &horse_figure_a};
        for (const Bytes* shape : expected_shape) {
            ASSERT_FALSE(race_step(state, console));
            EXPECT_EQ(state.current_shape, *shape);
            EXPECT_EQ(state.previous_shape,
                      *shape == horse_figure_a ? horse_figure_b : horse_figure_a);
            // The old figures are gone, the new ones complete.
            for (int horse = 1; horse <= 5; ++horse)
                EXPECT_EQ(lane_figure(console.graphics(), horse),
                          figure_pixels(*shape, state.position[horse - 1], 40 * (horse - 1)))
                    << "horse " << horse << " at " << state.position[horse - 1];
        }
    });
    EXPECT_TRUE(completed(result)) << host.dump();
}

TEST(Race, TwoTonesPerStepOnlyWithSoundOn) {
    for (bool sound : {true, false}) {
        HeadlessHost host;
        GameState state = started_state(sound);
        const RunResult result = host.run([&](Console& console) {
            console.set_data_list(game_data_list());
            start_race(state, console);
            for (int step = 0; step < 3; ++step) race_step(state, console);
            wait_seconds(console, 1);
        });
        EXPECT_TRUE(completed(result)) << host.dump();
        std::vector<std::uint16_t> tones;
        for (const auto& change : host.output().speaker_changes)
            if (change.frequency != 0) tones.push_back(change.frequency);
        const std::vector<std::uint16_t> expected =
            sound ? std::vector<std::uint16_t>{500, 200, 500, 200, 500, 200}
                  : std::vector<std::uint16_t>{};
        EXPECT_EQ(tones, expected) << (sound ? "sound on" : "sound off");
    }
}

}  // namespace
}  // namespace kav
