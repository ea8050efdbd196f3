// Objects that put a stage's story objects where the game's progress requires them: a guide that
// spawns the current chapter's objects by progress flags 23, 41 and 68, talks each time the
// current character steps up to it and opens a collision element once a kind-4 object is brought
// near it; two placers that spawn on their first frame only; and a watcher that spawns a list
// when the character steps from surface 7 onto surface 8. Behaviour callbacks (a0 = slot), game
// thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace stage_placement {

namespace obj = game::objects;
namespace st = game::stages;

constexpr std::uint32_t kGuideGroup = 4;
constexpr float kTalkDistance = 30.0f, kDeliveryDistance = 100.0f;
constexpr std::int32_t kNear = 1, kStayingNear = 2;
constexpr std::uint32_t kDeliveryElement = 46;
constexpr std::uint16_t kDefaultTextX = 75, kDefaultTextY = 183;
constexpr std::uint32_t kStoneStage = 5;  // the stage whose flag halfword the second placer reads
constexpr std::uint16_t kStoneBit = 0x0001;
constexpr std::int32_t kFromSurface = 7, kToSurface = 8, kWatchCooldown = 300;

// A flag-carrying type-129 object with its progress flag number.
void place_carrier(std::uint8_t* rdram, RegisterContext* ctx, game::Point at, float heading, std::uint16_t flag) {
    const std::int32_t carrier = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kCarrier, {at, heading});
    if (const auto o = obj::slot_object(rdram, carrier, "func_800662B0")) {
        o->set_placement_word(static_cast<std::int16_t>(flag));
    }
}

// On the first frame of an approach: the default text origin, and on to the talk.
void greet_when_near(std::uint8_t* rdram, const game::GameObject& self, std::int32_t talk_state) {
    if (game::GuidePlacer(rdram, self.address()).proximity() != kNear) {
        return;
    }
    const game::MessageWindow window(rdram, game::kMessageWindow);
    window.set_x(kDefaultTextX);
    window.set_y(kDefaultTextY);
    self.set_state(talk_state);
}

// A message of the guide's group; once it has closed the character is released.
void talk(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self, std::uint32_t message, std::int32_t next) {
    if (game::conversation_step(rdram, ctx, kGuideGroup, message, 1u) != 0) {
        return;
    }
    st::release_character(rdram, "func_800662B0");
    self.set_state(next);
}

void guide_step(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self, std::int32_t slot) {
    const game::GuidePlacer w(rdram, self.address());
    switch (self.state()) {
        case 0: {
            self.set_pos(0, 43.0f);
            self.set_pos(1, 201.0f);
            self.set_pos(2, game::kGuideZ.load(rdram));
            place_carrier(rdram, ctx, {3511.0f, 531.0f, game::kGuideCarrierZ.load(rdram)}, 356.0f, 68);
            w.set_proximity(0);
            if (st::flag_set(rdram, ctx, 23)) {
                self.set_state(200);
            } else if (st::flag_set(rdram, ctx, 41)) {
                self.set_state(150);
            } else if (st::flag_set(rdram, ctx, 68)) {
                self.set_state(100);
            } else {
                self.set_state(50);
            }
            break;
        }
        case 50:
            st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {3689.0f, 501.0f, game::kGuideGateZ.load(rdram)},
                                game::kGuideGateHeading.load(rdram), 8);
            self.set_state(51);
            break;
        case 51:
            if (st::flag_set(rdram, ctx, 68)) {
                self.set_state(100);
            }
            greet_when_near(rdram, self, 52);
            break;
        case 52: talk(rdram, ctx, self, 0, 51); break;
        case 100:
            st::spawn_with_word(rdram, ctx, game::kinds::kActors, game::types::kGuideFigure, {770.0f, 106.0f, game::kGuideFirstFigureZ.load(rdram)},
                                game::kGuideFirstFigureHeading.load(rdram), 1);
            self.set_state(101);
            break;
        case 101: greet_when_near(rdram, self, 102); break;
        case 102: talk(rdram, ctx, self, 2, 103); break;
        case 103:
            if (game::nearest_of_kind(rdram, ctx, game::kinds::kProjectiles, slot, kDeliveryDistance) != -1) {
                st::switch_off(rdram, kDeliveryElement);
                self.set_state(104);
            }
            break;
        case 150:
            st::spawn_with_word(rdram, ctx, game::kinds::kActors, game::types::kGuideFigure, {3725.0f, 526.0f, game::kGuideSecondFigureZ.load(rdram)},
                                game::kGuideSecondFigureHeading.load(rdram), 2);
            self.set_state(151);
            break;
        case 200:
            place_carrier(rdram, ctx, {3372.0f, 501.0f, game::kGuideLastCarrierZ.load(rdram)}, 3.0f, 23);
            st::spawn_with_word(rdram, ctx, game::kinds::kActors, game::types::kGuideFigure, {3725.0f, 526.0f, game::kGuideThirdFigureZ.load(rdram)},
                                game::kGuideThirdFigureHeading.load(rdram), 3);
            self.set_state(201);
            break;
        default: break;  // 104, 151, 201 and others: done
    }
}

}  // namespace stage_placement
}  // namespace

