// The scene of mode 100, the title: beside the press-to-start handler (which owns the title's
// state byte and ends the mode) it starts the handler's timer, brings in the opening models, waits
// for the first press, ramps the clear colour up, fades in and builds the backdrop, then keeps
// recycling its tiles. Game thread only.
#include <cstdint>

#include "recomp/rdram.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "scenes/scene_actor.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"

namespace {
namespace title_scene {

using namespace game::scenes;
using game::Point;
using game::GameObject;

constexpr std::uint32_t kTimerEntries = 16;
constexpr std::uint32_t kTitleTimerPeriod = 60;
constexpr std::int16_t kVolume = 20000;
constexpr std::uint32_t kOpeningSound = 184, kTitleMusic = 17;
// Tied to the 30.0 divisors in start_up: 30 steps of an increment of target / 30 end on the
// target, so changing one without the other moves the final colour.
constexpr std::uint8_t kRampSteps = 30;
// Press phases, which only go up. start_up sets 0 and press_handling treats 0 and 1 alike, since
// it tests for anything below kFigureBack.
constexpr std::uint8_t kPressedEarly = 1, kFigureBack = 3, kRampOver = 4;
// Bits of title_bits. 0x01 is the bit func_80036CEC sets when the walking figure arrives, so the
// two files must keep the same value.
constexpr std::uint8_t kTakeRamp = 0x01, kSecondPressOpen = 0x02;
constexpr std::uint8_t kTitleEnded = 4;
constexpr std::uint16_t kNoBackground = 0x08;
constexpr std::uint8_t kClearWindow = 0x02;
constexpr std::int16_t kOpeningRenderMode = 30, kSceneryRenderMode = 3;
constexpr std::uint32_t kTileRows = 6, kTileColumns = 6;

// Does no check of its own, so the slot must have passed slot_object first, as it has in
// func_80035CE0.
GameObject actor_of(std::uint8_t* rdram, std::int32_t slot) {
    return GameObject::element(rdram, game::kGameObjects, static_cast<std::uint32_t>(slot));
}

void set_uniform_scale(const GameObject& o, float scale) {
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, scale);
}

// Runs once, in state 5, and resets what the later states rely on: the press phase, the title
// bits, the ramp and the countdown in work value 0.
void start_up(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto gs = game_state(rdram);
    const auto timer_index = recomp::call<std::uint32_t>(rdram, ctx, func_80013DDC, game::kRetraceTimers.address, kTimerEntries);
    // The index is kept as one byte and the timer is then looked up through that stored byte, so
    // the timer set up below is the one title_timer names.
    gs.set_title_timer(recomp::low_byte(timer_index));
    const auto timer = game::RetraceTimer::element(rdram, game::kRetraceTimers, gs.title_timer());
    timer.set_kind(game::RetraceTimer::kStartFromZero);
    timer.set_value(0);
    timer.set_step(1);
    timer.set_period(kTitleTimerPeriod);
    game::kLightAboveHeading.store(rdram, 180.0f);
    // Holds the background back until show_backdrop clears this same bit.
    play(rdram).set_draw_skip(play(rdram).draw_skip() | kNoBackground);
    // No figure yet. The -1 stays in place if the press comes before state 30 has spawned one.
    vars(rdram).set_title_figure(-1);
    vars(rdram).set_press_phase(0);
    game::set_music_volume(rdram, ctx, kVolume, 0u);
    recomp::call<void>(rdram, ctx, func_80009014, 30u, 0u);
    game::play_sound(rdram, ctx, kOpeningSound, 0u);
    gs.set_title_bits(0);
    gs.set_ramp_step(0);
    gs.set_ramp_steps(kRampSteps);
    for (std::uint32_t i = 0; i < 3; i++) gs.set_ramp_colour(i, 0);
    // First wait, counted down in state 10. The countdown must fall below 0, so 200 lasts 201
    // calls.
    self.set_vars(0, 200);
    // Increment per ramp step for each channel. Blue shows the sum: 240 / 30 = 8 a step, which
    // makes 240 at step 30.
    gs.set_ramp_increment(0, recomp::f64_to_f32(game::kTitleRampRed.load(rdram) / 30.0));
    gs.set_ramp_increment(1, recomp::f64_to_f32(game::kTitleRampGreen.load(rdram) / 30.0));
    gs.set_ramp_increment(2, recomp::f64_to_f32(240.0 / 30.0));
}

// Lowers work value 0 by one and returns the new value as signed. The word is stored unsigned, so
// 0 becomes 0xFFFFFFFF and comes back as -1, which is what callers test for as "time is up".
std::int32_t countdown(const GameObject& self) {
    const auto left = static_cast<std::int32_t>(self.vars(0)) - 1;
    self.set_vars(0, static_cast<std::uint32_t>(left));
    return left;
}

// The slot number is recorded under index k whatever the spawn returned; render mode and billboard
// flag are set only if an object is really there.
void spawn_opening_model(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t k, std::uint32_t type, Point at) {
    const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, type, {at, 180.0f});
    vars(rdram).set_opening_models(k, static_cast<std::int16_t>(slot));
    if (const auto o = object_of(rdram, slot, "func_80035CE0")) {
        o->set_default_render_mode(kOpeningRenderMode);
        o->set_flags(o->flags() | game::objects::kBillboard);
    }
}

