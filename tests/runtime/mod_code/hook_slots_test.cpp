/*
 * Checks the hook slots that run mod callbacks when a hooked function is entered or returns, and
 * the exports through which a return hook reads that function's result. Tests size the slot table,
 * flag the return slots, add callbacks, sort them by mod order and then call run_hook with the
 * hooked function's registers. While a hook runs, those registers are kept on a stack of saved
 * contexts that the getters read from. The slots and the log are global, so the fixture clears
 * them before a test and the slots again after it.
 */
#include "recomp/mods/hook_slots.hpp"

#include <variant>

#include <gtest/gtest.h>

#include "callback_log.hpp"
#include "recomp/sections.hpp"

namespace {

using namespace recomp::mods;
using test::callback_log;
using test::FakeModOrder;
using test::logging_callback;

class HookSlotsTest : public ::testing::Test {
protected:
    HookSlotsTest() {
        // The getters are looked up by name in the tests below, so they are registered here, once
        // for the process because the static is initialized on the first construction.
        static const bool registered = (register_hook_return_exports(), true);
        (void)registered;
        callback_log().clear();
        clear_hook_slots();
    }
    ~HookSlotsTest() override { clear_hook_slots(); }

    std::uint8_t* rdram = nullptr;  // no callback here touches memory
};

TEST_F(HookSlotsTest, EntryHooksRunInModOrderAndReturnHooksInReverse) {
    // Mod 1 is first in the order, mod 2 second, mod 0 third; mod 3 is not in the order.
    const FakeModOrder order({2, 0, 1, test::kNotOrdered});
    resize_hook_slots(2);
    set_hook_slot_flag(1, true);
    RecompiledFunction* const callbacks[] = {&logging_callback<'A'>, &logging_callback<'B'>, &logging_callback<'C'>,
                                             &logging_callback<'D'>};
    for (std::uint64_t mod = 0; mod < 4; mod++) {
        add_hook_callback(0, mod, callbacks[mod]);
        add_hook_callback(1, mod, callbacks[mod]);
    }
    // Callbacks were added in the order A, B, C, D; it is the sort that gives B, C, A, D for slot
    // 0 and the reverse for the return slot.
    sort_hook_slots(order);

    RegisterContext ctx;
    ctx.r[reg::a0] = 7;
    ctx.r[reg::v0] = 3;
    ctx.f[0].d = 2.5;
    run_hook(rdram, &ctx, 0);
    run_hook(rdram, &ctx, 1);
    // Every callback starts from the hooked function's registers, and they are the same after.
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"B a0=7", "C a0=7", "A a0=7", "D a0=7",  //
                                                        "D a0=7", "A a0=7", "C a0=7", "B a0=7"}));
    EXPECT_EQ(ctx.r[reg::a0], 7u);
    EXPECT_EQ(ctx.r[reg::v0], 3u);
    EXPECT_EQ(ctx.f[0].d, 2.5);
    // The one remaining context is the thread's own, which stays when no hook is running; a larger
    // size would mean that run_hook left one behind.
    EXPECT_EQ(hook_return_contexts().size(), 1u);
}

TEST_F(HookSlotsTest, ResizingKeepsTheSlotsBelowTheCount) {
    resize_hook_slots(3);
    set_hook_slot_flag(1, true);
    add_hook_callback(0, 0, &logging_callback<'A'>);
    add_hook_callback(1, 0, &logging_callback<'B'>);
    // Shrinking to 1 drops slot 1 with its callback and its return flag, and growing again does
    // not bring them back.
    resize_hook_slots(1);
    resize_hook_slots(2);
    EXPECT_EQ(hook_slot_count(), 2u);
    // Slot 1 came back empty and as an entry hook: mod 0 (first) now runs before mod 1.
    add_hook_callback(1, 1, &logging_callback<'C'>);
    add_hook_callback(1, 0, &logging_callback<'D'>);
    sort_hook_slots(FakeModOrder({0, 1}));
    RegisterContext ctx;
    run_hook(rdram, &ctx, 0);
    run_hook(rdram, &ctx, 1);
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"A a0=0", "D a0=0", "C a0=0"}));
    clear_hook_slots();
    EXPECT_EQ(hook_slot_count(), 0u);
}

// What a getter wrote into its caller's context, which held v1 = 0x77 and f0 = 0x1111111122222222.
struct GetterCase {
    const char* name;
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t f0;
};

// Callbacks take no argument of their own, so the getter's name and the context it filled pass
// through these globals.
const char* g_getter = nullptr;
RegisterContext g_getter_result;

void call_getter(std::uint8_t* rdram, RegisterContext*) {
    RegisterContext caller;
    // Marker values make registers that a getter leaves alone recognizable; v0 starts at zero.
    caller.r[reg::v1] = 0x77;
    caller.f[0].u64 = 0x1111111122222222ull;
    recomp::lookup_named_export(g_getter)(rdram, &caller);
    g_getter_result = caller;
}

