#pragma once

// Fakes shared by the mod code tests: a mod order and callbacks that log which mod ran them and
// the registers they saw.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "recomp/mods/mod_callback.hpp"
#include "recomp/register_context.hpp"

namespace test {

// Mod index -> position in the user's order (size_t(-1): not in it).
class FakeModOrder final : public recomp::mods::ModOrderLookup {
public:
    explicit FakeModOrder(std::vector<std::size_t> positions) : positions_(std::move(positions)) {}
    std::size_t get_mod_order_index(std::size_t mod_index) const override { return positions_.at(mod_index); }

private:
    std::vector<std::size_t> positions_;
};

inline constexpr std::size_t kNotOrdered = static_cast<std::size_t>(-1);

// What the callbacks below saw, in call order. Tests clear it.
inline std::vector<std::string>& callback_log() {
    static std::vector<std::string> log;
    return log;
}

// Callbacks that log their name and a0, then overwrite a0, v0 and f0.
template <char Name>
void logging_callback(std::uint8_t*, RegisterContext* ctx) {
    callback_log().push_back(std::string(1, Name) + " a0=" + std::to_string(ctx->r[reg::a0]));
    ctx->r[reg::a0] = 0xDEAD;
    ctx->r[reg::v0] = 0xBEEF;
    ctx->f[0].d = -1.0;
}

}  // namespace test

#include <unistd.h>

#include <gtest/gtest.h>

namespace test {

// Runs `scenario` in a child process, with its standard output joined to standard error, and
// expects it to end the process with exit status 1 and text matching `pattern` on the two.
template <typename Scenario>
void expect_fatal_exit(Scenario scenario, const std::string& pattern) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            scenario();
        },
        ::testing::ExitedWithCode(1), pattern);
}

}  // namespace test
