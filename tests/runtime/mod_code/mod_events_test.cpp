/*
 * Checks how event callbacks are stored, ordered and run, and that firing an event leaves the
 * registers of its surroundings alone. Event lists are shared by the whole process, so the fixture
 * resets them before and after a test. Callbacks report by appending to a shared log, and the
 * tests compare that log with the expected order. One test nests an event inside a hook to check
 * that the two keep separate contexts.
 */
#include "recomp/mods/mod_events.hpp"

#include <gtest/gtest.h>

#include "callback_log.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/sections.hpp"

namespace {

using namespace recomp::mods;
using test::callback_log;
using test::FakeModOrder;
using test::logging_callback;

class ModEventsTest : public ::testing::Test {
protected:
    ModEventsTest() {
        callback_log().clear();
        reset_events();
    }
    ~ModEventsTest() override { reset_events(); }

    // The tests need no emulated memory: the callbacks defined here just pass the pointer on.
    std::uint8_t* rdram = nullptr;
};

TEST_F(ModEventsTest, CallbacksRunInModOrderFromTheCallersRegisters) {
    // Mod 2 is first in the order, mod 0 second; mod 1 is not in the order.
    set_event_count(2);
    // The arguments are event, mod and function. Registration order is mods 1, 0, 2, unlike the
    // order expected below, so the sort has to do the work.
    register_event_callback(1, 1, &logging_callback<'A'>);
    register_event_callback(1, 0, &logging_callback<'B'>);
    register_event_callback(1, 2, &logging_callback<'C'>);
    // The list is indexed by mod and holds positions: mod 0 is second, mod 2 first. Mod 1 has no
    // position, yet its callback still runs, after the ordered ones.
    sort_event_callbacks(FakeModOrder({1, test::kNotOrdered, 0}));

    RegisterContext ctx;
    ctx.r[reg::a0] = 9;
    ctx.r[reg::v0] = 4;
    recomp_trigger_event(rdram, &ctx, 1);
    // Every callback sees a0=9 although the ones before it wrote to a0, so each starts from the
    // caller's values.
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"C a0=9", "B a0=9", "A a0=9"}));
    // A callback's writes to v0 and a0 do not reach the firing code.
    EXPECT_EQ(ctx.r[reg::a0], 9u);
    EXPECT_EQ(ctx.r[reg::v0], 4u);
    // An event without callbacks changes nothing.
    recomp_trigger_event(rdram, &ctx, 0);
    EXPECT_EQ(callback_log().size(), 3u);
    EXPECT_EQ(ctx.r[reg::v0], 4u);
}

TEST_F(ModEventsTest, ResizingKeepsTheListsBelowTheCount) {
    set_event_count(3);
    register_event_callback(0, 0, &logging_callback<'A'>);
    register_event_callback(2, 0, &logging_callback<'B'>);
    // Shrinking to one event drops the list of event 2. Growing back to three makes that list
    // empty, so 'B' never runs.
    set_event_count(1);
    set_event_count(3);
    EXPECT_EQ(event_count(), 3u);
    RegisterContext ctx;
    for (std::uint32_t event = 0; event < 3; event++) recomp_trigger_event(rdram, &ctx, event);
    EXPECT_EQ(callback_log(), std::vector<std::string>{"A a0=0"});
    reset_events();
    EXPECT_EQ(event_count(), 0u);
}

// Runs as an event callback and logs the v0 that the enclosing hook saved, fetched through the
// export into a fresh context.
void read_hooked_result(std::uint8_t* rdram, RegisterContext*) {
    RegisterContext caller;
    recomp::lookup_named_export("recomphook_get_return_s32")(rdram, &caller);
    callback_log().push_back(std::to_string(caller.r[reg::v0]));
}

// Runs as a hook callback and fires event 0 with v0 = 5, a value that can't be mistaken for the
// hook's 11.
void fire_event_zero(std::uint8_t* rdram, RegisterContext*) {
    RegisterContext firing;
    firing.r[reg::v0] = 5;
    recomp_trigger_event(rdram, &firing, 0);
}

TEST_F(ModEventsTest, AnEventFiredInsideAHookLeavesTheHooksSavedContext) {
    static const bool registered = (register_hook_return_exports(), true);
    (void)registered;
    set_event_count(1);
    register_event_callback(0, 0, &read_hooked_result);
    resize_hook_slots(1);
    set_hook_slot_flag(0, true);
    add_hook_callback(0, 0, &fire_event_zero);
    RegisterContext hooked;
    hooked.r[reg::v0] = 11;
    // The hook saves v0 = 11, its callback fires the event, and the event's callback asks for the
    // hook's v0. Had firing replaced the saved context, the log would show "5".
    run_hook(rdram, &hooked, 0);
    // The fixture resets events but not hook slots, so they are cleared here.
    clear_hook_slots();
    EXPECT_EQ(callback_log(), std::vector<std::string>{"11"});
}

TEST_F(ModEventsTest, AnIndexPastTheCountEndsTheProcess) {
    // With two events the valid indices are 0 and 1, so 2 is the first one out of range.
    set_event_count(2);
    test::expect_fatal_exit(
        [&] {
            RegisterContext ctx;
            recomp_trigger_event(rdram, &ctx, 2);
        },
        "Event 2 triggered, but only 2 events have been registered!\n.*"
        "Encountered an error with loaded mods: event index out of bounds\n.*"
        "Exiting with exit status '1'. Function recomp_trigger_event");
}

}  // namespace
