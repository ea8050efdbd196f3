// The sound-bank set-up over any bank file, placed in the middle or at the very end of the
// console's memory: every offset it follows either leads to a record inside that memory or stops
// the set-up, and nothing past the console's 8 MiB is written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/virtual_memory.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"

namespace {

constexpr std::uint32_t kStackTop = 0x80100000;
constexpr std::uint32_t kMiddle = 0x80400000;
constexpr std::uint32_t kMemoryEnd = recomp::kKseg0Base + recomp::kConsoleMemorySize;
constexpr std::uint32_t kGuardWords = 0x4000;  // 64 KiB past the console's memory
constexpr std::uint32_t kCanary = 0xEEEEEEEE;
constexpr std::size_t kMaxFile = 0x10000;

std::uint8_t* rdram() {
    static std::uint8_t* base = [] {
        auto* memory = static_cast<std::uint8_t*>(platform::reserve_memory(recomp::kRdramReservation));
        if (memory == nullptr || !platform::commit_memory(memory, recomp::kRdramWindow)) std::abort();
        for (std::uint32_t i = 0; i < kGuardWords; i++) recomp::store_u32(memory, kMemoryEnd + 4 * i, kCanary);
        return memory;
    }();
    return base;
}

}  // namespace

// Input: one placement byte (odd: the file ends where the console's memory ends), then the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size - 1 > kMaxFile) return 0;
    std::uint8_t* memory = rdram();
    const std::uint32_t length = static_cast<std::uint32_t>(size - 1);
    const std::uint32_t file = (data[0] & 1) != 0 ? (kMemoryEnd - length) & ~3u : kMiddle;
    recomp::copy_to_rdram(memory, file, data + 1, length);
    RegisterContext ctx{};
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::call(memory, &ctx, func_8008CF84, file, 0x00473820u);
    for (std::uint32_t i = 0; i < kGuardWords; i++) {
        if (recomp::load_u32(memory, kMemoryEnd + 4 * i) != kCanary) std::abort();
    }
    return 0;
}
