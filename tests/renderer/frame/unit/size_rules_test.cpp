// The size rules of uploads, render targets and temporary textures, RAM snapshots and the
// tracking of CPU changes to framebuffer RAM.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "opal/buffer_uploader.hpp"
#include "opal/framebuffer_manager.hpp"
#include "opal/render_target.hpp"
#include "opal/temporary_textures.hpp"
#include "opal/n64_memory.hpp"

using namespace Opal;

// Pins down the sizing arithmetic with hand-worked numbers, then the bookkeeping of render
// targets, RAM copies and framebuffer hashes, without a render device. The scaling tests share one
// path: makeScaledWidthEven corrects a scale in place and computeScaledSize turns that scale into
// a size. The later tests build state step by step on one manager or snapshot, so their calls
// depend on order: a copy must be appended before it is found, and hashes must be stored before a
// change can show against them.
TEST(SizeRules, ScaledSizesRoundClampAndMisalign) {
    struct Case {
        std::uint32_t width, height;
        std::array<float, 2> scale;
        ScaledSize expected;
    };
    // Expected values are width, height and misalignment, the last measured against the width the
    // vertical scale would give. For 3.0 by 2.0 that is 320 * 2 = 640: |960 - 640| / 2 = 160, a
    // multiple of 2, hence 0.
    const Case cases[] = {
        {320, 240, {3.0f, 2.0f}, {960, 480, 0}},
        {320, 240, {2.5f, 2.0f}, {800, 480, 0}},
        {320, 240, {1.0f, 1.0f}, {320, 240, 0}},
        // |800 - 960| / 2 = 80 and (3 - 80 mod 3) mod 3 = 1.
        {320, 240, {2.5f, 3.0f}, {800, 720, 1}},
        {0, 240, {2.0f, 2.0f}, {1, 480, 0}},          // clamped up to 1
        {20000, 10, {1.0f, 1.0f}, {16384, 10, 0}},    // clamped down to 16384
        {3, 3, {0.5f, 0.5f}, {2, 2, 0}},              // 1.5 rounds half away from zero
    };
    for (const Case& c : cases) {
        const ScaledSize s = computeScaledSize(c.width, c.height, c.scale);
        EXPECT_EQ(s.width, c.expected.width) << c.width << "x" << c.height;
        EXPECT_EQ(s.height, c.expected.height) << c.width << "x" << c.height;
        EXPECT_EQ(s.misalignment, c.expected.misalignment) << c.width << "x" << c.height;
    }
}

TEST(SizeRules, ScaledWidthIsMadeEven) {
    std::array<float, 2> scale = {2.5f, 2.0f};
    makeScaledWidthEven(321, scale);  // 802.5 rounds to 803, made 804
    EXPECT_FLOAT_EQ(scale[0], 804.0f / 321.0f);
    // The correction is written back into scale[0], so a later size computation lands on 804 by
    // itself instead of repeating the rounding to 803.
    EXPECT_EQ(computeScaledSize(321, 1, scale).width, 804u);
    std::array<float, 2> even = {2.0f, 2.0f};
    makeScaledWidthEven(320, even);
    EXPECT_FLOAT_EQ(even[0], 2.0f);
}

TEST(SizeRules, StagedBuffersGrowByHalfInStepsOf256) {
    EXPECT_EQ(stagedBufferCapacity(0), 256u);
    EXPECT_EQ(stagedBufferCapacity(100), 256u);
    EXPECT_EQ(stagedBufferCapacity(200), 512u);  // 300 rounded up
    // 1024 and its half make 1536, already six steps of 256, so no rounding is added.
    EXPECT_EQ(stagedBufferCapacity(1024), 1536u);
}

TEST(SizeRules, TemporaryTexturesRoundTo32) {
    EXPECT_EQ(roundTemporarySize(237), 256);
    EXPECT_EQ(roundTemporarySize(320), 320);
    EXPECT_EQ(roundTemporarySize(1), 32);
    EXPECT_EQ(roundTemporarySize(33), 64);
}

