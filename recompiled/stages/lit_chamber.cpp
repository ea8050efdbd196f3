// The lit chamber's controller: its message trigger and doors, collision gates tied to the active
// area part, a flickering light that follows the camera's height while the character stands on
// surface 5, and a summoning sequence (sparks, then a type-441 object facing the character) that
// starts when the character first comes near and starts over once the character has gone far from
// the summoned object. Behaviour callback (a0 = slot), game thread only.
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/stages_records.hpp"
#include "shared/angles.hpp"
#include "shared/game_objects.hpp"
#include "shared/object_kinds.hpp"
#include "shared/routines.hpp"
#include "stages/set_piece_steps.hpp"

namespace {
namespace lit_chamber {

namespace obj = game::objects;
namespace st = game::stages;
using game::GameLight;
using game::LitChamber;

// Runs the chamber from one object slot, with its lighting mode, flicker angle, summoning step,
// timer and summoned slot kept in the record at that object's address so that they last between
// calls. The entry function first turns the character's surface and distance into a lighting mode
// and a summoning step, then sets up if the state is 0, and finally acts on both values. Set-up
// resets them, so the call that sets up ends in plain light with no summoning under way. Lighting
// is written again on each call, while the summoning runs at most one step per call.
constexpr std::int32_t kPlain = 0, kFlicker = 1;
constexpr std::uint16_t kPlainSurfaces[] = {0, 4};
constexpr std::uint16_t kFlickerSurface = 5;
constexpr std::uint16_t kStageDoorsOpen = 0x4000;
constexpr std::uint32_t kRom = 0x368300, kBytes = 0x16EA0;
constexpr std::uint32_t kFlickerLight = 2, kSkyLight = 8;
constexpr std::uint32_t kSummonSound = 232;
constexpr std::int32_t kSparkFrames = 300, kSecondSparksBelow = 200;
constexpr std::uint32_t kSummonMusic = 15, kLeaveMusic = 3;
constexpr std::uint8_t kPlainColours[6] = {255, 255, 255, 180, 180, 180};
constexpr std::int32_t kFlickerColourBases[6] = {150, 130, 120, 110, 90, 80};

// Used for the height factor as well as the red, so 255 minus the factor can't go negative: -3
// becomes 0 and 260 becomes 255.
float clamp_byte_range(float v) { return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v); }

// Runs while the object's state is 0 and ends by setting it to 1, which keeps the trigger and
// doors from being spawned again on later calls.
void set_up(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const LitChamber w(rdram, self.address());
    game::install(rdram, ctx, game::spawn_slot(rdram, ctx, game::kinds::kSceneActors, game::types::kChamberTrigger, {-1024.0f, -499.0f, -1496.0f}, game::ShadowChild::kWithout),
                game::address_of::func_800669B0);
    // The two doors are spawned only while this stage flag is clear; once it is set, the chamber
    // is set up without them.
    if ((st::stage_flags(rdram) & kStageDoorsOpen) == 0) {
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-25.0f, -149.0f, game::kLitChamberGateZ.load(rdram)}, 90.0f, 6);
        st::spawn_with_word(rdram, ctx, game::kinds::kSceneActors, game::types::kDoor, {-53.0f, -149.0f, -596.0f}, 90.0f, 7);
    }
    w.set_flicker_angle(0.0f);
    w.set_lighting_mode(kPlain);
    w.set_summoning_step(0);
    w.set_summoned(-1);
    st::light(rdram, kFlickerLight).set_brightness(0.0f);
    st::load_data_block(rdram, ctx, kRom, kBytes);
    self.set_state(1);
}

// Undoes what flicker leaves behind: light 2 is switched off and the six scene colour bytes go
// back to fixed values. They are stored on each call, so the change back needs no separate step.
void light_plainly(std::uint8_t* rdram) {
    st::light(rdram, kFlickerLight).set_kind(GameLight::kOff);
    for (std::uint32_t i = 0; i < 6; i++) {
        game::kLightColourTriples.store(rdram, i, kPlainColours[i]);
    }
    st::light(rdram, kSkyLight).set_target_brightness(255.0f);
}

