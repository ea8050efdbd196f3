#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Applying a "patch.bps" ROM patch (the BPS format) to the ROM image in memory. Pure: any thread,
// no lock; the caller owns every buffer.
namespace recomp::mods {

enum class BpsPatchResult : std::int32_t {
    Applied = 0,
    // The patch is malformed, does not fit the source, or its target or patch checksum is wrong.
    InvalidPatch = 1,
    // The patch was made for another source: of another size, or with another checksum.
    WrongSource = 2,
};

// The largest target a patch may declare (N64 cartridges hold at most 64 MiB; the margin keeps
// every real image while a damaged size cannot exhaust memory).
inline constexpr std::uint64_t kMaxBpsTargetSize = 256ull << 20;

// Applies patch to source. On success output holds the patched image; on any failure output is
// left exactly as it was and the partial image is discarded. The three CRC-32s of the footer
// (source, target, and the patch up to its last four bytes) and the declared target size are
// checked.
BpsPatchResult apply_bps_patch(std::span<const std::uint8_t> source, std::span<const std::uint8_t> patch,
                               std::vector<std::uint8_t>& output);

}  // namespace recomp::mods
