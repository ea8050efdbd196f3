// The tiles' texture resolution and the raster draws' texture sets, on the recording back end with
// faked device capabilities: the indexed array (growth, per-index rewrites, replacements) and the
// per-draw sets a device without a large enough array falls back to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "opal/framebuffer_manager.hpp"
#include "opal/texture_resolution.hpp"
#include "support/recording_render_device.hpp"

using namespace Opal;

namespace {

// Drives RasterTextureBindings through a frame's steps and reads the outcome from the tile bytes
// and from the device's call log. A test fills a snapshot of the texture cache, lets resolve write
// an index, scales and flags into the GPU tiles, then calls writeDescriptors, which turns the
// snapshot into descriptor writes. With the indexed array a tile's index points into one large
// array; without it, the index is a slot in a small set chosen for each draw. The fixture's
// helpers share the log, and writes() empties it, so exact entries must be counted first.
RasterGPUTile tileOf(const GPUTile& g) {
    RasterGPUTile t;
    // The GPU tile is kept as raw bytes, so its fields are read by copying them into the typed
    // struct rather than by casting the pointer.
    std::memcpy(&t, g.bytes.data(), sizeof(t));
    return t;
}

DrawCallTile validTile(std::uint64_t hash) {
    DrawCallTile t;
    t.tmemHash = hash;
    t.valid = true;
    return t;
}

class TextureResolution : public testing::Test {
protected:
    // Declared before the textures made from it, so it is destroyed after them.
    test::RecordingRenderDevice device;
    std::vector<std::unique_ptr<rhi::RenderTexture>> owned;
    rhi::RenderTexture* empty = nullptr;

    TextureResolution() { empty = make("empty"); }

    rhi::RenderTexture* make(const std::string& name) {
        owned.push_back(device.create_texture(rhi::TextureDescription::Texture2D(4, 4, 1, rhi::PixelFormat::R8G8B8A8_UNORM)));
        // The name ends up in the logged set_texture calls, which is how a test tells which
        // texture went to which index.
        owned.back()->set_name(name);
        return owned.back().get();
    }

    // A cache list of count textures named "t<i>", each at version 1.
    void fill(RasterTextureBindings& b, std::uint32_t count, std::uint32_t listVersion) {
        // A later beginSnapshot returns the same contents for further edits, so tests call fill
        // first and then change single entries.
        TextureSnapshot& s = b.beginSnapshot();
        while (cacheTextures.size() < count) cacheTextures.push_back(make("t" + std::to_string(cacheTextures.size())));
        // Versions go back to 1 on each fill; a test that raised one earlier must raise it again,
        // or that index would no longer match what was last written.
        s.versions.assign(count, 1);
        s.textures.assign(cacheTextures.begin(), cacheTextures.begin() + count);
        s.replacements.assign(count, nullptr);
        s.freeSlots.clear();
        s.textureCount = count;
        s.listVersion = listVersion;
    }

    // Returns the number of matching writes and then clears the whole log, not just the entries
    // counted.
    std::size_t writes(const std::string& what = "") {
        const std::size_t n = device.count("descriptorSet.set_texture" + what);
        std::lock_guard lock(device.callsMutex);
        device.calls.clear();
        return n;
    }

    // Only grows, so an index keeps the same texture from one fill to the next and a change shows
    // through its version or replacement alone.
    std::vector<rhi::RenderTexture*> cacheTextures;
};

// Finds every hash at slot hash - 100 with the given flags.
TextureLookup lookupAt(bool replaced, bool mips, bool a, bool b) {
    // Captures by value, because the lookup runs after lookupAt has returned and its parameters
    // are gone.
    return [=](std::uint64_t hash, TextureUse& r) {
        r.slot = static_cast<std::uint32_t>(hash - 100);
        r.scale = {2.0f, 0.5f};
        r.dimensions = {8.0f, 4.0f, 1.0f};
        r.replaced = replaced;
        r.hasMipmaps = mips;
        r.shiftHalf = a;
        r.forceNearest = b;
        return true;
    };
}

}  // namespace

