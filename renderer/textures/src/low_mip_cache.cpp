/*
 * Parses a low-mip cache, a run of records that each describe one texture and its mip levels.
 * readLowMipCache() calls readRecord() until the bytes are used up, and each successful call moves
 * the shared offset to the next record. Level offsets are kept relative to the start of the whole
 * buffer, so the records are of use only together with those bytes. One bad record fails the read
 * and empties the result.
 */
#include "opal/textures/low_mip_cache.hpp"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "opal/textures/replacement_database.hpp"
#include "opal/textures/replacement_image.hpp"
#include "little_endian.hpp"
#include "rhi/render_format.hpp"

namespace Opal {

namespace {

// Reads the record at offset and moves offset past it; false with reason when it does not fit.
bool readRecord(std::span<const std::uint8_t> bytes, std::uint64_t& offset, LowMipRecord& record,
                std::string& reason) {
    const std::uint64_t size = bytes.size();
    auto fail = [&](const char* text) {
        reason = std::string(text) + " (record at offset " + std::to_string(offset) + ")";
        return false;
    };
    // The header is seven u32 fields. The caller's loop keeps offset below size, so the
    // subtraction cannot wrap.
    if (size - offset < 28) return fail("the record header is truncated");
    if (readU32(bytes, offset) != lowMipCacheMagic) return fail("the record does not start with LOMC");
    if (readU32(bytes, offset + 4) > lowMipCacheNewestVersion) return fail("the record's version is too new");
    record.width = readU32(bytes, offset + 8);
    record.height = readU32(bytes, offset + 12);
    record.dxgiFormat = readU32(bytes, offset + 16);
    const std::uint32_t mipCount = readU32(bytes, offset + 20);
    const std::uint64_t pathLength = readU32(bytes, offset + 24);
    if (record.width == 0 || record.height == 0 || record.width > maxReplacementImageDimension ||
        record.height > maxReplacementImageDimension) {
        return fail("the record's size is out of range");
    }
    // A full chain has as many levels as the larger side has bits: 256x64 allows 9, from 256 down
    // to 1.
    if (mipCount == 0 || mipCount > lowMipCacheMaxMipLevels ||
        mipCount > static_cast<std::uint32_t>(std::bit_width(std::max(record.width, record.height)))) {
        return fail("the record's mip count is out of range");
    }
    record.format = ddsFormatToRenderFormat(record.dxgiFormat);
    if (record.format == rhi::PixelFormat::UNDEFINED) return fail("the record's format is not supported");
    const std::uint64_t arrays = offset + 28;
    // The table holds all the sizes, then all the pitches. With 3 levels the sizes are at 0, 4 and
    // 8 and the pitches at 12, 16 and 20.
    if (size - arrays < 8ull * mipCount) return fail("the record's level table is truncated");
    const std::uint64_t pathStart = arrays + 8ull * mipCount;
    if (size - pathStart < pathLength) return fail("the record's path is truncated");
    record.path = normalizePathSeparators(
        std::string(reinterpret_cast<const char*>(bytes.data() + pathStart), static_cast<std::size_t>(pathLength)));

    const std::uint32_t blockWidth = rhi::render_format_block_width(record.format);
    const std::uint32_t formatSize = rhi::render_format_size(record.format);
    std::uint64_t position = pathStart + pathLength;
    record.levels.assign(mipCount, {});
    record.memorySize = 0;
    for (std::uint32_t i = 0; i < mipCount; i++) {
        LowMipLevel& level = record.levels[i];
        level.size = readU32(bytes, arrays + 4ull * i);
        level.rowPitch = readU32(bytes, arrays + 4ull * (mipCount + i));
        level.width = std::max(1u, record.width >> i);
        level.height = std::max(1u, record.height >> i);
        // The copy reads whole rows of the level: the pitch must hold a row and the data every row.
        const std::uint64_t blocksWide = (level.width + blockWidth - 1) / blockWidth;
        const std::uint64_t rows = (level.height + blockWidth - 1) / blockWidth;
        const std::uint64_t rowBytes = blocksWide * formatSize;
        // The last row may end without its padding: 3 rows of 100 bytes at pitch 256 need 2 * 256
        // + 100 = 612 bytes.
        if (level.rowPitch < rowBytes || level.size < (rows - 1) * level.rowPitch + rowBytes) {
            return fail("a level's row pitch or size does not hold its rows");
        }
        // The pitch expressed in texels: 256 bytes of 8-byte blocks that are 4 texels wide give 4
        // * 32 = 128.
        level.rowWidth = static_cast<std::uint32_t>(blockWidth * ((std::uint64_t{level.rowPitch} + formatSize - 1) / formatSize));
        // Aligned from the start of the buffer, not of the record: position 700 becomes 1024.
        level.offset = rhi::align_up(position, 512);
        if (level.offset > size || size - level.offset < level.size) return fail("a level's data is truncated");
        position = level.offset + level.size;
        record.memorySize += level.size;
    }
    // Moved only on success, so that a failure message names the start of the bad record.
    offset = position;
    return true;
}

}  // namespace

bool readLowMipCache(std::span<const std::uint8_t> bytes, std::vector<LowMipRecord>& records, std::string& reason) {
    records.clear();
    std::unordered_map<std::string, std::size_t> positions;
    std::uint64_t offset = 0;
    while (offset < bytes.size()) {
        LowMipRecord record;
        if (!readRecord(bytes, offset, record, reason)) {
            records.clear();
            return false;
        }
        // A repeated path takes over the place of its earlier record, so the list holds one record
        // per path, in order of first appearance.
        auto [found, inserted] = positions.emplace(record.path, records.size());
        if (inserted) {
            records.push_back(std::move(record));
        } else {
            records[found->second] = std::move(record);
        }
    }
    return true;
}

}  // namespace Opal
