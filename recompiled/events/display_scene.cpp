// The display scene: the model of the player's progress lit by two lights among eight objects,
// with music, until a button after a pause; then a fade out and a request for the title (mode
// 100). Game-loop thread only, called by the object manager with the object's slot.
#include <cstdint>
#include <optional>

#include "events/event_scene.hpp"
#include "objects/draw_entries.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace display_scene {

using namespace game::events;
namespace scenes = game::scenes;

// States advance strictly in this order, each set by the one before it. kDone has no case of its
// own, so the object then does nothing more.
enum State : std::int32_t { kLight = 0, kShow = 1, kFadeIn = 2, kPause = 50, kFadeOut = 100, kDone = 200 };

constexpr std::uint32_t kKeyLight = 4, kFillLight = 7;
constexpr float kLightAngle = 45.0f;
constexpr std::uint32_t kRingCount = 8;
constexpr std::uint32_t kBackdrop = 4, kSceneLayout = 3;
constexpr std::int32_t kPauseFrames = 240;
constexpr std::int32_t kButton = 12;
constexpr std::int16_t kTitleMode = 100;
constexpr std::uint32_t kMusicVolume = 20000, kMusic = 25;

// The model index the progress byte of play names, when the player-character tables have it.
std::optional<std::uint32_t> model_index(std::uint8_t* rdram) {
    // The smaller of the two table sizes, so an accepted index is valid in both. The assertion
    // below extends this to the animated parts at compile time, which is why show_model can index
    // all three without checking again.
    constexpr std::uint32_t kModels = game::kTypePalettes.count() < game::kPlayerParams.count()
                                          ? game::kTypePalettes.count()
                                          : game::kPlayerParams.count();
    static_assert(kModels <= game::kAnimatedParts.count());
    return table_index(scenes::play(rdram).progress_index(), kModels, "the player-character tables", "func_8006FD00");
}

// Runs once, before anything is spawned. The eye is placed on the z axis looking at the origin,
// and the closing fade of length 1 covers the screen so that show can build the scene unseen.
void light_scene(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto cam = scenes::camera(rdram);
    cam.set_frozen(1);
    const float eye_z = game::kDisplaySceneEyeZ.load(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_eye(i, i == 2 ? eye_z : 0.0f);
        cam.set_target(i, 0.0f);
    }
    recomp::call<void>(rdram, ctx, func_80022528, kKeyLight, game::kinds::kStageObjects, 0.0f, 0.0f, 0.0f, 255.0f, 255.0f, 255.0f);
    recomp::call<void>(rdram, ctx, func_80022528, kFillLight, game::kinds::kStageObjects, 0.0f, 0.0f, 0.0f, 120.0f, 120.0f, 120.0f);
    // Only the key light is given angles here; the fill light differs by its weaker 120 grey and
    // keeps the direction func_80022528 left it with.
    const auto key = game::GameLight::element(rdram, game::kLightRecords, kKeyLight);
    key.set_heading(kLightAngle);
    key.set_vertical(kLightAngle);
    recomp::call<void>(rdram, ctx, func_800226B0);
    start_coloured_fade(rdram, scenes::kDark, game::ScreenFade::kTowardsCovered, 1);
}

// The model of index m, dressed with its type word, textures, animation bank and keyframe.
void show_model(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t m) {
    // The index m is the object type here and the row in each table below, so the model and its
    // textures stay matched.
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kCharacters, m, {32.0f, -35.0f, 380.0f}, game::ShadowChild::kWithout);
    const auto model = scenes::object_of(rdram, slot, "func_8006FD00");
    if (!model) {
        return;
    }
    game::set_behaviour(rdram, ctx, static_cast<std::uint32_t>(slot), 0u);
    model->set_texture_override(type_word(rdram, m));
    const auto textures = game::AnimatedPart::element(rdram, game::kAnimatedParts, m);
    const auto p = params(rdram, m);
    // Without an entry for this part the model keeps the tile lists it has, and the rest of the
    // dressing still happens.
    if (const auto e = game::objects::object_entry(rdram, *model, textures.part())) {
        e->set_tile_list(textures.frame_data());
        // Each texture step is 8 bytes, so a step of 3 starts 24 bytes into the frames.
        e->set_tile_images(textures.frames() + 8u * static_cast<std::uint32_t>(p.texture_step()));
    }
    model->set_anim_bank(p.anim_bank());
    recomp::call<void>(rdram, ctx, func_80074D74, model->address(), static_cast<std::int32_t>(p.keyframe()));
}

