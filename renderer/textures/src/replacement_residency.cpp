/*
 * Keeps the loaded replacement images, keyed by a hash of pack index and path, and picks which to
 * drop when memory runs over budget. Evictable images are reference counted: without references
 * they sit in an unused list, newest at the front, and eviction takes from the back. Permanent
 * images have no entry in textureEntries, so reference, release and eviction pass them by, and the
 * caller adds their size with addPermanentBytes. There is no lock here; TextureCache calls in
 * under its texture map mutex.
 */
#include "opal/textures/replacement_residency.hpp"

#include "opal/textures/texture_hash.hpp"

namespace Opal {

// Takes ownership and returns the image to use. If the path was already loaded, that is the
// earlier image, and the new one is destroyed on return. An evictable image starts unused and
// counts in totalBytes only, until reference adds it to inUseBytes.
Texture* ReplacementMap::addLoaded(std::unique_ptr<Texture> texture, std::uint32_t packIndex,
                                   const std::string& relativePath, bool evictable) {
    const std::uint64_t key = hashPathWithPrefix(packIndex, relativePath);
    Entry& entry = loadedTextures[key];
    if (entry.texture != nullptr) {
        // The file was loaded twice (a stall racing its stream): the first image stays in use.
        return entry.texture.get();
    }
    entry.packIndex = packIndex;
    entry.relativePath = relativePath;
    entry.texture = std::move(texture);
    Texture* loaded = entry.texture.get();
    if (evictable) {
        unusedList.push_front(loaded);
        entry.position = unusedList.begin();
        entry.unused = true;
        textureEntries[loaded] = key;
        totalBytes += loaded->memorySize;
    }
    return loaded;
}

Texture* ReplacementMap::findLoaded(std::uint32_t packIndex, const std::string& relativePath) const {
    auto found = loadedTextures.find(hashPathWithPrefix(packIndex, relativePath));
    return found == loadedTextures.end() ? nullptr : found->second.texture.get();
}

// Permanent bytes count as in use until clear, so they take up budget that eviction cannot win
// back.
void ReplacementMap::addPermanentBytes(std::uint64_t bytes) {
    inUseBytes += bytes;
    totalBytes += bytes;
}

void ReplacementMap::reference(const Texture* texture) {
    auto found = textureEntries.find(texture);
    if (found == textureEntries.end()) return;
    Entry& entry = loadedTextures.at(found->second);
    // Only the step from 0 to 1 references leaves the unused list and adds the bytes; further
    // references just count.
    if (entry.references == 0 && entry.unused) {
        unusedList.erase(entry.position);
        entry.unused = false;
        inUseBytes += texture->memorySize;
    }
    entry.references++;
}

void ReplacementMap::release(const Texture* texture) {
    auto found = textureEntries.find(texture);
    if (found == textureEntries.end()) return;
    Entry& entry = loadedTextures.at(found->second);
    if (entry.references == 0) return;
    if (--entry.references == 0) {
        unusedList.push_front(texture);
        entry.position = unusedList.begin();
        entry.unused = true;
        inUseBytes -= texture->memorySize;
    }
}

// With a budget of 100, a total of 130 and two unused images of 20 at the back, the first eviction
// leaves 110, the second 90, and the loop stops. Images in use stay even if the total remains over
// budget. The textures move to evicted, so the caller decides when they are destroyed.
void ReplacementMap::evictOverBudget(std::vector<std::unique_ptr<Texture>>& evicted,
                                     const std::function<void(std::uint32_t, const std::string&)>& forgetRequest) {
    while (totalBytes > memoryBudget && !unusedList.empty()) {
        const Texture* texture = unusedList.back();
        unusedList.pop_back();
        auto found = textureEntries.find(texture);
        auto entry = loadedTextures.find(found->second);
        textureEntries.erase(found);
        if (forgetRequest) forgetRequest(entry->second.packIndex, entry->second.relativePath);
        totalBytes -= texture->memorySize;
        evicted.push_back(std::move(entry->second.texture));
        loadedTextures.erase(entry);
    }
}

// Takes permanent and referenced images too, so users must have let go of their pointers first.
// memoryBudget is kept.
void ReplacementMap::clear(std::vector<std::unique_ptr<Texture>>& evicted) {
    for (auto& [key, entry] : loadedTextures) evicted.push_back(std::move(entry.texture));
    loadedTextures.clear();
    textureEntries.clear();
    unusedList.clear();
    inUseBytes = 0;
    totalBytes = 0;
}

}  // namespace Opal
