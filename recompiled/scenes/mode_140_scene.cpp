// The scene of mode 140, the last of the attract sequence: three figures shown in turn, each
// replaced by a group of three that scatter; a large model raised and a new figure brought in;
// quick cuts with flashes, a sinking and a pulling camera with a flickering screen; then a fade
// out with the music and a request for the title. The scene sets the light level every frame.
// Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace mode_140_scene {

using namespace game::scenes;
using game::Point;
using game::GameObject;

constexpr std::uint32_t kLargeBlock = 0x3C0550, kLargeBlockLength = 0xCF60;
constexpr std::uint32_t kMusic = 52;
constexpr std::int16_t kVolume = 20000;
constexpr std::uint16_t kNoBackground = 0x08;
constexpr std::uint8_t kClearWindow = 0x02;
constexpr std::uint32_t kFigureChannel = 3, kFlashChannel = 5;
constexpr std::uint32_t kShowSound = 30, kFlashSound = 1, kLargeSound = 34, kNewFigureSound = 29, kHighSound = 232;
// Layout of models: 0 the new figure, 1 the large model, 2 to 4 the single figures, 5 to 7 the
// scattering three. Entries 5 to 7 are used again by each group, so a group has to be freed before
// the next one is spawned.
constexpr std::uint32_t kNewFigureSlot = 0, kLargeSlot = 1, kFirstSingle = 2, kFirstScatterer = 5;
// Light levels for set_lights. The local kDark hides the one in game::scenes, which is why calls
// that set the clear colour spell out game::scenes::kDark; the short name there would pass this
// float instead.
constexpr float kBright = 255.0f, kDim = 64.0f, kDark = 0.0f, kClosing = 32.0f;

struct Group {
    std::uint32_t types[3];
    Point at;
};
// The index of a group also selects its single figure, kFirstSingle + group, and its end mark in
// kMode140ScatterEnds, so the order here must match both.
constexpr Group kGroups[3] = {
    {{40, 41, 42}, {-50.0f, -30.0f, 50.0f}},
    {{44, 45, 46}, {50.0f, -30.0f, 50.0f}},
    {{48, 49, 50}, {0.0f, 65.0f, 50.0f}},
};
// The target comes first in the braces and the eye second. Both are points, so swapping them would
// still compile.
struct View {
    Point target, eye;
};

// Returns the count after taking one off, so a wait loaded with 180 first gives -1 on the 181st
// call. It goes on below zero if not reloaded, and state 220 depends on that.
std::int32_t tick_down(const GameObject& self) {
    const auto left = static_cast<std::int32_t>(self.vars(0)) - 1;
    self.set_vars(0, static_cast<std::uint32_t>(left));
    return left;
}

void place_camera(std::uint8_t* rdram, const View& v) {
    const auto cam = camera(rdram);
    const float t[3] = {v.target.x, v.target.y, v.target.z}, e[3] = {v.eye.x, v.eye.y, v.eye.z};
    for (std::uint32_t i = 0; i < 3; i++) cam.set_target(i, t[i]);
    for (std::uint32_t i = 0; i < 3; i++) cam.set_eye(i, e[i]);
}

// Gives nothing when the entry's slot holds no object, so each caller tests the result before
// using it.
std::optional<GameObject> model(std::uint8_t* rdram, std::uint32_t k) {
    return object_of(rdram, vars(rdram).models(k), "func_8003435C");
}

void turn(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t k, float step) {
    if (const auto o = model(rdram, k)) advance_angle(rdram, ctx, o->rotation_address(1), step);
}

void set_uniform_scale(const GameObject& o, float scale) {
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, scale);
}

// The slot is stored in models before install, and every later step finds the figure through that
// entry.
void spawn_figure(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t k, std::uint32_t type, Point at) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, type, at);
    vars(rdram).set_models(k, static_cast<std::int16_t>(slot));
    game::install(rdram, ctx, slot, 0);
}

