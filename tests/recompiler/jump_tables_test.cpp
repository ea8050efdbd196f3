/*
 * Checks how jump tables are recovered from MIPS code. Small functions are assembled word by word,
 * placed in a module with their table as data behind them, and passed to find_jump_tables. Three
 * outcomes are told apart: tables found with their address, instructions and entries; an indirect
 * jump that is not recognised, which succeeds with no table; and a failed analysis with its exact
 * message. Code and data share one address range from 0x80000000, so the length of a function
 * decides where its table lies, and several tests pad functions for that reason.
 */
#include "recompiler/jump_tables.hpp"

#include <gtest/gtest.h>

#include "module_fixture.hpp"

namespace {
namespace jump_tables_test {

using namespace test::mips;
using recompiler::JumpTable;
using test::ModuleFixture;

constexpr int t0 = 8, t1 = 9, t2 = 10, a0 = 4, sp = 29, ra = 31;

// The result of one run, with the tables found and the text printed on the way.
struct Analysis {
    bool ok;
    std::vector<JumpTable> tables;
    std::string out, err;
};

// Both streams are captured around the call, because size errors are expected on stdout and stack
// errors on stderr. The captures are ended before anything is checked, so a failing test can print
// the text.
Analysis analyse(const ModuleFixture& m, std::size_t function = 0) {
    Analysis a;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    a.ok = recompiler::find_jump_tables(m.context, m.context.functions[function], m.instructions(function), a.tables);
    a.out = testing::internal::GetCapturedStdout();
    a.err = testing::internal::GetCapturedStderr();
    return a;
}

// A switch over a0: the table sits right after the function's 12 words, so its address is known.
std::vector<std::uint32_t> switch_function(std::uint32_t table_vram, std::int32_t addiu_imm, std::int32_t lw_imm,
                                           std::uint32_t extra = nop()) {
    // Takes both immediates off before the shift, so that lui plus the immediates gives the table
    // again: 0x80000030 with 0x30 and 0 leaves 0x80000000, hence 0x8000. Bits left in the low half
    // are dropped, so the immediates together must supply it.
    const std::uint32_t high = (table_vram - static_cast<std::uint32_t>(addiu_imm) - static_cast<std::uint32_t>(lw_imm)) >> 16;
    return {
        lui(t0, static_cast<std::int32_t>(high)),                        // 0x00
        addiu_imm ? addiu(t0, t0, addiu_imm) : nop(),                     // 0x04
        sll(t1, a0, 2),                                                   // 0x08
        addu(t0, t0, t1),                                                 // 0x0C
        extra,                                                            // 0x10
        lw(t2, lw_imm, t0),                                               // 0x14
        jr(t2),                                                           // 0x18
        nop(),                                                            // 0x1C
        addiu(2, 0, 1),                                                   // 0x20: case 0
        jr(ra),                                                           // 0x24
        addiu(2, 0, 2),                                                   // 0x28: case 1
        jr(ra),                                                           // 0x2C
    };
}

TEST(JumpTables, LuiAddiuAdduLoadJump) {
    ModuleFixture m;
    m.add_function(switch_function(0x80000030, 0x30, 0));
    // The fourth word ends the table after three entries. The fifth is a valid target again and
    // must not be picked up.
    m.add_data({0x80000020, 0x80000028, 0x80000024, 0x00000000, 0x80000020});
    const Analysis a = analyse(m);
    ASSERT_TRUE(a.ok) << a.out << a.err;
    ASSERT_EQ(a.tables.size(), 1u);
    const JumpTable& t = a.tables[0];
    EXPECT_EQ(t.vram, 0x80000030u);
    EXPECT_EQ(t.addend_register, static_cast<std::uint32_t>(t1));
    EXPECT_EQ(t.addend_vram, 0x8000000Cu);
    EXPECT_EQ(t.load_vram, 0x80000014u);
    EXPECT_EQ(t.jump_vram, 0x80000018u);
    EXPECT_EQ(t.rom_offset, 0x30u);
    // The first word that is not an address inside the function ends the table.
    EXPECT_EQ(t.entries, (std::vector<std::uint32_t>{0x80000020, 0x80000028, 0x80000024}));
}

TEST(JumpTables, LoadOffsetInPlaceOfAddiu) {
    ModuleFixture m;
    // Without an addiu the load offset carries the low half, 0x38. The function ends at 0x30, so
    // the two zero words in the data fill the gap before the table.
    m.add_function(switch_function(0x80000038, 0, 0x38));
    m.add_data({0, 0, 0x80000020, 0x80000028});
    const Analysis a = analyse(m);
    ASSERT_TRUE(a.ok) << a.out;
    ASSERT_EQ(a.tables.size(), 1u);
    EXPECT_EQ(a.tables[0].vram, 0x80000038u);
    EXPECT_EQ(a.tables[0].entries.size(), 2u);
}

// A jump that cannot be traced is not an error: the analysis must report success and simply list
// no table.
TEST(JumpTables, UntraceableJumpsFindNoTable) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        {"addiu and a load offset", switch_function(0x80000030, 0x30, 8)},
        {"table register overwritten", switch_function(0x80000030, 0x30, 0, ori(t0, t0, 4))},
        {"addi into the table register", switch_function(0x80000030, 0x30, 0, addi(t0, t0, 4))},
        {"sum of two table addresses", switch_function(0x80000030, 0x30, 0, lui(t1, 0x8000))},
    };
    for (const Case& c : cases) {
        ModuleFixture m;
        auto words = c.words;
        // The extra word stands behind the addu, too late for this case. The swap moves the lui of
        // t1 ahead of it, and the displaced shift is then blanked so that it cannot set t1 again.
        if (std::string(c.what) == "sum of two table addresses") {
            // lui t1 before the addu: both sides of the add hold a lui.
            std::swap(words[2], words[4]);
            words[4] = nop();
        }
        m.add_function(words);
        // Valid entries are in place for these cases, so an empty result comes from the code
        // pattern and not from the data.
        m.add_data({0x80000020, 0x80000028});
        const Analysis a = analyse(m);
        EXPECT_TRUE(a.ok) << c.what;
        EXPECT_TRUE(a.tables.empty()) << c.what;
    }
}

