// The ring spawner: plays a script of spawn entries, one per chosen frame, and places each new
// object on a circle around the world's vertical axis at an angle from the current character's
// own angle and at a height above the character. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "player/player_common.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace ring_spawner {

namespace obj = game::objects;
namespace st = game::stages;
using game::RingSpawnEntry;

constexpr std::uint32_t kClearedFlags = 0x200 | 0x400 | 0x800;
constexpr std::uint32_t kSetFlags = 0x40600;  // no damage, 0x400, never culled

void place(std::uint8_t* rdram, RegisterContext* ctx, const RingSpawnEntry& r, const game::GameObject& c) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, r.kind(), r.type(), {}, game::ShadowChild::kWithout);
    const auto o = obj::slot_object(rdram, slot, "func_80069880");
    if (!o) {
        return;
    }
    o->set_flags((o->flags() & ~kClearedFlags) | kSetFlags);
    game::install(rdram, ctx, slot, r.behaviour());
    const float a = game::angles::wrap_degrees(r.angle() + game::PlayerObject(rdram, c.address()).aim_angle());
    const float radians = game::radians(rdram, a, game::kRingRadians);
    o->set_pos(0, game::sine(rdram, ctx, radians) * r.radius());
    o->set_pos(2, game::cosine(rdram, ctx, radians) * r.radius());
    o->set_pos(1, r.height() + c.pos(1));
    const game::RingMember m(rdram, o->address());
    m.set_angle(a);
    m.set_radius(r.radius());
    m.set_height(r.height() + c.pos(1));
    m.set_drift(0.0f);
    for (std::uint32_t i = 0; i < 4; i++) {
        m.set_parameters(i, r.words(i));
    }
}

}  // namespace ring_spawner
}  // namespace

// The ring spawner.
void func_80069880(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace ring_spawner;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    const auto self = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!self) {
        return;
    }
    if (self->state() == 0) {
        self->set_state(1);
        return;
    }
    if (self->state() != 1) {
        return;
    }
    const game::RingSpawner w(rdram, self->address());
    const std::uint32_t entry = game::kRingSpawnScript + RingSpawnEntry::kSize * static_cast<std::uint32_t>(w.next_entry());
    const std::int32_t f = w.frames();
    w.set_frames(f + 1);
    if (!recomp::console_memory_range_valid(entry, RingSpawnEntry::kSize)) {
        obj::report_once("func_80069880: the script entry lies outside the game's memory; the spawner stays idle");
        return;
    }
    const RingSpawnEntry r(rdram, entry);
    if (r.frame() != f) {
        return;
    }
    if (const auto c = st::character(rdram, __func__)) {
        place(rdram, ctx, r, *c);
    }
    w.set_next_entry(w.next_entry() + 1);
}
