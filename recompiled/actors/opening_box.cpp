// The box that holds one item: it pushes the current character away, falls to the ground and
// opens when the character stands in front of it facing it (or by itself), with a camera rig
// turning the view onto it; the item rises out of it, shows its message and flies to the
// collector. A box whose item is already collected starts open and empty. Behaviour callbacks
// (a0 = slot), game thread only.
#include <cmath>
#include <cstdint>
#include <optional>

#include "actors/pickup_support.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
namespace pk = game::actors::pickups;
using game::GameObject;
using game::OpeningBoxWords;

namespace {
namespace opening_box {

constexpr std::uint32_t kLidEntry = 2;
constexpr float kClosed = 90.0f, kOpen = 0.0f, kLidStep = 2.0f;
constexpr float kPushReach = 8.0f;       // the point in front of the box the distance is taken from
constexpr float kPushDistance = 30.0f;   // closer than this the character is pushed
constexpr float kPushStrength = 31.0f;
constexpr float kOpenDistance = 45.0f;
constexpr float kFacing = 25.0f;         // degrees either way
constexpr std::int32_t kLoudFall = 10;   // frames of falling after which the landing is heard
constexpr std::int32_t kLandSound = 7, kOpenSound = 85, kOpenChannel = 2;
constexpr std::int32_t kShrinkFrames = 60;
constexpr std::int16_t kEmpty = -1;
constexpr std::uint8_t kRigCamera = 12;
constexpr float kEyeTurn = 45.0f, kEyeDistance = 110.0f, kEyeHeight = 25.0f;
constexpr std::uint32_t kWideStage = 10;
constexpr float kWideEyeHeight = 300.0f, kWideEyeBack = -300.0f, kEyeFixedHeight = 50.0f, kEyeFixedBack = -120.0f;
// The offset point's three floats in the box's frame, above the callees' stack arguments.
constexpr std::uint32_t kOffsetInFrame = 0x38;

// Box states.
enum : std::int32_t { kStart = 0, kFalling = 3, kWaiting = 5, kOpensItself = 8, kOpening = 10, kOpened = 15,
                      kShrinking = 20 };

// Where the current character stands from the box: the distance from the point 8 units in front of
// the box and the whole-degree heading toward the character.
struct Approach {
    pk::Character character;
    float distance;
    float heading;
};

// Measures the approach and pushes a character closer than 30 units away (unless it is stopped).
std::optional<Approach> push_out(std::uint8_t* rdram, RegisterContext* ctx, const recomp::Frame& frame, std::int32_t slot,
                                 const GameObject& box) {
    const auto h = pk::character(rdram, "func_80039254");
    if (!h) {
        return std::nullopt;
    }
    const float a = game::radians(rdram, box.rotation(1), game::kBoxPushRadians);
    const float off[3] = {kPushReach * game::sine(rdram, ctx, a), 0.0f, kPushReach * game::cosine(rdram, ctx, a)};
    const std::uint32_t at = frame.at(kOffsetInFrame);
    for (std::uint32_t i = 0; i < 3; i++) {
        recomp::store_f32(rdram, at + 4 * i, off[i]);
    }
    const float d = recomp::call<float>(rdram, ctx, func_800391A4, slot, h->slot, at);
    const GameObject& c = h->object;
    const auto whole = static_cast<std::uint32_t>(game::vector_heading(rdram, ctx, recomp::trunc_to_s32(c.pos(2) - box.pos(2) + off[2]),
                                                                       recomp::trunc_to_s32(c.pos(0) - box.pos(0) + off[0])));
    const float heading = recomp::u32_to_f32(whole);
    const float r = game::radians(rdram, heading, game::kBoxApproachRadians);
    if (d < kPushDistance && (c.flags() & obj::kSuspended) == 0) {
        const game::PlayerObject p(rdram, c.address());
        p.set_displacement(0, p.displacement(0) + (kPushStrength - d) * game::sine(rdram, ctx, r));
        p.set_displacement(2, p.displacement(2) + (kPushStrength - d) * game::cosine(rdram, ctx, r));
    }
    return Approach{*h, d, heading};
}

// The character stands within 45 units in front of the box, faces it and could be stopped.
bool character_ready(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& box, const Approach& a) {
    const float heading = box.rotation(1);
    return a.distance < kOpenDistance && std::fabs(game::heading_difference(rdram, ctx, heading, a.heading)) < kFacing &&
           std::fabs(game::heading_difference(rdram, ctx, heading, game::wrap_angle(rdram, ctx, a.character.object.rotation(1) + 180.0f))) <
               kFacing &&
           game::stop_character(rdram, ctx);
}

// The camera rig's slot in the camera record, checked.
std::optional<game::CameraRigWords> rig(std::uint8_t* rdram, const char* function) {
    const auto slot = static_cast<std::int16_t>(game::CameraState(rdram, game::kCameraState).reward_rig());
    if (slot == GameObject::kNoObject) {
        return std::nullopt;
    }
    if (const auto o = obj::slot_object(rdram, slot, function)) {
        return game::CameraRigWords(rdram, o->address());
    }
    return std::nullopt;
}

// The camera turns onto the box: a rig in camera mode 12 aims at the box and looks from beside it
// (turned with the box's heading when the character opened it, else from a fixed offset).
void start_opening(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& box, bool turned) {
    const game::CameraState camera(rdram, game::kCameraState);
    camera.set_locked(1);
    camera.set_collision(0);
    camera.set_previous_mode(camera.mode());
    camera.set_mode(kRigCamera);
    const auto r = game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kRig, {box.pos(0), box.pos(1), box.pos(2)}, game::ShadowChild::kWithout);
    camera.set_reward_rig(recomp::low_half(static_cast<std::uint32_t>(r)));
    if (r != GameObject::kNoObject) {
        if (const auto o = obj::slot_object(rdram, r, "func_80039254")) {
            game::set_behaviour(rdram, ctx, r, game::address_of::func_800064F0);
            const game::CameraRigWords w(rdram, o->address());
            w.set_eye_slot(slot);
            w.set_target_slot(slot);
            if (turned) {
                const float b = game::radians(rdram, game::wrap_angle(rdram, ctx, box.rotation(1) + kEyeTurn),
                                                      game::kBoxEyeRadians);
                w.set_eye_offset(0, kEyeDistance * game::sine(rdram, ctx, b));
                w.set_eye_offset(1, kEyeHeight);
                w.set_eye_offset(2, kEyeDistance * game::cosine(rdram, ctx, b));
            } else if (game::PlayState(rdram, game::kPlayState).stage() == kWideStage) {
                w.set_eye_offset(1, kWideEyeHeight);
                w.set_eye_offset(2, kWideEyeBack);
            } else {
                w.set_eye_offset(1, kEyeFixedHeight);
                w.set_eye_offset(2, kEyeFixedBack);
            }
        }
    }
    game::play_sound(rdram, ctx, kOpenSound, kOpenChannel);
}

// The item rises out of the open box (with its companion for the paired type) and the camera
// turns to it; false when no slot was free for it.
bool spawn_item(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& box) {
    const std::int16_t type = box.placement_word();
    const auto spawn = [&](std::int32_t t) {
        return game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, t, {box.pos(0), box.pos(1), box.pos(2)}, game::ShadowChild::kWithout);
    };
    const std::int32_t slot = spawn(type);
    if (slot == GameObject::kNoObject) {
        return false;
    }
    const auto item = obj::slot_object(rdram, slot, "func_80039254");
    if (!item) {
        return false;
    }
    const game::BoxItemWords w(rdram, item->address());
    if (type == game::types::kPairedItem) {
        const std::int32_t companion = spawn(game::types::kCompanionItem);
        w.set_companion(companion);
        if (companion != GameObject::kNoObject) {
            game::set_scale(rdram, ctx, companion, 0.0f);
        }
    }
    game::set_behaviour(rdram, ctx, slot, game::address_of::func_800385C0);
    w.set_options(OpeningBoxWords(rdram, box.address()).options());
    w.set_full_scale(item->scale(0));
    if (const auto r = rig(rdram, "func_80039254")) {
        r->set_target_slot(slot);
    }
    game::set_scale(rdram, ctx, slot, 0.0f);
    return true;
}

}  // namespace opening_box
}  // namespace