TEST(JumpTables, UnsizedTablesFailTheAnalysis) {
    // Two jumps through one table: the first record ends at the second's address at once.
    {
        ModuleFixture m;
        auto words = switch_function(0x80000040, 0x40, 0);
        // A second load and jump through t0 go in right behind the first jump. Two words are
        // dropped and the rest padded to 16, so that the function ends at 0x40, where the table
        // starts.
        words.insert(words.begin() + 7, {lw(t2, 0, t0), jr(t2)});
        words.pop_back();
        words.pop_back();
        words.resize(16, nop());
        m.add_function(words);
        m.add_data({0x80000020, 0x80000028});
        const Analysis a = analyse(m);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.out, "Failed to determine size of jump table at 0x80000040 for instruction at 0x80000018\n");
    }
    // A first word that points outside the function.
    {
        ModuleFixture m;
        m.add_function(switch_function(0x80000030, 0x30, 0));
        // 0x80000030 is the first address behind the 12-word function, so the end of the range
        // does not count as inside.
        m.add_data({0x80000030});
        const Analysis a = analyse(m);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.out, "Failed to determine size of jump table at 0x80000030 for instruction at 0x80000018\n");
    }
    // A table beyond the binary.
    {
        ModuleFixture m;
        m.add_function(switch_function(0x80100000, 0, 0));
        EXPECT_FALSE(analyse(m).ok);
    }
}

