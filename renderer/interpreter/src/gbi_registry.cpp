/*
 * Identifies a task's microcode by hashing its text and data segments against two databases, and
 * hands out the command table of the matching family. detect answers known address pairs from its
 * cache and otherwise runs detectOnce, which matches a row in each database and looks for a record
 * listed by both. useFamily then fills that family's table on first use and copies the record's
 * flags into it. Callers share these tables, since the returned pointers refer to the registry's
 * own entries.
 */
#include "opal/gbi_registry.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include <xxhash.h>

#include "opal/gbi_handlers.hpp"
#include "opal/n64_memory.hpp"

namespace Opal {

namespace {

// Ascending size is what lets matchRow extend one running hash from row to row.
void sortBySize(std::vector<UcodeHashEntry>& rows) {
    std::sort(rows.begin(), rows.end(),
              [](const UcodeHashEntry& a, const UcodeHashEntry& b) { return a.size < b.size; });
}

// The index of the last row whose digest matches the segment's prefix of the row's size, or -1.
// The prefixes are hashed incrementally, so the segment is read once up to the largest prefix; a
// prefix that reaches past the readable memory matches no row (nor does any longer one).
int matchRow(const std::vector<UcodeHashEntry>& rows, const std::uint8_t* rdram, std::uint32_t address,
             std::uint64_t rdramSize) {
    XXH3_state_t* hashState = XXH3_createState();
    XXH3_64bits_reset(hashState);
    std::uint64_t hashed = 0;
    std::uint64_t digest = 0;
    bool readable = true;
    int match = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const UcodeHashEntry& row = rows[i];
        // Rows of the size just hashed reuse the digest. With sizes 0x800, 0x800 and 0xC00, the
        // first row hashes 0x800 bytes, the second just compares, and the third adds the remaining
        // 0x400.
        if (row.size > hashed && readable) {
            // The sum is made in 64 bits, because an address near the top of the 32-bit range
            // would wrap and pass the test.
            if (static_cast<std::uint64_t>(address) + row.size > rdramSize) {
                readable = false;
            } else {
                XXH3_64bits_update(hashState, rdram + address + hashed, row.size - hashed);
                digest = XXH3_64bits_digest(hashState);
                hashed = row.size;
            }
        }
        if (!readable) {
            continue;
        }
        // A placeholder row cannot match; it prints the segment's digest and size instead of
        // comparing them.
        if (row.hash == kUnknownDigest) {
            std::printf("HASH: 0x%016llXULL SIZE: 0x%X\n", static_cast<unsigned long long>(digest),
                        static_cast<unsigned>(hashed));
        } else if (digest == row.hash) {
            // A later match replaces an earlier one, so the longest matching prefix wins.
            match = static_cast<int>(i);
        }
    }
    XXH3_freeState(hashState);
    return match;
}

using SetUp = void (*)(GBIFamilyTable&);
// Indexed by the numeric value of GBIFamilyId, so the order must follow that enum. For a null
// entry useFamily installs the RDP handlers alone.
constexpr SetUp kSetUps[kGBIFamilyCount] = {nullptr,         nullptr,        initF3D,      initF3DVariantA,
                                            initF3DVariantB, initF3DVariantC, initF3DEX,   initF3DEX2,
                                            initF3DZEX2,     initS2DEX,      initS2DEX2,   initL3DEX2};

}  // namespace

GBIRegistry::GBIRegistry() : GBIRegistry(ucodeTextDatabase, ucodeDataDatabase) {}

// Keeps pointers to both vectors and sorts them in place, so they must outlive the registry and
// stay sorted by size.
GBIRegistry::GBIRegistry(std::vector<UcodeHashEntry>& textDatabase, std::vector<UcodeHashEntry>& dataDatabase)
    : textRows(&textDatabase), dataRows(&dataDatabase) {
    initExtendedCommandTable();
    if (&textDatabase == &ucodeTextDatabase && &dataDatabase == &ucodeDataDatabase) {
        // Registries share the global databases, so the sort runs once even with several
        // constructors on different threads; sorting again could move rows while another registry
        // reads them.
        static std::once_flag sorted;
        std::call_once(sorted, [] {
            sortBySize(ucodeTextDatabase);
            sortBySize(ucodeDataDatabase);
        });
    } else {
        sortBySize(textDatabase);
        sortBySize(dataDatabase);
    }
}

GBIFamilyTable* GBIRegistry::detect(const std::uint8_t* rdram, std::uint32_t textAddress, std::uint32_t dataAddress,
                                    std::uint64_t rdramSize) {
    const auto key = std::make_pair(textAddress, dataAddress);
    const auto known = detected.find(key);
    if (known != detected.end()) {
        return known->second;
    }
    GBIFamilyTable* table = detectOnce(rdram, textAddress, dataAddress, rdramSize);
    // A null result is stored too, so a pair that failed is neither hashed nor reported again.
    detected.emplace(key, table);
    return table;
}

