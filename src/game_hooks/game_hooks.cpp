/*
 * Does two jobs after a completed frame: a requested soft reset, and an autosave that compares the
 * progress words in RDRAM with those of the save slot in use. The request and the switch are
 * atomics that other threads may set. autosave_after_frame remembers the last slot in g_memory,
 * and soft_reset_after_frame wipes that memory, so the first autosave call after a reset writes
 * nothing.
 */
#include "game_hooks/game_hooks.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <atomic>
#include <cstdio>

#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recomp/save_storage.hpp"

namespace zentorik::game_hooks {
namespace {

constexpr std::uint32_t kSaveSlotByte = 0x800EEFB0;
constexpr std::uint32_t kSaveBusyWord = 0x800EEFC0;
constexpr std::uint32_t kEepromQueue = 0x800EDDD0;
constexpr std::uint32_t kSaveSlots = 0x800EEFC8, kSaveSlotSize = 80;
constexpr std::uint32_t kProgressHigh = 0x800F38C8, kProgressLow = 0x800F38CC;
constexpr std::uint8_t kSlotCount = 4;

std::atomic<bool> g_reset_requested{false};
std::atomic<bool> g_autosave_enabled{false};

// What the autosave remembers between calls. Touched only on the scheduler thread.
struct AutosaveMemory {
    // False until a call has recorded a slot, which tells a remembered slot 0 from no memory at
    // all.
    bool valid = false;
    std::uint8_t slot = 0;
    std::uint32_t progress_high = 0;
    std::uint32_t progress_low = 0;
};
AutosaveMemory g_memory;

void forget_autosave_memory() { g_memory = AutosaveMemory{}; }

// Copies the progress into SaveSlot n and writes its 80 bytes to the slot's first EEPROM block.
bool write_slot(std::uint8_t* rdram, RegisterContext* ctx, std::uint8_t n) {
    // n must be below kSlotCount, which the caller checks. For n = 2 the slot starts at 0x800EEFC8
    // + 160 = 0x800EF068.
    const std::uint32_t slot = kSaveSlots + kSaveSlotSize * n;
    recomp::store_u16(rdram, slot + 0x16, recomp::load_u16(rdram, 0x800F38C2));
    recomp::store_u32(rdram, slot + 0x18, recomp::load_u32(rdram, kProgressHigh));
    recomp::store_u32(rdram, slot + 0x1C, recomp::load_u32(rdram, kProgressLow));
    recomp::store_u32(rdram, slot + 0x20, recomp::load_u32(rdram, 0x800F391C));
    recomp::store_u8(rdram, slot + 0x24, recomp::load_u8(rdram, 0x800F38E3));
    for (std::uint32_t i = 0; i < 18; i++) {
        recomp::store_u16(rdram, slot + 0x26 + 2 * i, recomp::load_u16(rdram, 0x800F38E6 + 2 * i));
    }
    // An EEPROM block is 8 bytes, so a slot takes ten: slot 0 covers blocks 2 to 11 and slot 3
    // blocks 32 to 41.
    const std::uint32_t block = 10u * n + 2u;
    return recomp::call<std::int32_t>(rdram, ctx, osEepromLongWrite_recomp, kEepromQueue, block, slot,
                                      kSaveSlotSize) == 0;
}

}  // namespace

void request_soft_reset() { g_reset_requested.store(true, std::memory_order_release); }

void set_autosave_enabled(bool enabled) { g_autosave_enabled.store(enabled, std::memory_order_release); }

bool soft_reset_after_frame(std::uint8_t* rdram, RegisterContext*) {
    // Takes and clears the request in one step, so a request made after this point is kept for the
    // next frame.
    if (!g_reset_requested.exchange(false, std::memory_order_acq_rel)) {
        return false;
    }
    forget_autosave_memory();
    std::printf("Game soft reset requested at completed frame\n");
    std::fflush(stdout);
    recomp::trigger_soft_reset(rdram);
}

void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint8_t slot = recomp::load_u8(rdram, kSaveSlotByte);
    const std::uint32_t high = recomp::load_u32(rdram, kProgressHigh);
    const std::uint32_t low = recomp::load_u32(rdram, kProgressLow);
    // Must be worked out before g_memory is overwritten below. A slot number has to be seen in two
    // calls in a row before anything is written to it.
    const bool slot_steady = g_memory.valid && g_memory.slot == slot;
    // Recorded even while autosave is off, so switching it on can act at the next frame.
    g_memory = AutosaveMemory{true, slot, high, low};

    if (!g_autosave_enabled.load(std::memory_order_acquire) || slot >= kSlotCount || !slot_steady ||
        recomp::load_u32(rdram, kSaveBusyWord) != 0) {
        return;
    }
    const std::uint32_t saved = kSaveSlots + kSaveSlotSize * slot;
    // Keeps the bits set now but clear in the slot: progress 0110 against saved 0010 leaves 0100,
    // a gain. A slot holding bits that the progress lacks yields no gain by itself, so emptier
    // progress does not overwrite it.
    const bool gained = (high & ~recomp::load_u32(rdram, saved + 0x18)) != 0 ||
                        (low & ~recomp::load_u32(rdram, saved + 0x1C)) != 0;
    if (!gained) {
        return;
    }
    // The EEPROM call goes through the argument and result registers; the game's values return.
    std::array<std::uint64_t, 32> registers;
    std::copy(std::begin(ctx->r), std::end(ctx->r), registers.begin());
    write_slot(rdram, ctx, slot);
    std::copy(registers.begin(), registers.end(), std::begin(ctx->r));
}

}  // namespace zentorik::game_hooks
