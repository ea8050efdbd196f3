#include "support/cartridge/assets.hpp"

#include "recomp/rdram.hpp"
#include "recompiled/game_symbols.hpp"
#include "recompiled/scenes_records.hpp"
#include "support/adaptive_huffman_encoder.hpp"
#include "support/cartridge/stage.hpp"
#include "support/cartridge/text_bank.hpp"

namespace test::cartridge {

namespace {

using game::AssetDescriptor;

constexpr std::uint32_t kStages = 20;
constexpr std::uint32_t kWidth = 64, kHeight = 32;
// Set 0 is empty; set 1 is the small stage's.
constexpr std::uint8_t kEmptySet = 0, kSmallStageSet = 1;
// The entry lists, at the place of the main data block's free area kept for them.
constexpr std::uint32_t kSetEntries = 0x80170060;
// The asset's stream lies at the start of the sprite assets (offset 0 of the assets from 1000).
constexpr std::uint32_t kSmallStageAssetOffset = 0;

std::uint32_t units_of(std::size_t bytes) { return static_cast<std::uint32_t>((bytes + 7) / 8); }

const std::vector<std::uint8_t>& compressed_asset() {
    static const std::vector<std::uint8_t> stream = test::encode_adaptive_huffman(small_stage_asset());
    return stream;
}

}  // namespace

std::vector<std::uint8_t> small_stage_asset() {
    // A sign: the stage's name in white on a blue field, as big-endian 16-bit RGBA texels.
    ConsoleImage image;
    const std::uint32_t at = recomp::kKseg0Base;
    for (std::uint32_t t = 0; t < kWidth * kHeight; t++) recomp::store_u16(image.rdram(), at + 2 * t, 0x2A7F);
    draw_text_rgba16(image.rdram(), at, kWidth, 4, 5, "STAGE", 2, 0xFFFF);
    draw_text_rgba16(image.rdram(), at, kWidth, 4, 22, "SIXTEEN", 1, 0xFFC1);
    return image.read(at, 2 * kWidth * kHeight);
}

void write_asset_tables(std::uint8_t* rdram) {
    for (std::uint32_t i = 0; i < game::kAssetLoaders.count(); i++) {
        const game::AssetLoader loader = game::AssetLoader::element(rdram, game::kAssetLoaders, i);
        loader.set_base(kSpriteAssetArea);
        loader.set_next_free(kSpriteAssetArea);
    }
    for (std::uint32_t s = 0; s < kStages; s++) {
        recomp::store_u8(rdram, game::kAssetSetIndices + s, is_cartridge_stage(s) ? kSmallStageSet : kEmptySet);
    }
    const game::AssetSet empty = game::AssetSet::element(rdram, game::kAssetSets, kEmptySet);
    empty.set_count(0);
    empty.set_start(0);
    empty.set_entries(kSetEntries);
    const game::AssetSet set = game::AssetSet::element(rdram, game::kAssetSets, kSmallStageSet);
    set.set_count(1);
    set.set_start(0);
    set.set_entries(kSetEntries);

    const AssetDescriptor asset =
        AssetDescriptor::element(rdram, game::kHighAssets, kSmallStageAsset - AssetDescriptor::kFirstExtra);
    asset.set_rom_offset(kSmallStageAssetOffset);
    asset.set_length(static_cast<std::uint16_t>(units_of(small_stage_asset().size())));
    asset.set_kind(AssetDescriptor::kPacked);
    asset.set_stored_bytes(0);
    asset.set_packed_bytes(static_cast<std::uint32_t>(compressed_asset().size()));
}

void write_asset_entries(std::uint8_t* rdram) {
    game::AssetSetEntry::element(rdram, kSetEntries, 0).set_asset(kSmallStageAsset);
}

void write_asset_rom(CartridgeImage& cartridge) {
    std::vector<std::uint8_t> bytes(kSmallStageAssetOffset);
    bytes.insert(bytes.end(), compressed_asset().begin(), compressed_asset().end());
    cartridge.place_bytes(kSpriteAssets, bytes);
}

}  // namespace test::cartridge
