// The crash report: game code that reaches past the console's memory ends the run with status 1
// and one report naming the game function and the game address, on the terminal and in the error
// box, once the save writer has written the pending save.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "n64os/callbacks.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/fault_report.hpp"
#include "recomp/game_code.hpp"
#include "recomp/game_registry.hpp"
#include "recomp/rdram.hpp"
#include "recomp/runtime_state.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_tables.hpp"
#include "support/child_process.hpp"
#include "support/game_overrides.hpp"
#include "support/rom_files.hpp"
#include "support/staging.hpp"
#include "support/test_rdram.hpp"

namespace {

constexpr std::uint32_t kOutside = 0xA4000010;  // past the 512 MiB window of the reservation
constexpr std::uint32_t kSaved = 0x80300000;

// The save file of the child's game: set before the fault, read by the box.
std::filesystem::path g_save;

void reads_outside(std::uint8_t* rdram, RegisterContext*) {
    const volatile std::uint32_t word = recomp::load_u32(rdram, kOutside);
    (void)word;
}

// A game thread's entry: the manager's step, which the test makes read outside.
void entry(std::uint8_t* rdram, RegisterContext* ctx) { recomp::call<void>(rdram, ctx, func_8001DAC8); }

// The error box of the test: the text it is given, and the save file's first bytes by then.
void box(const char* text) {
    std::ifstream file(g_save, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "box: %s\nsaved:", text);
    for (std::size_t i = 0; i < 8 && i < bytes.size(); i++) std::fprintf(stderr, " %02X", static_cast<unsigned char>(bytes[i]));
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
}

TEST(FaultReport, GameCodeReachingPastTheConsolesMemoryEndsTheRunWithOneReportAfterTheSaves) {
    test::TempFolder folder;  // the child's too, which ends without destructors: this process removes it
    test::expect_child_process_to_end(
        [&] {
            TestRdram memory;
            std::uint8_t* rdram = memory.base();
            recomp::set_config_path(folder.path());
            recomp::launch_registered_game("fault.test", "");
            recomp::set_current_save_type(recomp::SaveType::all_kinds);
            recomp::register_overlay_tables(game_section_table(), game_overlay_table());
            n64os::install_error_callbacks({.present_error = nullptr, .present_fatal_error = box});
            test::GameOverrides reader{{"func_8001DAC8", reads_outside}};
            const recomp::FaultReport faults(rdram);
            ASSERT_TRUE(faults.active());
            recomp::open_save_data(rdram);
            g_save = recomp::current_save_path();
            // A save the writer has not written yet: it waits for more changes first.
            test::stage_bytes(rdram, kSaved, {1, 2, 3, 4, 5, 6, 7, 8});
            RegisterContext ctx = test::context_with_stack(0x80700000u);
            ASSERT_EQ(recomp::call<std::int32_t>(rdram, &ctx, osEepromWrite_recomp, 0u, 0u, kSaved), 0);
            recomp::run_game_entry(rdram, &ctx, entry);
        },
        1,
        "Crash: (a read|an access) of the game address 0xA4000010, outside the console's memory, in the game function "
        "func_8001DAC8, on the thread \"[^\"]+\"\\. The saves are written, then the program ends\\.\n"
        "box: Crash: (a read|an access) of the game address 0xA4000010, outside the console's memory, in the game function "
        "func_8001DAC8, on the thread \"[^\"]+\"\\. The saves are written, then the program ends\\.\n"
        "saved: 01 02 03 04 05 06 07 08\n$");
}

}  // namespace
