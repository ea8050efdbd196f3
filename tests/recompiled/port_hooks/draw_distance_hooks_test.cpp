// The draw-distance value filters, the enlarged model pool and its diagnostics log.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "port_hooks/draw_distance_hooks.hpp"
#include "port_hooks/game_hooks.hpp"
#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/shared_records.hpp"
#include "support/child_process.hpp"
#include "support/manual_clock.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace draw_distance_hooks_test {

using namespace zentorik::draw_distance;

// These match the factors used when no policy is installed, which the filter test checks at its
// end.
float g_object_factor = 1.0f, g_character_factor = 5.0f;

class DrawDistanceTest : public RdramTest {
protected:
    DrawDistanceTest() {
        // Tests change the factors, so both are put back before each one.
        g_object_factor = 1.0f;
        g_character_factor = 5.0f;
        zentorik::game_hooks::install_hook_policy({.object_distance_factor = [] { return g_object_factor; },
                                                   .character_lod_factor = [] { return g_character_factor; }});
        reset();
    }
    // The reset drops the pool address, which would otherwise point into a memory image that
    // belongs to a finished test.
    ~DrawDistanceTest() override {
        reset();
        zentorik::game_hooks::install_hook_policy({});
    }
    // Placing the heap may print to standard output; the text is captured and thrown away to keep
    // the test log readable.
    void place_heap(std::uint32_t vram) {
        ::testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, vram);
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(DrawDistanceTest, TheFiltersScaleByTheFactorsExceptObjectsThatKeepTheirDistance) {
    struct Case {
        float factor, distance;
        std::uint32_t flags;
        float expected;
    };
    // A factor of 1 has to return 0.1f bit for bit, and 5 * -0.0f has to keep its sign. Comparing
    // bits catches the lost sign, since 0.0f == -0.0f is true for floats.
    const Case cases[] = {
        {2.5f, 1000.0f, 0, 2500.0f},
        {2.5f, 1000.0f, 0x22, 2500.0f},  // either of the two limits the flags choose
        {2.5f, 1000.0f, kKeepDistance, 1000.0f},
        {1.0f, 0.1f, 0, 0.1f},
        {5.0f, -0.0f, 0, -0.0f},
    };
    for (const Case& c : cases) {
        g_object_factor = c.factor;
        const float scaled = scale_object_distance(c.distance, c.flags);
        EXPECT_EQ(recomp::float_bits(scaled), recomp::float_bits(c.expected)) << c.factor << " " << c.flags;
    }
    EXPECT_EQ(scale_character_lod(300.0f), 1500.0f);
    g_character_factor = 1.0f;
    EXPECT_EQ(scale_character_lod(300.0f), 300.0f);
    zentorik::game_hooks::install_hook_policy({});  // the settings' starting factors
    // Without a policy the object factor is 1, so 700 stays 700, and the character factor is 5, so
    // 300 becomes 1500.
    EXPECT_EQ(scale_object_distance(700.0f, 0), 700.0f);
    EXPECT_EQ(scale_character_lod(300.0f), 1500.0f);
}

TEST_F(DrawDistanceTest, ThePoolIsAllocatedOnceAndTheRelocationsFollowIt) {
    // Each relocation is a signed offset from a fixed base, and the base is added back here to get
    // a plain address. Without a pool the first one is 0x8010BCA0 - 0x80110000 = -0x4360; as an
    // unsigned number it wraps, and the sum still comes out right.
    const auto addresses = [] {
        return std::array<std::uint32_t, 3>{0x80110000u + static_cast<std::uint32_t>(element_array_relocation()),
                                            0x80140000u + static_cast<std::uint32_t>(first_table_relocation()),
                                            0x80140000u + static_cast<std::uint32_t>(second_table_relocation())};
    };
    using Areas = std::array<std::uint32_t, 3>;
    EXPECT_EQ(addresses(), (Areas{0x8010BCA0, 0x801414A0, 0x801418A0}));
    EXPECT_EQ(model_pool_base(), 0u);

    place_heap(0x81000000);
    recomp::store_u32(rdram, 0x81100000, 0xFFFFFFFF);  // whatever the heap held before
    allocate_model_pool(rdram);
    const std::uint32_t base = model_pool_base();
    ASSERT_NE(base, 0u);
    // Both tables live in the same allocation as the elements, so all three addresses move
    // together with the base.
    EXPECT_EQ(addresses(), (Areas{base, base + kFirstTableOffset, base + kSecondTableOffset}));
    // Reads one word in every 4 KiB of the pool, which must be zero even though the heap was not.
    for (std::uint32_t offset = 0; offset < kPoolBytes; offset += 0x1000) {
        ASSERT_EQ(recomp::load_u32(rdram, base + offset), 0u) << offset;
    }
    // A second call must keep the base, since addresses taken from the first one are still in use.
    allocate_model_pool(rdram);
    EXPECT_EQ(model_pool_base(), base);

    reset();
    EXPECT_EQ(model_pool_base(), 0u);
    // After a reset the relocations lead back to the game's own arrays.
    EXPECT_EQ(addresses(), (Areas{0x8010BCA0, 0x801414A0, 0x801418A0}));
}

TEST_F(DrawDistanceTest, OnlyTheElevenMatricesOfEachElementArePoolMatrices) {
    // With no pool the base is 0, and an address with the right offset must still be refused.
    EXPECT_FALSE(is_model_pool_address(0x80000000 + 96));  // no pool yet
    place_heap(0x81000000);
    allocate_model_pool(rdram);
    const std::uint32_t base = model_pool_base();
    struct Case {
        std::uint32_t offset;
        bool matrix;
    };
    // An element's eleven matrices start at offset 96 and are 64 bytes apart, so the last one
    // starts at 96 + 10 * 64 = 736 and 800 is already past it. Only an exact start counts, which
    // rules out 97. The tables after the last element are refused even at offset 96.
    const Case cases[] = {
        {96, true},
        {736, true},
        {2047 * kElementBytes + 96, true},
        {5 * kElementBytes + 160, true},
        {32, false},
        {97, false},
        {800, false},  // past the last matrix
        {kElementBytes + 95, false},
        {kFirstTableOffset, false},
        {kFirstTableOffset + 96, false},
        {kPoolBytes + 96, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_model_pool_address(base + c.offset), c.matrix) << c.offset;
    }
    // This address would fit the layout of an element just below the pool, so it checks the lower
    // bound. An unsigned difference from the base wraps to a huge number here and must not pass.
    EXPECT_FALSE(is_model_pool_address(base - kElementBytes + 96));
}

TEST_F(DrawDistanceTest, APoolTheHeapCannotServeEndsTheProcess) {
    // The threadsafe style runs the test binary again for the death test instead of continuing in
    // a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    place_heap(0x9FF00000);  // 1 MiB left in the window
    // 2048 elements of at least 800 bytes need more than 1.6 million bytes, and 1 MiB is
    // 1,048,576.
    EXPECT_DEATH(allocate_model_pool(rdram), "Unable to allocate the 2048-element model pool");
}

TEST_F(DrawDistanceTest, TheResetBarrierForgetsThePoolAndClosesTheCameraGate) {
    place_heap(0x81000000);
    allocate_model_pool(rdram);
    ASSERT_NE(model_pool_base(), 0u);
    // Static variables can be used by a lambda that captures nothing.
    static int gate_calls;
    static bool gate_allowed;
    static std::int64_t gate_stamp;
    // Statics keep their values when the test is repeated in one process, so they are set by hand.
    // True and -1 differ from the expected false and 0, which makes the gate call visible.
    gate_calls = 0;
    gate_allowed = true;
    gate_stamp = -1;
    zentorik::game_hooks::install_hook_policy({.set_camera_gate = [](bool allowed, std::int64_t stamp) {
        gate_calls++;
        gate_allowed = allowed;
        gate_stamp = stamp;
    }});
    zentorik::game_hooks::reset_port_state();
    EXPECT_EQ(model_pool_base(), 0u);
    EXPECT_EQ(element_array_relocation(), static_cast<std::int32_t>(0x8010BCA0u - 0x80110000u));
    EXPECT_EQ(gate_calls, 1);
    EXPECT_FALSE(gate_allowed);
    EXPECT_EQ(gate_stamp, 0);
}

// A file that cannot be opened gives an empty string, so the searches in it fail as ordinary test
// failures.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int count_of(const std::string& text, const std::string& word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        n++;
    }
    return n;
}