TEST(TextureBindingChoice, FollowsIndexingAndThePerStageLimit) {
    struct Case {
        bool indexing;
        std::uint32_t limit;
        bool indexed;
    };
    const std::uint32_t needed = 2 * kRasterTextureCapacity + kRasterOtherSampledTextures;
    // A limit of 0 counts as no limit when indexing is available. Otherwise the limit must reach
    // needed exactly; one less falls back to the per-draw sets, and without indexing no limit
    // helps.
    for (const Case& c : {Case{false, 0, false}, Case{false, 1000000, false}, Case{true, 0, true},
                          Case{true, needed, true}, Case{true, needed - 1, false}, Case{true, 128, false}}) {
        rhi::DeviceCapabilities caps;
        caps.descriptorIndexing = c.indexing;
        caps.maxSampledTexturesPerStage = c.limit;
        EXPECT_EQ(rasterTexturesIndexed(caps), c.indexed) << c.indexing << " " << c.limit;
    }
    // The capacity is count + 1 grown by half, rounded down and capped at 8192: 100 gives 101 *
    // 1.5 = 151.5, so 151, while 6000 would give 9001 and is capped.
    for (const auto& [count, capacity] : {std::pair{0u, 1u}, {1u, 3u}, {100u, 151u}, {151u, 228u}, {6000u, 8192u}}) {
        EXPECT_EQ(textureArrayCapacity(count), capacity) << count;
    }
}

TEST_F(TextureResolution, TheArrayGrowsByHalfAndRewritesOnlyChangedIndices) {
    RasterTextureBindings b(device, true, empty);
    fill(b, 100, 7);
    // The list of draws is empty because the array serves every draw at once; only the 100 filled
    // indices are written, not the whole capacity of 151.
    b.writeDescriptors({});
    EXPECT_EQ(b.arrayCapacity(), 151u);
    EXPECT_EQ(writes(), 100u);

    fill(b, 100, 7);  // same list version: nothing is written
    b.writeDescriptors({});
    EXPECT_EQ(writes(), 0u);

    fill(b, 100, 8);  // one index changed
    TextureSnapshot& s = b.beginSnapshot();
    s.versions[42] = 2;
    b.writeDescriptors({});
    EXPECT_EQ(writes(), 1u);

    fill(b, 150, 9);  // still fits: only the new ones
    // Repeats the version already written for index 42, so that only indices 100 to 149 are new.
    // 150 + 1 = 151 still fits the array exactly.
    b.beginSnapshot().versions[42] = 2;
    b.writeDescriptors({});
    EXPECT_EQ(b.arrayCapacity(), 151u);
    EXPECT_EQ(writes(), 50u);

    fill(b, 151, 10);  // count + 1 no longer fits: recreated and written whole
    b.writeDescriptors({});
    EXPECT_EQ(b.arrayCapacity(), 228u);
    EXPECT_EQ(writes(), 151u);
}

TEST_F(TextureResolution, TheArrayPrefersTheReplacementWhileReplacementsAreEnabled) {
    RasterTextureBindings b(device, true, empty);
    rhi::RenderTexture* replacement = make("replacement");
    fill(b, 4, 1);
    b.beginSnapshot().replacements[2] = replacement;
    b.writeDescriptors({});
    EXPECT_EQ(writes(" 2 replacement"), 1u);

    // The list version stays at 1, so it is the switch of replacementsEnabled alone that forces
    // all four indices to be written.
    fill(b, 4, 1);
    TextureSnapshot& s = b.beginSnapshot();
    s.replacements[2] = replacement;
    s.replacementsEnabled = false;  // the toggle rewrites every index, with the game's texture
    b.writeDescriptors({});
    EXPECT_EQ(device.count("descriptorSet.set_texture 2 t2"), 1u);
    EXPECT_EQ(writes(), 4u);
}

