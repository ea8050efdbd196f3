// Objects changed from a controller while the game runs: two type cyclers that respawn the object
// as the next or previous type, editors of position and scale, of the first draw entry's offset,
// of scale or the type's shadow factor, of rotation (mirrored into a light) and of a light's colour
// triple. They read the hold counters of the second controller input (the colour editor: the
// third). Behaviour callbacks (a0 = slot), game thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "objects/draw_entries.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/actors_records.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/objects_records.hpp"
#include "recompiled/shared_records.hpp"
#include "shared/actor_support.hpp"
#include "shared/character_input.hpp"
#include "shared/game_objects.hpp"
#include "shared/routines.hpp"

namespace obj = game::objects;
using game::EditorWords;
using game::GameObject;

namespace {
namespace editing_objects {

constexpr std::uint32_t kEditorInput = 1, kColourInput = 2;
constexpr std::int16_t kRepeatAfter = 20;
constexpr std::uint32_t kColourLight = 8, kRotationLight = 4;
constexpr std::uint32_t kEditedTriple = 1;  // the second colour triple of the lights
constexpr float kFullBrightness = 255.0f;

// The sixteen hold counters of a controller input, or nothing (reported once) when it has no input
// record.
class Counters {
public:
    static std::optional<Counters> of(std::uint8_t* rdram, std::uint32_t input) {
        if (const auto record = game::character_input(rdram, input)) {
            return Counters(*record);
        }
        return std::nullopt;
    }
    std::int32_t hold(std::uint32_t action) const { return input_.hold(action); }
    // First frame of holding, then every frame after 20 frames of it.
    bool pressed(std::uint32_t action) const {
        const auto low = static_cast<std::int16_t>(hold(action) & 0xFFFF);
        return low == 1 || low > kRepeatAfter;
    }
    bool first_frame(std::uint32_t action) const { return hold(action) == 1; }

private:
    explicit Counters(const game::PlayerInput& input) : input_(input) {}
    game::PlayerInput input_;
};

// Runs an edit in the callback's own frame, on its object and the counters of its input, when
// both are sound (either fault reported once).
template <typename Edit>
void run_editor(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t input, std::uint32_t frame_size, const char* function,
                Edit edit) {
    const auto [slot, o] = game::actors::behaviour_of(rdram, ctx, function);
    recomp::Frame frame(ctx, frame_size);
    if (!o) {
        return;
    }
    if (const auto counters = Counters::of(rdram, input)) {
        edit(slot, *o, *counters);
    }
}

void set_scale(const GameObject& o, float s) {
    for (std::uint32_t i = 0; i < 3; i++) o.set_scale(i, s);
}

struct Cycler {
    std::int32_t top;         // the last index
    std::uint32_t first_type;  // the type of index 0
    std::uint32_t behaviour;   // reinstalled after the respawn
};

void cycle(std::uint8_t* rdram, RegisterContext* ctx, const Cycler& c, const char* function) {
    run_editor(rdram, ctx, kEditorInput, 0x48, function, [&](std::int32_t slot, const GameObject& object, const Counters& input) {
        const EditorWords w(rdram, object.address());
        std::int32_t index = w.type_index();
        if (input.first_frame(11)) {
            index = index + 1 > c.top ? 0 : index + 1;
        } else if (input.first_frame(10)) {
            index = index <= 0 ? c.top : index - 1;
        } else {
            return;
        }
        w.set_type_index(index);
        const float x = object.pos(0), y = object.pos(1), z = object.pos(2);
        game::free_object(rdram, ctx, slot);
        recomp::call(rdram, ctx, func_800238B0, slot, c.first_type + static_cast<std::uint32_t>(index), x, y, z, 0.0f, 0.0f, 0.0f);
        game::set_behaviour(rdram, ctx, slot, c.behaviour);
        w.set_type_index(index);
    });
}

}  // namespace editing_objects
}  // namespace

// Type cycler over types 90 to 126: the next or previous type on the first frame of actions 11
// and 10.
void func_800300F4(std::uint8_t* rdram, RegisterContext* ctx) {
    editing_objects::cycle(rdram, ctx, {36, 90, game::address_of::func_800300F4}, __func__);
}

// Type cycler over types 20 to 69.
void func_80030224(std::uint8_t* rdram, RegisterContext* ctx) {
    editing_objects::cycle(rdram, ctx, {49, 20, game::address_of::func_80030224}, __func__);
}

// Move-and-scale editor: actions 15 and 14 scale, 11 and 10 move up and down (along z while 13 is
// held), 9 and 8 along x.
void func_80030354(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace editing_objects;
    run_editor(rdram, ctx, kEditorInput, 0x28, __func__, [&](std::int32_t, const GameObject& object, const Counters& input) {
        float x = object.pos(0), y = object.pos(1), z = object.pos(2), scale = object.scale(0);
        const bool along_z = input.hold(13) != 0;
        if (input.pressed(15)) scale = game::plus(scale, game::kMoverScaleUp.load(rdram));
        if (input.pressed(14)) scale = game::plus(scale, -game::kMoverScaleDown.load(rdram));
        if (input.pressed(11)) {
            if (along_z) {
                z = game::plus(z, game::kMoverDepthUp.load(rdram));
            } else {
                y = game::plus(y, game::kMoverHeightUp.load(rdram));
            }
        }
        if (input.pressed(10)) {
            if (along_z) {
                z = game::plus(z, -game::kMoverStep.load(rdram));
            } else {
                y = game::plus(y, -game::kMoverStep.load(rdram));
            }
        }
        if (input.pressed(9)) x = game::plus(x, -game::kMoverStep.load(rdram));
        if (input.pressed(8)) x = game::plus(x, game::kMoverStep.load(rdram));
        object.set_pos(0, x);
        object.set_pos(1, y);
        object.set_pos(2, z);
        set_scale(object, scale);
    });
}