// Overwrites title_figure, so a caller replacing a figure has to free the old one before calling
// this.
void spawn_title_figure(std::uint8_t* rdram, RegisterContext* ctx, Point at, Point rotation) {
    const auto slot = static_cast<std::int16_t>(game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kTitleFigure, {at, rotation}));
    vars(rdram).set_title_figure(slot);
    vars(rdram).set_figure_copy(slot);
}

// One step of the clear colour's ramp; true once the ramp is over.
bool ramp_step(std::uint8_t* rdram) {
    const auto gs = game_state(rdram);
    gs.set_ramp_step(static_cast<std::uint8_t>(gs.ramp_step() + 1));
    // The step is raised before the test, so calls 1 to 30 each set a colour and call 31 returns
    // true, leaving the colour of step 30 in place.
    if (gs.ramp_step() > gs.ramp_steps()) {
        return true;
    }
    std::uint32_t c[3];
    for (std::uint32_t i = 0; i < 3; i++) {
        // Computed afresh from the step number instead of adding to the last colour, so the
        // truncation to a whole byte below does not build up from step to step.
        const float level = recomp::s32_to_f32(gs.ramp_step()) * gs.ramp_increment(i);
        gs.set_ramp_colour(i, recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(level))));
        c[i] = gs.ramp_colour(i);
    }
    // Packs the top five bits of each channel into a 16-bit 5-5-5-1 colour: red in bits 11 to 15,
    // green in 6 to 10, blue in 1 to 5, with bit 0 set. Blue 240 gives 240 >> 2 = 60, and 61 with
    // the low bit.
    set_clear_colour(rdram, static_cast<std::uint16_t>(((c[0] << 8) & 0xF800) | ((c[1] << 3) & 0x07C0) |
                                                       ((c[2] >> 2) & 0x003E) | 1));
    return false;
}

// The backdrop comes in: the background set, with the frame window's clear and the background drawn again.
void show_backdrop(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp::call<void>(rdram, ctx, func_8007FFB0, 0);
    play(rdram).set_draw_skip(static_cast<std::uint16_t>(play(rdram).draw_skip() & ~kNoBackground));
    const auto gs = game_state(rdram);
    gs.set_frame_clear_bits(static_cast<std::uint8_t>(gs.frame_clear_bits() & ~kClearWindow));
}

