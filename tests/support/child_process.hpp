#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

// Runs a scenario with GoogleTest assertions in a child process (death-test style), for tests that
// set process-wide state the runtime never clears (the quit flag, started game threads). Inside
// the child every failed assertion is also written to standard error; the child ends with exit
// code 0 when none failed, so the parent test fails, showing those lines, when any did:
//     test::expect_in_child_process([&] { ...; EXPECT_EQ(a, b); });
// A fatal assertion (ASSERT_*) returns from the scenario as it would from a test body.
namespace test {

namespace detail {
// Runs the scenario; true when an assertion of it failed (each written to standard error).
template <typename Scenario>
bool child_scenario_failed(Scenario& scenario) {
    // GoogleTest forwards no events inside a death-test child: collect the results instead.
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        scenario();
    }
    bool failed = false;
    for (int i = 0; i < results.size(); i++) {
        const ::testing::TestPartResult& r = results.GetTestPartResult(i);
        if (r.failed()) {
            failed = true;
            std::fprintf(stderr, "%s:%d: %s\n", r.file_name() ? r.file_name() : "?", r.line_number(), r.message());
        }
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return failed;
}

template <typename Scenario>
[[noreturn]] void run_child_scenario(Scenario& scenario) {
    std::_Exit(child_scenario_failed(scenario) ? 1 : 0);
}

// A scenario that must not return: it did, so the child ends with a status other than the one
// expected.
template <typename Scenario>
[[noreturn]] void run_ending_child_scenario(Scenario& scenario, int status) {
    child_scenario_failed(scenario);
    std::fprintf(stderr, "The scenario returned instead of ending the process.\n");
    std::fflush(stderr);
    std::_Exit(status == 0 ? 1 : 0);
}
}  // namespace detail

template <typename Scenario>
void expect_in_child_process(Scenario scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(detail::run_child_scenario(scenario), ::testing::ExitedWithCode(0), "");
}

// The same for a scenario that ends the process itself (a fatal report): the child must end with
// the status, its standard error matching the pattern (a regular expression). A scenario that
// returns (a failed ASSERT_* among the ways) ends the child with another status; an EXPECT_* that
// fails on the way to the end is not seen, so the scenario asserts.
template <typename Scenario>
void expect_child_process_to_end(Scenario scenario, int status, const char* standard_error) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(detail::run_ending_child_scenario(scenario, status), ::testing::ExitedWithCode(status), standard_error);
}

}  // namespace test
