#include "support/cartridge/creature_family_stages.hpp"

#include <bit>
#include <initializer_list>
#include <vector>

#include "recomp/rdram.hpp"
#include "recompiled/creatures_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "shared/game_objects.hpp"

namespace test::cartridge {

namespace {
namespace creature_family_stages {

namespace fn = game::address_of;

constexpr std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
// A float behaviour word.
constexpr StageWord f32_word(std::uint32_t field, float value) { return {field, bits(value)}; }
// Float behaviour words from field on, one after the other (a point, a box's extents).
std::vector<StageWord> f32_words(std::uint32_t field, std::initializer_list<float> values) {
    std::vector<StageWord> words;
    for (float v : values) {
        words.push_back(f32_word(field, v));
        field += 4;
    }
    return words;
}
std::vector<StageWord> joined(std::initializer_list<std::vector<StageWord>> parts) {
    std::vector<StageWord> words;
    for (const auto& part : parts) words.insert(words.end(), part.begin(), part.end());
    return words;
}

// The roaming routine's words for a creature that wanders in a box around a centre (mode 1): the
// centre, and the box's half-width on x, height and half-width on z (the creature copies them to
// where the routine reads them).
std::vector<StageWord> wander_box(float x, float y, float z, float half_x, float height, float half_z) {
    return joined({{{game::ObjectMover::kMode, 1}},
                   f32_words(game::ObjectMover::kPointA, {x, y, z}),
                   f32_words(game::ObjectMover::kPointB, {half_x, height, half_z})});
}

constexpr std::uint32_t kSpawnFlags = game::objects::kNoModel | game::objects::kNoShadow;

// The types the creatures spawn, with the behaviour a spawn of the type starts with (0: its
// spawner installs one): the patrolling thrower's missile (it flies as the tumbling arc shot),
// the surface pod's shot (the homing shot), the spitting hopper's smoke, blobs and sparks, the
// trail projectiles' and the projectile thrower's particles, the homing shot's burst, and the
// appearing attacker's projectile and trail. The pod's shot takes a slot of the defeatable
// objects (kind 2), which the object manager defeats once their hit points are 0: it has one.
struct SpawnedType {
    std::uint32_t type, callback;
    std::int32_t hit_points = 0;
};
constexpr SpawnedType kSpawnedTypes[] = {
    {320, fn::func_80044930}, {112, fn::func_8004312C, 1}, {394, 0}, {321, 0}, {353, 0}, {410, 0},
};

constexpr double kPi = 3.14159265358979323846;

// The code sections' constants the creatures read: doubles, and the floats among them.
struct Constant {
    std::uint32_t address;
    double value;
    bool single = false;
};
constexpr bool kSingle = true;
constexpr Constant kConstants[] = {
    // The patrolling thrower: a new missile grows to full size over its last ten frames; a fall
    // shrinks it by a tenth a frame; the reappearing frame stretches it ten times up.
    {game::kThrowerMissileGrowth, 0.1},
    {game::kThrowerFallShrinkAcross, 0.9},
    {game::kThrowerFallShrinkUp, 0.9},
    {game::kThrowerReappearHeight, 10.0},
    // The tumbling arc shot rises and falls back over some 30 frames.
    {game::kArcShotGravity, 0.1},
    // The surface pod: its tilt to the surface (rotation z from the normal's climb, 0 on a level
    // floor, and rotation y from its heading, in degrees), its breathing (three waves of a
    // twentieth of its size, the second twice as fast), its swell (one unit over some twelve
    // frames) and its shrink back (a twentieth a frame).
    {game::kPodFloorTilt, kPi / 2},
    {game::kPodFloorTilt + 8, 180.0 / kPi},
    {game::kPodFloorTilt + 16, 180.0 / kPi},
    {game::kPodCeilingTilt, kPi / 2},
    {game::kPodCeilingTilt + 8, 180.0 / kPi},
    {game::kPodCeilingTilt + 16, 180.0 / kPi},
    {game::kPodBreathing, kPi},
    {game::kPodBreathing + 8, 180.0},
    {game::kPodBreathing + 16, 0.05},
    {game::kPodBreathing + 24, kPi},
    {game::kPodBreathing + 32, 90.0},
    {game::kPodBreathing + 40, 0.05},
    {game::kPodBreathing + 48, kPi},
    {game::kPodBreathing + 56, 180.0},
    {game::kPodBreathing + 64, 0.05},
    {game::kPodSwellSpeed, 0.1, kSingle},
    {game::kPodSwellSlowing, 0.002},
    {game::kPodShrinkAcross, 0.05},
    {game::kPodShrinkAcrossLeast, 0.0},
    {game::kPodShrinkUp, 0.05},
    {game::kPodShrinkUpLeast, 0.0},
    // The homing shot: its tilt as the pod's, and its steering step on each axis.
    {game::kShotLaunchTilt, kPi / 2},
    {game::kShotLaunchTilt + 8, 180.0 / kPi},
    {game::kShotLaunchTilt + 16, 180.0 / kPi},
    {game::kShotHomingTilt, kPi / 2},
    {game::kShotHomingTilt + 8, 180.0 / kPi},
    {game::kShotHomingTilt + 16, 180.0 / kPi},
    {game::kShotHomingStepAbove, 0.05},
    {game::kShotHomingStepBelow, 0.05},
    // The roaming lunger: its drift up and down, its speed (half a unit a frame over its bursts,
    // whose speed fades by a hundredth a frame), its turn toward a sighting and its climbs after a
    // lunge and at its cylinder's top and bottom.
    {game::kLungerClimb, 0.01, kSingle},
    {game::kLungerSpeedDecay, 0.01},
    {game::kLungerSpeedOffset, -0.5},
    {game::kLungerFacingTurn, 0.1},
    {game::kLungerClimbAfterLowLunge, 0.02, kSingle},
    {game::kLungerClimbAfterHighLunge, -0.02, kSingle},
    {game::kLungerClimbOverTop, -0.01, kSingle},
    {game::kLungerClimbUnderFloor, 0.01, kSingle},
    // The spitting hopper: its run's gain, its loss while it steers, the share of a move that
    // counts as held up and its slide's loss.
    {game::kHopperSpeedGain, 0.1},
    {game::kHopperSteeringLoss, 0.98},
    {game::kHopperBlockedRatio, 0.5},
    {game::kHopperSlideLoss, 0.9},
    // The puffing wanderer: its climb, and a puff of 13 frames undone over 18.
    {game::kWandererClimbLimit, 1.0, kSingle},
    {game::kWandererClimbStep, 0.1, kSingle},
    {game::kWandererGrowth, 0.05},
    {game::kWandererShrink, 0.05 * 13.0 / 18.0},
    // The ambush phantom's and the rising attacker's accelerations.
    {game::kPhantomChargeStep, 0.05},
    {game::kAttackerRetreatStep, 0.05},
    // The darting hunter: its climb step, its brake and the speed below which it darts, and the
    // dart's brake.
    {game::kHunterRiseStep, 0.2, kSingle},
    {game::kHunterBrake, 0.9},
    {game::kHunterDartBelow, 0.5},
    {game::kHunterDartBrake, 0.9},
    // The wandering leaper: its gains below and above the level, its sink below it, the share of
    // a move that counts as blocked, its brake and holds, and the large form's second patrol point
    // (across the floor from where stage 12 places it), gain, stop and brake.
    {game::kLeaperLowGain, 0.05},
    {game::kLeaperHighGain, 0.05},
    {game::kLeaperLowSink, 0.9},
    {game::kLeaperBlockedShare, 0.5},
    {game::kLeaperBrake, 0.9},
    {game::kLeaperSettleHold, 0.5},
    {game::kLeaperRestHold, 0.5},
    {game::kLeaperPatrolPoint, 100.0, kSingle},
    {game::kLeaperPatrolPoint + 4, -120.0, kSingle},
    {game::kLeaperPatrolGain, 0.05},
    {game::kLeaperStopBelow, 0.1},
    {game::kLeaperPatrolBrake, 0.8},
    // The hopping critter: the share of a hop that counts as stopped by a wall, and its slides'
    // drag and the speeds they stop below.
    {game::kGuideWallShare, 0.5},
    {game::kGuideSlideDrag, 0.9},
    {game::kGuideSlideStop, 0.5},
    {game::kGuideTurnDrag, 0.9},
    {game::kGuideTurnStop, 0.5},
    {game::kGuideStopDrag, 0.9},
    {game::kGuideStopBelow, 0.5},
    // The shared sub-objects: the red puff's growth, the rising spark's scale and shrink, the
    // flash trail's step, the smoke puff's degrees to radians (for its direction), scale, growth,
    // drag, least scale and shrink, and the ring's scale, least growth and growth loss.
    {game::kRedPuffGrowth, 0.1},
    {game::kRisingSparkScale, 0.5, kSingle},
    {game::kRisingSparkShrink, 0.05},
    {game::kFlashTrailStep, 2.0},
    {game::kSmokeDirectionRadians, kPi / 180.0},
    {game::kSmokeDirectionRadians + 8, kPi / 180.0},
    {game::kSmokeDirectionRadians + 16, kPi / 180.0},
    {game::kSmokeDirectionRadians + 24, kPi / 180.0},
    {game::kSmokePuffScale, 0.2, kSingle},
    {game::kSmokePuffGrowth, 0.02},
    {game::kSmokePuffDrag, 0.9},
    {game::kSmokePuffLeast, 0.05},
    {game::kSmokePuffShrink, 0.02},
    {game::kRingScale, 0.5, kSingle},
    {game::kRingGrowthFloor, 0.05},
    {game::kRingGrowthLoss, 0.02},
};

// The creatures' data beside their placements: one set for both stages (each writes it).
void write_creature_family_data(std::uint8_t* rdram) {
    for (const SpawnedType& t : kSpawnedTypes) {
        write_spawned_type(rdram, t.type, t.callback, kSpawnFlags);
        game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, t.type).set_hit_points(t.hit_points);
    }
    for (const Constant& c : kConstants) {
        if (c.single) {
            recomp::store_f32(rdram, c.address, static_cast<float>(c.value));
        } else {
            recomp::store_f64(rdram, c.address, c.value);
        }
    }
}

}  // namespace creature_family_stages
}  // namespace

