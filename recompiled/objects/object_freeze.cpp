// The freeze of the objects of slots 20 to 39 (their behaviour callbacks stop while a message is
// shown or a freezing pickup is in force) and its end, the count of the progress flags 0 to 31,
// and the distance from one object to an offset point of another. Game thread only, from the
// behaviour callbacks the object manager runs.
#include <bit>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace object_freeze {

constexpr std::uint32_t kFirstSlot = 20, kEndSlot = 40;
constexpr std::uint32_t kFrozen = game::objects::kSuspended | game::objects::kReleased;
constexpr std::uint32_t kExempt = game::objects::kDefeated;  // the bit that keeps an object out of the freeze

// Sets or clears the freeze bits of every in-use, non-exempt object of slots 20 to 39.
void mark(std::uint8_t* rdram, bool frozen) {
    game::kCullOverride.store(rdram, frozen ? 1 : 0);
    for (std::uint32_t slot = kFirstSlot; slot < kEndSlot; slot++) {
        const game::GameObject o = game::GameObject::element(rdram, game::kGameObjects, slot);
        if (o.in_use() != 0 && (o.flags() & kExempt) == 0) {
            o.set_flags(frozen ? o.flags() | kFrozen : o.flags() & ~kFrozen);
        }
    }
}

}  // namespace object_freeze
}  // namespace

// Freezes the objects of slots 20 to 39 and marks the freeze in force.
void func_80038F4C(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x08);
    object_freeze::mark(rdram, true);
}

// Lifts the freeze of the objects of slots 20 to 39.
void func_80038FA8(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x08);
    object_freeze::mark(rdram, false);
}

// Returns how many of the progress flags 0 to 31 are set.
void func_80039110(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x10);
    const auto low = static_cast<std::uint32_t>(game::PlayState(rdram, game::kPlayState).progress());
    recomp::set_result(ctx, static_cast<std::uint16_t>(std::popcount(low)));
}

// Returns in f0 the distance from object a0 to the point at offset a2 (three floats) from object
// a1; 0.0 when object a1's slot is free.
void func_800391A4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a_word, b_word, offset] = recomp::args<std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x28);
    const auto a = game::objects::slot_object(rdram, game::objects::slot_argument(a_word), "func_800391A4");
    const auto b = game::objects::slot_object(rdram, game::objects::slot_argument(b_word), "func_800391A4");
    if (!a || !b || b->in_use() == 0 || !recomp::console_memory_range_valid(offset, 12)) {
        recomp::set_result(ctx, 0.0f);
        return;
    }
    float d[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        d[i] = (b->pos(i) + recomp::load_f32(rdram, offset + 4 * i)) - a->pos(i);
    }
    recomp::set_result(ctx, game::square_root(rdram, ctx, (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]));
}
