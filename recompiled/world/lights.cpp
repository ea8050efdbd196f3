// The nine light records: their set-up for a stage, the switches, fades and patterns objects and
// scenes use, the manager's per-update fade and its global light step. Game-loop thread only (the
// stage set-up, the object manager, object and event callbacks).
//
// A light number outside 0 to 8 names no record: such a call is reported once and changes nothing.
#include "world/lights.hpp"

#include <string>

#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"

using game::GameLight;
using game::LightData;
constexpr std::uint32_t kLightCount = game::kLightRecords.count();

namespace {
namespace light_records {

constexpr float kFullIntensity = 255.0f, kNoIntensity = 0.0f;
constexpr float kSetUpVertical = 60.0f, kSwitchedVertical = -64.0f;
constexpr float kSetUpRange = 500.0f, kSwitchedRange = 300.0f;
constexpr float kSetUpAboveHeading = 160.0f, kDimColour = 180.0f;
constexpr std::uint32_t kBlocks = 256, kColourSetBytes = 12;
// The colour triples: light 0 and light 8 with the camera above the split level, then below.
enum Triple : std::uint32_t { kLight0Above, kLight8Above, kLight0Below, kLight8Below };
constexpr std::uint8_t kPatternA[kLightCount] = {0, 0, 0, 0, 1, 1, 0, 1, 0};
constexpr std::uint8_t kPatternB[kLightCount] = {1, 1, 1, 1, 0, 0, 1, 0, 1};

GameLight light(std::uint8_t* rdram, std::uint32_t n) { return game::lights::light_record(rdram, n); }

// The light a game argument names, or nothing (reported once) for a number outside the nine.
bool light_number(std::uint32_t argument, const char* function, std::uint32_t& n) {
    const std::int32_t number = static_cast<std::int16_t>(recomp::low_half(argument));
    if (number < 0 || number >= static_cast<std::int32_t>(kLightCount)) {
        game::objects::report_once(std::string(function) + ": a light outside the nine",
                                   std::string(function) + ": light " + std::to_string(number) +
                                   " is not one of the nine lights; ignored");
        return false;
    }
    n = static_cast<std::uint32_t>(number);
    return true;
}

void set_colour_from_triple(std::uint8_t* rdram, const GameLight& l, Triple triple) {
    for (std::uint32_t c = 0; c < 3; c++) {
        l.set_colour(c, recomp::s32_to_f32(recomp::load_u8(rdram, game::kLightColourTriples + 3 * triple + c)));
    }
}

void copy_block(std::uint8_t* rdram, std::uint32_t to, std::uint32_t from) {
    for (std::uint32_t i = 0; i < LightData::kSize; i += 4) {
        recomp::store_u32(rdram, to + i, recomp::load_u32(rdram, from + i));
    }
}

void write_switches(std::uint8_t* rdram, const std::uint8_t (&pattern)[kLightCount]) {
    for (std::uint32_t n = 0; n < kLightCount; n++) {
        game::kLightOffFlags.store(rdram, n, pattern[n]);
    }
}

void fade_all(std::uint8_t* rdram, std::uint32_t step_word, float target) {
    const float step = recomp::s32_to_f32(static_cast<std::int16_t>(recomp::low_half(step_word)));
    for (std::uint32_t n = 0; n < kLightCount; n++) {
        light(rdram, n).set_target_brightness(target);
        light(rdram, n).set_fade_step(step);
    }
}

}  // namespace light_records
}  // namespace

namespace game::lights {

float split_level(std::uint8_t* rdram) {
    const std::uint8_t stage = PlayState(rdram, kPlayState).stage();
    return StageEnvironment::element(rdram, kStageEnvironments, stage).split_height() + kSplitMargin;
}

bool camera_above_split(std::uint8_t* rdram) {
    return split_level(rdram) < CameraState(rdram, kCameraState).eye(1);
}

void step_global_light(std::uint8_t* rdram) {
    const GameLight first = light_records::light(rdram, 0), ambient = light_records::light(rdram, GameLight::kAmbientLight);
    if (camera_above_split(rdram) || kLightOverride.load(rdram) != 0) {
        first.set_heading(kLightAboveHeading.load(rdram));
        light_records::set_colour_from_triple(rdram, first, light_records::kLight0Above);
        light_records::set_colour_from_triple(rdram, ambient, light_records::kLight8Above);
        return;
    }
    first.set_heading(angles::wrap_degrees(first.heading() + 1.0f));
    light_records::set_colour_from_triple(rdram, first, light_records::kLight0Below);
    light_records::set_colour_from_triple(rdram, ambient, light_records::kLight8Below);
}

}  // namespace game::lights