// Part editor: actions 10 and 11 scale the object, 14/15, 1/2 and 3/0 move its first draw entry
// along x, y and z.
void func_800304F8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace editing_objects;
    run_editor(rdram, ctx, kEditorInput, 0x30, __func__, [&](std::int32_t slot, const GameObject& object, const Counters& input) {
        const auto part = obj::object_entry(rdram, object, 0);
        if (!part) {
            return;
        }
        float scale = object.scale(0), px = part->offset(0), py = part->offset(1), pz = part->offset(2);
        if (input.pressed(10)) scale = game::plus(scale, game::kPartEditorScaleUp.load(rdram));
        if (input.pressed(11)) scale = game::plus(scale, -game::kPartEditorScaleDown.load(rdram));
        if (input.pressed(14)) px = game::plus(px, game::kPartEditorWidthUp.load(rdram));
        if (input.pressed(15)) px = game::plus(px, -game::kPartEditorStep.load(rdram));
        if (input.pressed(1)) py = game::plus(py, game::kPartEditorStep.load(rdram));
        if (input.pressed(2)) py = game::plus(py, -game::kPartEditorStep.load(rdram));
        if (input.pressed(3)) pz = game::plus(pz, game::kPartEditorStep.load(rdram));
        if (input.pressed(0)) pz = game::plus(pz, -game::kPartEditorStep.load(rdram));
        recomp::call(rdram, ctx, func_8002443C, slot, 0u, px, py, pz);
        set_scale(object, scale);
    });
}

// Scale and shadow editor: actions 14 and 15 change the scale, or with 13 held (and a shadow) the
// shadow scale factor of the object's type.
void func_800306D8(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace editing_objects;
    run_editor(rdram, ctx, kEditorInput, 0x18, __func__, [&](std::int32_t, const GameObject& object, const Counters& input) {
        std::optional<game::GameObjectTypeInfo> type;
        if (input.hold(13) != 0 && object.child() != GameObject::kNoObject) {
            if (object.type() >= game::kGameObjectTypes.count()) {
                obj::report_once("func_800306D8: an object type without a type record",
                                 "func_800306D8: object type " + std::to_string(object.type()) + " has no type record; no edit");
                return;
            }
            type = game::GameObjectTypeInfo::element(rdram, game::kGameObjectTypes, object.type());
        }
        float value = type ? type->shadow_factor() : object.scale(0);
        if (input.pressed(14)) value = game::plus(value, game::kScaleEditorUp.load(rdram));
        if (input.pressed(15)) value = game::plus(value, -game::kScaleEditorDown.load(rdram));
        if (type) {
            type->set_shadow_factor(value);
        } else {
            set_scale(object, value);
        }
    });
}

// Colour editor on the third input: actions 14/15, 1/2 and 3/0 step red, green and blue (kept in
// 0..255), shown in a light's colour triple at full brightness.
void func_800307EC(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace editing_objects;
    run_editor(rdram, ctx, kColourInput, 0x28, __func__, [&](std::int32_t, const GameObject& object, const Counters& input) {
        const EditorWords w(rdram, object.address());
        constexpr std::uint32_t kUp[3] = {14, 1, 3}, kDown[3] = {15, 2, 0};
        for (std::uint32_t c = 0; c < 3; c++) {
            std::int32_t v = static_cast<std::int16_t>(w.colour(c) & 0xFFFF);
            if (input.pressed(kUp[c])) v++;
            if (input.pressed(kDown[c])) v--;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            w.set_colour(c, v);
            recomp::store_u8(rdram, game::kLightColourTriples + 3 * kEditedTriple + c, static_cast<std::uint8_t>(v));
        }
        const auto light = game::GameLight::element(rdram, game::kLightRecords, kColourLight);
        light.set_target_brightness(kFullBrightness);
        light.set_brightness(kFullBrightness);
    });
}

// Rotation editor: actions 9/8 turn about x (wrapped), 10/11 about y (not wrapped); both mirrored
// into a light's heading and vertical angle.
void func_8003099C(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace editing_objects;
    run_editor(rdram, ctx, kEditorInput, 0x18, __func__, [&](std::int32_t, const GameObject& object, const Counters& input) {
        float rx = object.rotation(0), ry = object.rotation(1);
        if (input.pressed(9)) rx -= 1.0f;
        if (input.pressed(8)) rx += 1.0f;
        if (input.pressed(10)) ry -= 1.0f;
        if (input.pressed(11)) ry += 1.0f;
        rx = game::wrap_angle(rdram, ctx, rx);
        object.set_rotation(0, rx);
        object.set_rotation(1, ry);
        const auto light = game::GameLight::element(rdram, game::kLightRecords, kRotationLight);
        light.set_heading(rx);
        light.set_vertical(ry);
    });
}
