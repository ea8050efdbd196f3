// Loading a stage's and a scene's data from the ROM into fixed RDRAM areas: background sets with
// their panel tables, the stage data blocks a stage's flag word selects, asset sets (stored or
// packed assets placed one after another), and the scaling of the ten player parameters. Every
// read goes through the cartridge DMA and waits for it. Sizes, offsets and indices come from game
// data: a load whose table entry or list lies outside its table or the console's memory, or whose
// range runs backwards, loads nothing of it and is reported once. Game-loop thread only.
#include <cstdint>
#include <cstdio>
#include <string>

#include "n64os/sdk_records.hpp"
#include "recomp/game_code.hpp"
#include "recomp/rdram.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/player_records.hpp"
#include "recompiled/scenes_records.hpp"
#include "recompiled/world_records.hpp"
#include "shared/game_objects.hpp"

using game::objects::report_once;

namespace {
namespace scene_data {

constexpr std::int32_t kNoSet = -1;
constexpr std::int32_t kPiRead = 0, kPriority = 0;
constexpr std::uint32_t kAssetRomBase = 0x4272E0, kLowAssetRomOffset = 0x7898;
constexpr std::uint32_t kFirstHighAsset = 1000;
constexpr std::uint32_t kUnit = 8;

// The stage data blocks, in the order they load (a later block at the same place stays).
struct StageBlock {
    std::uint16_t flag;
    std::uint32_t rom_start, rom_end, destination;
};
constexpr StageBlock kStageBlocks[] = {
    {0x01, 0x2EF5C0, 0x2F8770, 0x801EB320}, {0x10, 0x2F8770, 0x2FF9E0, 0x801F5320},
    {0x20, 0x2FF9E0, 0x302530, 0x801F5320}, {0x02, 0x302530, 0x30D4E0, 0x801FCB20},
    {0x08, 0x30D4E0, 0x31A690, 0x801FCB20}, {0x04, 0x31A690, 0x329DA0, 0x801FCB20},
};

void read_rom(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t rom, std::uint32_t dest, std::uint32_t size) {
    recomp::call<void>(rdram, ctx, func_800111F0, rom, dest, size);
}

std::string hex(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// The descriptor of an asset number; nothing when it lies outside its table or the memory.
std::optional<game::AssetDescriptor> asset(std::uint8_t* rdram, std::uint32_t number) {
    std::uint32_t address = 0;
    if (number < kFirstHighAsset) {
        if (number >= game::kAssets.count()) {
            report_once("func_800815E4: an asset past the asset table",
                        "func_800815E4: asset " + std::to_string(number) + " lies past the asset table; not loaded");
            return std::nullopt;
        }
        address = game::kAssets + game::AssetDescriptor::kSize * number;
    } else {
        address = game::kHighAssets + game::AssetDescriptor::kSize * (number - kFirstHighAsset);
    }
    if (!recomp::rdram_range_valid(address, game::AssetDescriptor::kSize)) {
        report_once("func_800815E4: an asset outside the game's memory",
                    "func_800815E4: asset " + std::to_string(number) + " lies outside the game's memory; not loaded");
        return std::nullopt;
    }
    return game::AssetDescriptor(rdram, address);
}

}  // namespace scene_data
}  // namespace

// Loads a background set (a0; -1 is recorded and loads nothing): its images and its panel table.
void func_8007FFB0(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_data;
    const auto [set] = recomp::args<std::int32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x38);
    game::kBackgroundSet.store(rdram, set);
    if (set == kNoSet) {
        return;
    }
    if (set < 0 || static_cast<std::uint32_t>(set) >= game::kBackgroundSets.count()) {
        report_once("func_8007FFB0: a background set not in the table",
                    "func_8007FFB0: background set " + std::to_string(set) + " is not in the table; nothing loaded");
        return;
    }
    const auto entry = game::BackgroundSet::element(rdram, game::kBackgroundSets, static_cast<std::uint32_t>(set));
    if (entry.rom_end() < entry.rom_start()) {
        report_once("func_8007FFB0: a background set that ends before it starts",
                    "func_8007FFB0: background set " + std::to_string(set) + " ends before it starts; nothing loaded");
        return;
    }
    recomp::call(rdram, ctx, osPiStartDma_recomp, frame.at(0x18), kPriority, kPiRead, entry.rom_start(),
                 game::kSceneSegmentBase.load(rdram), entry.rom_end() - entry.rom_start(), game::kPiQueue.address);
    recomp::call(rdram, ctx, osRecvMesg_recomp, game::kPiQueue.address, frame.at(0x30), n64os::kMessageBlock);
    for (std::uint32_t i = 0; i < game::kBackgroundPanels.count(); i++) {
        const auto from = entry.panels(i);
        const auto to = game::BackgroundPanel::element(rdram, game::kBackgroundPanels, i);
        to.set_image(from.image());
        to.set_palette(from.palette());
    }
}