TEST_F(TextureResolution, CacheTilesGetTheLookupsIndexScaleAndFlags) {
    struct Case {
        bool replaced, mips, a, b, raw;
        std::uint32_t flags;
    };
    // Flags depend on more than one input. Without a replacement, mips, a and b are ignored and
    // raw gives 0x08; with one, raw is dropped, mips and a add 0x10 and 0x20, and forceNearest
    // gives 0x40 in place of 0x02.
    for (const Case& c : {Case{false, true, true, true, false, 0x00}, Case{false, false, false, false, true, 0x08},
                          Case{true, false, false, false, true, 0x02}, Case{true, true, true, false, false, 0x32},
                          Case{true, false, false, true, false, 0x40}}) {
        RasterTextureBindings b(device, true, empty);
        fill(b, 8, 1);
        DrawCallTile tile = validTile(103);
        tile.rawTMEM = c.raw;
        GPUTile g;
        RasterGPUTile before;
        // Starting with all the low bits set shows that stale flags are cleared, not merely added
        // to.
        before.flags = 0x180u | 0x7Fu;  // bits above 6 are kept, bits 0 to 6 rewritten
        std::memcpy(g.bytes.data(), &before, sizeof(before));
        b.resolve(&tile, 1, &g, nullptr, lookupAt(c.replaced, c.mips, c.a, c.b));
        const RasterGPUTile t = tileOf(g);
        EXPECT_EQ(t.flags, 0x180u | c.flags) << c.replaced << c.mips << c.a << c.b << c.raw;
        EXPECT_EQ(t.textureIndex, 3u);
        EXPECT_EQ(t.tcScale[0], 2.0f);
        EXPECT_EQ(t.ulScale[1], 0.5f);
        EXPECT_EQ(t.textureDimensions[0], 8.0f);
        // All bits set, so the mask leaves texel coordinates as they are.
        EXPECT_EQ(t.texelMask[0], -1);
    }
}

TEST_F(TextureResolution, TileCopiesTakeAFreeIndexOrANewOneAndAMissLeavesTheTile) {
    FramebufferManager framebuffers;
    for (std::uint64_t id : {11u, 12u}) {
        FramebufferTexture& e = framebuffers.textures[id];
        e.width = 64;
        e.height = 32;
        e.allocatedWidth = 128;
        e.allocatedHeight = 64;
        e.ulScaleS = true;
        e.texelShift = {1, 2};
        e.texelMask = {63, 31};
        e.texture = device.create_texture(rhi::TextureDescription::Texture2D(128, 64, 1, rhi::PixelFormat::R8G8B8A8_UNORM));
        e.texture->set_name("fb" + std::to_string(id));
    }
    RasterTextureBindings b(device, true, empty);
    fill(b, 6, 1);
    // One free index for two found copies, so the second has to extend the list.
    b.beginSnapshot().freeSlots = {4};
    DrawCallTile tiles[3];
    for (DrawCallTile& t : tiles) {
        t.valid = true;
        t.usesTileCopy = true;
        t.tileCopyWidth = 32;
        t.tileCopyHeight = 32;
    }
    // For a tile copy the hash is the id of a framebuffer texture, not a key for the cache lookup,
    // which is why resolve can be given an empty lookup below.
    tiles[0].tmemHash = 11;
    tiles[1].tmemHash = 12;
    tiles[1].tileCopyReinterpret = true;
    tiles[2].tmemHash = 99;  // no such framebuffer texture
    GPUTile g[3];
    g[2].bytes[0] = 0xAB;
    b.resolve(tiles, 3, g, &framebuffers, {});

    const RasterGPUTile first = tileOf(g[0]);
    EXPECT_EQ(first.textureIndex, 4u) << "the free index first";
    // The scale is the texture's size over the copy's: 64 / 32 = 2 across and 32 / 32 = 1 down.
    // The dimensions come from the allocated size instead, 128 rather than 64.
    EXPECT_EQ(first.tcScale[0], 2.0f);
    EXPECT_EQ(first.ulScale[0], 2.0f);
    EXPECT_EQ(first.ulScale[1], 1.0f);
    EXPECT_EQ(first.texelShift[1], 2);
    EXPECT_EQ(first.textureDimensions[0], 128.0f);
    EXPECT_EQ(first.flags, 0x07u);
    const RasterGPUTile second = tileOf(g[1]);
    EXPECT_EQ(second.textureIndex, 6u) << "then the texture count, which grows";
    // Differs from the first copy in bit 0 only, which the reinterpreted copy leaves clear.
    EXPECT_EQ(second.flags, 0x06u);
    EXPECT_EQ(g[2].bytes[0], 0xAB);
    EXPECT_EQ(b.current().textureCount, 7u);
    // One barrier for each copy found; the missed tile adds none.
    EXPECT_EQ(b.pendingBarriers().size(), 2u);

    b.writeDescriptors({});
    EXPECT_EQ(device.count("descriptorSet.set_texture 4 fb11"), 1u);
    EXPECT_EQ(device.count("descriptorSet.set_texture 6 fb12"), 1u);
}

