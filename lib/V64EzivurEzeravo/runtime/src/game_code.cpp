#include "recomp/game_code.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/quick_exit.hpp"

// Fatal reports of the checked call modes. Any thread running game code; each prints one line to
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
