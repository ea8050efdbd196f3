/*
 * Names textures by a 64-bit hash and queues one upload in the cache for each hash not yet in
 * knownHashes. The upload methods get or take the hash, pass through queue and, except for
 * uploadHash, may write the texture's source data to the dump folder. Eviction takes hashes out of
 * knownHashes again, so a texture that comes back is queued anew. Dumping keeps its own set,
 * dumpedHashes, so a texture that was uploaded long ago is still dumped at its next use once a
 * folder is set.
 */
#include "opal/textures/texture_manager.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "opal/textures/texture_hash.hpp"

namespace Opal {

namespace {

nlohmann::json tileToJson(const TileDescriptor& tile) {
    return {{"fmt", tile.fmt},       {"siz", tile.siz},       {"line", tile.line},     {"tmem", tile.tmem},
            {"palette", tile.palette}, {"cms", tile.cms},     {"cmt", tile.cmt},       {"masks", tile.masks},
            {"maskt", tile.maskt},   {"shifts", tile.shifts}, {"shiftt", tile.shiftt}, {"uls", tile.uls},
            {"ult", tile.ult},       {"lrs", tile.lrs},       {"lrt", tile.lrt}};
}

// A value other than Block or TLUT is written as "Tile".
const char* loadTypeName(std::uint32_t type) {
    switch (type) {
        case LoadOperation::Block: return "Block";
        case LoadOperation::TLUT: return "TLUT";
        default: return "Tile";
    }
}

nlohmann::json loadToJson(const LoadOperation& load) {
    const TextureImage& image = load.textureImage;
    return {{"tile", tileToJson(load.tile)},
            {"type", loadTypeName(load.type)},
            {"texture", {{"address", image.address}, {"fmt", image.fmt}, {"siz", image.siz}, {"width", image.width}}}};
}

// An existing file is replaced. A file that can't be opened is skipped silently, so a failed dump
// never stops the upload.
void writeBytes(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

void writeJson(const std::filesystem::path& path, const nlohmann::json& json) {
    std::ofstream file(path, std::ios::trunc);
    if (file) file << json.dump(4) << '\n';
}

// The row bytes of a load's texture image and the start offset of its coordinates.
struct LoadGeometry {
    std::uint32_t rowBytes;
    std::uint32_t start;
};
// A texel takes 4 << siz bits, so shifting by siz and halving turns texels into bytes. For siz 2
// and width 320, rowBytes is (320 << 2) >> 1 = 640; uls 32 counts as texel 8 and gives start 16.
LoadGeometry geometryOf(const LoadOperation& load) {
    const std::uint32_t siz = load.textureImage.siz;
    return {(std::uint32_t{load.textureImage.width} << siz) >> 1, ((std::uint32_t{load.tile.uls} >> 2) << siz) >> 1};
}

// The history has one entry for each TMEM word, so the index is a word address and not a load
// number. The result points into the vector and holds only while that isn't changed.
const LoadOperation* loadAt(const std::vector<LoadOperation>* history, std::uint32_t word) {
    if (history == nullptr || word >= history->size()) return nullptr;
    return &(*history)[word];
}

}  // namespace

void TextureManager::setDumpSource(TextureDumpSource source) {
    dump = std::move(source);
    // Tests dump.folder because source has been moved from by now. Forgetting the dumped hashes
    // lets a newly set folder receive textures that an earlier one already got.
    if (!dump.folder.empty()) dumpedHashes.clear();
}

void TextureManager::queue(std::uint64_t hash, std::uint64_t creationFrame, const std::uint8_t* tmem,
                           std::uint32_t width, std::uint32_t height, std::uint32_t tlut, const TileDescriptor& tile,
                           bool decode) {
    // A known hash drops the whole call, so the size, tile and creation frame of the first call
    // stay in force until the hash is forgotten.
    if (!knownHashes.insert(hash).second) return;
    TextureUpload upload;
    upload.hash = hash;
    upload.creationFrame = creationFrame;
    upload.width = width;
    upload.height = height;
    upload.tlut = tlut;
    upload.loadTile = tile;
    // Copies the whole of TMEM, so the caller may overwrite its own at once. A null tmem leaves
    // the upload without bytes.
    if (tmem != nullptr) upload.bytesTMEM.assign(tmem, tmem + kTMEMBytes);
    upload.decodeTMEM = decode;
    cache.queueUpload(std::move(upload));
}

std::uint64_t TextureManager::uploadTMEM(const std::uint8_t* tmem, const TileDescriptor& tile, std::uint16_t width,
                                         std::uint16_t height, std::uint32_t tlut, std::uint64_t creationFrame) {
    const std::uint64_t hash = hashTMEM(tmem, tile, width, height, tlut, kNewestTextureHashVersion);
    queue(hash, creationFrame, tmem, width, height, tlut, tile, true);
    if (!dump.folder.empty()) dumpTexture(hash, tmem, tile, width, height, tlut);
    return hash;
}

std::uint64_t TextureManager::uploadTMEMRange(const std::uint8_t* tmem, const TileDescriptor& tile,
                                              std::uint64_t creationFrame, std::uint16_t offset, std::uint16_t count,
                                              std::uint16_t width, std::uint16_t height, std::uint32_t tlut) {
    // Only the byte range is hashed; width, height, tile and tlut play no part in it. The tile and
    // tlut passed in serve the dump alone, and the upload is queued with a default tile and no
    // decoding.
    const std::uint64_t hash = hashTMEMRange(tmem, offset, count);
    queue(hash, creationFrame, tmem, width, height, 0, TileDescriptor{}, false);
    // A size of 0, which uploadRawTMEM passes, marks a range without a known image shape, so
    // nothing is dumped for it.
    const auto dumpable = [](std::uint16_t v) { return v >= 1 && v <= 4096; };
    if (!dump.folder.empty() && dumpable(width) && dumpable(height)) {
        dumpTexture(hash, tmem, tile, width, height, tlut);
    }
    return hash;
}

std::uint64_t TextureManager::uploadRawTMEM(const std::uint8_t* tmem, std::uint32_t start, std::uint32_t size,
                                            std::uint64_t creationFrame) {
    // The start is clamped first so that the subtraction for count can't wrap. A start at or past
    // the end of TMEM gives a count of 0.
    const auto offset = static_cast<std::uint16_t>(std::min(start, kTMEMBytes));
    const auto count = static_cast<std::uint16_t>(std::min(size, kTMEMBytes - offset));
    return uploadTMEMRange(tmem, TileDescriptor{}, creationFrame, offset, count, 0, 0, 0);
}

void TextureManager::uploadHash(std::uint64_t hash, std::uint16_t width, std::uint16_t height,
                                std::uint64_t creationFrame) {
    queue(hash, creationFrame, nullptr, width, height, 0, TileDescriptor{}, false);
}

void TextureManager::forgetTextures(const std::vector<std::uint64_t>& hashes) {
    // Without this, queue would take an evicted texture for one still present and never upload it
    // again.
    for (std::uint64_t hash : hashes) knownHashes.erase(hash);
}

void TextureManager::evictUnused(std::uint64_t workloadId) {
    std::vector<std::uint64_t> evicted;
    if (cache.evictUnused(workloadId, evicted)) forgetTextures(evicted);
}

void TextureManager::dumpTexture(std::uint64_t hash, const std::uint8_t* tmem, const TileDescriptor& tile,
                                 std::uint16_t width, std::uint16_t height, std::uint32_t tlut) {
    if (!dumpedHashes.insert(hash).second) return;
    char stemText[32];
    // Needs at most 16 hex digits, ".v", 10 decimal digits and the terminator: 29 of the 32 bytes.
    std::snprintf(stemText, sizeof(stemText), "%016" PRIx64 ".v%u", hash, kNewestTextureHashVersion);
    const std::string stem = stemText;
    auto file = [&](const char* suffix) { return dump.folder / (stem + suffix); };

    // [address, address + length) of RDRAM, clipped to it; false when nothing of it is in RDRAM.
    auto writeRdram = [&](const char* suffix, std::uint32_t address, std::uint32_t length) {
        // The sum is made in 64 bits, as address 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in
        // 32 bits and pass for a valid end.
        const std::uint64_t begin = address;
        const std::uint64_t end = std::min<std::uint64_t>(begin + length, dump.rdram.size());
        if (begin >= end) return;
        writeBytes(file(suffix), dump.rdram.data() + begin, static_cast<std::size_t>(end - begin));
    };

    writeBytes(file(".tmem"), tmem, kTMEMBytes);

    if (const LoadOperation* load = loadAt(dump.loadHistory, tile.tmem)) {
        const auto [T, U] = geometryOf(*load);
        const TileDescriptor& loadTile = load->tile;
        std::uint32_t address = load->textureImage.address;
        std::uint32_t stride = T;
        // J is the number of bytes the load itself read, L below the number the drawn tile spans;
        // the larger is written. J stays 0 for a TLUT load, which leaves L to decide.
        std::uint32_t J = 0;
        if (load->type == LoadOperation::Block) {
            address += std::uint32_t{loadTile.ult} * T + U;
            stride = std::max(T, std::uint32_t{tile.line} * 8u);
            // Whole 8-byte words: for siz 2, uls 0 and lrs 1023, 1023 >> 2 is 255, and 255 * 8 + 8
            // gives 2048 bytes.
            J = ((std::uint32_t{loadTile.lrs} - loadTile.uls) >> (4u - (loadTile.siz & 3u))) * 8u + 8u;
        } else if (load->type == LoadOperation::Tile) {
            address += (std::uint32_t{loadTile.ult} >> 2) * T + U;
            // The row coordinates have two fraction bits and lrt is inclusive: ult 0 and lrt 124
            // make 31 - 0 + 1 = 32 rows.
            J = ((std::uint32_t{loadTile.lrt} >> 2) - (std::uint32_t{loadTile.ult} >> 2) + 1u) * T;
        }
        const std::uint32_t L = std::max((std::uint32_t{width} << tile.siz) >> 1, stride) * height;
        const std::uint32_t length = std::max(J, L);
        if (length != 0) {
            writeRdram(".rice.rdram", address, length);
            writeJson(file(".rice.json"), loadToJson(*load));
        }
    }

    if (tlut != 0) {
        // Palettes lie in the upper half of TMEM. A 4-bit tile picks one of 16 colours, each
        // stored four times, so 128 bytes apart: palette 3 starts at byte 2432, which is word 304
        // of the history.
        const std::uint32_t paletteByte = 2048u + (tile.siz == 0 ? 128u * tile.palette : 0u);
        if (const LoadOperation* load = loadAt(dump.loadHistory, paletteByte / 8u)) {
            const auto [T, U] = geometryOf(*load);
            const TileDescriptor& loadTile = load->tile;
            const std::uint32_t offset = load->textureImage.address + U + T * (std::uint32_t{loadTile.ult} >> 2);
            const std::uint32_t length =
                ((std::uint32_t{loadTile.lrt} >> 2) - (std::uint32_t{loadTile.ult} >> 2)) * T +
                ((std::uint32_t{loadTile.lrs} >> 2) - (std::uint32_t{loadTile.uls} >> 2) + 1u) * 8u;
            if (length != 0) writeRdram(".rice.palette.rdram", offset, length);
            writeJson(file(".rice.palette.json"), loadToJson(*load));
        }
    }

    const char* tlutName = tlut == 0x8000 ? "RGBA16" : tlut == 0xC000 ? "IA16" : "None";
    writeJson(file(".tile.json"), {{"tile", tileToJson(tile)}, {"width", width}, {"height", height}, {"tlut", tlutName}});
}

}  // namespace Opal