// Opening box: pushes the character away, falls, waits to be opened, opens its lid in 45 frames
// and lets its item rise; it then stays or shrinks away.
void func_80039254(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace opening_box;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x48);
    if (!o) {
        return;
    }
    const OpeningBoxWords w(rdram, o->address());
    const auto lid = obj::object_entry(rdram, *o, kLidEntry);
    const auto approach = push_out(rdram, ctx, frame, slot, *o);
    switch (o->state()) {
        case kStart:
            if (recomp::call<std::int32_t>(rdram, ctx, func_80076FA0, std::int32_t{o->placement_word()}) == 0) {
                if (lid) lid->set_anim_rotation(0, kOpen);
                o->set_placement_word(kEmpty);
            } else if (lid) {
                lid->set_anim_rotation(0, kClosed);
            }
            w.set_cleared(0);
            o->set_velocity(1, 0.0f);
            w.set_fall_frames(0);
            w.set_fall_step(game::kGravity.load(rdram) / 2.0f);
            o->set_state(kFalling);
            [[fallthrough]];
        case kFalling:
            if (!pk::meets_ground(rdram, ctx, *o, o->velocity(1))) {
                o->set_pos(1, o->pos(1) + o->velocity(1));
                o->set_velocity(1, o->velocity(1) - w.fall_step());
                w.set_fall_frames(w.fall_frames() + 1);
                break;
            }
            o->set_pos(1, game::plus(game::GroundHit(rdram, game::kCollisionResult).height(), 1.0));
            if (w.fall_frames() > kLoudFall) {
                game::play_sound(rdram, ctx, kLandSound, pk::kEffectChannel);
            }
            o->set_state(o->placement_word() == kEmpty ? kOpened : kWaiting);
            break;
        case kWaiting:
            if ((w.options() & OpeningBoxWords::kOpensItself) != 0) {
                o->set_state(kOpensItself);
            }
            if (approach && character_ready(rdram, ctx, *o, *approach)) {
                start_opening(rdram, ctx, slot, *o, true);
                o->set_state(kOpening);
            }
            break;
        case kOpensItself:
            start_opening(rdram, ctx, slot, *o, false);
            o->set_state(kOpening);
            break;
        case kOpening:
            // A lid already open here means the item found no free slot: it is tried again.
            if (!lid) {
                break;
            }
            if (lid->anim_rotation(0) != kOpen) {
                lid->set_anim_rotation(0, game::wrap_angle(rdram, ctx, lid->anim_rotation(0) - kLidStep));
            }
            if (lid->anim_rotation(0) == kOpen && spawn_item(rdram, ctx, *o)) {
                o->set_state(kOpened);
            }
            break;
        case kOpened:
            if ((w.options() & OpeningBoxWords::kShrinksAway) == 0) {
                o->set_state(99);
                break;
            }
            w.set_shrink_frames(kShrinkFrames);
            o->set_state(kShrinking);
            [[fallthrough]];
        case kShrinking:
            w.set_shrink_frames(w.shrink_frames() - 1);
            if (w.shrink_frames() == 0) {
                game::free_object(rdram, ctx, slot);
                break;
            }
            {
                const float s = game::times(o->scale(0), game::kBoxShrinkFactor.load(rdram));
                for (std::uint32_t i = 0; i < 3; i++) {
                    o->set_scale(i, s);
                }
            }
            break;
        default:
            break;
    }
}