// Places one object per ring record at z 0, with the record's factors multiplied by a common
// scale.
void show_ring(std::uint8_t* rdram, RegisterContext* ctx) {
    const double scale = game::kDisplaySceneRingScale.load(rdram);
    for (std::uint32_t i = 0; i < kRingCount; i++) {
        const auto r = game::RingRecord::element(rdram, game::kDisplaySceneRing, i);
        // The record's type is cut to a whole number before it is used as an object type.
        const auto type = static_cast<std::uint32_t>(recomp::trunc_to_s32(r.type()));
        const float x = game::times(r.x_factor(), scale);
        // The sum is formed in double precision and narrowed once at the end. A factor of 0 gives
        // a height of 50; with a scale of 100, a factor of -0.5 gives 0.
        const float y = recomp::f64_to_f32(50.0 + recomp::f32_to_f64(r.y_factor()) * scale);
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, type, {x, y, 0.0f});
        game::install(rdram, ctx, slot, game::address_of::func_80030ADC);
    }
}

// Called only once the screen is covered, and starts the fade to clear last, after all objects are
// placed. When the progress byte names no model, the ring and the fade still go ahead.
void show(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::call<void>(rdram, ctx, func_80089130, kBackdrop);
    recomp::call<void>(rdram, ctx, func_8000B120, kSceneLayout);
    start_layout_transition(rdram, game::ScreenWindow::kTowardsA, 1);
    if (const auto m = model_index(rdram)) {
        show_model(rdram, ctx, *m);
    }
    show_ring(rdram, ctx);
    scenes::start_fade(rdram, game::ScreenFade::kTowardsClear, 10);
}

}  // namespace display_scene
}  // namespace

// The display scene object's behaviour: one state per frame.
void func_8006FD00(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace display_scene;
    game::objects::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t, const game::GameObject& self) {
        const auto f = scenes::fade(rdram);
        switch (self.state()) {
            case kLight:
                light_scene(rdram, ctx);
                self.set_state(kShow);
                break;
            case kShow:
                if (f.state() == game::ScreenFade::kFinishedCovered) {
                    show(rdram, ctx);
                    self.set_state(kFadeIn);
                }
                break;
            case kFadeIn:
                // The fade to clear has to finish before the music starts and the pause begins
                // counting.
                if (f.state() == game::ScreenFade::kIdle) {
                    game::set_music_volume(rdram, ctx, kMusicVolume, 0u);
                    game::play_music(rdram, ctx, kMusic, 0u);
                    self.set_vars(0, static_cast<std::uint32_t>(kPauseFrames));
                    self.set_state(kPause);
                }
                break;
            case kPause:
                // The count is unsigned, so it is tested before it is lowered and cannot wrap
                // below 0. It takes 240 frames to run down, and the button is first looked at in
                // the frame after that.
                if (self.vars(0) != 0) {
                    self.set_vars(0, self.vars(0) - 1);
                } else if (scenes::hold_counter(rdram, current_character(rdram), kButton) != 0) {
                    scenes::start_fade(rdram, game::ScreenFade::kTowardsCovered, 60);
                    self.set_state(kFadeOut);
                }
                break;
            case kFadeOut:
                // The lights are dealt with only behind a covered screen, using the same two
                // indexes that light_scene set up. Moving to kDone keeps the mode request from
                // being repeated.
                if (f.state() == game::ScreenFade::kFinishedCovered) {
                    scenes::request_mode(rdram, kTitleMode);
                    scenes::play(rdram).set_play_kind(0);
                    recomp::call<void>(rdram, ctx, func_8002263C, kKeyLight);
                    recomp::call<void>(rdram, ctx, func_8002263C, kFillLight);
                    recomp::call<void>(rdram, ctx, func_8002267C);
                    self.set_state(kDone);
                }
                break;
            default:
                break;
        }
    });
}
