// The scripted headless host's own promise: a run whose script did not go
// through says so.
#include <gtest/gtest.h>

#include "support/headless_host.hpp"

namespace kav {
namespace {

TEST(HeadlessHarness, ARunIsCompletedOnlyWhenEveryStepFiredAndItEndedByItself) {
    const auto read_one_key = [](Console& console) {
        while (console.read_key().empty()) {
        }
    };
    {
        HeadlessHost host;
        host.after_ms(10, key::character('a'));
        EXPECT_TRUE(completed(host.run(read_one_key)));
    }
    {
        // A step whose text never shows: the run waits until the time limit.
        HeadlessHost host;
        host.when_shows(1, "never", key::character('a'));
        const RunResult result = host.run(read_one_key, 1000);
        EXPECT_TRUE(result.hit_time_limit);
        const auto verdict = completed(result);
        EXPECT_FALSE(verdict);
        EXPECT_NE(std::string(verdict.message()).find("1 scripted step(s) never fired"),
                  std::string::npos)
            << verdict.message();
    }
    {
        // The body ends before the script does.
        HeadlessHost host;
        host.after_ms(10, key::character('a')).after_ms(10, key::character('b'));
        const RunResult result = host.run(read_one_key);
        EXPECT_TRUE(result.returned);
        EXPECT_FALSE(completed(result));
    }
}

}  // namespace
}  // namespace kav
