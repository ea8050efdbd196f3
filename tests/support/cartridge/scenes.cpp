#include "support/cartridge/scenes.hpp"

#include <array>
#include <stdexcept>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "support/cartridge/placement_lists.hpp"
#include "support/cartridge/stage.hpp"

namespace test::cartridge {

namespace {
namespace fn = game::address_of;

// The scripts: a scene's step numbers in order, then 0. The first scene waits 120 frames, its
// second actor walks away behind its first, the camera closes in and the actor turns and walks
// back (some 215 frames); the second puts the camera low over the floor, walks two of its actors
// toward the wall, looks at the wall and grows its dark object (some 115 frames); the third turns
// the camera over the floor and waits 120 frames. Each then fades out (60 frames) and hands over.
constexpr std::array<std::uint8_t, 5> kFirstScript = {1, 2, 3, 4, 0};
constexpr std::array<std::uint8_t, 5> kSecondScript = {3, 2, 4, 7, 0};
constexpr std::array<std::uint8_t, 3> kThirdScript = {7, 1, 0};

// Every step of each scene by its number (entry 0 is never run).
constexpr std::uint32_t kFirstSteps[] = {0, fn::func_8006ED78, fn::func_8006EDDC, fn::func_8006EE74, fn::func_8006EEE4};
constexpr std::uint32_t kSecondSteps[] = {0,
                                          fn::func_8006D5E4,
                                          fn::func_8006D71C,
                                          fn::func_8006D824,
                                          fn::func_8006D8D0,
                                          fn::func_8006D938,
                                          fn::func_8006DA0C,
                                          fn::func_8006DA84,
                                          fn::func_8006DB3C,
                                          fn::func_8006DDA0,
                                          fn::func_8006DFA0,
                                          fn::func_8006E158,
                                          fn::func_8006E21C};
constexpr std::uint32_t kThirdSteps[] = {0,
                                         fn::func_800708C0,
                                         fn::func_80070920,
                                         fn::func_80070B94,
                                         fn::func_80070DCC,
                                         fn::func_80071030,
                                         fn::func_8007113C,
                                         fn::func_80071264,
                                         fn::func_800712D0,
                                         fn::func_80071580,
                                         fn::func_8007166C,
                                         fn::func_800716EC};

// The five actors of the second and third scenes are the characters of types 0 to 4, in order.
constexpr std::uint32_t kSceneActors = 5;

// The types the scenes spawn without a model of the cartridge's: the second scene's dark object,
// the third scene's placer (which the stage set-up spawns in mode 153) and the exit beam it
// places (which frees itself at once while its progress flags are clear).
constexpr std::uint32_t kDarkObjectType = 410, kPlacerType = 466, kExitBeamType = 417;

template <std::size_t N>
void store_script(std::uint8_t* rdram, std::uint32_t at, std::uint32_t room, const std::array<std::uint8_t, N>& script) {
    if (N > room || script.back() != 0) throw std::length_error("a scene's script does not end within its room");
    for (std::uint32_t i = 0; i < N; i++) recomp::store_u8(rdram, at + i, script[i]);
}
template <std::size_t N>
void store_steps(std::uint8_t* rdram, std::uint32_t at, const std::uint32_t (&steps)[N]) {
    for (std::uint32_t i = 0; i < N; i++) recomp::store_u32(rdram, at + 4 * i, steps[i]);
}

}  // namespace

std::span<const std::uint8_t> first_scene_script() { return kFirstScript; }
std::span<const std::uint8_t> second_scene_script() { return kSecondScript; }
std::span<const std::uint8_t> third_scene_script() { return kThirdScript; }

const TestStage& second_scene_stage() {
    static const TestStage stage = {
        .number = kSecondSceneStage,
        .name = "the second scene",
        .things = {{.name = "second-scene", .callback = fn::func_8006CEB8, .kind = 8}},
    };
    return stage;
}

void write_scene_scripts(std::uint8_t* rdram) {
    static_assert(game::kSecondSceneStepTable + sizeof kSecondSteps <= game::kFirstSceneSteps);
    static_assert(game::kFirstSceneStepTable + sizeof kFirstSteps <= game::kThirdSceneActorTypes);
    static_assert(game::kThirdSceneStepTable + sizeof kThirdSteps <= game::kEventCommandList);
    store_script(rdram, game::kFirstSceneSteps, game::kFirstSceneStepTable - game::kFirstSceneSteps, kFirstScript);
    store_script(rdram, game::kSecondSceneSteps, game::kSecondSceneStepTable - game::kSecondSceneSteps, kSecondScript);
    store_script(rdram, game::kThirdSceneSteps, game::kThirdSceneStepTable - game::kThirdSceneSteps, kThirdScript);
    store_steps(rdram, game::kFirstSceneStepTable, kFirstSteps);
    store_steps(rdram, game::kSecondSceneStepTable, kSecondSteps);
    store_steps(rdram, game::kThirdSceneStepTable, kThirdSteps);
    for (std::uint32_t i = 0; i < kSceneActors; i++) {
        recomp::store_u32(rdram, game::kSecondSceneActorTypes + 4 * i, i);
        recomp::store_u32(rdram, game::kThirdSceneActorTypes + 4 * i, i);
    }
    // The first scene: the second actor walks from -300 to -400 four units a frame, the camera's
    // eye closes in from 280 to 200 two a frame, and the actor walks back to -300.
    recomp::store_f64(rdram, game::kFirstSceneWalkStep, 4.0);
    recomp::store_f64(rdram, game::kFirstSceneCameraStep, 2.0);
    recomp::store_f64(rdram, game::kFirstSceneReturnStep, 4.0);
    recomp::store_f64(rdram, game::kFirstSceneReturnEnd, -300.0);
    // The second scene: its set-up's camera high above the floor's front, the dark object a
    // quarter of its final size, the two actors at the front walking two units a frame until the
    // first of them is at 100, the object growing a twentieth a frame.
    recomp::store_f32(rdram, game::kSecondSceneEyeZ, 300.0f);
    recomp::store_f32(rdram, game::kSecondSceneTargetZ, 100.0f);
    recomp::store_f32(rdram, game::kSecondSceneExtraScale, 0.5f);
    recomp::store_f64(rdram, game::kSecondSceneWalkStep, 2.0);
    recomp::store_f64(rdram, game::kSecondSceneWalkEnd, 100.0);
    recomp::store_f64(rdram, game::kSecondSceneGrowthStep, 0.05);
    // The third scene on the small stage's middle: its set-up's camera and first actor, the
    // check mode's camera and the wide view of its step 7.
    recomp::store_f32(rdram, game::kThirdSceneCameraX, 0.0f);
    recomp::store_f32(rdram, game::kThirdSceneFirstActorX, 0.0f);
    recomp::store_f32(rdram, game::kThirdSceneResetX, 0.0f);
    recomp::store_f32(rdram, game::kThirdSceneWideX, 0.0f);
}

void write_scene_type_records(std::uint8_t* rdram) {
    write_spawned_type(rdram, kDarkObjectType);
    write_spawned_type(rdram, kPlacerType, fn::func_80065110);
    write_spawned_type(rdram, kExitBeamType);
}

void write_third_scene_placements(std::uint8_t* rdram) {
    static_assert(game::kExitStagePlacements > kPlayStageBlock.destination &&
                  game::kExitStagePlacements < kPlayStageBlock.destination + kPlayStageBlock.size);
    PlacementListWriter().write(rdram, game::kExitStagePlacements);
}

}  // namespace test::cartridge