// The guide object.
void func_800662B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_placement;
    obj::run_behaviour(rdram, ctx, 0x40, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        const float d = st::character_distance(rdram, ctx, slot);
        guide_step(rdram, ctx, self, slot);
        const game::GuidePlacer w(rdram, self.address());
        if (d < kTalkDistance) {
            w.set_proximity(w.proximity() + 1 < kStayingNear ? w.proximity() + 1 : kStayingNear);
        } else {
            w.set_proximity(0);
        }
    });
}

// First-frame placer: the figure of flag 42 while it is clear, and a door.
void func_800668A0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_placement;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto self = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!self || self->state() != 0) {
        return;
    }
    if (!st::flag_set(rdram, ctx, 42)) {
        game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kFirstPlacerFigure, {{1573.0f, 430.0f, -476.0f}, 90.0f});
    }
    st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {273.0f, 51.0f, game::kFirstPlacerGateZ.load(rdram)}, 225.0f, 5);
    self->set_state(1);
}

// First-frame placer: the figure of flag 44 while it is clear, and a gate while the fifth stage's
// flag bit 0 is clear.
void func_800676B0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_placement;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x40);
    const auto self = obj::slot_object(rdram, obj::slot_argument(a0), __func__);
    if (!self || self->state() != 0) {
        return;
    }
    if (!st::flag_set(rdram, ctx, 44)) {
        game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kSecondPlacerFigure, {{480.0f, 630.0f, game::kSecondPlacerFigureZ.load(rdram)}, 90.0f});
    }
    if ((st::play(rdram).saved_values(kStoneStage) & kStoneBit) == 0) {
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kFollower, {-123.0f, -14.0f, game::kSecondPlacerGateZ.load(rdram)}, 180.0f, 0);
    }
    self->set_state(1);
}

// Surface watcher: spawns its list when the character steps from surface 7 onto 8, at most once
// in 300 frames.
void func_800677C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace stage_placement;
    obj::run_behaviour(rdram, ctx, 0x18, __func__, [&](std::int32_t, const game::GameObject& self) {
        const game::SurfaceWatcher w(rdram, self.address());
        const std::int32_t s = st::surface(rdram);
        if (self.state() == 0) {
            w.set_cooldown(0);
            w.set_current(s);
            w.set_previous(s);
            self.set_state(1);
        }
        w.set_current(s);
        if (w.previous() != s) {
            if (w.previous() == kFromSurface && s == kToSurface && w.cooldown() <= 0) {
                recomp::call<void>(rdram, ctx, func_80023468, game::kSurfaceWatchList.address);
                w.set_cooldown(kWatchCooldown);
            }
            w.set_previous(s);
        }
        if (w.cooldown() != 0) {
            w.set_cooldown(w.cooldown() - 1);
        }
    });
}
