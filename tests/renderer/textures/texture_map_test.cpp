/*
 * Checks the table that maps texture hashes to slots, and the accounting of replacement images
 * attached to those slots. Textures are added under a hash and a frame, looked up with use, which
 * also moves them to the front of a recency order, and removed by evict, which walks that order
 * from the back. A slot holds a plain pointer to its replacement, so loaded images must stay alive
 * while a slot refers to them. The Residency tests follow the byte totals through that cycle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "opal/textures/replacement_residency.hpp"
#include "opal/textures/texture_map.hpp"

namespace {

using Opal::Texture;
using Opal::TextureMap;
using Opal::TextureUse;

std::unique_ptr<Texture> texture(std::uint32_t width, std::uint32_t height, std::uint64_t memorySize = 0,
                                 std::uint32_t mipLevels = 0) {
    auto t = std::make_unique<Texture>();
    t->width = width;
    t->height = height;
    t->memorySize = memorySize;
    t->mipLevels = mipLevels;
    return t;
}

// Returns the hashes in the order they were evicted, longest unused first, so comparisons with the
// result check the order too.
std::vector<std::uint64_t> evictAt(TextureMap& map, std::uint64_t frame) {
    std::vector<std::uint64_t> evicted;
    map.evict(frame, evicted);
    return evicted;
}

TEST(TextureMap, TexturesLiveAsLongIdleAsTheyWereInUseBetweenEightAndOneHundredTwentyEightFrames) {
    TextureMap map;
    TextureUse use;
    // The allowed idle time is the span from creation to last use, held between 8 and 128 frames.
    // Texture 1 has a span of 0 and goes at frame 8. Texture 2 has a span of 1000, capped at 128,
    // and goes at frame 1000 + 128 = 1128.
    map.add(1, 0, texture(8, 8));     // used once
    map.add(2, 0, texture(8, 8));     // used over 1,000 frames
    map.add(3, 0, texture(8, 8));     // used every frame
    for (std::uint64_t frame = 1; frame <= 1200; frame++) {
        map.use(3, frame, use);
        if (frame <= 1000) map.use(2, frame, use);
        std::vector<std::uint64_t> evicted = evictAt(map, frame);
        if (frame == 8) EXPECT_EQ(evicted, std::vector<std::uint64_t>{1});
        else if (frame == 1128) EXPECT_EQ(evicted, std::vector<std::uint64_t>{2});
        else EXPECT_TRUE(evicted.empty()) << "frame " << frame;
    }
    // Evicted textures are collected here across calls rather than destroyed by evict.
    EXPECT_EQ(map.evictedTextures.size(), 2u);
    EXPECT_FALSE(map.use(1, 1200, use));
}

TEST(TextureMap, TheWalkStopsAtTheFirstTextureUsedThisFrame) {
    TextureMap map;
    TextureUse use;
    map.add(1, 0, texture(4, 4));
    map.add(2, 0, texture(4, 4));
    map.add(3, 0, texture(4, 4));
    map.use(2, 50, use);  // most recent: 2, then 3, then 1
    // The order follows the calls, not the frame numbers: this use puts 3 in front although its
    // frame is older, hence the second use of 2.
    map.use(3, 10, use);
    map.use(2, 50, use);
    // Slot 1 (idle 50) goes, slot 3 (idle 40) too; slot 2 was used this frame and ends the walk.
    EXPECT_EQ(evictAt(map, 50), (std::vector<std::uint64_t>{1, 3}));
    // A texture added with an old creation frame sits in front of one used this frame: the walk
    // stops before reaching it.
    map.use(2, 100, use);
    // Idle for 90 frames with a span of 0, texture 4 is long overdue, yet it survives because the
    // walk meets texture 2 first.
    map.add(4, 10, texture(4, 4));
    EXPECT_TRUE(evictAt(map, 100).empty());
    EXPECT_TRUE(map.use(4, 101, use));
}

TEST(TextureMap, FreedSlotsAreReusedLastFirstAndKeepTheirVersions) {
    TextureMap map;
    map.add(1, 0, texture(4, 4));
    map.add(2, 0, texture(4, 4));
    EXPECT_EQ(evictAt(map, 8), (std::vector<std::uint64_t>{1, 2}));
    // Slots 0 and 1 were freed in that order, so the new texture takes slot 1. That slot has now
    // been filled twice, while the map's own version stands at 3 after three adds: the eviction
    // did not raise it.
    map.add(7, 8, texture(16, 2));
    EXPECT_EQ(map.hashToSlot.at(7), 1u);
    EXPECT_EQ(map.slotVersions[1], 2u);
    EXPECT_EQ(map.slotCount(), 2u);
    EXPECT_EQ(map.version, 3u);
    TextureUse use;
    ASSERT_TRUE(map.use(7, 9, use));
    // The third value is the mip count. This texture was made with 0 levels and reports 1.
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{16, 2, 1}));
}

TEST(TextureMap, LookupsReportReplacementsOnlyWhileEnabled) {
    TextureMap map;
    TextureUse use;
    // Odd starting values reveal which fields a failed lookup writes: slot and scale are reset,
    // the others keep what the caller had.
    use.dimensions = {5, 5, 5};
    use.replaced = true;
    use.scale = {9, 9};
    EXPECT_FALSE(map.use(42, 0, use));
    EXPECT_EQ(use.slot, 0u);
    EXPECT_EQ(use.scale, (std::array<float, 2>{1, 1}));
    EXPECT_TRUE(use.replaced);  // left as it was
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{5, 5, 5}));

    map.add(1, 0, texture(16, 8));
    auto image = texture(64, 16, 4096, 3);
    map.setReplacement(1, image.get(), true, true, false);
    ASSERT_TRUE(map.use(1, 1, use));
    EXPECT_TRUE(use.replaced);
    EXPECT_TRUE(use.hasMipmaps);
    EXPECT_TRUE(use.shiftHalf);
    EXPECT_TRUE(use.forceNearest);
    // Scale is replacement size over original size: 64 / 16 = 4 and 16 / 8 = 2.
    EXPECT_EQ(use.scale, (std::array<float, 2>{4, 2}));
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{64, 16, 3}));

    // Switching replacements off changes what lookups report, while the image stays attached to
    // its slot.
    map.replacementsEnabled = false;
    ASSERT_TRUE(map.use(1, 2, use));
    EXPECT_FALSE(use.replaced);
    EXPECT_EQ(use.dimensions, (std::array<float, 3>{16, 8, 1}));
    EXPECT_EQ(map.replacements[0], image.get());
}

// Residency: registered evictable images count in the total only, move to in-use with their first
// slot, and are freed over budget only once no slot uses them, least recently released first.
class Residency : public ::testing::Test {
protected:
    // The map takes ownership and returns a plain pointer, valid until the image is evicted. The
    // given byte count is what the budget sees, whatever the 8x8 size.
    Texture* load(const char* path, std::uint64_t bytes, bool evictable = true) {
        return map.replacementMap.addLoaded(texture(8, 8, bytes, 1), 0, path, evictable);
    }
    std::vector<std::string> evictOverBudget() {
        // Receives ownership of the evicted images, which are destroyed on return, so pointers to
        // them from load must not be used afterwards.
        std::vector<std::unique_ptr<Texture>> out;
        std::vector<std::string> forgotten;
        map.replacementMap.evictOverBudget(out, [&](std::uint32_t, const std::string& path) { forgotten.push_back(path); });
        EXPECT_EQ(out.size(), forgotten.size());
        return forgotten;
    }
    TextureMap map;
};

TEST_F(Residency, BelowTheBudgetNothingIsEvicted) {
    map.replacementMap.memoryBudget = 1000;
    load("a", 300);
    load("b", 300);
    EXPECT_TRUE(evictOverBudget().empty());
    EXPECT_EQ(map.replacementMap.totalBytes, 600u);
    EXPECT_EQ(map.replacementMap.inUseBytes, 0u);
}

TEST_F(Residency, AnImageUsedByTwoSlotsIsEvictableOnlyAfterBothReleasedIt) {
    Texture* shared = load("shared", 100);
    map.add(1, 0, texture(4, 4));
    map.add(2, 0, texture(4, 4));
    map.setReplacement(1, shared, false, false, true);
    map.setReplacement(2, shared, false, false, true);
    // Counted once, although two slots share the image.
    EXPECT_EQ(map.replacementMap.inUseBytes, 100u);
    map.replacementMap.memoryBudget = 0;
    EXPECT_TRUE(evictOverBudget().empty());

    // Slot 1 takes another image; slot 2 is evicted from the table.
    Texture* other = load("other", 50);
    map.setReplacement(1, other, false, false, true);
    EXPECT_TRUE(evictOverBudget().empty());
    TextureUse use;
    // Keeps texture 1 in the table. Without this use it would be evicted at frame 20 as well and
    // release "other".
    map.use(1, 20, use);
    evictAt(map, 20);
    EXPECT_EQ(map.replacementMap.inUseBytes, 50u);
    EXPECT_EQ(evictOverBudget(), std::vector<std::string>{"shared"});
    EXPECT_EQ(map.replacementMap.findLoaded(0, "shared"), nullptr);
    EXPECT_EQ(map.replacementMap.totalBytes, 50u);
}

TEST_F(Residency, TheImageReleasedLongestAgoGoesFirstAndPermanentImagesStay) {
    load("preloaded", 500, false);
    // Loading a permanent image adds nothing to the totals, so its bytes are reported here. They
    // count as in use from then on.
    map.replacementMap.addPermanentBytes(500);
    load("old", 100);
    load("new", 100);
    // The total is 500 + 100 + 100 = 700. Dropping "old" brings it to 600, which fits, so "new"
    // stays for now.
    map.replacementMap.memoryBudget = 650;
    EXPECT_EQ(evictOverBudget(), std::vector<std::string>{"old"});
    map.replacementMap.memoryBudget = 0;
    EXPECT_EQ(evictOverBudget(), std::vector<std::string>{"new"});
    EXPECT_NE(map.replacementMap.findLoaded(0, "preloaded"), nullptr);
    EXPECT_EQ(map.replacementMap.inUseBytes, 500u);
    EXPECT_EQ(map.replacementMap.totalBytes, 500u);
}

TEST_F(Residency, AFileRegisteredTwiceKeepsTheImageSlotsMayAlreadyUse) {
    Texture* first = load("a", 100);
    map.add(1, 0, texture(4, 4));
    map.setReplacement(1, first, false, false, true);
    // The second image is dropped and its 300 bytes are not counted. Replacing the first would
    // leave the slot pointing at a destroyed texture.
    EXPECT_EQ(load("a", 300), first);
    EXPECT_EQ(map.replacementMap.findLoaded(0, "a"), first);
    EXPECT_EQ(map.replacementMap.totalBytes, 100u);
    EXPECT_EQ(map.replacementMap.inUseBytes, 100u);
}

}  // namespace
