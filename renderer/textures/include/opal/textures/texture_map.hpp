#pragma once

// The slot table of the texture cache: one slot per cached texture hash, with the replacement
// attached to it, flat per-slot vectors the frame renderer copies, a use list for eviction and the
// textures waiting for the texture lock to be free before they are deleted.
//
// Threads: every member and call is guarded by the cache's texture map lock.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "opal/textures/replacement_residency.hpp"
#include "opal/textures/texture.hpp"

namespace Opal {

// What a lookup reports of a slot.
struct TextureUse {
    std::uint32_t slot = 0;
    std::array<float, 2> scale{1.0f, 1.0f};
    std::array<float, 3> dimensions{};
    bool replaced = false;
    bool hasMipmaps = false;
    bool shiftHalf = false;
    bool forceNearest = false;
};

class TextureMap {
public:
    static constexpr std::uint64_t kMinimumIdleFrames = 8;
    static constexpr std::uint64_t kMaximumIdleFrames = 128;

    TextureMap() = default;
    TextureMap(const TextureMap&) = delete;
    TextureMap& operator=(const TextureMap&) = delete;

    // Enters a texture under its hash, in the most recently freed slot or a new one.
    void add(std::uint64_t hash, std::uint64_t creationFrame, std::unique_ptr<Texture> texture);
    // False (slot 0, scale 1 and flags clear; replaced and dimensions untouched) for an unknown
    // hash; else fills out and marks the slot used in frame.
    bool use(std::uint64_t hash, std::uint64_t frame, TextureUse& out);
    // Frees the slots idle for longer than they had been in use (clamped to 8..128 frames), from
    // the least recently used, stopping at the first used in frame. Their hashes go to evicted.
    bool evict(std::uint64_t frame, std::vector<std::uint64_t>& evicted);
    // Attaches a replacement (owned by the replacement map) to the slot of hash, if there is one.
    void setReplacement(std::uint64_t hash, Texture* replacement, bool shiftHalf, bool forceNearest,
                        bool holdsReference);
    // Detaches every replacement (no reference is released: the images go with the clear).
    void detachReplacements();

    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(textures.size()); }

    std::unordered_map<std::uint64_t, std::uint32_t> hashToSlot;
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::array<float, 3>> dimensions;
    std::vector<Texture*> replacements;
    std::vector<std::array<float, 3>> replacementDimensions;
    std::vector<bool> shiftHalf;
    std::vector<bool> forceNearest;
    std::vector<bool> holdsReference;
    std::vector<std::array<float, 2>> scales;
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint32_t> freeSlots;  // the slot freed last is reused first
    std::vector<std::uint32_t> slotVersions;
    std::vector<std::uint64_t> creationFrames;
    std::uint32_t version = 0;
    std::vector<std::unique_ptr<Texture>> evictedTextures;
    ReplacementMap replacementMap;
    bool replacementsEnabled = true;

private:
    struct UseNode {
        std::uint32_t slot;
        std::uint64_t lastUse;
    };
    void touch(std::uint32_t slot, std::uint64_t frame);
    void clearReplacement(std::uint32_t slot);

    std::list<UseNode> useList;  // most recently used first
    std::vector<std::list<UseNode>::iterator> useListNodes;  // useList.end() for none
};

}  // namespace Opal