void spawns(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t own_slot, const GameObject& self) {
    const std::int32_t large = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kHoleRing, {{}, {90.0f, 0.0f, 0.0f}}, game::ShadowChild::kWithout);
    vars(rdram).set_models(kLargeSlot, static_cast<std::int16_t>(large));
    if (const auto o = object_of(rdram, large, "func_8003435C")) {
        set_uniform_scale(*o, 1.0f);
        // Done only when the spawn gave an object. State 492 calls the same routine again with 64
        // and 32 in place of the first two 16s.
        recomp::call<std::uint32_t>(rdram, ctx, func_80024198, large, 16u, 16u, 8u, 16u);
    }
    spawn_figure(rdram, ctx, kFirstSingle, game::types::kDrifter, {-30.0f, -20.0f, 150.0f});
    spawn_figure(rdram, ctx, kFirstSingle + 1, game::types::kFlyer, {30.0f, -20.0f, 150.0f});
    spawn_figure(rdram, ctx, kFirstSingle + 2, game::types::kTumbler, {0.0f, 40.0f, 150.0f});
    spawn_skip_object(rdram, ctx, own_slot,
                      {.flags = 0x1203, .channel_a = 5, .fade_out = 1, .music_b = 0xFFFFFFFF, .channel_b = 0, .has_second = true});
    // The wait of state 115, counted by show_single, while all three single figures turn.
    self.set_vars(0, 360);
    set_clear_colour(rdram, game::scenes::kDark);
    game::play_sound(rdram, ctx, kLargeSound, kFigureChannel);
    start_fade(rdram, game::ScreenFade::kTowardsClear, 60);
}

// The wait before a single figure is shown at its group's place.
void show_single(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::uint32_t group, std::int32_t next) {
    set_lights(rdram, kBright);
    if (tick_down(self) < 0) {
        const Point at = kGroups[group].at;
        // Eye and target share x and y, so the camera looks straight along z. The figure is put at
        // z 50 and the eye at 220, which leaves 170 between them for every group.
        place_camera(rdram, {{at.x, at.y, 0.0f}, {at.x, at.y, 220.0f}});
        if (const auto o = model(rdram, kFirstSingle + group)) {
            o->set_pos(0, at.x);
            o->set_pos(1, at.y);
            o->set_pos(2, at.z);
        }
        game::play_sound(rdram, ctx, kShowSound, kFigureChannel);
        // Read by replace_single as the time the figure turns on its own.
        self.set_vars(0, 180);
        self.set_state(next);
    }
}

// The single figure turns, then gives way to its group of three.
void replace_single(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::uint32_t group, std::int32_t next) {
    set_lights(rdram, kBright);
    turn(rdram, ctx, kFirstSingle + group, 0.5f);
    if (tick_down(self) < 0) {
        // The single figure is freed before its three successors are spawned at the same point.
        // The braces widen the 16-bit slot without allowing a narrowing conversion.
        game::free_object(rdram, ctx, std::int32_t{vars(rdram).models(kFirstSingle + group)});
        for (std::uint32_t i = 0; i < 3; i++) {
            spawn_figure(rdram, ctx, kFirstScatterer + i, kGroups[group].types[i], kGroups[group].at);
        }
        game::play_sound(rdram, ctx, kFlashSound, kFlashChannel);
        self.set_state(next);
    }
}

// The group scatters until its first figure passes the end mark (a group without a first
// figure, whose spawn failed, ends at once).
void scatter(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::uint32_t group, std::int32_t next) {
    set_lights(rdram, kBright);
    for (std::uint32_t i = 0; i < 3; i++) turn(rdram, ctx, kFirstScatterer + i, 2.0f);
    // The first figure moves along z, the second and third part along x in opposite directions.
    // For group 0, after 10 calls they have gone from (-50, -30, 50) to z 60, x -40 and x -60.
    const float moves[3] = {1.0f, 1.0f, -1.0f};
    const std::uint32_t axes[3] = {2, 0, 0};
    for (std::uint32_t i = 0; i < 3; i++) {
        if (const auto o = model(rdram, kFirstScatterer + i)) {
            o->set_pos(axes[i], game::plus(o->pos(axes[i]), moves[i]));
        }
    }
    const auto first = model(rdram, kFirstScatterer);
    // The missing figure is tested first, so pos is not read from an empty result. The depth
    // already includes this frame's move.
    if (!first || recomp::f32_to_f64(first->pos(2)) > game::kMode140ScatterEnds.load(rdram, group)) {
        for (std::uint32_t i = 0; i < 3; i++) {
            game::free_object(rdram, ctx, std::int32_t{vars(rdram).models(kFirstScatterer + i)});
        }
        // The wait for the next state, either show_single for the following group or state 492
        // after the last.
        self.set_vars(0, 60);
        self.set_state(next);
    }
}

