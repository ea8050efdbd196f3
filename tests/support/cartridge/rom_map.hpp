#pragma once

#include <cstdint>

#include "recompiled/game_symbols.hpp"
#include "support/cartridge/cartridge_image.hpp"

// Where the game reads its data in the ROM: one row per load the built game code makes, with the
// ROM range it reads and the RDRAM destination (the symbol the code loads to). The game code holds
// these offsets in its loaders; the cartridge run checks that every ROM read the game makes lies
// inside a block placed from this map, so a row that drifts from its loader shows as a fault.
namespace test::cartridge::rom {

// The cartridge header and the boot code the console runs before the game (not read by the game).
inline constexpr RomBlock kHeader{"ROM header", 0x0, 0x40, 0};

// The main data block, loaded once by the game loop's init callback.
inline constexpr RomBlock kMainData{"main data", 0xCAE10, 0x126480 - 0xCAE10, game::kMainDataBlock};

// The game-data stretches the mode inits load (every mode but the save message loads the first three).
inline constexpr RomBlock kGameData1{"game data 1", 0x126480, 0x16A070 - 0x126480, game::kGameData1};
inline constexpr RomBlock kGameData2{"game data 2", 0x16A070, 0x197F80 - 0x16A070, game::kGameData2};
inline constexpr RomBlock kGameData3{"game data 3", 0x197F80, 0x214A30 - 0x197F80, game::kGameData3};
inline constexpr RomBlock kSceneData{"scene data", 0x214A30, 0x216F30 - 0x214A30, game::kSceneData};
// The figures of the attract scenes (modes 110 to 130 and the logo's model viewer), read into the
// same place as the scene extra data.
inline constexpr RomBlock kSceneFigures{"scene figures", 0x33CB10, 0x17760, game::kSceneExtraData};
// The set pieces' data blocks (and the item gallery's), each read into the same place when its
// set piece starts; what lies in them is read by other objects of their stages, and the
// cartridge's are empty.
inline constexpr RomBlock kSetPieceBlocks[] = {
    {"gallery data", 0x329DA0, 0x12D70, game::kSceneExtraData},
    {"arena data", 0x354270, 0x14090, game::kSceneExtraData},
    {"lit chamber data", 0x368300, 0x16EA0, game::kSceneExtraData},
    {"part one data", 0x37F1A0, 0x12860, game::kSceneExtraData},
    {"zone streaming data", 0x391A00, 0xE950, game::kSceneExtraData},
    {"water level data", 0x3A0350, 0x12FA0, game::kSceneExtraData},
    {"guard chamber data", 0x3B32F0, 0xD260, game::kSceneExtraData},
};
inline constexpr RomBlock kSceneExtraData{"scene extra data", 0x3C0550, 0x3CD4B0 - 0x3C0550, game::kSceneExtraData};
inline constexpr RomBlock kSceneModeData{"scene mode data", 0x3CD4B0, 0x3D9B40 - 0x3CD4B0, game::kModeData};
inline constexpr RomBlock kMenuModeData{"menu mode data", 0x3D9B40, 0x3DF820 - 0x3D9B40, game::kModeData};

// The sound driver's files: the two bank files (loaded into the audio heap, so their destination is
// the heap block the start-up allocates) with their sample data (read by the sample DMA), and the
// sequence file (its head first, then the whole table).
inline constexpr RomBlock kMusicBank{"music bank", 0x469EB0, 39280, 0};
inline constexpr RomBlock kMusicSamples{"music samples", 0x473820, 0x61A1B0 - 0x473820, 0};
inline constexpr RomBlock kSfxBank{"sound-effect bank", 0x61A1B0, 48528, 0};
inline constexpr RomBlock kSfxSamples{"sound-effect samples", 0x625F40, 0x7AC690 - 0x625F40, 0};
inline constexpr RomBlock kSequenceFile{"sequence file", 0x7AC690, kRomSize - 0x7AC690, 0};

}  // namespace test::cartridge::rom

namespace test::cartridge {

// The code and initialised data of the game's code sections (the generated section table), at
// their ROM offsets: the boot copies them to their vram with the first MiB of the ROM.
RomBlock boot_segment();

}  // namespace test::cartridge