// The red of light 2 swings with the flicker angle; its strength and the scene colours follow the
// camera's height.
void flicker(std::uint8_t* rdram, RegisterContext* ctx, const LitChamber& w) {
    // Three degrees a call, so one full swing takes 120 calls. Wrapping keeps the stored angle
    // from growing without end.
    const float angle = game::angles::wrap_degrees(w.flicker_angle() + 3.0f);
    w.set_flicker_angle(angle);
    // Maps camera height -400 to 0 and 875 to 255, clamped outside that range. At height 100 the
    // factor h is 100 and k is 155, giving light 2 a target brightness of 175 and a green of
    // 38.75. A higher camera therefore dims the light.
    const float h = clamp_byte_range((st::camera(rdram).eye(1) + 400.0f) / 5.0f);
    const float k = 255.0f - h;
    const GameLight l = st::light(rdram, kFlickerLight);
    l.set_kind(GameLight::kByVector);
    l.set_target_brightness(k + 20.0f);
    const float radians = game::radians(rdram, angle, game::kFlickerRadians);
    // Swings between 75 and 255; the clamp guards the upper end, where the sum just reaches the
    // limit.
    l.set_colour(0, clamp_byte_range(165.0f + 90.0f * game::sine(rdram, ctx, radians)));
    l.set_colour(1, recomp::f64_to_f32(0.25 * recomp::f32_to_f64(k)));
    l.set_colour(2, 0.0f);
    l.set_pos(0, 0.0f);
    l.set_pos(1, -1.0f);
    l.set_pos(2, 0.0f);
    l.set_heading(0.0f);
    l.set_vertical(-80.0f);
    for (std::uint32_t i = 0; i < 6; i++) {
        const double slope = game::kLitChamberColourSlopes.load(rdram, i);
        // At h = 0 the colours are exactly the bases. The product is truncated before the base is
        // added, and the sum is then cut to its low byte rather than clamped, so a slope that took
        // it past 255 would wrap: 260 would be stored as 4.
        const std::int32_t value = recomp::trunc_to_s32(recomp::f32_to_f64(h) * slope) + kFlickerColourBases[i];
        game::kLightColourTriples.store(rdram, i, recomp::low_byte(static_cast<std::uint32_t>(value)));
    }
}

