// The scene of mode 99, the first of the attract sequence: three logo images over a dark screen
// with a fade in and out, then a request for mode 110. The same function holds a model viewer
// (states 10 and 20) that only an outside write of state 10 reaches. Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_division.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace logo_scene {

using namespace game::scenes;
using game::Point;
using game::GameObject;

constexpr std::int16_t kNextMode = 110, kViewerExitMode = 500;
// Both counts are in runs of the scene's behaviour: the logos' hold starts at 180 once the fade in
// is over, and each of the two fades is given 60.
constexpr std::uint32_t kLogoFrames = 180, kFadeFrames = 60;
constexpr std::uint32_t kImageCount = 3;
constexpr std::uint8_t kImageHidden = 0, kImageShown = 255;
constexpr std::uint32_t kSkipFlags = 0x1200;  // fade out and free the scene actor

// The viewer's model sets and the data blocks they need.
constexpr std::int32_t kModelSets = 8;
constexpr std::uint32_t kFiguresBlock = 0x33CB10, kFiguresBlockLength = 0x17760;
constexpr std::uint32_t kLargeBlock = 0x3C0550, kLargeBlockLength = 0xCF60;
// Exit and lights-off are read from character 1, whereas the next-set button is read from
// whichever character is current.
constexpr std::uint32_t kNextSetAction = 4, kLightsOffAction = 5, kViewerCharacter = 1;

// The fourth of the surrounding models stands at x 190 in the set-up, 200 in set 0.
constexpr float kSetUpFourthX = 190.0f;
// Set 1's four kind-6 models on the z axis.
constexpr Model kSetOneModels[4] = {
    {414, {0.0f, 0.0f, 10.0f}, 1.0f}, {405, {0.0f, 0.0f, 200.0f}, 1.0f},
    {406, {0.0f, 0.0f, 150.0f}, 1.0f}, {407, {0.0f, 0.0f, 100.0f}, 1.0f},
};

// The order matters: entry i is the image whose pool handle is kept in image_handles(i), and state
// 6 releases the handles by the same index.
constexpr std::uint32_t kLogoImages[3] = {game::kLogoImageA, game::kLogoImageB, game::kLogoImageC};
std::uint32_t logo_image(std::uint32_t i) { return kLogoImages[i]; }

void set_image_alpha(std::uint8_t* rdram, std::uint8_t alpha) {
    for (std::uint32_t i = 0; i < kImageCount; i++) {
        game::ImageElement(rdram, logo_image(i)).set_alpha(alpha);
    }
}

// Gives all three axes the same factor, so the model keeps its proportions.
void set_uniform_scale(const GameObject& o, float scale) {
    for (std::uint32_t i = 0; i < 3; i++) {
        o.set_scale(i, scale);
    }
}

// Spawns the seven models around the main one and keeps their slots in models 1 to 7.
// change_model_set later frees them by those same indices, so the two ranges must stay in step.
void spawn_surrounding(std::uint8_t* rdram, RegisterContext* ctx, float fourth_x) {
    const auto v = vars(rdram);
    for (std::uint32_t i = 0; i < 7; i++) {
        Point at = kSurroundingModels[i].at;
        // Only the copy's x is replaced, so the table keeps its own value for set 0.
        if (i == 3) {
            at.x = fourth_x;
        }
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, kSurroundingModels[i].type, at);
        v.set_models(1 + i, static_cast<std::int16_t>(slot));
        // The scale goes on after the spawn, and is skipped when the slot yields no object.
        if (const auto o = object_of(rdram, slot, "func_800315E4")) {
            set_uniform_scale(*o, kSurroundingModels[i].scale);
        }
    }
}

// Pushes the three angles held in the scene's variables onto the main model, whose slot is in
// extras(1). The variables are the master copy: an angle written only to the object is lost at the
// next call.
void copy_rotation_to_main(std::uint8_t* rdram) {
    const auto v = vars(rdram);
    if (const auto main = object_of(rdram, v.extras(1), "func_800315E4")) {
        for (std::uint32_t i = 0; i < 3; i++) {
            main->set_rotation(i, v.rotation(i));
        }
    }
}

