// Writes the synthetic 8 MiB ROM image of the start-up tests to <folder>/game.z64 and a header
// defining ZENTO_ROM_DIGEST as its digest, so that a copy of the program built with that header
// accepts the image as the supported one.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/rom_files.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <rom folder> <digest header>\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> rom = test::synthetic_rom(26);
    std::filesystem::create_directories(argv[1]);
    test::write_file(std::filesystem::path(argv[1]) / "game.z64", rom);
    std::ofstream header(argv[2], std::ios::trunc);
    char line[96];
    std::snprintf(line, sizeof line, "#define ZENTO_ROM_DIGEST 0x%016" PRIx64 "ull\n", recomp::rom_digest(rom));
    header << "// Generated: the digest of the synthetic ROM image.\n#pragma once\n" << line;
    return header ? 0 : 1;
}