GBIFamilyTable* GBIRegistry::detectOnce(const std::uint8_t* rdram, std::uint32_t textAddress,
                                        std::uint32_t dataAddress, std::uint64_t rdramSize) {
    const int textRow = matchRow(*textRows, rdram, textAddress, rdramSize);
    const int dataRow = matchRow(*dataRows, rdram, dataAddress, rdramSize);
    if (textRow < 0 || dataRow < 0) {
        std::fprintf(stderr,
                     "Unable to find a matching GBI in the current database. This game is not supported in HLE.\n");
        describeUnknownUcode(rdram, textAddress, dataAddress, rdramSize);
        std::fprintf(stderr,
                     "Opal: microcode at text 0x%06X, data 0x%06X is not in the database; interpreting it as F3D.\n",
                     textAddress, dataAddress);
        static const UcodeRecord fallback = {"F3D (fallback)", kFallbackFamily, 0, false};
        return useFamily(fallback);
    }
    const UcodeRecord* chosen = nullptr;
    const auto& dataRecords = (*dataRows)[dataRow].records;
    for (const UcodeRecord* record : (*textRows)[textRow].records) {
        // Records are compared by address, so both databases must point at the same UcodeRecord
        // object; an equal copy does not count. If several are shared, the last in the text row's
        // order is taken.
        if (std::find(dataRecords.begin(), dataRecords.end(), record) != dataRecords.end()) {
            chosen = record;
        }
    }
    if (chosen == nullptr) {
        std::fprintf(stderr,
                     "Unable to find a GBI that is shared between the text and data segment. Is the GBI database "
                     "configured incorrectly?\n");
        return nullptr;
    }
    return useFamily(*chosen);
}

GBIFamilyTable* GBIRegistry::useFamily(const UcodeRecord& record) {
    const auto index = static_cast<std::size_t>(record.family);
    GBIFamilyTable& table = families[index];
    if (table.id == GBIFamilyId::None) {
        table.id = record.family;
        // The RDP handlers go in first, so that the family's own setup can replace entries.
        table.setRDPHandlers(true);
        if (index < kGBIFamilyCount && kSetUps[index] != nullptr) {
            kSetUps[index](table);
        }
    }
    // Written on each call, since two records of one family may carry different flags while
    // sharing the table.
    table.flags = record.flags;
    table.pointLighting = record.pointLighting;
    return &table;
}

void GBIRegistry::describeUnknownUcode(const std::uint8_t* rdram, std::uint32_t /*textAddress*/,
                                       std::uint32_t dataAddress, std::uint64_t rdramSize) const {
    constexpr std::uint32_t kWindow = 2048;
    if (static_cast<std::uint64_t>(dataAddress) + kWindow > rdramSize) {
        return;
    }
    const std::uint8_t* data = rdram + dataAddress;
    char window[kWindow];
    for (std::uint32_t j = 0; j < kWindow; ++j) {
        window[j] = static_cast<char>(n64::readU8(data, j));
    }
    const std::string_view text(window, kWindow);
    const std::size_t start = text.find("RSP");
    if (start == std::string_view::npos) {
        return;
    }
    std::size_t end = start;
    // The name ends at the first byte of 0x0A or less, such as a newline or a zero. Without the
    // cast, bytes from 0x80 up would be negative where char is signed and would cut the name
    // short.
    while (end < kWindow && static_cast<std::uint8_t>(window[end]) > 0x0A) {
        ++end;
    }
    const std::string_view name = text.substr(start, end - start);
    std::fprintf(stderr, "Detected name in data: %.*s\n", static_cast<int>(name.size()), name.data());
    if (name.size() < 5 || name.find("2.") == std::string_view::npos) {
        return;
    }
    auto word = [&](std::uint32_t o) { return n64::readU32(data, o); };
    auto half = [&](std::uint32_t o) { return static_cast<std::uint32_t>(n64::readU16(data, o)); };
    if (name.find("F3DEX") != std::string_view::npos) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x410) + half(0x414) + 1);
        std::fprintf(stderr, "Estimated data size is 0x%X\n", half(0x380));
    }
    if (name.find("S2DEX") != std::string_view::npos) {
        std::fprintf(stderr, "Detected text size is 0x%X\n", word(0x31C) + half(0x320) + 1);
    }
}

GBIFamilyTable* GBIRegistry::rdpTable() {
    GBIFamilyTable& table = family(GBIFamilyId::RDP);
    if (table.id == GBIFamilyId::None) {
        table.id = GBIFamilyId::RDP;
        table.setRDPHandlers(false);
    }
    return &table;
}

GBICommandHandler GBIRegistry::extendedHandler() { return dispatchExtendedCommand; }

}  // namespace Opal
