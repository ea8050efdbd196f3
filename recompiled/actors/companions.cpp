// Companions of the current character: objects that circle it on a tilting, turning orbit, one
// sitting on its orbit point, one drifting toward it with a lag and flipping its display list.
// Both fix the followed character on their first frame. Behaviour callbacks (a0 = slot), game
// thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::CompanionWords;
using game::GameObject;

namespace {
namespace companions {

constexpr std::uint32_t kMatrixSize = 64;
constexpr std::int32_t kFlipFrames = 8;
constexpr std::uint16_t kFirstList = 51, kSecondList = 52;
constexpr float kLag = 80.0f;

struct Orbit {
    float size;          // the orbit point's distance on x and z
    float lift;          // height above the followed object
    float turn_step;     // degrees about y a frame
    bool drifts;         // closes 1/80 of the gap instead of sitting on the point
};
constexpr Orbit kSitting{20.0f, 15.0f, 6.0f, false};
constexpr Orbit kDrifting{10.0f, 55.0f, 3.0f, true};
constexpr double kTiltStep = 0.5;

// angle + step in double precision, wrapped.
float turned(std::uint8_t* rdram, RegisterContext* ctx, float angle, double step) {
    return game::wrap_angle(rdram, ctx, game::plus(angle, step));
}

void rotation(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t matrix, float degrees, float x, float y, float z) {
    recomp::call(rdram, ctx, func_80091EE4, matrix, recomp::float_bits(degrees), recomp::float_bits(x), recomp::float_bits(y),
                 recomp::float_bits(z));
}

// The orbit point (d, 0, d) turned by the three angles, written to the three floats at out.
void orbit_point(std::uint8_t* rdram, RegisterContext* ctx, const recomp::Frame& frame, const CompanionWords& w,
                 std::uint32_t out) {
    const std::uint32_t r = frame.at(0x20), turn = frame.at(0x20 + kMatrixSize);
    rotation(rdram, ctx, r, w.tilt_x(), 1.0f, 0.0f, 0.0f);
    rotation(rdram, ctx, turn, w.turn_y(), 0.0f, 1.0f, 0.0f);
    recomp::call(rdram, ctx, func_80091FA0, r, turn, r);
    rotation(rdram, ctx, turn, w.tilt_z(), 0.0f, 0.0f, 1.0f);
    recomp::call(rdram, ctx, func_80091FA0, r, turn, r);
    const float d = w.orbit();
    recomp::call(rdram, ctx, func_80091F40, r, recomp::float_bits(d), recomp::float_bits(0.0f), recomp::float_bits(d), out,
                 out + 4, out + 8);
}

void run(std::uint8_t* rdram, RegisterContext* ctx, const Orbit& orbit, const char* function) {
    const auto o = game::actors::behaviour_of(rdram, ctx, function).object;
    recomp::Frame frame(ctx, 0xB8);
    if (!o) {
        return;
    }
    const CompanionWords w(rdram, o->address());
    if (o->state() == 0) {
        const std::uint8_t character = game::PlayState(rdram, game::kPlayState).current_character();
        if (character >= game::kCharacterRecords.count()) {
            obj::report_once(std::string(function) + ": a current character outside the four",
                             std::string(function) + ": current character " + std::to_string(character) +
                             " is not one of the four; the companion waits");
            return;
        }
        w.set_followed(game::CharacterRecord::element(rdram, game::kCharacterRecords, character).object_slot());
        w.set_orbit(orbit.size);
        w.set_tilt_x(0.0f);
        w.set_turn_y(0.0f);
        w.set_tilt_z(0.0f);
        if (orbit.drifts) {
            w.set_flip_frames(kFlipFrames);
        }
        o->set_state(1);
    }
    if (o->state() != 1) {
        return;
    }
    const auto followed = obj::slot_object(rdram, w.followed(), function);
    if (!followed) {
        return;
    }
    if (!orbit.drifts) {
        orbit_point(rdram, ctx, frame, w, o->address() + GameObject::kPos);
        o->set_pos(0, o->pos(0) + followed->pos(0));
        o->set_pos(1, (o->pos(1) + orbit.lift) + followed->pos(1));
        o->set_pos(2, o->pos(2) + followed->pos(2));
    } else {
        const std::uint32_t p = frame.at(0xA0);
        orbit_point(rdram, ctx, frame, w, p);
        const float px = recomp::load_f32(rdram, p), py = recomp::load_f32(rdram, p + 4), pz = recomp::load_f32(rdram, p + 8);
        o->set_pos(0, o->pos(0) + ((followed->pos(0) + px) - o->pos(0)) / kLag);
        o->set_pos(1, o->pos(1) + (((followed->pos(1) + py) + orbit.lift) - o->pos(1)) / kLag);
        o->set_pos(2, o->pos(2) + ((followed->pos(2) + pz) - o->pos(2)) / kLag);
    }
    w.set_turn_y(turned(rdram, ctx, w.turn_y(), orbit.turn_step));
    w.set_tilt_z(turned(rdram, ctx, w.tilt_z(), kTiltStep));
    if (orbit.drifts) {
        const std::int32_t was = w.flip_frames();
        w.set_flip_frames(was - 1);
        if (was == 1) {
            w.set_flip_frames(kFlipFrames);
            if (const auto e = obj::object_entry(rdram, *o, 0)) {
                e->set_display_list(e->display_list() == kFirstList ? kSecondList : kFirstList);
            }
        }
    }
}

}  // namespace companions
}  // namespace

// Companion on its orbit: 20 units out, 15 up, a full turn every 60 frames.
void func_8002F624(std::uint8_t* rdram, RegisterContext* ctx) {
    companions::run(rdram, ctx, companions::kSitting, __func__);
}

// Lagging companion: drifts toward its orbit point 10 units out and 55 up, flipping its display
// list every 8 frames.
void func_8002F820(std::uint8_t* rdram, RegisterContext* ctx) {
    companions::run(rdram, ctx, companions::kDrifting, __func__);
}
