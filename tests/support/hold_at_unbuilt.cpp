// Linked into zento64_synthetic_rom_held, the test build of the program that holds the game where
// the real program stops at a function not built yet, so that the executable's tests can quit it
// while its game threads run. The holding thread waits on a message queue of its own, on its own
// stack, as a game thread waiting for a message that never comes: the other game threads go on,
// and a quit ends it as it ends any waiting game thread.
#include <cstdio>
#include <cstdlib>

#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "recomp/game_code.hpp"
#include "recomp/replacements.hpp"
#include "recomp/unbuilt.hpp"
#include "platform/quick_exit.hpp"

namespace {

void hold_game_thread(std::uint32_t vram, const char* name, std::uint8_t* rdram, RegisterContext* ctx) {
    std::fprintf(stderr, "Function 0x%08X (%s) is not built yet; this test build holds the game there\n", vram, name);
    std::fflush(stderr);
    if (n64os::running_thread_address() == 0) {
        platform::quick_exit(EXIT_FAILURE);  // the Game Start Thread's boot code cannot wait for a message
    }
    recomp::Frame frame(ctx, 0x40);
    const std::uint32_t queue = frame.at(0x10);  // the OSMesgQueue and its one slot
    const std::uint32_t slot = frame.at(0x30);
    const std::uint32_t received = frame.at(0x38);
    recomp::call(rdram, ctx, osCreateMesgQueue_recomp, queue, slot, 1);
    for (;;) {
        recomp::call(rdram, ctx, osRecvMesg_recomp, queue, received, n64os::kMessageBlock);
    }
}

[[maybe_unused]] const bool g_installed = [] {
    recomp::install_unbuilt_fallback(hold_game_thread);
    return true;
}();

}  // namespace
