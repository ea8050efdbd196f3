// The fireball the brood boss breathes as it skids to a halt: it grows at the boss's mouth for 10
// frames, flies level for 10 at ten times the boss's remaining speed, swells for 10 more and
// vanishes, carrying light 3 with it and dimming the stage's main lights while it lives.
// Behaviour callback (a0 = slot), game thread only.
#include <cstdint>
#include <optional>

#include "creatures/bosses/boss_steps.hpp"
#include "creatures/bosses/brood_boss.hpp"
#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/creatures/bosses_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/behaviour_entry.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace {
namespace brood_fireball {

namespace bs = game::boss_steps;
namespace obj = game::objects;
using game::BroodFireball;
using game::GameObject;

enum State : std::int32_t { kSetUp = 0, kGrow = 1, kFly = 2, kSwell = 3 };

constexpr std::uint32_t kChannel = game::brood_boss::kOwnChannel;
constexpr std::uint32_t kCarriedLight = 3;

struct Fireball {
    std::uint8_t* rdram;
    RegisterContext* ctx;
    std::int32_t slot;
    GameObject o;
    BroodFireball w;
    std::optional<GameObject> boss;  // the slot of its boss word, when that names one

    bool run_out() const {
        w.set_countdown(w.countdown() - 1);
        return w.countdown() <= 0;
    }
    // At the boss's mouth: 60 from its centre at its yaw + 420, 115 above it.
    void to_mouth() const {
        if (boss) {
            bs::place_around(rdram, ctx, o, *boss, boss->rotation(1) + 420.0f, 60.0f, 115.0f);
        }
    }
    void grow(std::uint32_t step) const {
        w.set_scale(game::plus(w.scale(), recomp::load_f64(rdram, step)));
        game::set_scale(rdram, ctx, slot, w.scale());
    }
    // Light 3 at the fireball; the stage's main lights held at 180.
    void light_step() const {
        bs::light_on(rdram, ctx, kCarriedLight, o.pos(0), o.pos(1), o.pos(2), 63.0f, 200.0f, 255.0f);
        const game::GameLight l0 = bs::light_record(rdram, 0), l8 = bs::light_record(rdram, 8);
        l0.set_target_brightness(180.0f);
        l0.set_brightness(l0.target_brightness());
        l8.set_brightness(180.0f);
        l8.set_target_brightness(180.0f);
    }
};

// A fireball of a type without a model is freed at once.
void set_up(const Fireball& f) {
    if (f.o.first_entry() == GameObject::kNoEntries) {
        game::free_object(f.rdram, f.ctx, f.slot);
        return;
    }
    game::play_sound(f.rdram, f.ctx, 27, kChannel);
    f.w.set_contact_bits(6);
    const auto part = obj::object_entry(f.rdram, f.o, 0);
    if (part) {
        part->set_display_list(4);
    }
    f.to_mouth();
    if (part) {
        part->set_contact_shape(2);
        part->set_contact_size(0, 150.0f);
    }
    f.w.set_countdown(10);
    f.o.set_state(kGrow);
    f.light_step();
}

// Grows at the mouth; when it leaves, it takes ten times the boss's horizontal speed.
void grow(const Fireball& f) {
    if (f.run_out()) {
        if (f.boss) {
            f.o.set_velocity(0, f.boss->velocity(0) * 10.0f);
            f.o.set_velocity(2, f.boss->velocity(2) * 10.0f);
        }
        f.w.set_countdown(10);
        f.o.set_state(kFly);
    }
    f.grow(game::kFireballGrowth);
    f.to_mouth();
    f.light_step();
}

void fly(const Fireball& f) {
    if (f.run_out()) {
        game::play_sound(f.rdram, f.ctx, 18, kChannel);
        f.w.set_countdown(10);
        f.o.set_state(kSwell);
    }
    game::move_by_velocity(f.rdram, f.ctx, f.slot);
    f.light_step();
}

// Swells where it is, then vanishes; only the main lights' targets go back to 255.
void swell(const Fireball& f) {
    if (f.run_out()) {
        bs::light_record(f.rdram, 0).set_target_brightness(255.0f);
        bs::light_record(f.rdram, 8).set_target_brightness(255.0f);
        game::free_object(f.rdram, f.ctx, f.slot);
        bs::light_off(f.rdram, f.ctx, kCarriedLight);
        return;
    }
    f.grow(game::kFireballSwell);
    f.light_step();
}

}  // namespace brood_fireball
}  // namespace

// The brood boss's fireball.
void func_8005A7D8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace brood_fireball;
    obj::run_behaviour(rdram, ctx, 0x58, __func__, [&](std::int32_t slot, const GameObject& o) {
        const BroodFireball w(rdram, o.address());
        const Fireball f{rdram, ctx, slot, o, w, game::found_object(rdram, w.boss(), "func_8005A7D8")};
        switch (o.state()) {
            case kSetUp: set_up(f); break;
            case kGrow: grow(f); break;
            case kFly: fly(f); break;
            case kSwell: swell(f); break;
            default: f.light_step(); break;
        }
    });
}
