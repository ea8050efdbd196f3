/*
 * Tests how the runtime finds recompiled functions by address, section offset, ROM position and
 * name. A section table is registered, the function map is reset, and ROM ranges are then mapped
 * to addresses; lookups depend on that order. One fixture uses a small handmade table and the
 * other the game's generated one. The registered tables and the maps are shared by the whole
 * process, so each fixture sets them up again before its tests. The last test covers functions
 * that are not built yet and the fakes that can stand in for them.
 */
#include <gtest/gtest.h>

#include "recomp/entry_points.hpp"
#include "recomp/sections.hpp"
#include "recomp/unbuilt.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/game_tables.hpp"

using namespace recomp;

namespace {

void fn_a(std::uint8_t*, RegisterContext*) {}
void fn_b(std::uint8_t*, RegisterContext*) {}
void fn_c(std::uint8_t*, RegisterContext*) {}
void fn_mod(std::uint8_t*, RegisterContext*) {}

// A small table, deliberately out of ROM order, to show the sort and the ROM-range mapping.
class SectionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 4 sizes the section address list, which is indexed by the last field of a section.
        // The fixture uses the indexes 0, 2 and 3, so the list needs four entries though there are
        // three sections.
        register_overlay_tables({sections, 3, 4}, {nullptr, 0});
        reset_function_map();
    }
    void TearDown() override {
        // The registered table points into this fixture's own arrays, which are destroyed after
        // the test, so the game's tables must be put back first.
        register_overlay_tables(game_section_table(), game_overlay_table());
        reset_function_map();
    }

    SectionFunction second[2] = {{fn_b, 0x0, 0x10}, {fn_c, 0x10, 0x20}};
    SectionFunction first[1] = {{fn_a, 0x0, 0x40}};
    SectionFunction third[1] = {{fn_a, 0x8, 0x8}};
    CodeSection sections[3] = {
        {0x2000, 0x80100000, 0x30, second, 2, nullptr, 0, 2},
        {0x1000, 0x80000400, 0x40, first, 1, nullptr, 0, 0},
        {0x3000, 0x80200000, 0x100, third, 1, nullptr, 0, 3},
    };
};

TEST_F(SectionTableTest, ResetSortsByRomAndRecordsAddresses) {
    // The sort works in place on the fixture's array. Afterwards position 1 is the section at ROM
    // 0x2000, while its address is still recorded under its own index, 2. Index 1 belongs to no
    // section and stays 0.
    EXPECT_EQ(sections[0].rom_addr, 0x1000u);
    EXPECT_EQ(get_section_vram(1), 0x80100000u);
    ASSERT_EQ(section_addresses().size(), 4u);
    EXPECT_EQ(section_addresses()[2], static_cast<std::int32_t>(0x80100000));
    EXPECT_EQ(section_addresses()[1], 0);
    EXPECT_EQ(get_sections_by_rom_map().at(0x3000), 2);
    EXPECT_EQ(loaded_function_count(), 0u);
}

TEST_F(SectionTableTest, RomRangeMapsOnlyWholeSections) {
    // Covers the first two sections whole and the third only in part.
    map_sections_in_rom_range(0x1000, static_cast<std::int32_t>(0x80000400), 0x2080);
    // The range runs from ROM 0x1000 to 0x3080. The sections ending at 0x1040 and 0x2030 fit, but
    // the third ends at 0x3100 and is left out. The two mapped sections hold one and two
    // functions, hence the count of 3.
    EXPECT_EQ(find_function(0x80000400), fn_a);
    EXPECT_EQ(find_function(0x80001400 + 0x10), fn_c);  // 0x2000 mapped at vram + (0x2000 - 0x1000)
    EXPECT_EQ(find_function(0x80200008), nullptr);
    EXPECT_EQ(loaded_function_count(), 3u);
    ASSERT_EQ(loaded_sections().size(), 2u);
    EXPECT_EQ(section_addresses()[2], static_cast<std::int32_t>(0x80001400));
}

TEST_F(SectionTableTest, AddressesOutsideTheGameRangeUseTheOverflowMap) {
    map_function_at_vram(static_cast<std::int32_t>(0x81000000), fn_mod);
    map_function_at_vram(static_cast<std::int32_t>(0x80000402), fn_mod);  // unaligned
    EXPECT_EQ(find_function(0x81000000), fn_mod);
    EXPECT_EQ(find_function(0x80000402), fn_mod);
    // The unaligned entry at 0x80000402 must not show up at the aligned address just below it.
    EXPECT_EQ(find_function(0x80000400), nullptr);
    // Mapping an address a second time replaces its function and adds no entry, so the count below
    // stays at 2.
    map_function_at_vram(static_cast<std::int32_t>(0x81000000), fn_b);
    EXPECT_EQ(find_function(0x81000000), fn_b);
    EXPECT_EQ(loaded_function_count(), 2u);
}

