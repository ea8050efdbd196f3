#include "hooks/game_hooks.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::game_hooks {
namespace {

// Written only by install_hook_policy, before any game thread runs.
HookPolicy g_policy;

// What the autosave remembers between calls. Touched only on the scheduler thread.
struct AutosaveMemory {
    bool valid = false;
    std::uint8_t slot = 0;
    std::uint64_t progress = 0;
};
AutosaveMemory g_memory;

void forget_autosave_memory() { g_memory = AutosaveMemory{}; }

// Copies the progress into save slot n and writes the slot to its first EEPROM block.
bool write_slot(std::uint8_t* rdram, RegisterContext* ctx, std::uint8_t n) {
    const game::SaveSlot slot = game::SaveSlot::element(rdram, game::kSaveSlots, n);
    const game::PlayState play(rdram, game::kPlayState);
    slot.set_half16(play.half22());
    slot.set_progress(play.progress());
    slot.set_word20(play.word7c());
    slot.set_byte24(play.byte43());
    for (std::uint32_t i = 0; i < game::SaveSlot::kSavedValuesCount; i++) {
        slot.set_saved_values(i, play.saved_values(i));
    }
    const std::uint32_t block = 10u * n + 2u;
    return recomp::call<std::int32_t>(rdram, ctx, osEepromLongWrite_recomp, game::kEepromQueue, block, slot.address(),
                                      game::SaveSlot::kSize) == 0;
}

}  // namespace

void install_hook_policy(const HookPolicy& policy) { g_policy = policy; }

bool soft_reset_after_frame(std::uint8_t* rdram, RegisterContext*) {
    if (g_policy.reset_requested == nullptr || !g_policy.reset_requested()) {
        return false;
    }
    if (g_policy.clear_reset_request != nullptr) {
        g_policy.clear_reset_request();
    }
    forget_autosave_memory();
    std::printf("Game soft reset requested at completed frame\n");
    std::fflush(stdout);
    recomp::trigger_soft_reset(rdram);
}

void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint8_t slot = recomp::load_u8(rdram, game::kSaveSlotByte);
    const std::uint64_t progress = game::PlayState(rdram, game::kPlayState).progress();
    const bool slot_steady = g_memory.valid && g_memory.slot == slot;
    g_memory = AutosaveMemory{true, slot, progress};

    const bool enabled = g_policy.autosave_enabled != nullptr && g_policy.autosave_enabled();
    if (!enabled || slot >= game::kSaveSlotsCount || !slot_steady || recomp::load_u32(rdram, game::kSaveBusy) != 0) {
        return;
    }
    const game::SaveSlot saved = game::SaveSlot::element(rdram, game::kSaveSlots, slot);
    // Bits gained in either word that the slot's word lacks.
    if ((progress & ~saved.progress()) == 0) {
        return;
    }
    // The EEPROM call goes through the argument and result registers; the game's values return.
    std::array<std::uint64_t, 32> registers;
    std::copy(std::begin(ctx->r), std::end(ctx->r), registers.begin());
    const bool written = write_slot(rdram, ctx, slot);
    std::copy(registers.begin(), registers.end(), std::begin(ctx->r));
    if (written && g_policy.autosave_written != nullptr) {
        g_policy.autosave_written();
    }
}

}  // namespace zentorik::game_hooks
