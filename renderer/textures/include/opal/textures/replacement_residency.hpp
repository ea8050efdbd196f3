#pragma once

// The loaded replacement images of the texture cache and their residency: which images slots of
// the texture map use, the byte totals, and the freeing of unused images over the memory budget.
// Images registered as evictable (streamed and stalled ones) may be freed; preloaded and
// low-mip images are counted as always in use.
//
// Threads: the texture cache's texture map lock guards every call, except that the upload
// thread also calls findLoaded while no load or clear can run (the cache's replacement lock).

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "opal/textures/texture.hpp"

namespace Opal {

class ReplacementMap {
public:
    ReplacementMap() = default;
    ReplacementMap(const ReplacementMap&) = delete;
    ReplacementMap& operator=(const ReplacementMap&) = delete;

    // Registers a loaded image of a pack file and returns it (the map owns it). An evictable one
    // counts in totalBytes only, until a slot references it; the caller counts a permanent one
    // with addPermanentBytes.
    Texture* addLoaded(std::unique_ptr<Texture> texture, std::uint32_t packIndex, const std::string& relativePath,
                       bool evictable);
    Texture* findLoaded(std::uint32_t packIndex, const std::string& relativePath) const;
    void addPermanentBytes(std::uint64_t bytes);

    // A slot's reference on an evictable image (nothing for any other texture).
    void reference(const Texture* texture);
    void release(const Texture* texture);

    // While over budget, moves the unused image released longest ago into evicted and calls
    // forgetRequest with its pack and path, so that its next use streams it again.
    void evictOverBudget(std::vector<std::unique_ptr<Texture>>& evicted,
                         const std::function<void(std::uint32_t, const std::string&)>& forgetRequest);

    // Moves every loaded image into evicted and zeroes the totals (the budget stays).
    void clear(std::vector<std::unique_ptr<Texture>>& evicted);

    std::uint64_t inUseBytes = 0;
    std::uint64_t totalBytes = 0;
    std::uint64_t memoryBudget = 0;

private:
    struct Entry {
        std::uint32_t packIndex = 0;
        std::string relativePath;
        std::unique_ptr<Texture> texture;
        std::uint32_t references = 0;
        bool unused = false;  // in unusedList at position
        std::list<const Texture*>::iterator position;
    };

    std::unordered_map<std::uint64_t, Entry> loadedTextures;
    std::unordered_map<const Texture*, std::uint64_t> textureEntries;  // evictable images -> key
    std::list<const Texture*> unusedList;  // most recently released first
};

}  // namespace Opal