TEST_F(SectionTableTest, QueriesByOffsetAndRom) {
    // Nothing is mapped here, as SetUp only resets the map; these queries read the table itself.
    // Section numbers are positions after the sort, so 1 is the section at ROM 0x2000. Offsets and
    // ROM addresses must match exactly: 0x8 falls inside fn_b but is not its start, and 0x2004 is
    // not the start of a section.
    EXPECT_EQ(find_section_function_by_offset(1, 0x10), fn_c);
    EXPECT_EQ(find_section_function_by_offset(1, 0x8), nullptr);
    EXPECT_EQ(find_section_function_by_offset(1, 0x30), nullptr);  // beyond the section
    EXPECT_EQ(find_section_function_by_offset(9, 0), nullptr);
    EXPECT_EQ(find_function_by_section_rom(0x2000, 0x80100010), fn_c);
    EXPECT_EQ(find_function_by_section_rom(0x2004, 0x80100010), nullptr);
    SectionFunction out{};
    EXPECT_TRUE(get_section_function_record(1, 0x10, out));
    EXPECT_EQ(out.rom_size, 0x20u);
    EXPECT_FALSE(get_section_function_record(1, 0x14, out));
    EXPECT_EQ(get_section_relocs(7).relocations, nullptr);
    EXPECT_EQ(find_section_index_by_name("anything"), -1);
    EXPECT_EQ(get_patch_section_vram(0), -1);
    EXPECT_TRUE(build_patched_function_map().empty());
}

TEST(BaseExports, NamedAndModAwareLookups) {
    add_named_export("test_export", fn_a);
    EXPECT_EQ(lookup_named_export("test_export"), fn_a);
    EXPECT_EQ(lookup_named_export("missing"), nullptr);
    // A named export on its own is not visible to the mod-aware lookup.
    EXPECT_EQ(lookup_mod_aware_export("test_export"), nullptr);
}

// The generated table of the game, mapped as the boot does it.
class GameSectionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_overlay_tables(game_section_table(), game_overlay_table());
        reset_function_map();
        map_sections_in_rom_range(0x1000, static_cast<std::int32_t>(0x80000400), 0x100000);
    }
};

TEST_F(GameSectionTableTest, BootMappingCoversBothSections) {
    SectionTable table = game_section_table();
    ASSERT_EQ(table.count, 2u);
    // The expected count comes from the table, so it follows the generated code when functions are
    // added or removed.
    std::size_t rows = table.sections[0].function_count + table.sections[1].function_count;
    EXPECT_EQ(loaded_function_count(), rows);
    EXPECT_EQ(get_function(0x80000400), func_80000400);
    EXPECT_EQ(get_function(0x80000450), table.sections[1].functions[0].function);

    // Mapping again after a reset must give the same count, with no entries left over or counted
    // twice.
    reset_function_map();
    map_sections_in_rom_range(0x1000, static_cast<std::int32_t>(0x80000400), 0x100000);
    EXPECT_EQ(loaded_function_count(), rows);
}

TEST_F(GameSectionTableTest, RuntimeReplacementsHaveNoRomSize) {
    SectionFunction record{};
    // The query takes an offset into the section, so the section's start address is subtracted:
    // 0x8008DBB0 - 0x80000450 is 0x8D760.
    ASSERT_TRUE(get_section_function_record(1, 0x8008DBB0 - 0x80000450, record));
    EXPECT_EQ(record.function, osPiStartDma_recomp);
    EXPECT_EQ(record.rom_size, 0u);
}

TEST_F(GameSectionTableTest, UnmappedAddressEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One byte past a mapped function. Unlike find_function, which returns null for an unknown
    // address, get_function prints the address and exits with code 1.
    EXPECT_EXIT(get_function(0x80000451), ::testing::ExitedWithCode(1), "^Failed to find function at 0x80000451\n$");
}

TEST(UnbuiltFunctions, ReportTheirAddressAndExitUnlessFaked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This check comes before install_fake, while the name still has no fake. The context may be
    // null here because the process exits with the message instead of running a function.
    EXPECT_EXIT(unbuilt_function_called(0x80012340, "func_80012340", nullptr, nullptr), ::testing::ExitedWithCode(1),
                "Function 0x80012340 \\(func_80012340\\) is not built yet");

    // Static, so that the lambda can count calls without a capture.
    static int calls = 0;
    install_fake("func_80012340", [](std::uint8_t*, RegisterContext* ctx) {
        calls++;
        ctx->r[reg::v0] = 7;
    });
    RegisterContext ctx;
    unbuilt_function_called(0x80012340, "func_80012340", nullptr, &ctx);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ctx.r[reg::v0], 7u);
    // Fakes are kept by name beyond this test, so it removes its own.
    remove_fake("func_80012340");
}

}  // namespace