TEST(SizeRules, RenderTargetKeysDifferByUsage) {
    RenderTargetManager manager;
    RenderTarget& colour = manager.get({0x1000, 320, 2, 1});
    EXPECT_EQ(&manager.get({0x1000, 320, 2, 1}), &colour);
    RenderTarget& depth = manager.get({0x1000, 320, 2, 2});
    EXPECT_NE(&depth, &colour);
    EXPECT_TRUE(colour.isEmpty());
    // A zero width is enough to make a key null, even with a nonzero address.
    EXPECT_TRUE((RenderTargetKey{0x1000, 0, 2, 1}).isNull());

    RenderTarget elsewhere(0x2000, 1, {}, false);
    // The manager hands back this very object, so it holds a pointer it does not own; the override
    // has to be removed before elsewhere goes away.
    manager.setOverride({0x1000, 320, 2, 1}, &elsewhere);
    EXPECT_EQ(&manager.get({0x1000, 320, 2, 1}), &elsewhere);
    // The extra true looks past the override to the target stored under the key, which the
    // override hides but does not replace.
    EXPECT_EQ(&manager.get({0x1000, 320, 2, 1}, true), &colour);
    manager.removeOverride({0x1000, 320, 2, 1});
    EXPECT_EQ(&manager.get({0x1000, 320, 2, 1}), &colour);
}

TEST(RamSnapshots, FindTakesTheNewestCopyAtOrBeforeTheTag) {
    std::vector<std::uint8_t> ram(64, 0);
    for (std::uint32_t a = 0; a < 64; ++a) Opal::n64::writeU8(ram.data(), a, std::uint8_t(a));
    RdramWindow window{ram.data(), ram.size()};
    RamSnapshot snapshot;
    // Arguments are tag, start address, window and length. The three copies share a start address
    // and differ in length, so the length tells which one find chose: tag 5 falls between 3 and 7
    // and gets the 4-byte copy.
    snapshot.append(3, 0x10, window, 4);
    snapshot.append(7, 0x10, window, 8);
    snapshot.append(9, 0x10, window, 2);
    ASSERT_NE(snapshot.find(7, 0x10), nullptr);
    EXPECT_EQ(snapshot.find(7, 0x10)->length, 8u);
    EXPECT_EQ(snapshot.find(5, 0x10)->length, 4u);
    EXPECT_EQ(snapshot.find(2, 0x10), nullptr);
    // 0x14 lies inside the 8 bytes copied from 0x10 at tag 7, but a copy is found by its start
    // address alone.
    EXPECT_EQ(snapshot.find(9, 0x14), nullptr);
    // Stored in the console's byte order.
    const std::uint8_t* bytes = snapshot.data(*snapshot.find(7, 0x10));
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0x10 + i);
}

TEST(RamSnapshots, BytesOutsideTheWindowAreZero) {
    std::vector<std::uint8_t> ram(16, 0xAB);
    RdramWindow window{ram.data(), ram.size()};
    RamSnapshot snapshot;
    snapshot.append(0, 12, window, 12);  // 4 bytes inside, 8 past the end
    const std::uint8_t* bytes = snapshot.data(*snapshot.find(0, 12));
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 12),
              (std::vector<std::uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 0, 0, 0, 0, 0, 0, 0, 0}));
    snapshot.append(0, 1000, window, 4);  // wholly outside
    // The copy wholly outside still takes its full length in the snapshot: 12 + 4 = 16 bytes.
    EXPECT_EQ(snapshot.used(), 16u);
}

TEST(FramebufferChanges, OnlyFramebuffersInUseAreRehashed) {
    std::vector<std::uint8_t> ram(0x1000, 0);
    RdramWindow window{ram.data(), ram.size()};
    FramebufferManager manager;
    Framebuffer& used = manager.getOrCreate(0x100, 2, 8, 4);
    used.trackedBytes = 64;
    Framebuffer& idle = manager.getOrCreate(0x800, 2, 8, 4);
    idle.trackedBytes = 64;
    std::vector<Framebuffer*> changed;
    manager.collectChangedRegions(window, changed, true);  // both hashes stored
    EXPECT_EQ(changed.size(), 2u);
    // The call replaces the contents of changed, so the two entries from the first pass are gone
    // and an unchanged RAM leaves it empty.
    manager.collectChangedRegions(window, changed, false);
    EXPECT_TRUE(changed.empty());

    ram[0x104] = 1;
    ram[0x804] = 1;
    // The reset has to come before getOrCreate, whose call marks the framebuffer as in use again.
    // checkRegionChanges then takes the write at 0x104 into the stored hash of 0x100, while the
    // write at 0x804 still differs from the old hash of 0x800 and is reported.
    manager.resetTrackedRegions();
    manager.getOrCreate(0x100, 2, 8, 4);  // used again
    manager.checkRegionChanges(window);   // the idle one keeps its old hash
    manager.collectChangedRegions(window, changed, false);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]->address, 0x800u);

    // An address without a framebuffer, here 0x1234, is passed over. The pointer in changed
    // belonged to 0x800 and must not be used from here on.
    manager.removeFramebuffers({0x800, 0x1234});
    EXPECT_EQ(manager.findFramebuffer(0x800), nullptr);
    EXPECT_NE(manager.findFramebuffer(0x100), nullptr);
}