namespace {
namespace box_item {

constexpr std::int32_t kRiseFrames = 60;
constexpr double kRiseFramesD = 60.0;
constexpr float kRiseTurn = 17.0f;
constexpr std::uint32_t kFirstUnlockBits = 5;       // progress bits below this are the characters' unlocks
constexpr std::uint32_t kSecondMessageBit = 32, kThirdMessageBit = 45;
constexpr std::int32_t kUnlockSound = 159, kItemSound = 158;

enum : std::int32_t { kStart = 0, kRising = 5, kGrant = 10, kMessage = 15 };

std::optional<GameObject> companion(std::uint8_t* rdram, const GameObject& item) {
    if (item.type() != game::types::kPairedItem) {
        return std::nullopt;
    }
    const std::int32_t slot = game::BoxItemWords(rdram, item.address()).companion();
    if (slot == GameObject::kNoObject) {
        return std::nullopt;
    }
    return obj::slot_object(rdram, slot, "func_800385C0");
}

// The play update pauses, the item's progress flag is set and its message composed (the
// characters' unlocks also change the current character's parts).
void grant(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& item) {
    pk::set_play_update(rdram, false);
    pk::place_item_message(rdram);
    recomp::call<void>(rdram, ctx, func_80076F2C, std::uint32_t{item.type()});
    recomp::call<void>(rdram, ctx, func_800894B8, pk::kItemSetFirst, pk::kItemSetSecond);
    const std::uint32_t p = pk::progress_bit(rdram, item.type());
    if (p < kFirstUnlockBits) {
        const auto unlocked = recomp::call<std::uint32_t>(rdram, ctx, func_80077050);
        recomp::call<void>(rdram, ctx, func_800778C0, p, 1u, unlocked);
        if (const auto h = pk::character(rdram, "func_800385C0")) {
            recomp::call<void>(rdram, ctx, func_80076B64, h->slot);
        }
        return;
    }
    const std::uint32_t variant = p < kSecondMessageBit ? 1u : p < kThirdMessageBit ? 2u : 3u;
    recomp::call<void>(rdram, ctx, func_800778C0, p, variant, pk::kComposeCount);
}

// Once the message is closed: the character resumes, the camera comes back and the item flies off.
void finish(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& item) {
    recomp::call<void>(rdram, ctx, func_80089A4C);
    pk::resume_character(rdram, "func_800385C0");
    const game::CameraState camera(rdram, game::kCameraState);
    const auto rig_slot = static_cast<std::int16_t>(camera.reward_rig());
    if (rig_slot != GameObject::kNoObject && obj::slot_object(rdram, rig_slot, "func_800385C0")) {
        game::free_object(rdram, ctx, std::int32_t{rig_slot});
    }
    game::restore_message_window(rdram);
    camera.set_mode(camera.previous_mode());
    camera.set_locked(0);
    camera.set_collision(1);
    pk::fly_to_collector(rdram, ctx, slot, item);
    if ((game::BoxItemWords(rdram, item.address()).options() & OpeningBoxWords::kResetsCharacter) != 0) {
        recomp::call<void>(rdram, ctx, func_800770FC);
    }
    if (const auto c = companion(rdram, item)) {
        c->set_callback(game::address_of::func_80039000);
    }
    pk::set_play_update(rdram, true);
}

}  // namespace box_item
}  // namespace

