#include "port_hooks/game_hooks.hpp"

#include <array>
#include <cstdio>

#include "port_hooks/camera_hooks.hpp"
#include "port_hooks/cheat_hooks.hpp"
#include "port_hooks/draw_distance_hooks.hpp"
#include "port_hooks/widescreen_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_session.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"

namespace zentorik::game_hooks {
namespace {

// Written only by install_hook_policy, before any game thread runs.
HookPolicy g_policy;

// The game's two progress flag words, high word first as they lie in RDRAM.
using Progress = std::array<std::uint32_t, 2>;

Progress split(std::uint64_t words) {
    return {static_cast<std::uint32_t>(words >> 32), static_cast<std::uint32_t>(words)};
}

// What the autosave remembers between calls. Touched only on the scheduler thread.
struct AutosaveTracking {
    bool reset_happened = false;
    bool tracking = false;
    int slot = -1;
    Progress baseline{};
    Progress pending{};
    // Pending bits of a write that failed: the record already holds them (it was refreshed
    // before the write), so only this keeps them for the retry.
    Progress unwritten{};

    void drop_pending() {
        pending = {};
        unwritten = {};
    }
};
AutosaveTracking g_tracking;

bool enabled(bool (*entry)()) { return entry != nullptr && entry(); }

// Copies the running game's saved fields into the slot's record and writes the record to its
// EEPROM blocks on a copy of the caller's registers; true when the write reported success.
bool write_slot(std::uint8_t* rdram, const RegisterContext* ctx, std::uint8_t n) {
    const game::SaveSlot slot = game::SaveSlot::element(rdram, game::kSaveSlots, n);
    const game::PlayState play(rdram, game::kPlayState);
    slot.set_items(play.items());
    slot.set_progress(play.progress());
    slot.set_saved_word(play.saved_word());
    slot.set_options(play.options());
    for (std::uint32_t i = 0; i < game::SaveSlot::kSavedValuesCount; i++) {
        slot.set_saved_values(i, play.saved_values(i));
    }
    RegisterContext copy = *ctx;
    const std::uint32_t block = 10u * n + 2u;
    return recomp::call<std::int32_t>(rdram, &copy, osEepromLongWrite_recomp, game::kEepromQueue.address, block,
                                      slot.address(), game::SaveSlot::kSize) == 0;
}

}  // namespace

void install_hook_policy(const HookPolicy& policy) { g_policy = policy; }
const HookPolicy& hook_policy() { return g_policy; }

void reset_port_state() {
    widescreen::reset();
    draw_distance::reset();
    camera::reset();
    cheats::reset();
}

std::uint32_t soft_reset_after_frame(std::uint8_t* rdram, RegisterContext*) {
    if (!enabled(g_policy.reset_requested)) {
        return 0;
    }
    if (g_policy.clear_reset_request != nullptr) {
        g_policy.clear_reset_request();
    }
    g_tracking.reset_happened = true;
    if (g_policy.reset_localization != nullptr) {
        g_policy.reset_localization(rdram);
    }
    std::printf("Game soft reset requested at completed frame\n");
    std::fflush(stdout);
    recomp::trigger_soft_reset(rdram);
}

void autosave_after_frame(std::uint8_t* rdram, RegisterContext* ctx) {
    AutosaveTracking& t = g_tracking;
    if (t.reset_happened) {
        t.reset_happened = false;
        t.tracking = false;
        t.drop_pending();
    }
    const std::uint8_t slot = game::kSaveSlotByte.load(rdram);
    if (slot >= game::kSaveSlots.count()) {
        t.tracking = false;
        t.drop_pending();
        return;
    }
    const Progress current = split(game::PlayState(rdram, game::kPlayState).progress());
    if (!t.tracking || t.slot != slot) {
        t = AutosaveTracking{false, true, slot, current, {}, {}};
        return;
    }
    Progress gained;
    for (std::size_t i = 0; i < current.size(); i++) {
        gained[i] = current[i] & ~t.baseline[i];
    }
    t.baseline = current;
    if (!enabled(g_policy.autosave_enabled)) {
        t.drop_pending();
        return;
    }
    const Progress saved = split(game::SaveSlot::element(rdram, game::kSaveSlots, slot).progress());
    for (std::size_t i = 0; i < current.size(); i++) {
        t.pending[i] = (((t.pending[i] | gained[i]) & ~saved[i]) | t.unwritten[i]) & current[i];
    }
    if ((t.pending[0] | t.pending[1]) == 0 || game::kSaveBusy.load(rdram) != 0) {
        return;
    }
    if (write_slot(rdram, ctx, slot)) {
        t.drop_pending();
        if (g_policy.stamp_autosave != nullptr) {
            g_policy.stamp_autosave();
        }
    } else {
        t.unwritten = t.pending;
    }
}

}  // namespace zentorik::game_hooks
