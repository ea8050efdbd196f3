// The guard chamber's controller: its message trigger and gate, two collision gates tied to the
// active area part, and a guard (type 445) with three dormant companions spawned when the current
// character first comes near. The companions wake when the guard signals; all four are removed
// when the character steps onto surface 14 or 15 first, and the approach can then start over.
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace guard_chamber {

namespace obj = game::objects;
namespace st = game::stages;
using game::GuardChamber;

constexpr std::int32_t kWaiting = 0, kSpawning = 1, kGuarding = 2, kWoken = 3;
constexpr std::uint32_t kRom = 0x3B32F0, kBytes = 0xD260;
constexpr std::uint32_t kDormant = 0x10;  // left out of the frame's contact tests
constexpr std::uint16_t kRetreatSurfaces[] = {14, 15};
constexpr float kFacing = 270.0f;

void spawn_guards(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GuardChamber& w) {
    const auto z = [rdram](std::uint32_t address) { return recomp::load_f32(rdram, address); };
    const std::int32_t guard = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kGuard, {{3319.0f, 451.0f, z(game::kGuardLeaderZ)}, kFacing});
    w.set_guard(guard);
    const auto leader = obj::slot_object(rdram, guard, "func_80068890");
    if (!leader) {
        return;  // retried next frame
    }
    const float companion_x[3] = {3319.0f, 3314.0f, 3065.0f};
    for (std::uint32_t i = 0; i < 3; i++) {
        const std::int32_t companion = game::spawn_slot(rdram, ctx, game::kinds::kActors, game::types::kBlob, {{companion_x[i], 451.0f, z(game::kGuardCompanionZ + 4 * i)}, kFacing});
        w.set_companions(i, companion);
        if (const auto o = obj::slot_object(rdram, companion, "func_80068890")) {
            o->set_flags(o->flags() | kDormant);
        }
    }
    game::SummonedObject(rdram, leader->address()).set_controller(slot);
    w.set_approach_step(kGuarding);
}

void guard(std::uint8_t* rdram, RegisterContext* ctx, const GuardChamber& w) {
    const std::uint16_t s = st::surface(rdram);
    if (s == kRetreatSurfaces[0] || s == kRetreatSurfaces[1]) {
        for (const std::int32_t held : {w.companions(0), w.companions(1), w.companions(2), w.guard()}) {
            if (held != -1 && game::objects::slot_object(rdram, held, "func_80068890")) {
                game::free_object(rdram, ctx, held);
            }
        }
        w.set_approach_step(kWaiting);
    }
    const auto leader = game::objects::slot_object(rdram, w.guard(), "func_80068890");
    if (!leader || game::SummonedObject(rdram, leader->address()).wake_signal() != 1) {
        return;
    }
    for (std::uint32_t i = 0; i < 3; i++) {
        if (w.companions(i) == -1) {
            continue;
        }
        if (const auto o = game::objects::slot_object(rdram, w.companions(i), "func_80068890")) {
            o->set_flags(o->flags() & ~kDormant);
            game::install(rdram, ctx, w.companions(i), game::address_of::func_8005848C);
        }
    }
    w.set_approach_step(kWoken);
}

}  // namespace guard_chamber
}  // namespace

// The guard chamber's controller.
void func_80068890(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace guard_chamber;
    obj::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        const GuardChamber w(rdram, self.address());
        if (st::character_distance(rdram, ctx, slot) < 500.0f && w.approach_step() == kWaiting) {
            w.set_approach_step(kSpawning);
        }
        if (self.state() == 0) {
            game::install(rdram, ctx,
                        game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRay, {1978.0f, 450.0f, game::kGuardTriggerZ.load(rdram)}, game::ShadowChild::kWithout),
                        game::address_of::func_80068680);
            st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kFollower, {-75.0f, -330.0f, game::kGuardGateZ.load(rdram)}, 0.0f, 3);
            w.set_approach_step(kWaiting);
            st::load_data_block(rdram, ctx, kRom, kBytes);
            self.set_state(1);
        }
        st::area_gate(rdram, 1, 126, 47);
        st::area_gate(rdram, 4, 124, 46);
        switch (w.approach_step()) {
            case kSpawning: spawn_guards(rdram, ctx, slot, w); break;
            case kGuarding: guard(rdram, ctx, w); break;
            default: break;  // waiting, woken, and values past the game's range check
        }
    });
}