const TestStage& hunting_creatures_stage() {
    using namespace creature_family_stages;
    // The character starts at (0, 0, 120) facing -z and stands there: each creature is within its
    // notice distance of that place (the wanderer within 50, the pouncer within 100, the critter
    // within 250, the others within 300 or 400), the thrower once it has walked toward it.
    static const TestStage stage = {
        .number = kHuntingCreaturesStage,
        .name = "the hunting creatures",
        .things =
            {
                // Walks from (-150, 120) toward its second point across the character's place,
                // sights it within 200 and chases it inside a leash of 300 around its beat's middle.
                {.name = "patrolling-thrower", .callback = fn::func_800440C0, .x = -150, .z = 120, .heading = 90,
                 .words = joined({f32_words(game::PatrollingThrower::kSecondPoint, {150.0f, 0.0f, 120.0f}),
                                  {f32_word(game::PatrollingThrower::kSightRange, 200.0f),
                                   f32_word(game::PatrollingThrower::kLeash, 300.0f)}})},
                // A floor pod (behaviour word 0).
                {.name = "surface-pod", .callback = fn::func_80042A38, .x = -100, .z = 40},
                // Roams a cylinder of radius 100 and height 80 on the floor around its place.
                {.name = "roaming-lunger", .callback = fn::func_800435A0, .x = 120, .z = -120,
                 .words = {f32_word(game::RoamingLunger::kHomeX, 120.0f), f32_word(game::RoamingLunger::kFloor, 0.0f),
                           f32_word(game::RoamingLunger::kHomeZ, -120.0f), f32_word(game::RoamingLunger::kRadius, 100.0f),
                           f32_word(game::RoamingLunger::kHeight, 80.0f)}},
                {.name = "puffing-wanderer", .callback = fn::func_80042758, .x = 40, .z = 140,
                 .words = wander_box(40.0f, 0.0f, 140.0f, 40.0f, 0.0f, 40.0f)},
                {.name = "ambush-phantom", .callback = fn::func_80045794, .x = -60, .z = -160},
                {.name = "rising-attacker", .callback = fn::func_80045B18, .x = 60, .z = 60, .heading = 315},
                {.name = "appearing-attacker", .callback = fn::func_800468C4, .x = 100, .z = -40},
                {.name = "darting-hunter", .callback = fn::func_800486B4, .x = -80, .z = -40,
                 .words = wander_box(-80.0f, 40.0f, -40.0f, 60.0f, 20.0f, 60.0f)},
                // It needs draw entries: three of its parts pose it.
                {.name = "folding-pouncer", .callback = fn::func_8004AF68, .x = 0, .z = 40,
                 .flags = game::objects::kNoShadow, .shadow_parts = 4},
                // The guide creature's first role (word 0): the hopping critter. It drops onto
                // the floor from 20 above it: a move that starts on a surface does not cross it.
                {.name = "hopping-critter", .callback = fn::func_80049A10, .x = -40, .z = -100, .y = 20},
            },
        .write_game_data = write_creature_family_data,
        .spawns =
            {
                {.name = "thrown-missile", .callback = fn::func_80044930},
                {.name = "homing-shot", .callback = fn::func_8004312C},
                {.name = "trail-projectile", .callback = fn::func_8004E6A8},
                {.name = "red-puff", .callback = fn::func_8004E84C},
                {.name = "rising-spark", .callback = fn::func_8004E948},
                {.name = "homing-spark", .callback = fn::func_800617D8},
            },
    };
    return stage;
}

