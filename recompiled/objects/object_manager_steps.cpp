// Steps the per-frame object manager runs after its passes: the triangle effect list's reset, the
// owner counts of slots 76 to 85 and the defeat switch of slots 20 to 39. Game-loop thread only.
//
// An owner word outside 0 to 4 has no count of its own: such an object is not counted (its count
// would lie past the five counts).
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/routines.hpp"

namespace {

using game::GameObject;

constexpr std::uint32_t kTriangleEffectEntries = 128, kTriangleEffectBytes = 5;
constexpr std::uint32_t kFirstOwnedSlot = 76, kEndOwnedSlot = 86, kOwners = 5;
constexpr std::uint32_t kOwnerWord = 1;  // behaviour word +0xA4
constexpr std::uint32_t kFirstDefeatSlot = 20, kEndDefeatSlot = 40;
constexpr std::uint32_t kNoDefeatSwitch = 0x100;  // in word +0x08
constexpr std::uint32_t kDefeated = 0x8000, kDefeatMarks = 0x8010, kSuspended = 0x4000, kReleased = 0x80000;
constexpr std::uint8_t kLastPlainDefeat = 5, kHeavyDefeat = 6;
constexpr std::int32_t kPlainDefeatSound = 227, kHeavyDefeatSound = 222, kDefeatChannel = 3;
constexpr std::uint32_t kPlainDefeatBehaviour = game::address_of::func_8002D7AC,
                        kHeavyDefeatBehaviour = game::address_of::func_8002D998;

GameObject slot_object(std::uint8_t* rdram, std::uint32_t s) { return GameObject::element(rdram, game::kGameObjects, s); }

void defeat(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, std::int32_t sound, std::uint32_t behaviour) {
    game::play_sound(rdram, ctx, sound, kDefeatChannel);
    game::set_behaviour(rdram, ctx, slot, behaviour);
}

}  // namespace

// Empties the triangle effect list.
void func_8001CE84(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t k = 0; k < kTriangleEffectEntries; k++) {
        recomp::store_u8(rdram, game::kTriangleEffects + kTriangleEffectBytes * k, 0);
    }
    game::kTriangleEffectCount.store(rdram, 0);
    game::kTriangleVertexCount.store(rdram, 0);
}

// Counts the objects of slots 76 to 85 by their owner.
void func_8001E63C(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t owner = 0; owner < kOwners; owner++) {
        game::kOwnerCounts.store(rdram, owner, 0);
    }
    for (std::uint32_t s = kFirstOwnedSlot; s < kEndOwnedSlot; s++) {
        const GameObject object = slot_object(rdram, s);
        const std::uint32_t owner = object.vars(kOwnerWord);
        if (object.in_use() == 0 || owner >= kOwners) {
            continue;
        }
        const std::uint32_t count = game::kOwnerCounts + 2 * owner;
        recomp::store_s16(rdram, count, static_cast<std::int16_t>(recomp::load_s16(rdram, count) + 1));
    }
}

// Switches the objects of slots 20 to 39 whose hit points have run out to their defeat behaviour.
void func_8001E2C0(std::uint8_t* rdram, RegisterContext* ctx) {
    for (std::uint32_t s = kFirstDefeatSlot; s < kEndDefeatSlot; s++) {
        const GameObject object = slot_object(rdram, s);
        if (object.in_use() == 0 || (object.word08() & kNoDefeatSwitch) != 0 || object.hit_points() != 0 ||
            (object.flags() & kDefeated) != 0) {
            continue;
        }
        object.set_flags((object.flags() & ~(kReleased | kSuspended)) | kDefeatMarks);
        const std::uint8_t style = game::kDefeatStyles.load(rdram, s);
        const auto slot = static_cast<std::int32_t>(s);
        if (style <= kLastPlainDefeat) {
            defeat(rdram, ctx, slot, kPlainDefeatSound, kPlainDefeatBehaviour);
        } else if (style == kHeavyDefeat) {
            defeat(rdram, ctx, slot, kHeavyDefeatSound, kHeavyDefeatBehaviour);
        }
    }
}
