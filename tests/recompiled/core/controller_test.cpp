/*
 * Drives the game's controller thread with fake pads and checks the input records it fills. A test
 * sets the fake ports, calls the set-up function, then queues message records followed by a stop
 * record and runs the thread function as a plain call that returns at the stop. The pad values
 * reach the thread through installed callbacks that read the global port table. Set-up has to come
 * before any run, because it creates the queue and writes the record that announces a completed
 * read.
 */
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "core/scheduler_messages.hpp"
#include "n64os/callbacks.hpp"
#include "n64os/messages.hpp"
#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/core_records.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

using game::ControllerState;
using game::PlayerInput;

namespace {

// The front-end's controllers as the tests set them.
struct FakePort {
    bool present = false;
    std::uint16_t buttons = 0;
    float x = 0.0f;
    float y = 0.0f;
};
std::array<FakePort, 4> g_ports;

n64os::PortDescription describe(int port) {
    return g_ports[static_cast<std::size_t>(port)].present ? n64os::PortDescription{1, 0} : n64os::PortDescription{0, 0};
}
// An absent port returns false and leaves the three outputs unwritten, so a caller may use them
// only after true.
bool fetch(int port, std::uint16_t* buttons, float* x, float* y) {
    const FakePort& p = g_ports[static_cast<std::size_t>(port)];
    if (!p.present) {
        return false;
    }
    *buttons = p.buttons;
    *x = p.x;
    *y = p.y;
    return true;
}

class ControllerThreadTest : public RdramTest {
protected:
    static constexpr std::uint32_t kSiQueue = 0x800E3FA8, kSiArray = 0x80100000;
    static constexpr std::uint32_t kStopRecord = 0x80100100;

    ControllerThreadTest() {
        // Host messages outlive a test, so they are dropped both here and in the destructor; a
        // leftover one could otherwise reach the next test's queue.
        n64os::discard_host_messages();
        g_ports = {};
        n64os::ControllerCallbacks callbacks;
        callbacks.fetch_pad_state = fetch;
        callbacks.describe_port = describe;
        n64os::install_input_callbacks(callbacks);
        recomp::store_u16(rdram, kStopRecord, game::message_type::kStopController);
    }
    ~ControllerThreadTest() override {
        n64os::install_input_callbacks({});
        n64os::discard_host_messages();
    }

    std::int32_t set_up() {
        // The call has eight word arguments. Four travel in registers and four on the stack above
        // the registers' home slots, which makes 8 * 4 = 0x20 bytes.
        recomp::StackFrame frame(&ctx, 0x20);
        return recomp::call<std::int32_t>(rdram, &ctx, func_80001C38, kSiQueue, kSiArray, 8, 0x800F3970u,
                                          game::kControllerState.address, game::kPlayerInputs.address, 1u, 1u);
    }
    // Runs the controller thread over the given messages and a stop message.
    void run_thread(std::vector<std::uint32_t> messages) {
        // The stop record goes last, so the thread handles the given messages first and then
        // returns. Without it the call would go on waiting for a message. The queue has 8 slots,
        // so at most seven messages fit in front of it.
        messages.push_back(kStopRecord);
        for (std::uint32_t m : messages) {
            // A failed ASSERT leaves only this helper, before the thread runs; the calling test
            // carries on.
            ASSERT_TRUE(n64os::deliver_message(rdram, kSiQueue, m, false, false));
        }
        recomp::call(rdram, &ctx, func_800016D0, game::kControllerState.address);
    }
    // Delivers the read-completed record directly, without a retrace to start the read. Set-up
    // gives that record its type, so this works only after set_up().
    void read() { run_thread({0x800EDDB0}); }
    PlayerInput input(std::uint32_t port) const { return PlayerInput::element(rdram, game::kPlayerInputs, port); }

