// The behaviour hand-over of an object slot and the trivial behaviour that many types start
// with. Game thread only (the object manager and the behaviours call them).
#include <cstdint>

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/game_objects.hpp"

using game::objects::slot_argument;

namespace {

// The trivial behaviour: a fresh object moves to state 1 and stays there.
void trivial_behaviour(std::uint8_t* rdram, RegisterContext* ctx, const char* function) {
    const std::int32_t slot = slot_argument(recomp::arg_u32(ctx, reg::a0));
    if (const auto object = game::objects::slot_object(rdram, slot, function)) {
        if (object->state() == 0) {
            object->set_state(1);
        }
    }
    recomp::set_result(ctx, game::objects::slot_address(slot));
}

}  // namespace

// Gives the object a new behaviour, which starts in state 0.
void func_80022F20(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [a0, callback] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const std::int32_t slot = slot_argument(a0);
    if (const auto object = game::objects::slot_object(rdram, slot, __func__)) {
        object->set_callback(callback);
        object->set_state(0);
    }
    recomp::set_result(ctx, game::objects::slot_address(slot));
}

// The trivial behaviour under each of its sixteen addresses.
void func_8003D0E0(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80040B90(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80062478(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_800624C0(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80063C28(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80063C70(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80063CB8(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80064B80(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80064ECC(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80064F14(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80064F5C(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80064FA4(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_80066850(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_8006A928(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_8006A970(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
void func_8006A9B8(std::uint8_t* rdram, RegisterContext* ctx) { trivial_behaviour(rdram, ctx, __func__); }