// Sets the lights up for a stage: the stage's colour set, every light off at full intensity with
// the default blocks, pattern A, lights 0 and 4 directional, and the two ambient lights.
void func_8001D088(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::Frame frame(ctx, 0x18);
    const std::uint32_t set = game::kLightColourSets + light_records::kColourSetBytes * game::PlayState(rdram, game::kPlayState).next_stage();
    for (std::uint32_t i = 0; i < light_records::kColourSetBytes; i++) {
        game::kLightColourTriples.store(rdram, i, recomp::load_u8(rdram, set + i));
    }
    for (std::uint32_t n = 0; n < kLightCount; n++) {
        const GameLight l = light_records::light(rdram, n);
        for (std::uint32_t i = 0; i < 3; i++) {
            l.set_pos(i, 0.0f);
        }
        l.set_heading(0.0f);
        l.set_vertical(light_records::kSetUpVertical);
        l.set_target_brightness(light_records::kFullIntensity);
        l.set_brightness(light_records::kFullIntensity);
        l.set_fade_step(1.0f);
        l.set_range(light_records::kSetUpRange);
        l.set_loss(0.0f);
        light_records::set_colour_from_triple(rdram, l, light_records::kLight0Above);
        for (std::uint32_t b = 0; b < light_records::kBlocks; b++) {
            light_records::copy_block(rdram, l.blocks_address(b), game::kDefaultLightBlock);
        }
        l.set_kind(GameLight::kOff);
    }
    recomp::call<void>(rdram, ctx, func_8002267C);
    light_records::light(rdram, 0).set_kind(GameLight::kByHeading);
    light_records::light(rdram, 4).set_kind(GameLight::kByHeading);
    for (std::uint32_t c = 0; c < 3; c++) {
        light_records::light(rdram, GameLight::kOtherAmbientLight).set_colour(c, light_records::kDimColour);
    }
    light_records::set_colour_from_triple(rdram, light_records::light(rdram, GameLight::kAmbientLight), light_records::kLight8Above);
    light_records::copy_block(rdram, light_records::light(rdram, GameLight::kAmbientLight).blocks_address(0), game::kDefaultAmbientBlock);
    light_records::copy_block(rdram, light_records::light(rdram, GameLight::kOtherAmbientLight).blocks_address(0), game::kDefaultAmbientBlock);
    game::kLightAboveHeading.store(rdram, light_records::kSetUpAboveHeading);
}

// Moves every light's intensity one fade step toward its target (the step may pass it).
void func_8001E3F8(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t n = 0; n < kLightCount; n++) {
        const GameLight l = light_records::light(rdram, n);
        const float current = l.brightness(), target = l.target_brightness();
        if (current < target) {
            const float raised = current + l.fade_step();
            l.set_brightness(raised > light_records::kFullIntensity ? light_records::kFullIntensity : raised);
        } else if (current > target) {
            const float lowered = current - l.fade_step();
            l.set_brightness(lowered < light_records::kNoIntensity ? light_records::kNoIntensity : lowered);
        }
    }
}

// Fades all nine lights in at the step a0.
void func_80022474(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [step] = recomp::args<std::uint32_t>(rdram, ctx);
    light_records::fade_all(rdram, step, light_records::kFullIntensity);
}

// Fades all nine lights out at the step a0.
void func_800224D0(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [step] = recomp::args<std::uint32_t>(rdram, ctx);
    light_records::fade_all(rdram, step, light_records::kNoIntensity);
}

// Switches light a0 on as kind a1 at (a2, a3, sp+0x10) in the colour of the next three stack words.
void func_80022528(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [number, kind, x, y, z, red, green, blue] =
        recomp::args<std::uint32_t, std::uint32_t, float, float, float, float, float, float>(rdram, ctx);
    std::uint32_t n = 0;
    if (!light_records::light_number(number, __func__, n)) {
        return;
    }
    const GameLight l = light_records::light(rdram, n);
    l.set_kind(recomp::low_half(kind));
    l.set_brightness(light_records::kFullIntensity);
    l.set_target_brightness(light_records::kFullIntensity);
    l.set_vertical(light_records::kSwitchedVertical);
    l.set_fade_step(1.0f);
    const float place[3] = {x, y, z}, colour[3] = {red, green, blue};
    for (std::uint32_t i = 0; i < 3; i++) {
        l.set_pos(i, place[i]);
        l.set_colour(i, colour[i]);
    }
    l.set_heading(0.0f);
    l.set_range(light_records::kSwitchedRange);
    l.set_loss(game::kSwitchedLightFallOff.load(rdram));
}

// The first of lights 1 to 7 that is off, or -1 (lights 0 and 8 are never handed out).
void func_800225E8(std::uint8_t* rdram, RegisterContext* ctx) {
    for (std::uint32_t n = 1; n <= GameLight::kOtherAmbientLight; n++) {
        if (light_records::light(rdram, n).kind() == GameLight::kOff) {
            recomp::set_result(ctx, static_cast<std::int32_t>(n));
            return;
        }
    }
    recomp::set_result(ctx, -1);
}

// Switches light a0 off.
void func_8002263C(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [number] = recomp::args<std::uint32_t>(rdram, ctx);
    std::uint32_t n = 0;
    if (light_records::light_number(number, __func__, n)) {
        light_records::light(rdram, n).set_kind(GameLight::kOff);
    }
}

// Light switch pattern A: lights 0 to 3 and 6 light objects, light 8 is the ambient light.
void func_8002267C(std::uint8_t* rdram, RegisterContext*) { light_records::write_switches(rdram, light_records::kPatternA); }

// Light switch pattern B: lights 4 and 5 light objects, light 7 is the ambient light.
void func_800226B0(std::uint8_t* rdram, RegisterContext*) { light_records::write_switches(rdram, light_records::kPatternB); }
