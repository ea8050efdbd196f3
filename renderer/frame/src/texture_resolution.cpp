/*
 * Decides which texture each draw tile samples and writes that choice into the GPU tiles and
 * descriptor sets. The order is snapshot(), or beginSnapshot() with the caller filling the result,
 * then resolve(), writeDescriptors() and setForDraw(). resolve() leaves one entry per tile in
 * tileTextures, plus temporaries and barriers for framebuffer textures, and the descriptor step
 * reads the first two. In array mode one large set serves all draws and tiles hold an index into
 * it; otherwise draws get small sets, shared when their textures are equal.
 */
#include "opal/texture_resolution.hpp"

#include <algorithm>
#include <cstring>

#include "opal/framebuffer_manager.hpp"
#include "opal/textures/texture_cache.hpp"

namespace Opal {

namespace {

// The tile is stored as raw bytes, and memcpy avoids the aliasing and alignment trouble of a cast.
RasterGPUTile readTile(const GPUTile& g) {
    RasterGPUTile t;
    std::memcpy(&t, g.bytes.data(), sizeof(t));
    return t;
}

void writeTile(GPUTile& g, const RasterGPUTile& t) { std::memcpy(g.bytes.data(), &t, sizeof(t)); }

constexpr std::uint32_t kResolvedFlags = 0x7Fu;  // bits 0 to 6; the others are kept

}  // namespace

const rhi::RenderTexture* TextureSnapshot::textureAt(std::uint32_t index) const {
    // A replacement wins only while replacements are enabled; a slot without one falls back to its
    // own texture, and an index past the end gives null.
    if (index < replacements.size() && replacementsEnabled && replacements[index] != nullptr) {
        return replacements[index];
    }
    return index < textures.size() ? textures[index] : nullptr;
}

std::uint32_t textureArrayCapacity(std::uint32_t textureCount) {
    // Adds about half as much again so that growth is rare: 100 textures give 151 and none give 1.
    // The 64-bit sum cannot overflow before the cap is applied.
    const std::uint64_t grown = (3ull * textureCount + 3ull) / 2ull;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(grown, kRasterTextureCapacity));
}

std::size_t RasterTextureBindings::KeyHash::operator()(const DrawKey& key) const {
    std::size_t h = 1469598103934665603ull;
    for (const rhi::RenderTexture* t : key) {
        h ^= reinterpret_cast<std::uintptr_t>(t);
        h *= 1099511628211ull;
    }
    return h;
}

RasterTextureBindings::RasterTextureBindings(rhi::RenderDevice& device, bool indexed, const rhi::RenderTexture* empty)
    : device(device), arrayMode(indexed), emptyTexture(empty) {}

RasterTextureBindings::~RasterTextureBindings() = default;

TextureSnapshot& RasterTextureBindings::beginSnapshot() {
    // resolve() appends to both lists, so what an earlier frame left must be emptied before it
    // runs.
    temporaries.clear();
    barriers.clear();
    return snap;
}

void RasterTextureBindings::snapshot(TextureCache& cache) {
    TextureSnapshot& s = beginSnapshot();
    // Everything is copied within the callback, so resolve() and writeArray() work on one state of
    // the map. The texture pointers are not owning: the textures must stay alive while the
    // snapshot is used.
    cache.readTextureMap([&s](const TextureMap& map) {
        const std::uint32_t count = map.slotCount();
        s.versions.assign(map.slotVersions.begin(), map.slotVersions.begin() + count);
        s.textures.resize(count);
        s.replacements.resize(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const Texture* texture = map.textures[i].get();
            s.textures[i] = texture != nullptr ? texture->texture.get() : nullptr;
            const Texture* replacement = i < map.replacements.size() ? map.replacements[i] : nullptr;
            s.replacements[i] = replacement != nullptr ? replacement->texture.get() : nullptr;
        }
        // A private copy: resolve() takes slots from it without changing the map's own list.
        s.freeSlots = map.freeSlots;
        s.textureCount = count;
        s.listVersion = map.version;
        s.replacementsEnabled = map.replacementsEnabled;
    });
}