void viewer_set_up(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto v = vars(rdram);
    // The index is unsigned, so the test comes before the decrement: the body sees 2, 1, 0 and the
    // loop ends without using a wrapped index.
    for (std::uint32_t i = 3; i-- > 0;) {
        v.set_rotation(i, 0.0f);
    }
    v.set_model_set(0);
    read_scene_block(rdram, ctx, kFiguresBlock, kFiguresBlockLength);
    play(rdram).set_next_stage(0);
    play(rdram).set_stage(0);
    game::kLightAboveHeading.store(rdram, kLightAngle);
    const auto cam = camera(rdram);
    for (std::uint32_t i = 0; i < 3; i++) {
        cam.set_target(i, 0.0f);
    }
    // The eye is derived from the target, so the target has to be zeroed first: with target (0, 0,
    // 0) the eye lands at (0, 0, 200), looking along the z axis.
    cam.set_eye(0, cam.target(0));
    cam.set_eye(1, cam.target(1));
    cam.set_eye(2, game::plus(cam.target(2), 200.0));
    set_clear_colour(rdram, kDark);
    set_scene_fog(rdram);
    // The slot must be stored before the rotation is copied, since copy_rotation_to_main finds the
    // main model through extras(1).
    v.set_extras(1, static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kSceneMain, {})));
    copy_rotation_to_main(rdram);
    spawn_surrounding(rdram, ctx, kSetUpFourthX);
}

// Frees the models of the set shown so far and spawns those of the new one.
void change_model_set(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t set) {
    const auto v = vars(rdram);
    game::free_object(rdram, ctx, v.extras(1));
    // The argument is the new set, so the models freed belong to the one before: arriving at 1
    // frees the seven of set 0, arriving at 2 the four of set 1. Other sets have only the main
    // model, freed above. This relies on sets being visited in order, one step at a time.
    if (set == 1) {
        for (std::uint32_t i = 1; i <= 7; i++) game::free_object(rdram, ctx, v.models(i));
    } else if (set == 2) {
        for (std::uint32_t i = 1; i <= 4; i++) game::free_object(rdram, ctx, v.models(i));
    }
    // The data is read before the spawns below. Sets 4 to 7 request no block; wrapping from 7 to 0
    // reads the figures again.
    if (set <= 2) {
        read_scene_block(rdram, ctx, kFiguresBlock, kFiguresBlockLength);
    } else if (set == 3) {
        read_scene_block(rdram, ctx, kLargeBlock, kLargeBlockLength);
    }
    std::int32_t main = -1;
    switch (set) {
        case 0:
        case 1:
        case 2: {
            // The table holds one 32-bit word per set with the type in its low half; set 2 reads
            // the word at offset 8.
            const auto type = recomp::low_half(recomp::load_u32(rdram, game::kViewerModelTypes + 4 * static_cast<std::uint32_t>(set)));
            main = game::spawn_slot(rdram, ctx, game::kinds::kEffects, type, {});
            break;
        }
        case 3: main = game::spawn_slot(rdram, ctx, game::kinds::kLargeFigures, game::types::kPlacedFigure, {}); break;
        case 4: main = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kDrifter, {}); break;
        case 5: main = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kFlyer, {}); break;
        case 6: main = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kTumbler, {}); break;
        // Reached by set 7 alone, as the caller keeps the number within 0 to 7.
        default: main = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kHoleRing, {{}, {90.0f, 0.0f, 0.0f}}, game::ShadowChild::kWithout); break;
    }
    v.set_extras(1, static_cast<std::int16_t>(main));
    if (set == 0) {
        spawn_surrounding(rdram, ctx, kSurroundingModels[3].at.x);
    } else if (set == 1) {
        for (std::uint32_t i = 0; i < 4; i++) {
            v.set_models(1 + i, static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, kSetOneModels[i].type, kSetOneModels[i].at)));
        }
    } else if (set >= 3) {
        game::install(rdram, ctx, main, 0);
        if (set == 7) {
            if (object_of(rdram, main, "func_800315E4")) {
                recomp::call<std::uint32_t>(rdram, ctx, func_80024198, main, 255u, 255u, 255u, 255u);
            }
            // Matches the angle given at the spawn. viewer_frame copies the variables onto the
            // main model right after this change, which would otherwise replace the 90 with the
            // previous set's angle.
            v.set_rotation(0, 90.0f);
        }
    }
}