    RegisterContext ctx = test::context_with_stack(kTestStackTop);
    ControllerState cs{rdram, game::kControllerState};
};

TEST_F(ControllerThreadTest, SetUpWithControllersOnPortsZeroAndTwo) {
    g_ports[0].present = true;
    g_ports[2].present = true;
    // Puts a wrong value into the mapping of an empty port, to show that the reset covers ports
    // without a controller too.
    input(1).set_action(3, 9);
    EXPECT_EQ(set_up(), 0);
    EXPECT_EQ(cs.found(), 2);
    EXPECT_EQ((std::vector<int>{cs.ports(0), cs.ports(1), cs.ports(2), cs.ports(3)}), (std::vector<int>{0, 2, 4, 4}));
    EXPECT_EQ((std::vector<int>{input(0).unusable(), input(1).unusable(), input(2).unusable(), input(3).unusable(),
                                input(4).unusable()}),
              (std::vector<int>{0, 1, 0, 1, 1}));
    EXPECT_EQ(input(1).action(3), 3);  // every port's mapping is reset
    EXPECT_EQ(cs.pak_result(0), 1);
    EXPECT_EQ(cs.pak_result(1), 0);  // only answering ports run the pak set-up
    EXPECT_EQ(cs.inputs(), game::kPlayerInputs);
    EXPECT_EQ(cs.queue(), kSiQueue);
    EXPECT_EQ(cs.kept_word(), 0x800F3970u);
    EXPECT_EQ(cs.unknown_0x1D0(), 10);
    EXPECT_EQ(cs.unknown_0x1F4(), 1);
    EXPECT_EQ(cs.unknown_0x1F5(), 0);
    EXPECT_EQ(recomp::load_u16(rdram, 0x800EDDB0), 9);
    EXPECT_EQ(n64os::OSMesgQueue(rdram, kSiQueue).msg_count(), 8);

    read();  // characters 2 and 3 use the stand-in record
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3940), game::kPlayerInputs + 0x48);
    // The table is indexed by character, not by port: character 1 gets port 2, whose record starts
    // 2 * 0x110 bytes into the array.
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3944), game::kPlayerInputs + 2 * 0x110 + 0x48);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3948), game::kPlayerInputs + 4 * 0x110 + 0x48);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F394C), game::kPlayerInputs + 4 * 0x110 + 0x48);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).input_ready(), 1);
    EXPECT_EQ(cs.read_done(), 1u);
}

TEST_F(ControllerThreadTest, NoControllerGivesMinusOne) {
    EXPECT_EQ(set_up(), -1);
    EXPECT_EQ(cs.found(), 0);
    EXPECT_EQ(recomp::load_u8(rdram, 0x800EEFB8), 0);  // no EEPROM in this runtime state
}