TEST(JumpTables, AdjacentTablesEndAtEachOther) {
    ModuleFixture m;
    std::vector<std::uint32_t> words = switch_function(0x80000040, 0x40, 0);
    words.resize(16, nop());
    // A second switch through the table right after the first.
    words[12] = lui(t0, 0x8000);
    // t1 still holds the scaled index from the first switch; the second one differs in its load
    // offset, 0x48.
    words[13] = addu(t0, t0, t1);
    words[14] = lw(t2, 0x48, t0);
    words[15] = jr(t2);
    m.add_function(words);
    // All five words are valid targets, so nothing in the data separates the tables. The first
    // gets two entries because the second begins 8 bytes after it.
    m.add_data({0x80000020, 0x80000028, 0x80000024, 0x80000020, 0x80000028});
    const Analysis a = analyse(m);
    ASSERT_TRUE(a.ok) << a.out;
    ASSERT_EQ(a.tables.size(), 2u);
    EXPECT_EQ(a.tables[0].vram, 0x80000040u);
    EXPECT_EQ(a.tables[0].entries.size(), 2u);
    EXPECT_EQ(a.tables[1].vram, 0x80000048u);
    EXPECT_EQ(a.tables[1].jump_vram, 0x8000003Cu);
    EXPECT_EQ(a.tables[1].entries.size(), 3u);
}

TEST(JumpTables, StackSlots) {
    struct Case {
        std::uint32_t word;
        const char* err;
    };
    const Case refused[] = {
        {sw(t0, 6, sp), "Invalid alignment on offset for sw to stack: 6\n"},
        {sw(t0, -4, sp), "Negative offset for sw to stack: -4\n"},
        {lw(t0, 2, sp), "Invalid alignment on offset for lw from stack: 2\n"},
        {lw(t0, -8, sp), "Negative offset for lw from stack: -8\n"},
    };
    for (const Case& c : refused) {
        ModuleFixture m;
        // The stack access alone fails the analysis; these functions contain no table jump at all.
        m.add_function({c.word, jr(ra), nop()});
        const Analysis a = analyse(m);
        EXPECT_FALSE(a.ok);
        EXPECT_EQ(a.err, c.err);
    }
    // A table address spilled to the stack and reloaded is still recognised.
    ModuleFixture m;
    std::vector<std::uint32_t> words = switch_function(0x80000038, 0x38, 0);
    // Spills the table address behind the addu and wipes t0, so the reload put at index 6, in
    // place of the nop, is the only way back to it. Two more words make the function 0x38 bytes
    // long and move the cases from 0x20 and 0x28 to 0x28 and 0x30.
    words.insert(words.begin() + 4, {sw(t0, 0x20, sp), ori(t0, 0, 0)});
    words[6] = lw(t0, 0x20, sp);
    words.resize(14, nop());
    m.add_function(words);
    m.add_data({0x80000028, 0x80000030});
    const Analysis a = analyse(m);
    ASSERT_TRUE(a.ok) << a.out << a.err;
    ASSERT_EQ(a.tables.size(), 1u);
    EXPECT_EQ(a.tables[0].vram, 0x80000038u);
}

TEST(JumpTables, GlobalOffsetTable) {
    // lw t0, 4(gp); addu t0, t0, t1; lw t2, 0(t0); jr t2: the table's address is the GOT word
    // plus the section's vram, its entries the table's words plus the GOT address.
    ModuleFixture m;
    m.add_function({lw(t0, 4, 28), addu(t0, t0, t1), lw(t2, 0, t0), jr(t2), nop(), jr(ra), nop(), jr(ra)});
    const std::uint32_t got = m.add_data({0, 0x28});  // GOT at 0x80000020; slot 1 holds 0x28
    // Entries are stored relative to the GOT and wrap around: 0x80000014 - 0x80000020 is
    // 0xFFFFFFF4, and adding the GOT address gives the target back.
    m.add_data({0x80000014 - got, 0x8000001C - got});
    // Set after the data is placed, since add_data returns the address; the load at offset 4 from
    // gp is then read as slot 1.
    m.context.sections[0].got_address = got;
    const Analysis a = analyse(m);
    ASSERT_TRUE(a.ok) << a.out << a.err;
    ASSERT_EQ(a.tables.size(), 1u);
    EXPECT_TRUE(a.tables[0].got);
    EXPECT_EQ(a.tables[0].vram, 0x80000028u);
    EXPECT_EQ(a.tables[0].entries, (std::vector<std::uint32_t>{0x80000014, 0x8000001C}));
}

}  // namespace jump_tables_test
}  // namespace
