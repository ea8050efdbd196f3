/*
 * Calls the SDK entry points the way recompiled game code does: arguments go into a
 * RegisterContext and, past the fourth word, onto the stack in RDRAM, and results come back in v0
 * and v1. The effects are then checked through the RDRAM records for threads, queues and timers.
 * The thread test needs a Scenario, because its calls must come from a running game thread; the
 * other tests call from host threads.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "n64os/messages.hpp"
#include "n64os/os_harness.hpp"
#include "n64os/sdk_records.hpp"
#include "n64os/threads.hpp"
#include "n64os/timers.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recomp/replacements.hpp"
#include "support/staging.hpp"

namespace {
namespace sdk_threads_test {

using ostest::Scenario;

constexpr std::uint32_t kQueue = 0x80210000u;
constexpr std::uint32_t kQueueArray = 0x80220000u;
constexpr std::uint32_t kOut = 0x80230000u;
constexpr std::uint32_t kTimer = 0x80280080u;
constexpr std::uint32_t kCallerStack = 0x80310000u;  // sp of the calls made by the tests

// Gives the 64-bit register image of a signed 32-bit result: -3 becomes 0xFFFFFFFFFFFFFFFD, so an
// upper half left at zero fails the comparison.
std::uint64_t s64(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

// The setup lambda creates both threads through the SDK call, and A's body then works on B. B is
// lowered and destroyed while it is still only runnable, so its body never logs.
TEST(SdkThreadCalls, ThreadCallsReadTheirArgumentsFromRegistersAndTheStack) {
    Scenario s;
    std::uint8_t* rdram = s.rdram();
    std::uint32_t a = Scenario::thread(0), b = Scenario::thread(1);
    s.run(0, [&] {
        s.set_body(1, [&] { s.log("B runs"); });
        s.set_body(0, [&] {
            RegisterContext ctx = test::context_with_stack(kCallerStack);
            // Thread address 0 means the caller, so this reads A's own priority, the 42 staged on
            // the stack at creation.
            ctx.r[reg::a0] = 0;
            osGetThreadPri_recomp(rdram, &ctx);
            EXPECT_EQ(ctx.r[reg::v0], 42u);

            ctx.r[reg::a0] = recomp::sign_extend(b);
            osStartThread_recomp(rdram, &ctx);  // equal priority: A keeps running
            s.log("A started B");
            ctx.r[reg::a0] = recomp::sign_extend(b);
            // Lowering B keeps it below A, so A is not displaced and can go on to destroy it.
            ctx.r[reg::a1] = s64(-3);
            osSetThreadPri_recomp(rdram, &ctx);
            EXPECT_EQ(n64os::get_game_thread_priority(rdram, b), -3);
            ctx.r[reg::a0] = recomp::sign_extend(b);
            osGetThreadPri_recomp(rdram, &ctx);
            EXPECT_EQ(ctx.r[reg::v0], s64(-3));

            ctx.r[reg::a0] = recomp::sign_extend(b);
            osDestroyThread_recomp(rdram, &ctx);
            EXPECT_EQ(n64os::OSThread(rdram, b).context(), nullptr);
            s.finish();
        });
        for (std::uint32_t t : {a, b}) {
            RegisterContext ctx = test::context_with_stack(kCallerStack);
            ctx.r[reg::a0] = recomp::sign_extend(t);
            ctx.r[reg::a1] = 77;
            ctx.r[reg::a2] = recomp::sign_extend(Scenario::kEntry);
            ctx.r[reg::a3] = t == a ? 0 : 1;
            // The first four argument words travel in a0 to a3, whose home slots take up 16 bytes
            // at sp. The fifth and sixth, the thread's stack top and priority, therefore start at
            // sp + 0x10.
            test::stage_words(rdram, kCallerStack + 0x10, {0x80350000u, 42});
            osCreateThread_recomp(rdram, &ctx);
        }
        n64os::OSThread t(rdram, a);
        EXPECT_EQ(t.id(), 77);
        EXPECT_EQ(t.priority(), 42);
        // Creation keeps 16 bytes free below the given stack top: 0x80350000 becomes 0x8034FFF0.
        EXPECT_EQ(t.initial_sp(), 0x80350000u - 16);
        EXPECT_EQ(t.state(), 0);
        EXPECT_EQ(t.queue(), n64os::kNoThreadList);
    });
    EXPECT_EQ(s.events(), std::vector<std::string>{"A started B"});
}

TEST(SdkMessageCalls, QueuesAreCreatedAndUsedThroughTheRegisters) {
    std::uint8_t* rdram = ostest::shared_rdram();
    Scenario s;  // clean records and queues
    RegisterContext ctx = test::context_with_stack(kCallerStack);
    // Nonzero words in the record beforehand show that creation overwrites the fields instead of
    // relying on cleared memory.
    test::stage_words(rdram, kQueue, {0x11, 0x22, 5, 6, 7, 8});
    ctx.r[reg::a0] = recomp::sign_extend(kQueue);
    ctx.r[reg::a1] = recomp::sign_extend(kQueueArray);
    ctx.r[reg::a2] = 1;
    osCreateMesgQueue_recomp(rdram, &ctx);
    n64os::OSMesgQueue q(rdram, kQueue);
    EXPECT_EQ(q.mtqueue(), 0u);
    EXPECT_EQ(q.fullqueue(), 0u);
    EXPECT_EQ(q.valid_count(), 0);
    EXPECT_EQ(q.first(), 0);
    EXPECT_EQ(q.msg_count(), 1);
    EXPECT_EQ(q.msg(), kQueueArray);

    ostest::run_with_timeout([&] {
        n64os::mark_runtime_thread();
        // The queue holds one message and a2 = 0 asks not to block: the first send fills it, the
        // second finds it full and returns -1.
        for (std::int32_t expected : {0, -1}) {
            ctx.r[reg::a0] = recomp::sign_extend(kQueue);
            ctx.r[reg::a1] = recomp::sign_extend(0x80001234u);
            ctx.r[reg::a2] = 0;
            osSendMesg_recomp(rdram, &ctx);
            EXPECT_EQ(ctx.r[reg::v0], s64(expected));
        }
        // Likewise the first receive empties the queue and the second returns -1.
        for (std::int32_t expected : {0, -1}) {
            ctx.r[reg::a0] = recomp::sign_extend(kQueue);
            ctx.r[reg::a1] = recomp::sign_extend(kOut);
            ctx.r[reg::a2] = 0;
            osRecvMesg_recomp(rdram, &ctx);
            EXPECT_EQ(ctx.r[reg::v0], s64(expected));
        }
    });
    EXPECT_EQ(recomp::load_u32(rdram, kOut), 0x80001234u);
}

TEST(SdkTimeCalls, GetTimeReturnsTheCountInTwoSignExtendedHalves) {
    RegisterContext ctx;
    std::uint64_t before = n64os::os_time_now();
    osGetTime_recomp(nullptr, &ctx);
    std::uint64_t after = n64os::os_time_now();
    // arg_pair joins v0 as the high half and v1 as the low half; each register must hold its own
    // half sign-extended.
    EXPECT_EQ(ctx.r[reg::v0], s64(static_cast<std::int32_t>(recomp::arg_pair(&ctx, reg::v0) >> 32)));
    EXPECT_EQ(ctx.r[reg::v1], recomp::sign_extend(static_cast<std::uint32_t>(recomp::arg_pair(&ctx, reg::v0))));
    std::uint64_t count = recomp::arg_pair(&ctx, reg::v0);
    EXPECT_LE(before, count);
    EXPECT_LE(count, after);
}

// The 64-bit countdown needs an even register pair, so a1 is skipped and a2:a3 hold it, high word
// first.
TEST(SdkTimeCalls, SetTimerTakesTheCountdownFromA2A3AndTheRestFromTheStack) {
    std::uint8_t* rdram = ostest::shared_rdram();
    n64os::start_timer_thread(rdram);
    constexpr std::uint64_t kCountdown = 0x00000012'00000000ull;  // about 26 minutes: it never fires here
    RegisterContext ctx = test::context_with_stack(kCallerStack);
    ctx.r[reg::a0] = recomp::sign_extend(kTimer);
    ctx.r[reg::a1] = 0xDEADBEEF;  // not read
    ctx.r[reg::a2] = 0x12;
    ctx.r[reg::a3] = 0;
    // A nonzero v0 shows that the 0 expected below is written by the call.
    ctx.r[reg::v0] = 99;
    // Interval high and low words, then queue and message: 0x1 and 0x2 combine to 0x100000002.
    test::stage_words(rdram, kCallerStack + 0x10, {0x1, 0x2, kQueue, 0x600D});
    std::uint64_t before = n64os::cpu_count_since_boot();
    osSetTimer_recomp(rdram, &ctx);
    std::uint64_t after = n64os::cpu_count_since_boot();

    n64os::OSTimer t(rdram, kTimer);
    EXPECT_EQ(ctx.r[reg::v0], 0u);
    EXPECT_EQ(t.interval(), 0x1'00000002ull);
    // The record holds a deadline, the countdown added to the count at arming, so the counts read
    // around the call bound it.
    EXPECT_GE(t.value(), kCountdown + before);
    EXPECT_LE(t.value(), kCountdown + after);
    EXPECT_EQ(t.mq(), kQueue);
    EXPECT_EQ(t.msg(), 0x600Du);
    n64os::clear_all_timers();
}

TEST(SdkSmallCalls, VirtualToPhysicalClearsTheDirectMappedSegmentsOnly) {
    struct Case {
        std::uint32_t in, out;
    };
    // Addresses from 0x80000000 to 0xBFFFFFFF lose their top three bits, so 0xA4001000 gives
    // 0x04001000. The neighbours 0x7FFFFFFF and 0xC0000000 pin both ends of that range.
    for (Case c : {Case{0x80700000u, 0x00700000u}, Case{0xA4001000u, 0x04001000u}, Case{0xBFFFFFFFu, 0x1FFFFFFFu},
                   Case{0xC0000000u, 0xC0000000u}, Case{0x7FFFFFFFu, 0x7FFFFFFFu}, Case{0x00400000u, 0x00400000u}}) {
        RegisterContext ctx;
        ctx.r[reg::a0] = recomp::sign_extend(c.in);
        osVirtualToPhysical_recomp(nullptr, &ctx);
        EXPECT_EQ(ctx.r[reg::v0], std::uint64_t{c.out}) << std::hex << c.in;  // zero-extended
    }
}

TEST(SdkSmallCalls, StubsAnswerOneAndZeroAndInitializeChangesNothing) {
    RegisterContext ctx;
    ctx.r[reg::v0] = 5;
    osInitialize_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.r[reg::v0], 5u);
    os_stub_one_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.r[reg::v0], 1u);
    os_stub_zero_recomp(nullptr, &ctx);
    EXPECT_EQ(ctx.r[reg::v0], 0u);
}

}  // namespace sdk_threads_test
}  // namespace