TEST_F(HookSlotsTest, ReturnValueGettersReadTheHookedFunctionsResult) {
    constexpr std::uint64_t untouched_f0 = 0x1111111122222222ull;
    // The 32-bit getters take the low word 0x8765F0E1 and sign-extend it, even the unsigned one.
    // Narrower unsigned getters zero-extend: u16 gives 0xF0E1. The 64-bit ones return the high
    // word in v0 and the low word in v1, both sign-extended. The float getter replaces the low
    // half of f0 and keeps the upper 0x11111111.
    const GetterCase cases[] = {
        {"recomphook_get_return_s32", 0xFFFFFFFF8765F0E1ull, 0x77, untouched_f0},
        {"recomphook_get_return_u32", 0xFFFFFFFF8765F0E1ull, 0x77, untouched_f0},
        {"recomphook_get_return_ptr", 0xFFFFFFFF8765F0E1ull, 0x77, untouched_f0},
        {"recomphook_get_return_s16", 0xFFFFFFFFFFFFF0E1ull, 0x77, untouched_f0},
        {"recomphook_get_return_u16", 0xF0E1, 0x77, untouched_f0},
        {"recomphook_get_return_s8", 0xFFFFFFFFFFFFFFE1ull, 0x77, untouched_f0},
        {"recomphook_get_return_u8", 0xE1, 0x77, untouched_f0},
        {"recomphook_get_return_s64", 0xFFFFFFFF8765F0E1ull, 0xFFFFFFFF80000001ull, untouched_f0},
        {"recomphook_get_return_u64", 0xFFFFFFFF8765F0E1ull, 0xFFFFFFFF80000001ull, untouched_f0},
        {"recomphook_get_return_float", 0, 0x77, 0x1111111154442D18ull},
        {"recomphook_get_return_double", 0, 0x77, 0x400921FB54442D18ull},
    };
    resize_hook_slots(1);
    set_hook_slot_flag(0, true);
    add_hook_callback(0, 0, &call_getter);
    RegisterContext hooked;  // the hooked function's registers at its return
    // The upper halves of v0 and v1 hold 1 and 2, so a getter that copied the full register would
    // not match.
    hooked.r[reg::v0] = 0x000000018765F0E1ull;
    hooked.r[reg::v1] = 0x0000000280000001ull;
    hooked.f[0].u64 = 0x400921FB54442D18ull;
    for (const GetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_getter = c.name;
        run_hook(rdram, &hooked, 0);
        EXPECT_EQ(g_getter_result.r[reg::v0], c.v0);
        EXPECT_EQ(g_getter_result.r[reg::v1], c.v1);
        EXPECT_EQ(g_getter_result.f[0].u64, c.f0);
    }
    // Outside any hook the getters read the thread's all-zero context.
    g_getter = "recomphook_get_return_u32";
    // The context argument is unused by call_getter, so null is accepted here.
    call_getter(rdram, nullptr);
    EXPECT_EQ(g_getter_result.r[reg::v0], 0u);
}

void log_hooked_result(std::uint8_t* rdram) {
    RegisterContext caller;
    recomp::lookup_named_export("recomphook_get_return_s32")(rdram, &caller);
    callback_log().push_back(std::to_string(caller.r[reg::v0]));
}

void inner_return_hook(std::uint8_t* rdram, RegisterContext*) { log_hooked_result(rdram); }

void outer_return_hook(std::uint8_t* rdram, RegisterContext*) {
    log_hooked_result(rdram);
    RegisterContext inner;  // another hooked function returns 22
    inner.r[reg::v0] = 22;
    // This nested run saves its own context on top of the outer one and removes it on return, so
    // the getter answers 22 inside and 11 again afterwards.
    run_hook(rdram, &inner, 1);
    log_hooked_result(rdram);
}

TEST_F(HookSlotsTest, NestedHooksEachReadTheirOwnFunctionsResult) {
    resize_hook_slots(2);
    set_hook_slot_flag(0, true);
    set_hook_slot_flag(1, true);
    add_hook_callback(0, 0, &outer_return_hook);
    add_hook_callback(1, 0, &inner_return_hook);
    RegisterContext outer;
    outer.r[reg::v0] = 11;
    run_hook(rdram, &outer, 0);
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"11", "22", "11"}));
    EXPECT_EQ(hook_return_contexts().size(), 1u);
}

TEST_F(HookSlotsTest, AnEmptyCallbackThrowsAndLeavesNoSavedContext) {
    resize_hook_slots(1);
    add_hook_callback(0, 0, ModFunction());
    // Both empty forms are accepted when added; the error appears when run_hook tries to call one.
    // The saved context must be removed during that exception too, or later getters would read
    // stale registers.
    add_hook_callback(0, 0, ModFunction(nullptr));
    RegisterContext ctx;
    EXPECT_THROW(run_hook(rdram, &ctx, 0), std::bad_variant_access);
    EXPECT_EQ(hook_return_contexts().size(), 1u);
}

TEST_F(HookSlotsTest, ASlotPastTheCountEndsTheProcess) {
    resize_hook_slots(2);
    test::expect_fatal_exit(
        [&] {
            RegisterContext ctx;
            // With two slots the valid indexes are 0 and 1, so 2 is the first one out of range.
            // The threadsafe style runs this test again in the child, so the resize above takes
            // effect there as well.
            run_hook(rdram, &ctx, 2);
        },
        "Hook slot 2 triggered, but only 2 hook slots have been registered!\n.*"
        "Encountered an error with loaded mods: hook slot out of bounds\n.*"
        "Exiting with exit status '1'. Function run_hook");
}

}  // namespace