// The work of state 50. It idles until mode_step leaves 0, then goes one of two ways to state 60:
// through state 55 if the figure has arrived, or through the press phases, at most one phase per
// call.
void press_handling(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto gs = game_state(rdram);
    if (gs.mode_step() == 0) {
        return;
    }
    // func_80036CEC writes mode_step and this bit together, so an arrival takes this branch, which
    // keeps the present figure and starts no fade. It is tested before the phases, so it also wins
    // over a phase already under way.
    if ((gs.title_bits() & kTakeRamp) != 0) {
        self.set_state(55);
        return;
    }
    const auto v = vars(rdram);
    // Covers phase 0 and kPressedEarly. The figure is swapped only once the fade has fully covered
    // the screen, so the change is not seen.
    if (v.press_phase() < kFigureBack) {
        if (fade(rdram).state() == game::ScreenFade::kFinishedCovered) {
            // Must come before the spawn, which replaces the slot number held in title_figure.
            game::free_object(rdram, ctx, std::int32_t{v.title_figure()});
            spawn_title_figure(rdram, ctx, {0.0f, -35.0f, 0.0f}, {0.0f, 180.0f, 0.0f});
            // title_figure now names the new figure. It gets the standing behaviour, so it spins
            // in place and spawns no waypoints.
            game::install(rdram, ctx, v.title_figure(), game::address_of::func_8003732C);
            v.set_press_phase(kFigureBack);
        }
    } else if (v.press_phase() == kFigureBack) {
        // This phase lasts 31 calls: 30 colours and the call that reports the end. The fade back
        // to clear waits for the next phase, so the ramp runs while the screen is still covered.
        if (ramp_step(rdram)) {
            v.set_press_phase(kRampOver);
        }
    } else if (v.press_phase() == kRampOver) {
        start_fade(rdram, game::ScreenFade::kTowardsClear, 20);
        show_backdrop(rdram, ctx);
        self.set_state(60);
    }
}

// Fills consecutive work values starting at index first. Negative numbers are stored as their
// two's complement bits, to be read back as signed.
void write_words(const GameObject& o, std::uint32_t first, std::initializer_list<std::int32_t> words) {
    std::uint32_t k = first;
    for (const std::int32_t w : words) o.set_vars(k++, static_cast<std::uint32_t>(w));
}

