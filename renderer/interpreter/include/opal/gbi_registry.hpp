#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "opal/gfx_command.hpp"

namespace Opal {

// The microcode families, each the index of its command table in the registry.
enum class GBIFamilyId : std::uint32_t {
    None = 0,  // recognised but unsupported: RDP commands only
    RDP = 1,   // raw RDP command buffers
    F3D = 2,
    F3DVariantA = 3,
    F3DVariantB = 4,
    F3DVariantC = 5,
    F3DEX = 6,
    F3DEX2 = 7,
    F3DZEX2 = 8,
    S2DEX = 9,
    S2DEX2 = 10,
    L3DEX2 = 11,
};
inline constexpr std::size_t kGBIFamilyCount = 12;

// Flags of a detected microcode (UcodeRecord::flags, GBIFamilyTable::flags).
inline constexpr std::uint32_t kNoNFlag = 0x100;    // no near clipping
inline constexpr std::uint32_t kHFlag = 0x1000000;  // read by the F3DEX2 special command

// Keys of a family's constants map.
enum GBIConstant : std::uint32_t {
    kMatrixProjection = 1,
    kMatrixLoad = 3,
    kMatrixPush = 5,
    kGeometryShadingSmooth = 7,
    kGeometryCullFront = 8,
    kGeometryCullBoth = 10,
};

// One family's interpretation of the display-list opcodes. Built once per family and process by
// the registry; a host may overwrite handler entries between tasks and the change persists.
// Written and read on the Gfx Thread only.
struct GBIFamilyTable {
    GBIFamilyId id = GBIFamilyId::None;
    GBIFamilyHook taskStartHook = nullptr;
    GBIFamilyHook ucodeSwitchHook = nullptr;
    std::array<GBICommandHandler, 256> handlers{};
    std::unordered_map<std::uint32_t, std::uint32_t> constants;
    std::uint32_t flags = 0;
    bool pointLighting = false;

    // Installs the RDP command handlers: at 0xE4..0xFF (ucode layout) or 0x24..0x3F plus the
    // raw triangles at 0x08..0x0F (raw layout); a no-op at 0x00 in both.
    void setRDPHandlers(bool ucodeLayout);
    // The family's value for a key, 0 when the family does not define it.
    std::uint32_t constant(std::uint32_t key) const;
};

struct UcodeRecord {
    const char* label;
    GBIFamilyId family;
    std::uint32_t flags;
    bool pointLighting;
};

// A database row: the XXH3-64 digest of the first `size` bytes of a microcode segment as it lies
// in RDRAM, and the records whose segment starts with those bytes.
struct UcodeHashEntry {
    std::uint32_t size;
    std::uint64_t hash;
    std::vector<const UcodeRecord*> records;
};
inline constexpr std::uint64_t kUnknownDigest = 0xFFFFFFFFFFFFFFFFull;  // digest not yet known

inline constexpr std::size_t kUcodeRecordCount = 110;
extern const std::array<UcodeRecord, kUcodeRecordCount> ucodeRecords;
extern std::vector<UcodeHashEntry> ucodeTextDatabase;  // 94 rows
extern std::vector<UcodeHashEntry> ucodeDataDatabase;  // 105 rows

// The microcode the game uses when detection matches no row: the F3D family with no flags.
inline constexpr GBIFamilyId kFallbackFamily = GBIFamilyId::F3D;

// Owns one command table per family, detects the family of a task's microcode and offers the raw
// RDP table and the extended-GBI dispatcher. One registry per interpreter; Gfx Thread only.
class GBIRegistry {
public:
    GBIRegistry();
    // A registry that detects with the given databases instead of the built-in ones (tests); they
    // are sorted here and must outlive the registry.
    GBIRegistry(std::vector<UcodeHashEntry>& textDatabase, std::vector<UcodeHashEntry>& dataDatabase);

    // The family table of the microcode whose text and data segments start at these physical
    // addresses of rdram (rdramSize readable bytes), or null when the rows that match share no
    // record. A segment that matches no row falls back to the F3D family. Each distinct address
    // pair is detected, and reported, once per registry; later calls return the same answer.
    GBIFamilyTable* detect(const std::uint8_t* rdram, std::uint32_t textAddress, std::uint32_t dataAddress,
                           std::uint64_t rdramSize);
    // Prints what the data segment tells of a microcode that no row matched.
    void describeUnknownUcode(const std::uint8_t* rdram, std::uint32_t textAddress, std::uint32_t dataAddress,
                              std::uint64_t rdramSize) const;

    GBIFamilyTable* rdpTable();
    static GBICommandHandler extendedHandler();

    GBIFamilyTable& family(GBIFamilyId id) { return families[static_cast<std::size_t>(id)]; }
    std::array<GBIFamilyTable, kGBIFamilyCount> families;

private:
    GBIFamilyTable* detectOnce(const std::uint8_t* rdram, std::uint32_t textAddress, std::uint32_t dataAddress,
                               std::uint64_t rdramSize);
    GBIFamilyTable* useFamily(const UcodeRecord& record);

    std::vector<UcodeHashEntry>* textRows;
    std::vector<UcodeHashEntry>* dataRows;
    std::map<std::pair<std::uint32_t, std::uint32_t>, GBIFamilyTable*> detected;
};

}  // namespace Opal