void set_new_figure_heading(std::uint8_t* rdram, float heading) {
    if (const auto o = model(rdram, kNewFigureSlot)) o->set_rotation(1, heading);
}

// A quick cut: a flash on its third frame, the next view after 31 frames.
void cut(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self, std::int32_t state) {
    set_lights(rdram, kDark);
    // The count normally rises by two a frame, once here and once after the flash test. From 0 it
    // is stored as 2, 4, then 5 on the third frame, where the early return skips the second step;
    // from there it goes 7, 9 and so on to 61 on the 31st frame, which ends the cut.
    auto count = static_cast<std::int32_t>(self.vars(0)) + 1;
    self.set_vars(0, static_cast<std::uint32_t>(count));
    if (count == 5) {
        game::play_sound(rdram, ctx, kFlashSound, kFlashChannel);
        // The white stays until the cut ends, as the frames in between do not set the clear
        // colour.
        set_clear_colour(rdram, kWhite);
        return;
    }
    count++;
    self.set_vars(0, static_cast<std::uint32_t>(count));
    if (count <= 60) {
        return;
    }
    // Each cut has to start from an even count. From an odd one the tested value would always be
    // even, 5 would be missed, and the flash with it.
    self.set_vars(0, 0);
    set_clear_colour(rdram, game::scenes::kDark);
    switch (state) {
        case 140:
            place_camera(rdram, {{-56.0f, 156.0f, 0.0f}, {-56.0f, 156.0f, 200.0f}});
            self.set_state(160);
            break;
        case 160:
            place_camera(rdram, {{5.0f, 158.0f, 0.0f}, {5.0f, 158.0f, 200.0f}});
            set_new_figure_heading(rdram, -80.0f);
            self.set_state(180);
            break;
        case 180:
            place_camera(rdram, {{-5.0f, 158.0f, 0.0f}, {-5.0f, 158.0f, 200.0f}});
            set_new_figure_heading(rdram, 80.0f);
            self.set_state(200);
            break;
        // State 200 ends here. It sets white again after the dark colour set above, brings the
        // large model down from scale 3.0 to 2.5, and loads the wait that state 220 counts before
        // the camera sinks.
        default:
            place_camera(rdram, {{0.0f, 480.0f, 0.0f}, {0.0f, 480.0f, game::kMode140HighEyeZ.load(rdram)}});
            set_new_figure_heading(rdram, 0.0f);
            if (const auto large = model(rdram, kLargeSlot)) set_uniform_scale(*large, 2.5f);
            set_clear_colour(rdram, kWhite);
            self.set_vars(0, 60);
            game::play_sound(rdram, ctx, kHighSound, kFlashChannel);
            self.set_state(220);
            break;
    }
}

// Counts up from 0. White with dark lights is the ground state, and counts whose last digit is 0,
// 1 or 2 swap it for bright lights on a dark screen: 1, 2, 10 to 12, 20 to 22 and 30. At 31 the
// swap is left out, so the fade starts from white.
void flicker(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    set_lights(rdram, kDark);
    set_clear_colour(rdram, kWhite);
    const auto count = static_cast<std::int32_t>(self.vars(0)) + 1;
    self.set_vars(0, static_cast<std::uint32_t>(count));
    if (count < 31) {
        if (count % 10 < 3) {
            set_lights(rdram, kBright);
            set_clear_colour(rdram, game::scenes::kDark);
        }
        return;
    }
    start_fade(rdram, game::ScreenFade::kTowardsCovered, 180);
    // Takes the same 180 as the screen fade above, so the two should be changed together.
    game::fade_out_music(rdram, ctx, 180u, 0u);
    self.set_state(500);
}