// Environment variables and the working directory belong to the whole process, so the body runs in
// a child and leaves the other tests alone.
TEST_F(DrawDistanceTest, TheDiagnosticsLogCountsFailuresAndThrottlesSnapshots) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("draw_distance_log_" + std::to_string(::getpid()));
    // The process id in the name keeps runs at the same time apart. The log is written to the
    // working directory, which the child moves here.
    std::filesystem::create_directories(folder);
    test::expect_in_child_process([&] {
        ::setenv("ZENTORIK_DRAW_DISTANCE_DIAGNOSTICS", "1", 1);
        std::filesystem::current_path(folder);
        test::ManualClockScope clock;
        g_object_factor = 2.0f;
        game::PlayState(rdram, game::kPlayState).set_stage(3);
        const game::GameObject object = game::GameObject::element(rdram, game::kGameObjects, 4);
        object.set_in_use(1);
        object.set_type(0x1A2);
        // With the eye at the origin, the position (3, 4, 0) gives the round distance of 5.0 that
        // the snapshot line is checked for.
        object.set_pos(0, 3.0f);
        object.set_pos(1, 4.0f);
        recomp::store_u16(rdram, game::kDrawPoolCounter, 2048);

        // The first 1000 failures are logged one by one. After that 1001 to 1099 stay silent and
        // 1100 is the next line, which makes 1001 lines.
        for (int i = 0; i < 1100; i++) {
            log_allocation_failure(rdram, object.address(), -1);
        }
        log_allocation_failure(rdram, object.address(), 0);            // a success
        log_allocation_failure(rdram, object.address() + 0x10, -1);    // not an object slot
        log_allocation_failure(rdram, game::kGameObjects + 0x10000, -1);  // past the table

        log_pool_snapshot(rdram);
        // One millisecond short of a second, so the next snapshot is dropped.
        clock.clock().advance_by(std::chrono::milliseconds(999));
        log_pool_snapshot(rdram);  // same stage and factor within a second
        game::PlayState(rdram, game::kPlayState).set_stage(4);
        log_pool_snapshot(rdram);  // a new stage at once
        // The full second is counted from the last snapshot written, the one for stage 4.
        clock.clock().advance_by(std::chrono::milliseconds(1000));
        log_pool_snapshot(rdram);

        // The log is read while the child is still running, so the lines must have reached the
        // file by now and cannot wait for the process to exit.
        const std::string log = read_file("zentorik-draw-distance.log");
        EXPECT_EQ(count_of(log, "ALLOC_FAIL"), 1001);  // 1..1000, then 1100
        EXPECT_NE(log.find("ALLOC_FAIL count=1000 stage=3 factor=2.00 pool=2048\n"), std::string::npos);
        EXPECT_EQ(log.find("ALLOC_FAIL count=1001 "), std::string::npos);
        EXPECT_NE(log.find("ALLOC_FAIL count=1100 "), std::string::npos);
        // The three are the first call, the change of stage and the one after a full second.
        EXPECT_EQ(count_of(log, "SNAP "), 3);
        // The header is followed by a line for the object in slot 4, the only one in use. Its type
        // is printed in hexadecimal, and fields the test never set show as zero.
        EXPECT_NE(log.find("SNAP stage=4 factor=2.00 pool=2048 capacity=2048 pause=0 override=0 eye=0.0,0.0,0.0 "
                           "player=0.0,0.0,0.0\nA 4 type=01A2 state=0 flags=00000000 model=0 parts=0+0 "
                           "callback=00000000 pos=3.0,4.0,0.0 distance=5.0 cached=0.0 "
                           "vars=00000000,00000000,00000000,00000000\n"),
                  std::string::npos);
    });
    // The parent cleans up after the child has finished; its own working directory never changed.
    std::filesystem::remove_all(folder);
}

}  // namespace draw_distance_hooks_test
}  // namespace
