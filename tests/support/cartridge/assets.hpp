#pragma once

#include <cstdint>
#include <vector>

#include "support/cartridge/cartridge_image.hpp"

// The stages' sprite assets: the asset sets (which assets a stage loads), the assets' descriptors
// and the assets themselves in the ROM, compressed ones in the game's compressed format (through
// the test encoder). The small stage loads one set of one compressed image; every other stage
// number loads the empty set.
namespace test::cartridge {

// Where the sprite assets lie in the ROM: the descriptors' offsets count from here (assets numbered
// from 1000) or from here plus kLowAssetsOffset (assets below 1000).
inline constexpr RomBlock kSpriteAssets{"sprite assets", 0x4272E0, 0x469EB0 - 0x4272E0, 0};
inline constexpr std::uint32_t kLowAssetsOffset = 0x7898;
// Where the loader puts a stage's assets: the scene segment's end up to the audio heap.
inline constexpr std::uint32_t kSpriteAssetArea = 0x8023C820;

// The small stage's asset: a 64 x 32 image of 16-bit texels, its number and its decoded bytes.
inline constexpr std::uint16_t kSmallStageAsset = 1000;
std::vector<std::uint8_t> small_stage_asset();

// The loader records, the set index bytes, the set records and the descriptors (code sections' data).
void write_asset_tables(std::uint8_t* rdram);
// The sets' entry lists (main data block, at a fixed place its free area leaves for them).
void write_asset_entries(std::uint8_t* rdram);
// The assets' bytes in the ROM.
void write_asset_rom(CartridgeImage& cartridge);

}  // namespace test::cartridge