void RasterTextureBindings::resolve(const DrawCallTile* tiles, std::size_t count, GPUTile* gpuTiles,
                                    const FramebufferManager* framebuffers, const TextureLookup& lookup) {
    tileTextures.assign(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const DrawCallTile& tile = tiles[i];
        // An invalid tile keeps its GPU bytes and a null texture.
        if (!tile.valid) continue;
        RasterGPUTile g = readTile(gpuTiles[i]);
        // writeDrawSets() uses the same modulo, which makes this slot match the descriptor written
        // there.
        const std::uint32_t slot = static_cast<std::uint32_t>(i % kBoundedTextureSlots);
        if (tile.usesTileCopy) {
            if (framebuffers == nullptr) continue;
            const auto found = framebuffers->textures.find(tile.tmemHash);
            // A missing framebuffer texture leaves the GPU tile as it was, since writeTile() is
            // not reached.
            if (found == framebuffers->textures.end() || found->second.texture == nullptr) continue;
            const FramebufferTexture& e = found->second;
            // Ratio of real to copied size: a texture 640 wide for a copy of 320 gives 2. The
            // floor of 1 prevents division by zero.
            const float sx = static_cast<float>(e.width) / std::max<float>(1.0f, tile.tileCopyWidth);
            const float sy = static_cast<float>(e.height) / std::max<float>(1.0f, tile.tileCopyHeight);
            g.tcScale[0] = sx;
            g.tcScale[1] = sy;
            g.ulScale[0] = e.ulScaleS ? sx : 1.0f;
            g.ulScale[1] = e.ulScaleT ? sy : 1.0f;
            g.texelShift[0] = e.texelShift[0];
            g.texelShift[1] = e.texelShift[1];
            g.texelMask[0] = e.texelMask[0];
            g.texelMask[1] = e.texelMask[1];
            g.textureDimensions[0] = static_cast<float>(e.allocatedWidth);
            g.textureDimensions[1] = static_cast<float>(e.allocatedHeight);
            g.textureDimensions[2] = 1.0f;
            if (arrayMode) {
                std::uint32_t index = 0;
                // A framebuffer texture comes from outside the map, so it takes a free array slot
                // or, when none is left, one past the end. Raising textureCount makes writeArray()
                // size the set to include it.
                if (!snap.freeSlots.empty()) {
                    index = snap.freeSlots.back();
                    snap.freeSlots.pop_back();
                } else {
                    index = snap.textureCount++;
                }
                temporaries.push_back({e.texture.get(), index});
                g.textureIndex = index;
            } else {
                g.textureIndex = slot;
            }
            barriers.push_back({e.texture.get(), rhi::TextureLayout::SHADER_READ});
            tileTextures[i] = e.texture.get();
            std::uint32_t flags = g.flags & ~kResolvedFlags;
            if (!tile.tileCopyReinterpret) flags |= GPUTileFlag::kNotReinterpreted;
            flags |= GPUTileFlag::kFiltered | GPUTileFlag::kFramebufferTexture;
            flags |= g.flags & GPUTileFlag::kShiftHalf;  // bit 5 is kept
            g.flags = flags;
        } else {
            TextureUse r;
            const bool found = lookup ? lookup(tile.tmemHash, r) : false;
            // These three flags count only for a replacement, whatever the lookup reported.
            if (!r.replaced) r.hasMipmaps = r.shiftHalf = r.forceNearest = false;
            g.tcScale[0] = r.scale[0];
            g.tcScale[1] = r.scale[1];
            g.textureDimensions[0] = r.dimensions[0];
            g.textureDimensions[1] = r.dimensions[1];
            g.textureDimensions[2] = r.dimensions[2];
            g.ulScale[0] = g.tcScale[0];
            g.ulScale[1] = g.tcScale[1];
            g.texelShift[0] = g.texelShift[1] = 0;
            g.texelMask[0] = g.texelMask[1] = -1;
            g.textureIndex = arrayMode ? r.slot : slot;
            std::uint32_t flags = g.flags & ~kResolvedFlags;
            if (r.replaced && !r.forceNearest) flags |= GPUTileFlag::kFiltered;
            if (!r.replaced && tile.rawTMEM) flags |= GPUTileFlag::kRawTMEM;
            if (r.hasMipmaps) flags |= GPUTileFlag::kMipmaps;
            if (r.shiftHalf) flags |= GPUTileFlag::kShiftHalf;
            if (r.forceNearest) flags |= GPUTileFlag::kForceNearest;
            g.flags = flags;
            // After a failed lookup the tile is still written, but it has no texture here.
            tileTextures[i] = found ? snap.textureAt(r.slot) : nullptr;
        }
        writeTile(gpuTiles[i], g);
    }
}

void RasterTextureBindings::writeDescriptors(const std::vector<std::array<std::uint32_t, 2>>& drawTileRanges) {
    if (arrayMode) {
        writeArray();
    } else {
        writeDrawSets(drawTileRanges);
    }
}