void run_state(std::uint8_t* rdram, RegisterContext* ctx, std::int32_t slot, const GameObject& self) {
    const auto cam = camera(rdram);
    const std::int32_t state = self.state();
    // The numbers are labels, not an order. The path runs 0, 100, 110, 115, then through 400 to
    // 492 for the three groups, back by way of 666 to 120, on through the cuts 140 to 200, and
    // then 220, 240, 260, 280 and 500.
    switch (state) {
        case 0:
            game::set_music_volume(rdram, ctx, kVolume, 0u);
            game::play_music(rdram, ctx, kMusic, 0u);
            self.set_vars(9, 0);
            darken_at_once(rdram);
            read_scene_block(rdram, ctx, kLargeBlock, kLargeBlockLength);
            self.set_state(100);
            break;
        case 100:
            // The camera, lights and draw flags are changed only once the screen is covered, so
            // the switch is not seen.
            if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                place_camera(rdram, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 380.0f}});
                for (std::uint32_t i = 0; i < 3; i++) vars(rdram).set_rotation(i, 0.0f);
                game::kLightAboveHeading.store(rdram, kLightAngle);
                play(rdram).set_stage(0);
                play(rdram).set_next_stage(0);
                // Sets the bit that the scenes of modes 110, 120 and 130 clear at this point.
                play(rdram).set_draw_skip(play(rdram).draw_skip() | kNoBackground);
                set_clear_colour(rdram, game::scenes::kDark);
                game_state(rdram).set_frame_clear_bits(game_state(rdram).frame_clear_bits() | kClearWindow);
                recomp::call<void>(rdram, ctx, func_80009014, 60u, kFlashChannel);
                self.set_state(110);
            }
            break;
        case 110:
            spawns(rdram, ctx, slot, self);
            self.set_state(115);
            break;
        case 115:
            set_lights(rdram, kBright);
            for (std::uint32_t i = 0; i < 3; i++) turn(rdram, ctx, kFirstSingle + i, 0.5f);
            // Lights and countdown are handled in show_single; the loop above adds the turning of
            // all three figures, which the later waits in 412 and 452 do not have.
            show_single(rdram, ctx, self, 0, 400);
            break;
        case 400: replace_single(rdram, ctx, self, 0, 410); break;
        case 410: scatter(rdram, ctx, self, 0, 412); break;
        case 412: show_single(rdram, ctx, self, 1, 440); break;
        case 440: replace_single(rdram, ctx, self, 1, 450); break;
        case 450: scatter(rdram, ctx, self, 1, 452); break;
        case 452: show_single(rdram, ctx, self, 2, 480); break;
        case 480: replace_single(rdram, ctx, self, 2, 490); break;
        case 490: scatter(rdram, ctx, self, 2, 492); break;
        case 492:
            set_lights(rdram, kBright);
            if (tick_down(self) < 0) {
                place_camera(rdram, {{0.0f, 50.0f, 0.0f}, {0.0f, 50.0f, game::kMode140CloseEyeZ.load(rdram)}});
                if (const auto large = model(rdram, kLargeSlot)) {
                    set_uniform_scale(*large, 3.0f);
                    large->set_pos(1, 100.0f);
                    recomp::call<std::uint32_t>(rdram, ctx, func_80024198, std::int32_t{vars(rdram).models(kLargeSlot)}, 64u, 32u, 8u, 16u);
                }
                game::play_sound(rdram, ctx, kLargeSound, kFigureChannel);
                self.set_vars(0, 180);
                self.set_state(666);
            }
            break;
        case 666:
            set_lights(rdram, kDim);
            if (tick_down(self) < 0) {
                const std::int32_t figure = game::spawn_slot(rdram, ctx, game::kinds::kLargeFigures, game::types::kPlacedFigure, {});
                vars(rdram).set_models(kNewFigureSlot, static_cast<std::int16_t>(figure));
                game::install(rdram, ctx, figure, 0);
                if (const auto o = object_of(rdram, figure, "func_8003435C")) {
                    // Mode and bank are written before set_animation, which is given only the slot
                    // and a number, so that they are in place when it runs.
                    o->set_anim_mode(2);
                    o->set_anim_bank(13);
                    game::set_animation(rdram, ctx, figure, 0u);
                }
                game::play_sound(rdram, ctx, kNewFigureSound, kFigureChannel);
                self.set_vars(0, 180);
                self.set_state(120);
            }
            break;
        case 120:
            set_lights(rdram, kDim);
            if (tick_down(self) < 0) {
                place_camera(rdram, {{56.0f, 156.0f, 0.0f}, {56.0f, 156.0f, 200.0f}});
                set_clear_colour(rdram, game::scenes::kDark);
                // tick_down has left -1 here, and cut needs to start from 0. Starting from -1, its
                // tested value would run 0, 2, 4, 6 and pass over the flash at 5.
                self.set_vars(0, 0);
                self.set_state(140);
            }
            break;
        case 140:
        case 160:
        case 180:
        case 200: cut(rdram, ctx, self, state); break;
        case 220:
            set_lights(rdram, kDark);
            // The counter is not reloaded, so after 60 calls of waiting every later call passes
            // the test. The view then sinks by 0.5 a call from 480 to 100, which takes 760 calls.
            if (tick_down(self) < 0) {
                cam.set_target(1, game::minus(cam.target(1), 0.5));
                // Copying the target's height keeps the view level; moving the two apart would
                // tilt the camera.
                cam.set_eye(1, cam.target(1));
                if (cam.target(1) <= 100.0f) {
                    self.set_vars(0, 180);
                    self.set_state(240);
                }
            }
            break;
        case 240:
            set_lights(rdram, kDark);
            if (tick_down(self) < 0) {
                game::play_sound(rdram, ctx, kFlashSound, kFlashChannel);
                self.set_state(260);
            }
            break;
        case 260:
            set_lights(rdram, kDark);
            // Depth and height change together, with the eye again held at the target's height.
            // The end is judged by the depth alone, so the final height follows from how many
            // steps that takes.
            cam.set_eye(2, game::minus(cam.eye(2), game::kMode140PullStep.load(rdram)));
            cam.set_target(1, game::plus(cam.target(1), 4.5));
            cam.set_eye(1, cam.target(1));
            if (recomp::f32_to_f64(cam.eye(2)) <= game::kMode140PullEnd.load(rdram)) {
                // flicker counts up from 0, while state 240 left the counter at -1.
                self.set_vars(0, 0);
                self.set_state(280);
            }
            break;
        case 280: flicker(rdram, ctx, self); break;
        case 500:
            set_lights(rdram, kClosing);
            if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
                // Sound and draw flags are settled once the screen is covered, one call before the
                // title is requested.
                game::stop_sound(rdram, ctx, kFlashChannel);
                play(rdram).set_draw_skip(play(rdram).draw_skip() | kNoBackground);
                game_state(rdram).set_frame_clear_bits(0);
                self.set_state(kRequestNext);
            }
            break;
        case kRequestNext:
            request_mode(rdram, kTitleMode);
            game::stop_music(rdram, ctx, 0u);
            game::set_music_volume(rdram, ctx, kVolume, 0u);
            // No case in this switch carries that name, so the request and the music calls are
            // meant to be made a single time while the actor waits for the mode change.
            self.set_state(kWaitForMode);
            break;
        default: break;
    }
}

}  // namespace mode_140_scene
}  // namespace

// The scene of mode 140.
void func_8003435C(std::uint8_t* rdram, RegisterContext* ctx) {
    // This scene unpacks its slot argument itself instead of going through run_behaviour. The
    // frame object lives until the function returns, so everything run_state calls happens inside
    // it, and a slot without an object makes the call do nothing.
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const std::int32_t slot = game::objects::slot_argument(a0);
    if (const auto self = game::objects::slot_object(rdram, slot, __func__)) {
        mode_140_scene::run_state(rdram, ctx, slot, *self);
    }
}
