// Writes into <folder> the test cartridge (cartridge.z64), the save the menu run and the program's
// play start from (starting_save.bin) and the runs' PC settings file (zentorik_pc_settings.json),
// and the header defining ZENTO_ROM_DIGEST as the cartridge's digest, so that a copy of the
// program built with that header accepts the cartridge.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "recomp/game_registry.hpp"
#include "cartridge/run_settings.hpp"
#include "support/cartridge/cartridge.hpp"
#include "support/cartridge/menu.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <rom folder> <digest header>\n", argv[0]);
        return 2;
    }
    const test::cartridge::CartridgeImage cartridge = test::cartridge::build_cartridge();
    std::filesystem::create_directories(argv[1]);
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(std::filesystem::path(argv[1]) / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    };
    const std::string settings = test::cartridge::run_settings();
    if (!write("cartridge.z64", cartridge.bytes()) || !write("starting_save.bin", test::cartridge::starting_save_file()) ||
        !write("zentorik_pc_settings.json", std::vector<std::uint8_t>(settings.begin(), settings.end()))) {
        return 1;
    }
    std::ofstream header(argv[2], std::ios::trunc);
    char line[96];
    std::snprintf(line, sizeof line, "#define ZENTO_ROM_DIGEST 0x%016" PRIx64 "ull\n", recomp::rom_digest(cartridge.bytes()));
    header << "// Generated: the digest of the test cartridge.\n#pragma once\n" << line;
    return header ? 0 : 1;
}