void RasterTextureBindings::writeArray() {
    // One spare entry is demanded. Below the cap, a capacity of 151 lasts up to 150 textures; with
    // 151 the test asks for 152 and the set grows to 228. At kRasterTextureCapacity it stops
    // growing.
    if (arraySet == nullptr || capacity < std::min<std::uint32_t>(snap.textureCount + 1, kRasterTextureCapacity)) {
        capacity = textureArrayCapacity(snap.textureCount);
        arraySet = std::make_unique<RasterTextureDescriptorSet>(capacity, &device);
        // The new set holds no descriptors yet, so all slots must count as unwritten.
        writtenVersions.clear();
        writtenListVersion = 0;
        writtenReplacements = snap.replacementsEnabled;
    } else if (writtenReplacements != snap.replacementsEnabled) {
        // Switching replacements changes what textureAt() returns without touching the slot
        // versions, so comparing versions alone would miss it.
        writtenVersions.clear();
        writtenListVersion = 0;
        writtenReplacements = snap.replacementsEnabled;
    }
    rhi::RenderDescriptorSet* set = arraySet->get();
    if (set == nullptr) return;
    writtenVersions.resize(snap.textureCount, 0);
    if (snap.listVersion != writtenListVersion) {
        const std::size_t n = std::min<std::size_t>({snap.versions.size(), writtenVersions.size(), capacity});
        for (std::size_t i = 0; i < n; ++i) {
            if (snap.versions[i] == writtenVersions[i]) continue;
            const rhi::RenderTexture* texture = snap.textureAt(static_cast<std::uint32_t>(i));
            // The version is not recorded, so a later pass tries the slot again once it has a
            // texture.
            if (texture == nullptr) continue;
            writtenVersions[i] = snap.versions[i];
            set->set_texture(static_cast<std::uint32_t>(i), texture, rhi::TextureLayout::SHADER_READ);
        }
        writtenListVersion = snap.listVersion;
    }
    for (const Temporary& t : temporaries) {
        if (t.index >= capacity) continue;  // beyond the largest array: the tile samples nothing
        set->set_texture(t.index, t.texture, rhi::TextureLayout::SHADER_READ);
        // The temporary has overwritten this slot. Version 0 makes a later list pass write the
        // map's own texture back, as its slot version then differs.
        if (t.index < writtenVersions.size()) writtenVersions[t.index] = 0;
    }
}

void RasterTextureBindings::writeDrawSets(const std::vector<std::array<std::uint32_t, 2>>& drawTileRanges) {
    frameKeys.clear();
    setOfDraw.assign(drawTileRanges.size(), 0);
    if (drawSets.empty()) {
        // Draws beyond the given ranges (and a frame without draws) bind an all-empty set.
        drawSets.push_back(std::make_unique<RasterTextureDescriptorSet>(kBoundedTextureSlots, &device));
        if (rhi::RenderDescriptorSet* set = drawSets[0]->get()) {
            for (std::uint32_t s = 0; s < kBoundedTextureSlots; ++s) {
                set->set_texture(s, emptyTexture, rhi::TextureLayout::SHADER_READ);
            }
        }
    }
    DrawKey none;
    none.fill(emptyTexture);
    // Draws that sample nothing map to set 0 instead of using up one of their own.
    frameKeys.emplace(none, 0);
    std::uint32_t used = 1;  // set 0 stays all-empty
    for (std::size_t d = 0; d < drawTileRanges.size(); ++d) {
        DrawKey key;
        key.fill(emptyTexture);
        const std::uint64_t first = drawTileRanges[d][0];
        // Capping the count at kBoundedTextureSlots keeps two tiles of a draw from landing in one
        // slot. If there were 8 slots, tiles 6 to 9 would use 6, 7, 0 and 1.
        const std::uint64_t end = std::min<std::uint64_t>(first + std::min<std::uint32_t>(drawTileRanges[d][1],
                                                                                          kBoundedTextureSlots),
                                                          tileTextures.size());
        for (std::uint64_t t = first; t < end; ++t) {
            if (tileTextures[t] != nullptr) key[t % kBoundedTextureSlots] = tileTextures[t];
        }
        const auto [it, inserted] = frameKeys.try_emplace(key, used);
        if (inserted) {
            // The sets of the last frame are free again: its list has completed.
            if (used == drawSets.size()) {
                drawSets.push_back(std::make_unique<RasterTextureDescriptorSet>(kBoundedTextureSlots, &device));
            }
            rhi::RenderDescriptorSet* set = drawSets[used]->get();
            if (set != nullptr) {
                // All slots are rewritten, as a reused set still names textures of an earlier
                // frame.
                for (std::uint32_t s = 0; s < kBoundedTextureSlots; ++s) {
                    set->set_texture(s, key[s], rhi::TextureLayout::SHADER_READ);
                }
            }
            ++used;
        }
        setOfDraw[d] = it->second;
    }
}

rhi::RenderDescriptorSet* RasterTextureBindings::setForDraw(std::uint32_t drawIndex) const {
    if (arrayMode) return arraySet != nullptr ? arraySet->get() : nullptr;
    if (drawIndex >= setOfDraw.size()) return drawSets.empty() ? nullptr : drawSets[0]->get();
    return drawSets[setOfDraw[drawIndex]]->get();
}

}  // namespace Opal