void viewer_frame(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto v = vars(rdram);
    const float turn = game::kViewerTurnSpeed.load(rdram);
    // Takes the addresses of the three angles, so what it writes there reaches the model through
    // the copy further down in the same frame.
    recomp::call<void>(rdram, ctx, func_80028874, turn, 10u, v.rotation_address(0), v.rotation_address(1),
                       v.rotation_address(2), kViewerCharacter);
    recomp::call<void>(rdram, ctx, func_800284A4, 1.0f, 5u, std::uint32_t{play(rdram).current_character()});
    recomp::call<void>(rdram, ctx, func_8002875C, 1.0f, 5u, game::kLightAboveHeading.address, kViewerCharacter);
    if (pressed(rdram, play(rdram).current_character(), kNextSetAction)) {
        // Steps through the sets in a ring: 6 gives 7, and 7 gives 8 mod 8 = 0.
        const std::int32_t set = game::console_remainder_s32(v.model_set() + 1, kModelSets);
        v.set_model_set(set);
        change_model_set(rdram, ctx, set);
    }
    // Comes after a possible set change, so a newly spawned main model takes the current angles in
    // its first frame.
    copy_rotation_to_main(rdram);
    if (pressed(rdram, kViewerCharacter, kSkipAction)) {
        // The mode request itself is made on the next run, in state 1234; the rest of this frame
        // still executes.
        self.set_state(1234);
    }
    if (pressed(rdram, kViewerCharacter, kLightsOffAction)) {
        set_lights(rdram, 0.0f);
    }
}

}  // namespace logo_scene
}  // namespace

// The scene of mode 99: the logo screen (and the model viewer of states 10 and 20).
void func_800315E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace logo_scene;
    game::objects::run_behaviour(rdram, ctx, 0x48, __func__, [&](std::int32_t slot, const game::GameObject& self) {
        const auto v = vars(rdram);
        const auto f = fade(rdram);
        // One state is handled per run: a state set inside a case takes effect on the next one.
        switch (self.state()) {
            case 0:
                game::init_pool(rdram, ctx, game::kImagePool.address, game::kImagePoolElements.address,
                                game::kImagePoolHandles.address, game::kImagePoolElements.count());
                for (std::uint32_t i = 0; i < kImageCount; i++) {
                    // The pool must be initialised before handles are taken from it. They are kept
                    // in the scene's variables because state 6 needs them for the release.
                    const std::int32_t handle = game::take_pool_handle(rdram, ctx, game::kImagePool.address, logo_image(i));
                    v.set_image_handles(i, recomp::low_half(static_cast<std::uint32_t>(handle)));
                }
                set_image_alpha(rdram, kImageHidden);
                set_clear_colour(rdram, kDark);
                darken_at_once(rdram);
                self.set_state(1);
                break;
            case 1:
                // Waits until the screen is fully covered, so that showing the images and
                // switching the clear colour to white happen out of sight.
                if (f.state() == game::ScreenFade::kFinishedCovered) {
                    set_image_alpha(rdram, kImageShown);
                    set_clear_colour(rdram, kWhite);
                    start_fade(rdram, game::ScreenFade::kTowardsClear, kFadeFrames);
                    self.set_state(2);
                }
                break;
            case 2:
                if (f.state() == game::ScreenFade::kIdle) {
                    // The skip object is created only once the fade in has ended, so it does not
                    // exist before then.
                    spawn_skip_object(rdram, ctx, slot, {.flags = kSkipFlags});
                    self.set_vars(0, kLogoFrames);
                    self.set_state(4);
                }
                break;
            case 4: {
                const auto left = static_cast<std::int32_t>(self.vars(0)) - 1;
                self.set_vars(0, static_cast<std::uint32_t>(left));
                // The count is lowered before the test and compared as signed: 180 becomes 179 on
                // the first run, 0 on the 180th and -1 on the 181st, which starts the fade out.
                if (left < 0) {
                    start_fade(rdram, game::ScreenFade::kTowardsCovered, kFadeFrames);
                    self.set_state(6);
                }
                break;
            }
            case 6:
                // The handles are held until the fade out has covered the screen, so the images
                // are not released while still visible.
                if (f.state() == game::ScreenFade::kFinishedCovered) {
                    for (std::uint32_t i = 0; i < kImageCount; i++) {
                        game::release_pool_handle(rdram, ctx, game::kImagePool.address,
                                                  std::uint32_t{v.image_handles(i)});
                    }
                    self.set_state(kRequestNext);
                }
                break;
            // The state is left as it is, so the request and the music stop are repeated on every
            // run for as long as the scene stays here.
            case kRequestNext:
                request_mode(rdram, kNextMode);
                game::stop_music(rdram, ctx, 0u);
                break;
            case 10:
                viewer_set_up(rdram, ctx);
                self.set_state(20);
                break;
            case 20:
                viewer_frame(rdram, ctx, self);
                break;
            case 1234:
                request_mode(rdram, kViewerExitMode);
                game::stop_music(rdram, ctx, 0u);
                self.set_state(kWaitForMode);
                break;
            default:
                break;
        }
    });
}
