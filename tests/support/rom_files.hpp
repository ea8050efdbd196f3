#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recomp/game_registry.hpp"
#include "recomp/register_context.hpp"
#include "support/scratch_folder.hpp"

// Files of the start-up and save tests: a private temporary folder and synthetic ROM images.
namespace test {

// The process whose test a folder belongs to: this one, or in a child that runs the test once more
// for a scenario of its own (support/child_process.hpp), its parent. Such a child ends without
// destructors, so its folders are its parent's, which the parent removes.
inline long test_owner_process() {
#ifdef _WIN32
    return ::getpid();
#else
    return GTEST_FLAG_GET(internal_run_death_test).empty() ? ::getpid() : ::getppid();
#endif
}

// A fresh folder under the system's temporary folder, removed with everything in it, named after
// the owner process and the running test.
class TempFolder : public ScratchFolder {
public:
    TempFolder() : ScratchFolder(folder_name()) {}

private:
    static std::string folder_name() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "zento64-" + std::to_string(test_owner_process()) + "-" +
                           (info ? std::string(info->test_suite_name()) + "." + info->name() : std::string("test"));
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        return name;
    }
};

// An 8 MiB image whose byte i is a pattern of i and seed; byte 0x1000 + k is the boot copy's k.
inline std::vector<std::uint8_t> synthetic_rom(std::uint32_t seed, std::size_t size = 0x800000) {
    std::vector<std::uint8_t> rom(size);
    for (std::size_t i = 0; i < size; i++) {
        rom[i] = static_cast<std::uint8_t>((i * 131u + (i >> 8) * 7u + seed) & 0xFFu);
    }
    return rom;
}

inline void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes a synthetic ROM as folder/game.z64 and registers it as a game whose entry at 0x80000400 is
// entry, with its digest computed here. Returns the image.
inline std::vector<std::uint8_t> register_synthetic_game(const TempFolder& folder, std::uint32_t seed,
                                                         const std::string& game_id, const std::string& display_name,
                                                         RecompiledFunction* entry) {
    std::vector<std::uint8_t> rom = synthetic_rom(seed);
    write_file(folder / "game.z64", rom);
    recomp::GameRegistration game;
    game.rom_digest = recomp::rom_digest(rom);
    game.display_name = display_name;
    game.game_id = game_id;
    game.save_type = recomp::SaveType::all_kinds;
    game.entry_vram = static_cast<std::int32_t>(0x80000400u);
    game.entry_function = entry;
    game.stored_rom_path = folder / "game.z64";
    recomp::register_game(game);
    return rom;
}

}  // namespace test