TEST_F(ControllerThreadTest, HoldCountersLocksAndSharedActions) {
    g_ports[0].present = true;
    set_up();
    const PlayerInput r = input(0);
    r.set_lock(4, 1);
    r.set_action(6, 5);  // bits 5 and 6 both drive action 5
    std::vector<std::array<int, 2>> button0;
    std::vector<std::array<int, 2>> locked;
    std::vector<int> shared;
    // 0x0011 holds bits 0 and 4, 0x0031 adds bit 5, and 0x0051 has bit 6 in place of bit 5. The
    // two empty reads show the release and the read after it.
    const std::uint16_t script[] = {0x0011, 0x0031, 0x0051, 0x0000, 0x0000};
    for (std::uint16_t buttons : script) {
        g_ports[0].buttons = buttons;
        read();
        button0.push_back({r.hold(0), r.last_hold(0)});
        locked.push_back({r.hold(4), r.last_hold(4)});
        shared.push_back(r.hold(5));
    }
    // A release moves the count into the last-hold value for a single read: three reads held give
    // {0, 3}, and the next read gives {0, 0}.
    EXPECT_EQ(button0, (std::vector<std::array<int, 2>>{{1, 0}, {2, 0}, {3, 0}, {0, 3}, {0, 0}}));
    // Bit 4 is down for the first three reads, yet a locked action neither counts nor leaves a
    // last-hold value.
    EXPECT_EQ(locked, (std::vector<std::array<int, 2>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    // Bit 6 comes after bit 5: with bit 5 held and bit 6 released the action does not count.
    EXPECT_EQ(shared, (std::vector<int>{0, 0, 1, 0, 0}));
    EXPECT_EQ(r.buttons(), 0);
    EXPECT_EQ(r.unusable(), 0);
}

TEST_F(ControllerThreadTest, PressedButtonsAndStickCounters) {
    g_ports[0].present = true;
    set_up();
    const PlayerInput r = input(0);
    g_ports[0].buttons = 0x0003;
    g_ports[0].x = 1.0f;
    read();
    EXPECT_EQ(r.pressed(), 0x0003);
    EXPECT_EQ(r.stick_x(), 82);
    EXPECT_EQ(r.x_counter(), 1);
    g_ports[0].buttons = 0x0006;
    read();
    // Only newly pressed bits appear: going from 0x0003 to 0x0006 leaves 0x0004, since bit 1 was
    // already down.
    EXPECT_EQ(r.pressed(), 0x0004);
    EXPECT_EQ(r.prev_stick_x(), 82);
    EXPECT_EQ(r.x_counter(), 2);

    g_ports[0].x = -1.0f;  // straight across: -1 at once
    g_ports[0].y = -1.0f;
    read();
    EXPECT_EQ(r.x_counter(), -1);
    EXPECT_EQ(r.y_counter(), -1);
    read();
    EXPECT_EQ(r.x_counter(), -2);
    g_ports[0].x = 0.2f;
    read();
    // A fifth of full deflection counts as centred and resets the x counter, while y is still held
    // and goes on to -3. The axes count independently.
    EXPECT_EQ(r.x_counter(), 0);
    EXPECT_EQ(r.y_counter(), -3);
}

TEST_F(ControllerThreadTest, RetraceStartsOneReadAndSaveMessageModeOnlySignalsReady) {
    g_ports[0].present = true;
    set_up();
    constexpr std::uint32_t kRetraceRecord = 0x80100200;
    recomp::store_u16(rdram, kRetraceRecord, game::message_type::kRetrace);
    // The second retrace arrives while the first one's read is still pending, so it starts no
    // other. The completion is not handled in this run, so the input is not yet ready.
    run_thread({kRetraceRecord, kRetraceRecord});
    EXPECT_EQ(cs.read_pending(), 1u);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).input_ready(), 0);

    cs.set_read_pending(0);
    n64os::discard_host_messages();
    // Creating the queue again empties it; a completion left over from the first half could
    // otherwise set the ready flag that is checked below.
    recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, kSiQueue, kSiArray, 8);  // drop the read's message
    game::GameState(rdram, game::kGameState).set_current_mode(game::GameState::kSaveMessageMode);
    run_thread({kRetraceRecord});
    EXPECT_EQ(cs.read_pending(), 0u);
    EXPECT_EQ(game::GameState(rdram, game::kGameState).input_ready(), 1);
    EXPECT_EQ(recomp::load_u32(rdram, 0x800F3940), game::kPlayerInputs + 0x48);
}

// A host that hands the thread two retraces before the game loop's next pass must not count a
// press twice: the pass would see 2 and never the 1 of a new press.
TEST_F(ControllerThreadTest, ARetraceStartsNoReadUntilTheGameLoopHasTakenTheLastOne) {
    g_ports[0].present = true;
    set_up();
    constexpr std::uint32_t kRetraceRecord = 0x80100200;
    recomp::store_u16(rdram, kRetraceRecord, game::message_type::kRetrace);
    const game::GameState state(rdram, game::kGameState);
    // A retrace and the completion of the read it starts; what the read posted is dropped.
    const auto retrace_and_read = [&] {
        // The hand-delivered completion stands for the one the started read posts. That real one
        // has to be dropped afterwards, or the next run would process the same read twice and
        // count the button again.
        run_thread({kRetraceRecord, 0x800EDDB0});
        n64os::discard_host_messages();
        recomp::call(rdram, &ctx, osCreateMesgQueue_recomp, kSiQueue, kSiArray, 8);
    };
    g_ports[0].buttons = 0x8000;  // A, action 15
    retrace_and_read();
    ASSERT_EQ(input(0).hold(15), 1);
    ASSERT_EQ(state.input_ready(), 1);

    // The ready flag is still 1 from the read before, and that alone holds the new read back;
    // nothing is pending at this point.
    run_thread({kRetraceRecord});
    EXPECT_EQ(cs.read_pending(), 0u) << "a read started before the loop took the last";

    state.set_input_ready(0);  // the loop's pass takes the read
    run_thread({kRetraceRecord});
    EXPECT_EQ(cs.read_pending(), 1u);
}

}  // namespace