// Item of an opening box: rises turning and growing for 60 frames, grants its progress flag,
// shows its message and then flies to the collector.
void func_800385C0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace box_item;
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, __func__);
    recomp::Frame frame(ctx, 0x28);
    if (!o) {
        return;
    }
    const game::BoxItemWords w(rdram, o->address());
    o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + 1.0f));
    const auto pair = companion(rdram, *o);
    if (pair) {
        pair->set_rotation(1, o->rotation(1));
    }
    switch (o->state()) {
        case kStart:
            w.set_rise_frames(kRiseFrames);
            game::play_sound(rdram, ctx, pk::progress_bit(rdram, o->type()) < kFirstUnlockBits ? kUnlockSound : kItemSound, pk::kEffectChannel);
            o->set_state(kRising);
            break;
        case kRising: {
            w.set_rise_frames(w.rise_frames() - 1);
            if (w.rise_frames() == 0) {
                o->set_state(kGrant);
            }
            const float s = recomp::f64_to_f32(recomp::s32_to_f64(kRiseFrames - w.rise_frames()) / kRiseFramesD *
                                               recomp::f32_to_f64(w.full_scale()));
            game::set_scale(rdram, ctx, slot, s);
            o->set_pos(1, game::plus(o->pos(1), game::kBoxItemRise.load(rdram)));
            o->set_rotation(1, game::wrap_angle(rdram, ctx, o->rotation(1) + kRiseTurn));
            if (pair) {
                pair->set_rotation(1, o->rotation(1));
                pair->set_pos(1, o->pos(1));
                for (std::uint32_t i = 0; i < 3; i++) {
                    pair->set_scale(i, o->scale(i));
                }
            }
            break;
        }
        case kGrant:
            grant(rdram, ctx, *o);
            o->set_state(kMessage);
            break;
        case kMessage: {
            const std::uint32_t entry = pk::progress_bit(rdram, o->type()) >= kSecondMessageBit ? 1u : 0u;
            if (game::conversation_step(rdram, ctx, pk::kItemMessageGroup, entry, 0u) == 0) {
                finish(rdram, ctx, slot, *o);
            }
            break;
        }
        default:
            break;
    }
}
