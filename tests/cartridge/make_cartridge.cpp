// Writes the test cartridge to <folder>/cartridge.z64 and a header defining ZENTO_ROM_DIGEST as its
// digest, so that a copy of the program built with that header accepts the cartridge.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "recomp/game_registry.hpp"
#include "support/cartridge/cartridge.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <rom folder> <digest header>\n", argv[0]);
        return 2;
    }
    const test::cartridge::CartridgeImage cartridge = test::cartridge::build_cartridge();
    std::filesystem::create_directories(argv[1]);
    {
        std::ofstream rom(std::filesystem::path(argv[1]) / "cartridge.z64", std::ios::binary | std::ios::trunc);
        rom.write(reinterpret_cast<const char*>(cartridge.bytes().data()),
                  static_cast<std::streamsize>(cartridge.bytes().size()));
        if (!rom) return 1;
    }
    std::ofstream header(argv[2], std::ios::trunc);
    char line[96];
    std::snprintf(line, sizeof line, "#define ZENTO_ROM_DIGEST 0x%016" PRIx64 "ull\n", recomp::rom_digest(cartridge.bytes()));
    header << "// Generated: the digest of the test cartridge.\n#pragma once\n" << line;
    return header ? 0 : 1;
}
