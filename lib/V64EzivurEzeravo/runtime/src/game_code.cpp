#include "recomp/game_code.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/quick_exit.hpp"
#include "recomp/overrides.hpp"

namespace recomp {

namespace detail {
bool g_test_calls = false;
constinit thread_local RegisterContext* t_entry_context = nullptr;
}

void install_test_calls() { detail::g_test_calls = true; }

}  // namespace recomp

// Fatal reports of the checked calls. Any thread running game code; each prints one line to
// standard error and ends the process with exit code 1 (a quick exit, as the runtime's other
// fatal entry points).
namespace recomp::detail {
namespace {
[[noreturn]] void fail(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
    platform::quick_exit(EXIT_FAILURE);
}
}  // namespace

void checked_call(std::uint8_t* rdram, RegisterContext* ctx, RecompiledFunction* fn) {
    if (g_test_calls) {
        fn = overridden(fn);
    }
    const std::uint32_t sp = static_cast<std::uint32_t>(ctx->r[reg::sp]);
    fn(rdram, ctx);
    if (static_cast<std::uint32_t>(ctx->r[reg::sp]) != sp) {
        callee_changed_sp(sp, static_cast<std::uint32_t>(ctx->r[reg::sp]));
    }
}

void callee_changed_sp(std::uint32_t expected, std::uint32_t actual) {
    char text[128];
    std::snprintf(text, sizeof text, "A game function returned with sp 0x%08X instead of 0x%08X\n", actual, expected);
    fail(text);
}

void misaligned_frame(std::uint32_t size) {
    char text[96];
    std::snprintf(text, sizeof text, "A game function opened a frame of 0x%X bytes, not a multiple of 8\n", size);
    fail(text);
}

void bad_home_slot(std::uint32_t index) {
    char text[96];
    std::snprintf(text, sizeof text, "A game function asked for home slot %u of 0 to 3\n", index);
    fail(text);
}

}  // namespace recomp::detail
