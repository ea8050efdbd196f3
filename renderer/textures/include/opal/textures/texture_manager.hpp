#pragma once

// The texture manager: between the graphics state and the texture cache. It hashes the TMEM
// contents of each tile the graphics state needs, queues an upload the first time it sees a
// hash, and, while a dump folder is set, writes every texture once as files for inspection and
// for building packs.
//
// Threads: the graphics state's thread only (it owns the manager); no lock of its own.

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <vector>

#include "opal/frame_receivers.hpp"
#include "opal/frame_records.hpp"
#include "opal/textures/texture.hpp"

namespace Opal {

// What a dump reads of the graphics state. The RDRAM bytes are written as the host holds them;
// every range is clipped to rdram.
struct TextureDumpSource {
    std::filesystem::path folder;  // empty: dumping is off
    std::span<const std::uint8_t> rdram;
    const std::vector<LoadOperation>* loadHistory = nullptr;  // per TMEM word, the load that last wrote it
};

class TextureManager final : public TextureUploadSink {
public:
    explicit TextureManager(TextureUploadQueue& cache) : cache(cache) {}

    // Starts (or, with an empty folder, stops) dumping; starting empties the dumped hashes.
    void setDumpSource(TextureDumpSource source);
    // Empties the dumped hashes, so that every texture met from now on is dumped again once a
    // dump folder is set.
    void forgetDumpedTextures() { dumpedHashes.clear(); }

    // The version-5 hash of the texture; queued with decoding on when new, dumped when dumping.
    std::uint64_t uploadTMEM(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                             std::uint16_t height, std::uint32_t tlut, std::uint64_t creationFrame) override;
    // The hash of TMEM bytes [offset, offset + count); queued raw when new. Dumped (with tile and
    // tlut) only when width and height are both 1 to 4096.
    std::uint64_t uploadTMEMRange(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint64_t creationFrame,
                                  std::uint16_t offset, std::uint16_t count, std::uint16_t width,
                                  std::uint16_t height, std::uint32_t tlut);
    std::uint64_t uploadRawTMEM(const std::uint8_t* tmem, std::uint32_t start, std::uint32_t size,
                                std::uint64_t creationFrame) override;
    // A texture known only by its hash: queued without bytes when new; never dumped.
    void uploadHash(std::uint64_t hash, std::uint16_t width, std::uint16_t height,
                    std::uint64_t creationFrame) override;
    // The cache evicted these: their next use uploads them again.
    void forgetTextures(const std::vector<std::uint64_t>& hashes);
    // Has the cache evict what is idle since before workloadId and forgets it.
    void evictUnused(std::uint64_t workloadId) override;

    bool isKnown(std::uint64_t hash) const { return knownHashes.count(hash) != 0; }

private:
    void queue(std::uint64_t hash, std::uint64_t creationFrame, const std::uint8_t* tmem, std::uint32_t width,
               std::uint32_t height, std::uint32_t tlut, const TileDescriptor& tile, bool decode);
    void dumpTexture(std::uint64_t hash, const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                     std::uint16_t height, std::uint32_t tlut);

    TextureUploadQueue& cache;
    TextureDumpSource dump;
    std::set<std::uint64_t> knownHashes;
    std::set<std::uint64_t> dumpedHashes;
};

}  // namespace Opal
