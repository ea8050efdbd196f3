/*
 * Holds textures in numbered slots and finds them by hash. The vectors run in parallel, all
 * indexed by slot, and a freed slot is reused before they grow. useList orders the slots in use
 * with the latest at the front: add and use move a slot there, and evict walks from the back. A
 * slot may also carry a replacement, which use reports instead of the texture while replacements
 * are enabled.
 */
#include "opal/textures/texture_map.hpp"

#include <algorithm>

namespace Opal {

// The texture must not be null, and the hash should not be present: hashToSlot would turn to the
// new slot while the old one stayed in the use list under the same hash.
void TextureMap::add(std::uint64_t hash, std::uint64_t creationFrame, std::unique_ptr<Texture> texture) {
    std::uint32_t slot;
    if (freeSlots.empty()) {
        // Read before the vectors grow, so it is the index of the elements added next. Each
        // parallel vector must grow here, or a later access by slot runs past its end.
        slot = slotCount();
        textures.emplace_back();
        dimensions.push_back({0.0f, 0.0f, 0.0f});
        replacements.push_back(nullptr);
        replacementDimensions.push_back({0.0f, 0.0f, 0.0f});
        shiftHalf.push_back(false);
        forceNearest.push_back(false);
        holdsReference.push_back(false);
        scales.push_back({1.0f, 1.0f});
        hashes.push_back(0);
        slotVersions.push_back(0);
        creationFrames.push_back(0);
        useListNodes.push_back(useList.end());
    } else {
        slot = freeSlots.back();
        freeSlots.pop_back();
    }
    hashToSlot[hash] = slot;
    // Must come before the move on the next line, which empties the pointer. The third value is
    // the mip count, as in replacementDimensions.
    dimensions[slot] = {static_cast<float>(texture->width), static_cast<float>(texture->height), 1.0f};
    textures[slot] = std::move(texture);
    replacements[slot] = nullptr;
    shiftHalf[slot] = forceNearest[slot] = holdsReference[slot] = false;
    scales[slot] = {1.0f, 1.0f};
    hashes[slot] = hash;
    // Not reset when a slot is reused, so a new texture in an old slot still shows a changed
    // version.
    slotVersions[slot]++;
    creationFrames[slot] = creationFrame;
    version++;
    if (useListNodes[slot] != useList.end()) useList.erase(useListNodes[slot]);
    useList.push_front({slot, creationFrame});
    useListNodes[slot] = useList.begin();
}

bool TextureMap::use(std::uint64_t hash, std::uint64_t frame, TextureUse& out) {
    out.scale = {1.0f, 1.0f};
    out.hasMipmaps = out.shiftHalf = out.forceNearest = false;
    auto found = hashToSlot.find(hash);
    if (found == hashToSlot.end()) {
        // Slot 0 can also belong to a real texture, so only the return value tells a miss.
        out.slot = 0;
        return false;
    }
    const std::uint32_t slot = found->second;
    out.slot = slot;
    const Texture* replacement = replacements[slot];
    if (replacementsEnabled && replacement != nullptr) {
        out.replaced = true;
        out.scale = scales[slot];
        out.dimensions = replacementDimensions[slot];
        out.hasMipmaps = replacement->mipLevels > 1;
        out.shiftHalf = shiftHalf[slot];
        out.forceNearest = forceNearest[slot];
    } else {
        out.replaced = false;
        out.dimensions = dimensions[slot];
    }
    touch(slot, frame);
    return true;
}

// Evict relies on the order made here: with frames that never go back, lastUse falls from front to
// back. An end() node means that the slot is in no list.
void TextureMap::touch(std::uint32_t slot, std::uint64_t frame) {
    if (useListNodes[slot] != useList.end()) useList.erase(useListNodes[slot]);
    useList.push_front({slot, frame});
    useListNodes[slot] = useList.begin();
}

// Releases nothing: a caller that must give a reference back does so first, while the pointer and
// holdsReference are still set.
void TextureMap::clearReplacement(std::uint32_t slot) {
    replacements[slot] = nullptr;
    shiftHalf[slot] = forceNearest[slot] = holdsReference[slot] = false;
}

bool TextureMap::evict(std::uint64_t frame, std::vector<std::uint64_t>& evicted) {
    evicted.clear();
    auto node = useList.end();
    while (node != useList.begin()) {
        --node;
        const std::uint32_t slot = node->slot;
        const std::uint64_t idle = frame - node->lastUse;
        const std::uint64_t lifetime = node->lastUse - creationFrames[slot];
        // The longer a texture was in use, the longer it may stay idle, within the two limits.
        // Created at frame 100, last used at 400 and checked at 450, it has been idle for 50
        // frames against a clamped lifetime of 300.
        const std::uint64_t threshold = std::clamp(lifetime, kMinimumIdleFrames, kMaximumIdleFrames);
        if (idle >= threshold) {
            // The texture is handed to evictedTextures and not destroyed here.
            evictedTextures.push_back(std::move(textures[slot]));
            scales[slot] = {1.0f, 1.0f};
            const std::uint64_t hash = hashes[slot];
            hashes[slot] = 0;
            creationFrames[slot] = 0;
            freeSlots.push_back(slot);
            node = useList.erase(node);  // the walk goes on before it
            useListNodes[slot] = useList.end();
            hashToSlot.erase(hash);
            evicted.push_back(hash);
            if (holdsReference[slot] && replacements[slot] != nullptr) replacementMap.release(replacements[slot]);
            clearReplacement(slot);
        } else if (idle == 0) {
            // The entries further forward were used no earlier, so they aren't idle either. A
            // small idle time above 0 can't end the walk, since a later entry may have a lower
            // threshold.
            break;
        }
    }
    return !evicted.empty();
}

void TextureMap::setReplacement(std::uint64_t hash, Texture* replacement, bool half, bool nearest,
                                bool holdsRef) {
    auto found = hashToSlot.find(hash);
    if (found == hashToSlot.end() || replacement == nullptr) return;
    const std::uint32_t slot = found->second;
    // Setting the same replacement again updates the two flags only. It takes no second reference
    // and leaves the versions alone.
    if (replacements[slot] == replacement) {
        shiftHalf[slot] = half;
        forceNearest[slot] = nearest;
        return;
    }
    if (replacements[slot] != nullptr && holdsReference[slot]) replacementMap.release(replacements[slot]);
    replacements[slot] = replacement;
    shiftHalf[slot] = half;
    forceNearest[slot] = nearest;
    holdsReference[slot] = holdsRef;
    const Texture& texture = *textures[slot];
    // A replacement 128 wide for a texture 32 wide gives a scale of 4.
    scales[slot] = {static_cast<float>(replacement->width) / static_cast<float>(texture.width),
                    static_cast<float>(replacement->height) / static_cast<float>(texture.height)};
    replacementDimensions[slot] = {static_cast<float>(replacement->width), static_cast<float>(replacement->height),
                                   static_cast<float>(replacement->mipLevels)};
    slotVersions[slot]++;
    version++;
    if (holdsRef) replacementMap.reference(replacement);
}

// Forgets the pointers without releasing references in replacementMap. The map's version rises
// even if no slot had a replacement.
void TextureMap::detachReplacements() {
    for (std::uint32_t slot = 0; slot < slotCount(); slot++) {
        if (replacements[slot] == nullptr) continue;
        clearReplacement(slot);
        slotVersions[slot]++;
    }
    version++;
}

}  // namespace Opal
