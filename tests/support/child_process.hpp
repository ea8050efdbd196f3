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
template <typename Scenario>
[[noreturn]] void run_child_scenario(Scenario& scenario) {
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
    std::_Exit(failed ? 1 : 0);
}
}  // namespace detail

template <typename Scenario>
void expect_in_child_process(Scenario scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(detail::run_child_scenario(scenario), ::testing::ExitedWithCode(0), "");
}

}  // namespace test