TEST_F(TextureResolution, WithoutTheArrayEachDrawBindsItsTilesAtTheirSlots) {
    RasterTextureBindings b(device, false, empty);
    fill(b, 12, 1);
    b.beginSnapshot().replacements[10] = make("replacement");
    // Tiles 0 to 2 of the frame; tile 9 (slot 1) finds the replaced texture 10.
    std::vector<DrawCallTile> tiles = {validTile(100), validTile(101), validTile(102)};
    // Fills up with default tiles so that the next one lands at number 9.
    tiles.resize(9);
    tiles.push_back(validTile(110));
    std::vector<GPUTile> g(tiles.size());
    b.resolve(tiles.data(), tiles.size(), g.data(), nullptr, lookupAt(false, false, false, false));
    EXPECT_EQ(tileOf(g[2]).textureIndex, 2u);
    // Without the array the index is the slot in the draw's set: the tile finds cache texture 10
    // but gets 1.
    EXPECT_EQ(tileOf(g[9]).textureIndex, 1u);
    writes();

    // Each pair is a first tile and a tile count. Draws 0 and 2 are the same pair and share a set;
    // with {2, 1}, {8, 2} and the empty set that makes four.
    b.writeDescriptors({{0, 2}, {2, 1}, {0, 2}, {0, 0}, {8, 2}});
    EXPECT_EQ(b.setForDraw(0), b.setForDraw(2)) << "one set per distinct combination";
    EXPECT_NE(b.setForDraw(0), b.setForDraw(1));
    EXPECT_EQ(b.setForDraw(3), b.setForDraw(99)) << "a draw without tiles binds the empty set";
    EXPECT_EQ(b.drawSetCount(), 4u);
    EXPECT_EQ(device.count("descriptorSet.set_texture 0 t0"), 1u);
    EXPECT_EQ(device.count("descriptorSet.set_texture 1 t1"), 1u);
    EXPECT_EQ(device.count("descriptorSet.set_texture 2 t2"), 1u);
    EXPECT_EQ(device.count("descriptorSet.set_texture 1 replacement"), 1u);
    EXPECT_EQ(writes(" "), 4u * kBoundedTextureSlots) << "every slot of each set, the rest empty";

    // The next frame reuses the sets it made.
    b.writeDescriptors({{0, 2}});
    // One pair needs fewer sets, but those already made are kept, so the count stays at four.
    EXPECT_EQ(b.drawSetCount(), 4u);
}

TEST_F(TextureResolution, AMissSamplesTheEmptyTextureWithoutTheArray) {
    RasterTextureBindings b(device, false, empty);
    fill(b, 2, 1);
    DrawCallTile tile = validTile(5);
    GPUTile g;
    b.resolve(&tile, 1, &g, nullptr, [](std::uint64_t, TextureUse&) { return false; });
    writes();
    b.writeDescriptors({{0, 1}});
    // The missed tile leaves its draw with nothing but empty slots, so it shares the set used for
    // draws without tiles, and slot 0 is written once.
    EXPECT_EQ(b.setForDraw(0), b.setForDraw(99));
    EXPECT_EQ(device.count("descriptorSet.set_texture 0 empty"), 1u);
}
