// Linked into every end-to-end test: the test process is the subreaper of
// everything it starts, and when its tests have run, nothing it started may
// still be there, of any name (a program under test that leaves a daemon
// behind fails the test). What is found is named and killed.
#include <gtest/gtest.h>

#include <string>

#include "e2e/child_process.hpp"

namespace {

class NoSurvivors : public ::testing::Environment {
  public:
    void SetUp() override { kav::e2e::become_subreaper(); }
    void TearDown() override {
        std::string left;
        for (const std::string& survivor : kav::e2e::end_survivors()) left += "\n  " + survivor;
        EXPECT_TRUE(left.empty()) << "processes the test started are still there:" << left;
    }
};

// GoogleTest owns the environment from here on.
[[maybe_unused]] const ::testing::Environment* const no_survivors =
    ::testing::AddGlobalTestEnvironment(new NoSurvivors);

}  // namespace