// Builds everything behind the title in a single call, so it must run only once; state 60
// guarantees that by moving straight on to 70. Each slot number is stored in the scene's
// variables, and work values are written only to objects that were really spawned.
void backdrop(std::uint8_t* rdram, RegisterContext* ctx, const GameObject& self) {
    const auto v = vars(rdram);
    game::CameraProjection(rdram, game::kCameraProjection).set_far(1000.0f);
    // The 6 x 6 tiles: the work values x (+0xA8) and z (+0xAC) of the actor step by 200.
    const std::uint32_t x_word = 2, z_word = 3;
    // One step beyond the first row, because each row subtracts 200 before it spawns: the rows lie
    // at z 800, 600, 400, 200, 0 and -200.
    recomp::store_f32(rdram, self.vars_address(z_word), 1000.0f);
    std::uint32_t k = 0;
    for (std::uint32_t row = 0; row < kTileRows; row++) {
        // Restarted for each row and raised before use, so the columns lie at x -600, -400, -200,
        // 0, 200 and 400.
        recomp::store_f32(rdram, self.vars_address(x_word), -800.0f);
        recomp::store_f32(rdram, self.vars_address(z_word),
                          game::minus(recomp::load_f32(rdram, self.vars_address(z_word)), 200.0));
        for (std::uint32_t column = 0; column < kTileColumns; column++, k++) {
            const float x = game::plus(recomp::load_f32(rdram, self.vars_address(x_word)), 200.0);
            recomp::store_f32(rdram, self.vars_address(x_word), x);
            const auto slot = static_cast<std::int16_t>(
                game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kTitleTile, {x, -100.0f, recomp::load_f32(rdram, self.vars_address(z_word))}));
            v.set_tiles(k, slot);
            v.set_tiles_again(k, slot);
            if (const auto tile = object_of(rdram, slot, "func_80035CE0")) {
                // Starts at word 1 and leaves word 0 alone, the one recycle_tiles watches. The
                // same three values are written again at each recycling, so the two places must
                // agree.
                write_words(*tile, 1, {1000, 1, 0});
            }
        }
    }
    struct Figure {
        std::uint32_t type;
        Point at;
    };
    constexpr std::uint32_t kLarge = game::types::kFirstTitleLargeFigure;
    const float far_z = game::kTitleFigureZ.load(rdram, 0), farther_z = game::kTitleFigureZ.load(rdram, 1);
    // Four types for five figures: the first and the last share one. Two of the depths come from
    // the game's data.
    const Figure figures[5] = {{kLarge, {0.0f, 20.0f, 800.0f}},
                               {kLarge + 1, {-250.0f, 50.0f, far_z}},
                               {kLarge + 2, {200.0f, -10.0f, 820.0f}},
                               {kLarge + 3, {250.0f, 150.0f, farther_z}},
                               {kLarge, {-50.0f, 100.0f, farther_z}}};
    for (std::uint32_t i = 0; i < 5; i++) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, figures[i].type, {figures[i].at, 180.0f});
        v.set_large_figures(i, static_cast<std::int16_t>(slot));
        if (const auto o = object_of(rdram, slot, "func_80035CE0")) set_uniform_scale(*o, 3.5f);
    }
    for (std::uint32_t i = 0; i < 10; i++) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kFadingTitleStreamer, {{0.0f, 0.0f, -200.0f}, 180.0f});
        v.set_fading_streamers(i, static_cast<std::int16_t>(slot));
        if (const auto o = object_of(rdram, slot, "func_80035CE0")) {
            set_uniform_scale(*o, 1.0f);
            // Fills words 0 to 11 before func_80027B50 is installed, so the behaviour finds its
            // values ready. All ten start at the same point.
            write_words(*o, 0, {-150, 250, 150, 0, -50, 10, 50, 0, -155, 1000, -2, 300});
            game::install(rdram, ctx, slot, game::address_of::func_80027B50);
        }
    }
    // The types are consecutive, so i selects both the type and the place in the table. The six
    // share one set of values.
    for (std::uint32_t i = 0; i < 6; i++) {
        const std::int32_t slot = game::spawn_slot(rdram, ctx, game::kinds::kStageObjects, game::types::kFirstTitleStreamer + i, {0.0f, -100.0f, -155.0f});
        v.set_streamers(i, static_cast<std::int16_t>(slot));
        if (const auto o = object_of(rdram, slot, "func_80035CE0")) {
            set_uniform_scale(*o, 1.5f);
            o->set_default_render_mode(kSceneryRenderMode);
            const game::StreamingScenery w(rdram, o->address());
            w.set_x_end(200);
            w.set_x_start(-200);
            w.set_y(-100);
            w.set_start_z(-155);
            w.set_end_z(1000);
            w.set_delay_range(960);
            w.set_speed(0.5f);
            game::install(rdram, ctx, slot, game::address_of::func_80027E80);
        }
    }
    const std::int32_t swimmer = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kTitleSwimmer, {0.0f, -100.0f, -155.0f});
    v.set_swimmer(static_cast<std::int16_t>(swimmer));
    if (const auto o = object_of(rdram, swimmer, "func_80035CE0")) {
        o->set_default_render_mode(kSceneryRenderMode);
        // func_800376D4 takes its place, speed and wait from the object's own words in its first
        // state, so they are written before it is installed. The -100 and -155 repeat the y and z
        // of the spawn point.
        write_words(*o, 0, {20, -20, -100, -155, 1000, 1, 300});
        game::install(rdram, ctx, swimmer, game::address_of::func_800376D4);
    }
    // Needs neither a position nor work values here: the first state of func_800379EC sets its
    // box, speed and turning itself.
    const std::int32_t flyer = game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kTitleFlyer, {});
    v.set_flyer(static_cast<std::int16_t>(flyer));
    game::install(rdram, ctx, flyer, game::address_of::func_800379EC);
}

