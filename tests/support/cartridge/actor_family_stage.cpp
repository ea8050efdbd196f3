#include "support/cartridge/actor_family_stage.hpp"

#include <array>
#include <string_view>
#include <vector>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"
#include "support/cartridge/scene_models.hpp"
#include "support/cartridge/text_bank.hpp"
#include "support/cartridge/writers.hpp"

namespace test::cartridge {

namespace {
namespace actor_families {

namespace obj = game::objects;
namespace fn = game::address_of;

constexpr std::uint32_t kBare = obj::kNoModel | obj::kNoShadow;

// The pair's partners are found by the type the game gives them. The actors that act on their
// draw entries take types with models (scene_models.cpp: a box, or a box with a second part: the
// pulsing swimmer's, and the opening box's with its lid).
constexpr std::uint32_t kPairType = 94, kAppearingType = 95, kPulsingType = 96, kBoxType = 97;

// The animation banks the actors and creatures play (each of its animations holds the rest pose):
// the appearing actor's, the swivelling actor's, the pairing and lone creatures', the shuttle's,
// the drifting creature's, the idle and the motion set-ups' and the proximity creature's.
constexpr std::uint32_t kAnimationBanks[] = {15, 17, 19, 22, 31, 32, 41, 43};
constexpr std::uint32_t kAnimationsPerBank = 5;

std::uint32_t bits(float f) { return recomp::float_bits(f); }

// The character starts at (0, 0, 120) and walks along x = 0 to the talking character at
// (0, -110) and back: the pickups lie on the floor's left side, clear of that walk (the message
// pickups open their conversation only when touched), the creatures on the right and at the back.
// Kind 1 holds the pickups, the box and the talking family; kind 2 the actors and the creatures that
// look for a partner from slot 20 on; kind 3 the swimmers and the set-ups.
std::vector<StageThing> things() {
    using game::AppearingWords;
    using game::ObjectMover;
    using game::ShuttleWords;
    using game::SwivellingWords;
    return {
        // ---- pickups ----
        {.name = "dropped-pickup", .callback = fn::func_80037AE0, .x = -170, .z = 170},
        {.name = "spinning-pickup", .callback = fn::func_800380BC, .x = -120, .z = 170},
        {.name = "tilted-message-pickup", .callback = fn::func_80038224, .x = -70, .z = 170},
        {.name = "message-pickup", .callback = fn::func_800383E4, .x = -170, .z = 110},
        {.name = "bobbing-pickup", .callback = fn::func_80038A0C, .x = -120, .z = 110},
        {.name = "growing-pickup", .callback = fn::func_80038BDC, .x = -70, .z = 110},
        {.name = "thrown-spark", .callback = fn::func_80039B8C, .x = -170, .z = 50},
        // The box falls onto the floor and waits, closed, for the character to stand before it (the
        // stage's run gives it its option to open by itself instead): then its camera rig turns the
        // view onto it, its item rises, shows its conversation and flies to the character.
        {.name = "opening-box", .callback = fn::func_80039254, .x = -120, .z = 50, .y = 30, .type = kBoxType,
         .placement_word = kBoxItemType},
        // ---- the talking family ----
        {.name = "talking-npc", .callback = fn::func_8003A8A0, .x = kTalkerX, .z = kTalkerZ},
        {.name = "area-exit", .callback = fn::func_8003C478, .x = 170, .z = -170},
        // ---- actors ----
        {.name = "appearing-actor", .callback = fn::func_8003D130, .kind = 2, .x = -150, .z = -40,
         .word_field = AppearingWords::kRange, .word_value = bits(60.0f), .type = kAppearingType},
        {.name = "circling-actor", .callback = fn::func_8003DC20, .kind = 2, .x = 150, .z = 160},
        {.name = "swivelling-actor", .callback = fn::func_8003E410, .kind = 2, .x = 150, .z = 100,
         .state_word = SwivellingWords::kState},
        // ---- creatures ----
        {.name = "pair-first", .callback = fn::func_8003F09C, .kind = 2, .x = 170, .z = 30, .type = kPairType},
        {.name = "pair-second", .callback = fn::func_8003F09C, .kind = 2, .x = 170, .z = 0, .type = kPairType},
        {.name = "lone-creature", .callback = fn::func_8003F09C, .kind = 2, .x = 100, .z = -40},
        {.name = "wandering-creature", .callback = fn::func_8003EB68, .kind = 2, .x = -150, .z = -110},
        {.name = "shuttle", .callback = fn::func_80040404, .kind = 2, .x = 170, .z = -100,
         .words = {{ShuttleWords::kWaypointA + 0, bits(170.0f)}, {ShuttleWords::kWaypointA + 4, bits(40.0f)},
                   {ShuttleWords::kWaypointA + 8, bits(-150.0f)}, {ShuttleWords::kWaypointB + 0, bits(170.0f)},
                   {ShuttleWords::kWaypointB + 4, bits(40.0f)}, {ShuttleWords::kWaypointB + 8, bits(150.0f)}}},
        {.name = "proximity-creature", .callback = fn::func_800407FC, .kind = 2, .x = -70, .z = -180},
        {.name = "fading-swooper", .callback = fn::func_80042040, .kind = 2, .x = 70, .z = -180},
        {.name = "pulsing-swimmer", .callback = fn::func_80040BD8, .kind = 3, .x = -100, .z = -50, .type = kPulsingType},
        {.name = "drifting-creature", .callback = fn::func_80041268, .kind = 3, .x = 80, .z = 170},
        {.name = "rocking-swimmer", .callback = fn::func_80041808, .kind = 3, .x = -180, .z = -180},
        {.name = "motion-setup", .callback = fn::func_80040AB8, .kind = 3, .x = 120, .z = -150,
         .words = {{ObjectMover::kPointA + 0, bits(120.0f)}, {ObjectMover::kPointA + 4, bits(30.0f)},
                   {ObjectMover::kPointA + 8, bits(-150.0f)}, {ObjectMover::kPointB + 0, bits(30.0f)},
                   {ObjectMover::kPointB + 4, bits(20.0f)}, {ObjectMover::kPointB + 8, bits(30.0f)}}},
        {.name = "idle-setup", .callback = fn::func_80041790, .kind = 3, .x = 180, .z = -60},
    };
}

void store_f64s(std::uint8_t* rdram, std::uint32_t at, std::initializer_list<double> values) {
    for (double v : values) {
        recomp::store_f64(rdram, at, v);
        at += 8;
    }
}

void bare_type(std::uint8_t* rdram, std::uint32_t type, std::uint32_t callback) { write_spawned_type(rdram, type, callback, kBare); }

void write_actor_family_data(std::uint8_t* rdram) {
    // The pair's type record, the box's item's and its camera rig's (their behaviours the box
    // installs).
    bare_type(rdram, kPairType, fn::func_8003F09C);
    bare_type(rdram, kBoxItemType, 0);
    bare_type(rdram, kCameraRigType, 0);

    // The pickups: the dropped one grows in 10 frames from a tenth and shrinks over 30; the
    // growing one from a tenth by a twentieth a frame; a collected one shrinks by a tenth a frame
    // and closes a fifth of its way to its collector; the thrown spark shrinks by a twentieth.
    store_f64s(rdram, game::kDroppedPickupStartFactor, {0.1, 0.1, 1.0 / 30.0});
    recomp::store_f64(rdram, game::kBoxItemRise, 0.5);
    store_radians_pair(rdram, game::kBobbingRadians);
    recomp::store_f32(rdram, game::kGrowingPickupStartScale, 0.1f);
    store_f64s(rdram, game::kGrowingPickupGrowth, {0.05, 0.05, 0.1});
    store_f64s(rdram, game::kCollectedShrinkFactor, {0.9, 0.1, 0.2});
    store_radians_pair(rdram, game::kBoxPushRadians);
    store_radians_pair(rdram, game::kBoxApproachRadians);
    store_radians_pair(rdram, game::kBoxEyeRadians);
    recomp::store_f64(rdram, game::kBoxShrinkFactor, 0.95);
    store_f64s(rdram, game::kThrownSparkShrink, {0.05, 0.1});

    // The talking character's talk: its bit in the stage's masks, and a condition no progress
    // flag of a new game meets (none), so that its talks are results 1 and then 3 (the stage's run
    // sets a condition later).
    recomp::store_u16(rdram, game::kTalkBits + 2 * kTalkerTalk, kTalkerBit);
    const auto condition = game::TalkCondition::element(rdram, game::kTalkConditions, kTalkerTalk);
    condition.set_high(0);
    condition.set_low(0);
    recomp::store_f64(rdram, game::kShrinkStep, 0.01);

    // The actors: the appearing one rises and sinks by one a frame and leaps with a pull of a
    // half; the circling one's parts swing by degrees.
    store_f64s(rdram, game::kAppearRise, {1.0, 0.5, 0.5, 0.05, 1.0});
    store_radians_pair(rdram, game::kSwingRadians);

    // The creatures.
    store_f64s(rdram, game::kPairClimbFloor, {0.5, 0.05});
    store_f64s(rdram, game::kLoneClimbDecay, {0.02, -0.5});
    const float bands[] = {0.5f, 0.05f, 0.8f, 0.05f, 1.0f, 0.05f, 1.2f, 0.05f, 0.05f};
    for (std::uint32_t i = 0; i < std::size(bands); i++) recomp::store_f32(rdram, game::kLoneChaseBands + 4 * i, bands[i]);
    store_f64s(rdram, game::kLoneHighSinkScale, {0.9, 0.05, 0.95, -0.1, 0.9, 1.0});
    recomp::store_f32(rdram, game::kLoneTurnNear, 0.25f);
    recomp::store_f32(rdram, game::kLoneTurnFar, 0.125f);
    recomp::store_f64(rdram, game::kLoneSettleStep, 0.05);
    store_f64s(rdram, game::kShuttleSinkStep, {0.1, 0.1});
    recomp::store_f32(rdram, game::kMotionSetupRiseLimit, 2.0f);
    recomp::store_f32(rdram, game::kMotionSetupRiseStep, 0.1f);
    recomp::store_f64(rdram, game::kPulseSinkScale, 0.01);
    recomp::store_f32(rdram, game::kPulseDefaultSink, -0.5f);
    recomp::store_f64(rdram, game::kPulseFacingLimit, -1.0);
    for (std::uint32_t i = 0; i < 4; i++) store_radians_pair(rdram, game::kPulseRadians + 16 * i);
    store_f64s(rdram, game::kPulseBodyScale, {0.05, 0.1, 0.1, 0.95, 0.05, 0.02});
    store_f64s(rdram, game::kDriftBobUp, {0.05, 0.05, 0.05});
    store_f64s(rdram, game::kRockThrustDecay, {0.01, 0.0, 0.1, 0.9});
    store_radians_pair(rdram, game::kRockSwayRadians);
    recomp::store_f64(rdram, game::kRockSway, 0.5);
    store_radians_pair(rdram, game::kRockBobRadians);
    recomp::store_f64(rdram, game::kRockBob, 0.2);
    store_f64s(rdram, game::kSwooperClimbScale, {1.0, 0.95});
}

void write_actor_family_animations(std::uint8_t* rdram, DataArea& area) {
    constexpr std::array<std::int16_t, 2> hold[] = {{0, 1}, {game::AnimationEntry::kHold, 0}};
    constexpr std::array<std::int16_t, 2> rest[] = {{0, 0}};
    for (std::uint32_t bank : kAnimationBanks) write_animation_bank(rdram, area, bank, kAnimationsPerBank, hold, rest);
}

// The talking character's talks (group base + result), and the message pickups' and the box
// item's group.
void write_actor_family_messages(std::uint8_t* rdram, DataArea& area) {
    using Pages = std::vector<std::string_view>;
    static_assert(kFirstTalkPages == 2 && kAgainTalkPages == 1 && kMetTalkPages == 1);
    write_message_group(rdram, area, kTalkerMessageBase + 0, {Pages{"You found it!"}});
    write_message_group(rdram, area, kTalkerMessageBase + 1, {Pages{"Hello there.", "Come back later."}});
    write_message_group(rdram, area, kTalkerMessageBase + 2, {Pages{"You have it now!"}});
    write_message_group(rdram, area, kTalkerMessageBase + 3, {Pages{"Not yet."}});
    constexpr std::uint32_t kPickupGroup = 19;
    write_message_group(rdram, area, kPickupGroup, {Pages{"You got it."}, Pages{"You got them all."}});
}

}  // namespace actor_families
}  // namespace

const TestStage& actor_family_stage() {
    using namespace actor_families;
    static const TestStage stage = {
        .number = kActorFamilyStage,
        .name = "the actor families",
        .things = things(),
        .write_game_data = write_actor_family_data,
        .write_messages = write_actor_family_messages,
        .write_animations = write_actor_family_animations,
        .watched_words =
            {
                {"conversation", game::kConversationRunning, 1},
                {"conversation-pages", game::kMessageConversation + game::MessageConversation::kPageCount, 2},
                {"talk-result", game::kShrinkTalkBlock + game::ShrinkTalkBlock::kResult, 2},
                {"talk-page", game::kShrinkTalkBlock + game::ShrinkTalkBlock::kPage, 2},
                {"met-bits", game::kStageProgressBits + 2 * (kActorFamilyStage + 2), 2},
                {"condition-bits", game::kStageProgressBits + 2 * kActorFamilyStage, 2},
                {"window", game::kMessageWindow + game::MessageWindow::kState, 2},
                {"camera-mode", game::kCameraState + game::CameraState::kMode, 1},
            },
        .spawns = {{"box-item", kBoxItemType}, {"camera-rig", kCameraRigType}},
    };
    return stage;
}

}  // namespace test::cartridge
