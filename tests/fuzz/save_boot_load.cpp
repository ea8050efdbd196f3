// The game's EEPROM boot load over any save image: it ends with a status of 0, -1 or -2, never
// crashes, reads the slots only under a matching signature and otherwise writes fresh slots and
// the signature.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "recomp/game_code.hpp"
#include "recomp/overrides.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"

namespace {

constexpr std::uint32_t kRdramBytes = 0x800000, kStackTop = 0x80700000, kFlag = 0x80600000;

std::array<std::uint8_t, 512> g_image;
bool g_fail_writes = false;

// The EEPROM: the fuzz input's bytes in the console's order; writes may be made to fail.
void eeprom(std::uint8_t* rdram, RegisterContext* ctx, bool write) {
    const auto [queue, block, dram, bytes] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    (void)queue;
    const bool ok = 8ull * block + bytes <= g_image.size() && !(write && g_fail_writes);
    for (std::uint32_t i = 0; ok && i < bytes; i++) {
        if (write) {
            g_image[8 * block + i] = recomp::load_u8(rdram, dram + i);
        } else {
            recomp::store_u8(rdram, dram + i, g_image[8 * block + i]);
        }
    }
    recomp::set_result(ctx, ok ? 0 : -1);
}
void eeprom_read(std::uint8_t* rdram, RegisterContext* ctx) { eeprom(rdram, ctx, false); }
void eeprom_write(std::uint8_t* rdram, RegisterContext* ctx) { eeprom(rdram, ctx, true); }
void nothing(std::uint8_t*, RegisterContext*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<std::uint8_t> memory(kRdramBytes);
    static const bool installed = [] {
        recomp::install_override(osEepromLongRead_recomp, eeprom_read);
        recomp::install_override(osEepromLongWrite_recomp, eeprom_write);
        recomp::install_override(osSetEventMesg_recomp, nothing);
        recomp::install_override(osDestroyThread_recomp, nothing);
        return true;
    }();
    (void)installed;
    std::uint8_t* rdram = memory.data();
    // What a run leaves for the next: the save state words and the slots.
    recomp::store_u8(rdram, game::kFreshSaveFlag, 0);
    recomp::store_s32(rdram, game::kSaveStatus, 7);
    recomp::store_u8(rdram, game::kSaveThreadEndsItself, 1);
    for (std::uint32_t i = 0; i < 0x140; i += 4) {
        recomp::store_u32(rdram, game::kSaveSlots + i, 0);
    }
    // The first input byte chooses whether writes fail; the rest is the image (short images end
    // in erased bytes, as a short save file does).
    g_fail_writes = size > 0 && (data[0] & 1) != 0;
    g_image.fill(0xFF);
    if (size > 1) {
        std::memcpy(g_image.data(), data + 1, std::min(size - 1, g_image.size()));
    }
    for (std::uint32_t i = 0; i < 16; i++) {
        recomp::store_u8(rdram, game::kSaveSignature + i, static_cast<std::uint8_t>("ZENTORIK-SAVE-01"[i]));
    }
    const bool signed_image = std::memcmp(g_image.data(), "ZENTORIK-SAVE-01", 16) == 0;
    const std::array<std::uint8_t, 512> before = g_image;

    RegisterContext ctx;
    ctx.r[reg::sp] = recomp::sign_extend(kStackTop);
    recomp::store_u8(rdram, kFlag, 1);
    recomp::store_u32(rdram, game::kSaveBusy, 1);
    recomp::call(rdram, &ctx, func_80002470, kFlag);

    const std::int32_t status = recomp::load_s32(rdram, game::kSaveStatus);
    if ((status != 0 && status != -1 && status != -2) || recomp::load_u32(rdram, game::kSaveBusy) != 0 ||
        static_cast<std::uint32_t>(ctx.r[reg::sp]) != kStackTop) {
        std::abort();
    }
    if (signed_image) {
        // Read, never written: the slots in RAM are the image's.
        if (g_image != before || status != 0 || recomp::load_u8(rdram, game::kFreshSaveFlag) != 0) {
            std::abort();
        }
        for (std::uint32_t i = 0; i < 0x140; i++) {
            if (recomp::load_u8(rdram, game::kSaveSlots + i) != before[16 + i]) {
                std::abort();
            }
        }
    } else if (recomp::load_u8(rdram, game::kFreshSaveFlag) != 1 ||
               (status == 0) != (!g_fail_writes && std::memcmp(g_image.data(), "ZENTORIK-SAVE-01", 16) == 0)) {
        std::abort();
    }
    return 0;
}