void recycle_tiles(std::uint8_t* rdram) {
    const auto v = vars(rdram);
    for (std::uint32_t k = 0; k < game::SceneActorVars::kTilesCount; k++) {
        // A nonzero word 0 marks a tile as due for another pass. Slots without an object are
        // skipped.
        if (const auto tile = object_of(rdram, v.tiles(k), "func_80035CE0"); tile && tile->vars(0) != 0) {
            // Back to the z of the last row laid by backdrop. Only z changes, so the tile stays in
            // its column.
            tile->set_pos(2, -200.0f);
            write_words(*tile, 1, {1000, 1, 0});
        }
    }
}

}  // namespace title_scene
}  // namespace

// The scene of mode 100, the title.
void func_80035CE0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace title_scene;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const std::int32_t slot = game::objects::slot_argument(a0);
    if (!game::objects::slot_object(rdram, slot, __func__)) {
        return;
    }
    const GameObject self = actor_of(rdram, slot);
    const auto gs = game_state(rdram);
    // One state runs per call, and a new state takes effect on the next call. The numbers only
    // rise: 0, 5, 10, 20, 30, 50, then 60 directly or by way of 55, then 70 and 80.
    switch (self.state()) {
        case 0: self.set_state(5); break;
        case 5:
            start_up(rdram, ctx, self);
            self.set_state(10);
            break;
        case 10: {
            const std::int32_t left = countdown(self);
            // An early press does not skip the first model; it zeroes the counter, so the next
            // call counts to -1 and spawns it.
            if (left >= 0 && gs.mode_step() != 0) {
                self.set_vars(0, 0);
            }
            if (left < 0) {
                spawn_opening_model(rdram, ctx, 0, game::types::kFirstOpeningModel, {0.0f, 80.0f, 0.0f});
                game::play_music(rdram, ctx, kTitleMusic, 0u);
                self.set_vars(0, 240);
                self.set_state(20);
            }
            break;
        }
        case 20:
            // The countdown or a press ends this wait. With mode_step already set, states 20 and
            // 30 take one call each, so an early press still brings in both models.
            if (countdown(self) < 0 || gs.mode_step() != 0) {
                spawn_opening_model(rdram, ctx, 1, game::types::kSecondOpeningModel, {0.0f, 20.0f, 1000.0f});
                self.set_vars(0, 240);
                self.set_state(30);
            }
            break;
        case 30:
            // Without a press the title figure appears after 241 calls. With one, no figure is
            // spawned here; the screen is covered at once and press_handling brings the figure in
            // behind the fade.
            if (gs.mode_step() == 0) {
                if (countdown(self) < 0) {
                    spawn_title_figure(rdram, ctx, {-20.0f, -10.0f, -100.0f}, {});
                    self.set_state(50);
                }
            } else {
                vars(rdram).set_press_phase(kPressedEarly);
                start_fade(rdram, game::ScreenFade::kTowardsCovered, 1);
                self.set_state(50);
            }
            break;
        case 50: press_handling(rdram, ctx, self); break;
        // The way taken after an arrival: the same ramp and backdrop as the press phases, but with
        // no fade around them.
        case 55:
            if (ramp_step(rdram)) {
                show_backdrop(rdram, ctx);
                self.set_state(60);
            }
            break;
        case 60:
            backdrop(rdram, ctx, self);
            self.set_state(70);
            break;
        case 70:
            recycle_tiles(rdram);
            // Set again on each call, but only from this state on, when the backdrop has been
            // built.
            gs.set_title_bits(static_cast<std::uint8_t>(gs.title_bits() | kSecondPressOpen));
            if (gs.mode_step() >= kTitleEnded) {
                // State 80 has no case of its own, so from here the scene does nothing more and
                // the tiles are no longer recycled.
                self.set_state(80);
            }
            break;
        default: break;
    }
}