// A step machine that handles one case per call. A step that can't finish yet leaves its number
// unchanged and is tried again on the next call.
void summon(std::uint8_t* rdram, RegisterContext* ctx, const game::GameObject& self) {
    const LitChamber w(rdram, self.address());
    const game::Point here{self.pos(0), self.pos(1), self.pos(2)};
    switch (w.summoning_step()) {
        case 0: break;  // the approach starts it
        case 1:
            // The sequence waits here until stop_character reports success, so the timer isn't
            // started before that.
            if (game::stop_character(rdram, ctx)) {
                w.set_summoning_timer(kSparkFrames);
                game::play_sound(rdram, ctx, kSummonSound, 2);
                w.set_summoning_step(2);
            }
            break;
        case 2: {
            // True only on the first call of this step, before the timer is lowered, so the second
            // sound follows the first one call later.
            if (w.summoning_timer() == kSparkFrames) {
                game::play_sound(rdram, ctx, kSummonSound, 3);
            }
            w.set_summoning_timer(w.summoning_timer() - 1);
            // The timer is tested after being lowered, so it runs from 299 to 0 and spawns on odd
            // values: 150 spawns of the first kind, and 100 of the second from 199 down.
            if ((w.summoning_timer() & 1) != 0) {
                const game::Point below{here.x, here.y - 30.0f, here.z};
                game::install(rdram, ctx, game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, below), game::address_of::func_8002BB54);
                if (w.summoning_timer() < kSecondSparksBelow) {
                    game::install(rdram, ctx, game::spawn_slot(rdram, ctx, game::kinds::kEffects, game::types::kDust, below), game::address_of::func_8002BE04);
                }
            }
            if (w.summoning_timer() < 1) {
                w.set_summoning_step(3);
            }
            break;
        }
        case 3: {
            w.set_summoned(st::spawn_facing_character(rdram, ctx, game::kinds::kActors, game::types::kSummoned, here, 180.0f, "func_80066BC8"));
            // If no slot was obtained, the step stays at 3 and the spawn is tried again; the music
            // starts only once the object exists.
            if (obj::is_slot(w.summoned())) {
                game::play_music(rdram, ctx, kSummonMusic, 0);
                w.set_summoning_step(4);
            }
            break;
        }
        case 4: {
            const auto o = game::objects::slot_object(rdram, w.summoned(), "func_80066BC8");
            if (!o) {
                break;
            }
            const float dd = game::distance_between(rdram, ctx, w.summoned(), st::character_slot(rdram));
            // The slot number alone doesn't prove that the object is still the summoned one, so
            // its use and type are checked before it is freed.
            if (dd > 2000.0f && o->in_use() != 0 && o->type() == game::types::kSummoned) {
                game::play_music(rdram, ctx, kLeaveMusic, 0);
                st::camera(rdram).set_frozen(0);
                game::free_object(rdram, ctx, w.summoned());
                // The stored slot number is left as it was. That does no harm here, because it is
                // read only in steps 3 and 4, and step 3 overwrites it first.
                w.set_summoning_step(0);
            }
            break;
        }
        default: break;  // the game tests the step's range before its jump: other values do nothing
    }
}

}  // namespace lit_chamber
}  // namespace

// The lit chamber's controller.
void func_80066BC8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace lit_chamber;
    const auto [a0] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x58);
    const std::int32_t slot = obj::slot_argument(a0);
    const auto self = obj::slot_object(rdram, slot, __func__);
    if (!self) {
        return;
    }
    const LitChamber w(rdram, self->address());
    const std::uint16_t s = st::surface(rdram);
    // With no surface, or with one other than 0, 4 or 5, the mode keeps its last value, so the
    // light doesn't change back while the character is off the ground types listed here.
    if (s != st::kNoSurface) {
        if (self->state() != 0 && (s == kPlainSurfaces[0] || s == kPlainSurfaces[1])) {
            w.set_lighting_mode(kPlain);
        }
        if (s == kFlickerSurface) {
            w.set_lighting_mode(kFlicker);
        }
    }
    // If the character can't be found, the inside mark keeps its earlier value. The comparisons
    // are strict, so a point exactly on a face of the box counts as outside.
    if (const auto c = st::character(rdram, __func__)) {
        const float cx = c->pos(0), cy = c->pos(1), cz = c->pos(2);
        const bool inside = cx < game::kLitChamberBoxHighX.load(rdram) &&
                            cx > game::kLitChamberBoxLowX.load(rdram) && cy < -128.0f &&
                            cz < game::kLitChamberBoxHighZ.load(rdram) && cz > 65.0f;
        w.set_inside_box(inside ? 1 : 0);
    }
    // Only step 0 can be started, so staying near doesn't restart a running sequence. If this
    // happens on the call that sets up, set_up puts the step back to 0 and the next call starts
    // it.
    if (st::character_distance(rdram, ctx, slot) < 500.0f && w.summoning_step() == 0) {
        w.set_summoning_step(1);
    }
    if (self->state() == 0) {
        set_up(rdram, ctx, *self);
    }
    st::area_gate(rdram, 1, 95, 35);
    st::area_gate(rdram, 2, 122, 36);
    st::area_gate(rdram, 2, 95, 33);
    switch (w.lighting_mode()) {
        case kPlain: light_plainly(rdram); break;
        case kFlicker: flicker(rdram, ctx, w); break;
        default: break;
    }
    summon(rdram, ctx, *self);
}