// Loads the stage data blocks the stage's flag word selects.
void func_80077744(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_data;
    const auto [stage] = recomp::args<std::uint32_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x20);
    if ((stage & 0xFF) >= game::kStageDataFlags.count()) {
        report_once("func_80077744: a stage without data flags",
                    "func_80077744: stage " + std::to_string(stage & 0xFF) + " has no data flags; nothing loaded");
        return;
    }
    const std::uint16_t flags = recomp::load_u16(rdram, game::kStageDataFlags + 2 * (stage & 0xFF));
    for (const StageBlock& block : kStageBlocks) {
        if ((flags & block.flag) != 0) {
            read_rom(rdram, ctx, block.rom_start, block.destination, block.rom_end - block.rom_start);
            game::kRomLoadDestination.store(rdram, block.destination);
            game::kRomLoadSize.store(rdram, block.rom_end - block.rom_start);
        }
    }
}

// Resets both asset loaders: nothing loaded, the next free address at the base.
void func_800815B0(std::uint8_t* rdram, RegisterContext*) {
    for (std::uint32_t i = 0; i < game::kAssetLoaders.count(); i++) {
        const auto loader = game::AssetLoader::element(rdram, game::kAssetLoaders, i);
        loader.set_next_free(loader.base());
        loader.set_last_length(0);
        loader.set_loaded_entries(0);
        loader.set_loaded_length(0);
    }
}

// Loads an asset set (low halfword of a0) after the last one, unpacking packed assets.
void func_800815E4(std::uint8_t* rdram, RegisterContext* ctx) {
    using namespace scene_data;
    const auto [number] = recomp::args<std::uint16_t>(rdram, ctx);
    recomp::Frame frame(ctx, 0x48);
    if (number >= game::kAssetSetIndices.count()) {
        report_once("func_800815E4: an asset set not in the index",
                    "func_800815E4: asset set " + std::to_string(number) + " is not in the index; nothing loaded");
        return;
    }
    const std::uint8_t index = game::kAssetSetIndices.load(rdram, number);
    if (index >= game::kAssetSets.count()) {
        report_once("func_800815E4: an asset set index past the set table",
                    "func_800815E4: asset set index " + std::to_string(index) + " lies past the set table; nothing loaded");
        return;
    }
    const auto set = game::AssetSet::element(rdram, game::kAssetSets, index);
    if (!recomp::rdram_range_valid(set.entries(), std::uint64_t{game::AssetSetEntry::kSize} * set.count())) {
        report_once("func_800815E4: an asset set's entry list outside the game's memory",
                    "func_800815E4: the entry list of asset set " + std::to_string(number) + " at " + hex(set.entries()) +
                    " lies outside the game's memory; nothing loaded");
        return;
    }
    const auto loader = game::AssetLoader::element(rdram, game::kAssetLoaders, 0);
    const std::uint32_t first = loader.next_free() + kUnit * set.start();
    std::uint32_t units = 0;
    std::uint32_t next_free = loader.next_free();  // a set without entries leaves it where it was
    const std::uint32_t source_word = frame.at(0x30), destination_word = frame.at(0x34);
    for (std::uint32_t e = 0; e < set.count(); e++) {
        const auto entry = game::AssetSetEntry::element(rdram, set.entries(), e);
        const auto descriptor = asset(rdram, entry.asset());
        const std::uint32_t destination = first + kUnit * units;
        if (!descriptor) {
            continue;
        }
        std::uint32_t rom = kAssetRomBase + descriptor->rom_offset();
        if (entry.asset() < kFirstHighAsset) {
            rom += kLowAssetRomOffset;
        }
        std::uint32_t bytes = 0;
        if (descriptor->kind() != game::AssetDescriptor::kPacked) {
            bytes = descriptor->stored_bytes();
            read_rom(rdram, ctx, rom, destination, bytes);
        } else {
            bytes = descriptor->packed_bytes();
            read_rom(rdram, ctx, rom, game::kAssetStaging, bytes);
            recomp::store_u32(rdram, source_word, game::kAssetStaging);
            recomp::store_u32(rdram, destination_word, destination);
            recomp::call<std::int32_t>(rdram, ctx, func_80011610, game::kDecompressorTree.address, source_word, destination_word);
        }
        units += descriptor->length();
        next_free = destination + bytes;
    }
    loader.set_last_length(units);
    loader.set_next_free(next_free);
    loader.set_loaded_length(loader.loaded_length() + units);
    loader.set_loaded_entries(loader.loaded_entries() + set.count());
}

// Scales the ten player parameters by the factor in f12.
void func_80077D90(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [factor] = recomp::args<float>(rdram, ctx);
    for (std::uint32_t i = 0; i < game::kPlayerParams.count(); i++) {
        game::PlayerParams::element(rdram, game::kPlayerParams, i)
            .set_damage_factor(factor * game::kScaledParameterBases.load(rdram, i));
    }
}