const TestStage& roaming_creatures_stage() {
    using namespace creature_family_stages;
    static const TestStage stage = {
        .number = kRoamingCreaturesStage,
        .name = "the roaming creatures",
        .things =
            {
                {.name = "small-leaper", .callback = fn::func_80048FB4, .x = -100, .z = 60},
                // The large form patrols from its place to the second patrol point (100, -120).
                {.name = "large-leaper", .callback = fn::func_80048FB4, .x = -100, .z = -120,
                 .word_field = game::WanderingLeaperWords::kForm, .word_value = 1},
                // Thrown along x from 40 above the floor's left edge.
                {.name = "tumbling-arc-shot", .callback = fn::func_80044930, .x = -190, .z = 100, .heading = 90, .y = 40},
                // Flies toward the back wall, 30 above the floor.
                {.name = "flash-trail-shot", .callback = fn::func_8004EB84, .x = -150, .z = 150, .heading = 180, .y = 30},
                {.name = "smoke-puff", .callback = fn::func_8004ED68, .x = 60, .z = 150, .y = 30},
                // Without a model it would free itself at once.
                {.name = "expanding-ring", .callback = fn::func_8004F0B0, .x = 0, .z = -150,
                 .flags = game::objects::kNoShadow, .y = 30, .shadow_parts = 1},
                // A fragment of the shared spray: falls for 30 frames (through the floor: it has
                // no collision) and frees itself.
                {.name = "spray-fragment", .callback = fn::func_80059A60, .x = 150, .z = 150, .y = 60},
                // Runs between its two target points in the back left corner, beyond 300 of the
                // character (nearer, it would steer at the character), and spits on arriving at
                // each. Its smoke, its blobs' and its burning spots' fill the puffs' slots (kind
                // 6) within a few seconds, so it plays here, after the flash-trail shot's
                // flashes, and not beside the creatures whose projectiles leave particles. It
                // drops onto the floor from 20 above it (a move that starts on a surface does not
                // cross it).
                {.name = "spitting-hopper", .callback = fn::func_80044ADC, .x = -190, .z = -125, .heading = 90,
                 .words = joined({f32_words(game::SpittingHopper::kFirstTarget, {-100.0f, -190.0f}),
                                  f32_words(game::SpittingHopper::kSecondTarget, {-190.0f, -125.0f})}),
                 .y = 20},
            },
        .write_game_data = write_creature_family_data,
        .spawns = {{.name = "flash", .callback = fn::func_8004EAC4}, {.name = "spit-blob", .callback = fn::func_800453B8}, {.name = "burning-spot", .callback = fn::func_80045568}},
    };
    return stage;
}

}  // namespace test::cartridge
