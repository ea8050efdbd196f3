/*
 * Runs the whole path of a code mod: packages are written to a temporary mods folder, scanned,
 * enabled and loaded into a test RDRAM, and a native function standing in for the game's is then
 * called to see whose code runs. The fixture registers one game section, drives the manager
 * through load and calls through call_game_function; its registers stay readable in ctx
 * afterwards. Other tests call load_mod_code directly to check placement, relocation and refusals.
 * Game tables, ROM image and the patched function are shared by the process, so the fixture puts
 * them back after each test.
 */
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "mod_test_files.hpp"
#include "recomp/cartridge.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/mod_code_placement.hpp"
#include "recomp/mods/mod_events.hpp"
#include "recomp/mods/mod_linking.hpp"
#include "recomp/mods/mod_manager.hpp"
#include "recomp/rdram.hpp"
#include "recomp/sections.hpp"
#include "recompiler/mips_assembler.hpp"
#include "recompiler/symbol_file_builder.hpp"
#include "support/test_rdram.hpp"

namespace {
namespace mod_loading_test {

using namespace std::chrono_literals;
using namespace recomp::mods;
using namespace test::mips;
using test::SymbolFileBuilder;

// These have to agree with the fixture's tables: the section starts at vram 0x80001000 and the
// function lies 0x10 into it, which gives 0x80001010.
constexpr std::uint32_t kGameSectionRom = 0x1000;
constexpr std::uint32_t kGameFunctionVram = 0x80001010;
constexpr std::uint32_t kModStart = 0x81000000;
constexpr std::uint32_t kOwnSection = 0x80000000;  // a relocation target in the mod's own sections

// The compiled game function the mods replace or hook: v0 = 7. Its body is long enough for the
// 12-byte jump written over its start.
volatile std::uint32_t g_game_function_calls = 0;
void game_function(std::uint8_t*, RegisterContext* ctx) {
    // The counter is volatile, so the compiler has to keep these reads and writes in the body. v1
    // gets the count, which lets a caller tell this function from code that sets v1 itself.
    g_game_function_calls = g_game_function_calls + 1;
    ctx->r[reg::v0] = 7;
    ctx->r[reg::v1] = g_game_function_calls;
}
// Called through a pointer the optimiser cannot see through, as the game's own callers do.
RecompiledFunction* volatile g_game_entry = &game_function;

std::string big_endian(const std::vector<std::uint32_t>& words) {
    std::string bytes;
    for (std::uint32_t w : words) {
        // Most significant byte first, whatever the host's byte order: 0x80001004 becomes the
        // bytes 80 00 10 04.
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<char>(w >> shift));
    }
    return bytes;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One code section at vram 0x80000000 holding these words as one function.
SymbolFileBuilder one_function_module(std::uint32_t size) {
    SymbolFileBuilder b;
    // The size is in bytes and has to match the words packed with the module: 8 for two
    // instructions, 20 for the five of the hook test.
    b.sections = {{0, 0, 0x80000000, size, 0, {{0, size}}, {}}};
    return b;
}

// "mod id|load error code|detail" of each error, for comparing lists.
std::vector<std::string> flatten(const std::vector<ModLoadErrorDetails>& errors) {
    // The code is written as its number, so renumbering the enum changes the strings the tests
    // expect.
    std::vector<std::string> out;
    for (const ModLoadErrorDetails& e : errors) {
        out.push_back(e.mod_id + "|" + std::to_string(static_cast<int>(e.error)) + "|" + e.error_param);
    }
    return out;
}

// The words the game function has in the ROM image (v0 = 7).
const std::vector<std::uint32_t> kGameWords = {jr(31), addiu(2, 0, 7)};

// A mods folder over a test RDRAM, a manager for game "game" and one game code section (ROM
// 0x1000, vram 0x80001000) whose function at 0x80001010 is game_function.
class ModLoadingTest : public RdramTest {
protected:
    // The members declared below are already built when this body runs, so the paths and the
    // section table can be used here.
    ModLoadingTest() {
        std::filesystem::create_directories(mods);
        // The registered table points into this fixture's own arrays, which is why the destructor
        // has to replace it before they go away.
        recomp::register_overlay_tables({sections, 1, 1}, {nullptr, 0});
        recomp::reset_function_map();  // as the boot does: the section lookups by ROM address
        recomp::set_rom_image({});
        manager->register_game_id("game");
        manager->set_mod_list_path(folder.path() / "mods.json");
        manager->set_mod_config_folder(folder.path() / "mod_config");
        game.mod_game_id = "game";
    }
    ~ModLoadingTest() override {
        // Takes the mods' jumps out of game_function first. The function outlives the fixture, so
        // a jump left in place would carry over into the next test.
        manager->unload_mods();
        recomp::register_overlay_tables({nullptr, 0, 0}, {nullptr, 0});
        recomp::set_rom_image({});
    }

    // The id serves as file name and as manifest id, and the .nrm package is a plain zip. The
    // entries are taken by value because mod.json is added to them. A failed assertion here leaves
    // only this helper, not the test that called it.
    void add_mod(const std::string& id, test::ZipEntries entries, const std::string& manifest_extra = "") {
        entries["mod.json"] = test::manifest_text(id, manifest_extra);
        ASSERT_TRUE(test::write_zip(mods / (id + ".nrm"), entries));
    }
    void add_code_mod(const std::string& id, const SymbolFileBuilder& symbols, const std::vector<std::uint32_t>& words,
                      const std::string& manifest_extra = "") {
        add_mod(id, {{"mod_syms.bin", text_of(symbols.build())}, {"mod_binary.bin", big_endian(words)}},
                manifest_extra);
    }
    // The order matters: the scan finds the packages, the index is rebuilt from them, and only
    // then are mods enabled by id. Mods enabled by an earlier call stay enabled, so a test that
    // loads twice has to disable the ones it no longer wants. The number of bytes taken is left in
    // used.
    std::vector<ModLoadErrorDetails> load(const std::vector<std::string>& enabled, const std::string& mode = "") {
        EXPECT_TRUE(manager->scan_mod_folder(mods).empty());
        manager->rebuild_mod_order_index();
        for (const std::string& id : enabled) manager->set_mod_enabled(id, true, false);
        return manager->load_enabled_mods(game, mode, rdram, kModStart, used);
    }
    std::uint64_t call_game_function() {
        // Cleared first, so that a value left by an earlier call cannot pass for this call's
        // result.
        ctx.r[reg::v0] = 0;
        g_game_entry(rdram, &ctx);
        return ctx.r[reg::v0];
    }

    // The declaration order counts: mods is made from folder, and sections points at functions.
    // Members are destroyed in reverse, so the manager is gone before the folder.
    test::TempFolder folder;
    std::filesystem::path mods = folder.path() / "mods";
    std::unique_ptr<ModManager> manager = std::make_unique<ModManager>(1h);
    recomp::GameRegistration game;
    // Starts at a value no test expects, so a load that fails to write it is noticed.
    std::uint32_t used = 0xFFFFFFFF;
    RegisterContext ctx;
    // Offset 0x10 and 8 bytes, the length of the two words in kGameWords.
    recomp::SectionFunction functions[1] = {{&game_function, 0x10, 8}};
    recomp::CodeSection sections[1] = {{kGameSectionRom, 0x80001000, 0x100, functions, 1, nullptr, 0, 0}};
};

TEST_F(ModLoadingTest, ZipModReplacesAGameFunctionUntilUnloaded) {
    EXPECT_EQ(call_game_function(), 7u);
    SymbolFileBuilder b = one_function_module(8);
    // The function to replace is named by its section's ROM address and its own vram, 0x1000 and
    // 0x80001010.
    b.replacements = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    // The addiu sits in the delay slot of jr, so it still runs before the return and v0 becomes
    // 42.
    add_code_mod("answer", b, {jr(31), addiu(2, 0, 42)});

    std::vector<ModLoadErrorDetails> errors = load({"answer"});
    ASSERT_TRUE(errors.empty()) << errors[0].mod_id << ": " << errors[0].error_param;
    EXPECT_TRUE(manager->game_is_loaded());
    EXPECT_EQ(used, 0x410u);  // 8 bytes rounded to 16, then the 1 KiB gap
    EXPECT_EQ(recomp::load_u32(rdram, kModStart), jr(31));
    EXPECT_EQ(recomp::load_u32(rdram, kModStart + 4), addiu(2, 0, 42));
    // The mod's function can also be looked up at the address it was loaded to.
    EXPECT_NE(recomp::find_function(kModStart), nullptr);
    EXPECT_EQ(call_game_function(), 42u);

    // A second load while the replacement stands does nothing.
    std::uint32_t again = 0;
    EXPECT_TRUE(manager->load_enabled_mods(game, "", rdram, kModStart, again).empty());
    EXPECT_EQ(call_game_function(), 42u);

    manager->unload_mods();
    EXPECT_FALSE(manager->game_is_loaded());
    // The original result shows that unloading restored the first bytes of the compiled function.
    EXPECT_EQ(call_game_function(), 7u);
}

TEST_F(ModLoadingTest, HookedGameFunctionRunsTheModsEntryHook) {
    std::vector<std::uint8_t> rom(0x2000, 0);
    const std::string words = big_endian(kGameWords);
    // The function's words belong at the section's ROM address plus the function's offset, 0x1000
    // + 0x10. They have to be in the image before the load, because the hooked function is
    // regenerated from them.
    std::memcpy(rom.data() + kGameSectionRom + 0x10, words.data(), words.size());
    recomp::set_rom_image(rom);
    // The hook stores 99 at 0x80200000.
    SymbolFileBuilder b = one_function_module(20);
    b.hooks = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    // lui puts 0x80200000 in register 8, and sw stores register 9 there. Five words make the 20
    // bytes given to the module.
    add_code_mod("hooker", b, {lui(8, 0x8020), addiu(9, 0, 99), sw(9, 0, 8), jr(31), nop()});

    std::vector<ModLoadErrorDetails> errors = load({"hooker"});
    ASSERT_TRUE(errors.empty()) << errors[0].mod_id << ": " << errors[0].error_param;
    EXPECT_EQ(hook_slot_count(), 1u);
    EXPECT_EQ(call_game_function(), 7u);  // the regenerated copy, from the ROM's words
    EXPECT_EQ(recomp::load_u32(rdram, 0x80200000), 99u);
}

std::size_t g_aware_mod_index = 0;
void aware_export(std::uint8_t*, RegisterContext* ctx, std::size_t mod_index) {
    // Records which mod made the call. v0 is left alone, so the value returned by the other import
    // is still there afterwards.
    g_aware_mod_index = mod_index;
    ctx->r[reg::v1] = 0x77;
}

// A function that calls imports 0 and 1 (jal with import relocations) and returns.
SymbolFileBuilder importing_module() {
    SymbolFileBuilder b;
    // The relocations sit at 0x0 and 0x8, the two jal words. Their third number is the index of
    // the import, where a relocation to an own section holds an offset into it. Six words make the
    // 24 bytes.
    b.sections = {{0, 0, 0x80000000, 24, 0, {{0, 24}}, {{0x0, 4, 0, 0xFFFFFFFE}, {0x8, 4, 1, 0xFFFFFFFE}}}};
    return b;
}
const std::vector<std::uint32_t> kImportingWords = {jal(0), nop(), jal(0), nop(), jr(31), nop()};

TEST_F(ModLoadingTest, ImportsBindToOtherModsExportsAndModAwareBaseExports) {
    recomp::add_mod_aware_export("zz_test_aware", &aware_export);
    SymbolFileBuilder lib = one_function_module(8);
    lib.exports = {{lib.name("give"), 0}};
    add_code_mod("lib", lib, {jr(31), addiu(2, 0, 5)});

    SymbolFileBuilder user = importing_module();
    // Imports refer to this list by position: give comes from entry 0, the mod lib, and
    // zz_test_aware from entry 1. The name "*" stands for the base program's exports and needs no
    // entry in the manifest.
    user.dependencies = {user.name("lib"), user.name("*")};
    user.imports = {{user.name("give"), 0}, {user.name("zz_test_aware"), 1}};
    user.replacements = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    add_code_mod("user", user, kImportingWords, R"("dependencies": ["lib"])");

    SymbolFileBuilder broken = importing_module();
    broken.dependencies = {broken.name("lib")};
    // Only the first import is absent from lib; give resolves and so adds no second error.
    broken.imports = {{broken.name("missing"), 0}, {broken.name("give"), 0}};
    add_code_mod("broken", broken, kImportingWords, R"("dependencies": ["lib"])");

    EXPECT_EQ(flatten(load({"lib", "broken"})),
              (std::vector<std::string>{"broken|5|Imported function not found:lib:missing"}));
    // load never disables a mod, so without this the broken one would fail the next load too.
    manager->set_mod_enabled("broken", false, false);
    std::vector<ModLoadErrorDetails> errors = load({"lib", "user"});
    ASSERT_TRUE(errors.empty()) << errors[0].mod_id << ": " << errors[0].error_param;
    // The call goes from the game function to the mod user and from there to give in lib, which
    // sets v0 to 5. The second import then sets v1.
    EXPECT_EQ(call_game_function(), 5u);
    EXPECT_EQ(ctx.r[reg::v1], 0x77u);
    // The index passed to the export is that of the mod whose code makes the call.
    EXPECT_EQ(manager->get_mod_id(g_aware_mod_index), "user");
}

TEST_F(ModLoadingTest, CallingIntoAnAbsentOptionalDependencyEndsTheProcess) {
    SymbolFileBuilder b = importing_module();
    b.dependencies = {b.name("gone")};
    // The module has two import relocations, so both need an import, even if they name the same
    // function.
    b.imports = {{b.name("draw"), 0}, {b.name("draw"), 0}};
    b.replacements = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    add_code_mod("caller", b, kImportingWords, R"("optional_dependencies": ["gone"])");
    // The stub names the mod through the process's manager, so the load goes through it.
    auto load_and_call = [this] {
        ModManager& process = mod_manager();
        process.register_game_id("game");
        process.scan_mod_folder(mods);
        process.rebuild_mod_order_index();
        process.set_mod_enabled("caller", true, false);
        if (process.load_enabled_mods(game, "", rdram, kModStart, used).empty()) call_game_function();
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts the process manager's saver
    // The statement runs only in the child process, so the process manager's load and the patched
    // game function do not reach the tests that follow. The last dot is escaped because the text
    // is matched as a regular expression.
    EXPECT_EXIT(load_and_call(), ::testing::ExitedWithCode(1),
                "Fatal error in mod \"caller\": Called function \"draw\" in unmet optional dependency \"gone\"\\.");
}

TEST_F(ModLoadingTest, SectionsArePlacedAlignedWithZeroedBssAndRelocatedWords) {
    // Section 0: 0x1234 bytes and 0x10 of bss, with a data word at 0x20 holding section 1's
    // vram + 4; section 1 (vram 0x80001000) follows; section 2 has a fixed address.
    SymbolFileBuilder b;
    // Section 0 takes 0x1234 + 0x10 = 0x1244 bytes, rounded up to 0x1250. With the gap of 0x400
    // the next section starts at offset 0x1650. The second number is the section's offset in the
    // binary; bss takes no room there, so section 1 begins at 0x1234.
    b.sections = {{0, 0, 0x80000000, 0x1234, 0x10, {}, {{0x20, 2, 0x4, kOwnSection | 1}}},
                  {0, 0x1234, 0x80001000, 0x10, 0, {}, {}},
                  {3, 0x1244, 0x80500000, 0x4, 0, {}, {}}};
    std::vector<std::uint32_t> words(0x1248 / 4, 0x11111111);
    // The word holds the address as linked, section 1's 0x80001000 plus 4, and the loader has to
    // move it along with the section.
    words[0x20 / 4] = 0x80001004;
    std::string binary = big_endian(words);
    test::write_folder(folder.path() / "placed", {{"mod_syms.bin", text_of(b.build())}, {"mod_binary.bin", binary}});
    // Fills the end of section 0, its bss and the bytes after it with ones, so that zeros found
    // there later must have been written by the loader.
    for (std::uint32_t a = 0x81001230; a < 0x81001250; a += 4) recomp::store_u32(rdram, a, 0xFFFFFFFF);

    ModRecord mod;
    mod.manifest.file_handle = std::make_unique<LooseModFileHandle>(folder.path() / "placed");
    std::uint32_t size = 0;
    ASSERT_EQ(load_mod_code(*manager, rdram, recomp::get_sections_by_rom_map(), mod, kModStart, false, size),
              CodeLoadErrorCode::Good);
    // The fixed section keeps the address from its symbols and takes no part in the running
    // offset.
    EXPECT_EQ(mod.section_load_addresses, (std::vector<std::uint32_t>{kModStart, 0x81001650, 0x80500000}));
    // Section 1 adds 0x10 bytes and its own gap of 0x400.
    EXPECT_EQ(size, 0x1650u + 0x410u);
    // The last word of section 0 is intact, so the clearing begins exactly at 0x81001234.
    EXPECT_EQ(recomp::load_u32(rdram, 0x81001230), 0x11111111u);
    for (std::uint32_t a = 0x81001234; a < 0x81001244; a++) EXPECT_EQ(recomp::load_u8(rdram, a), 0u) << a;
    EXPECT_EQ(recomp::load_u32(rdram, kModStart + 0x20), 0x81001654u);  // + 0x01000650
    // A copy would have left 0x11111111 here.
    EXPECT_EQ(recomp::load_u32(rdram, 0x80500000), 0u);                 // fixed: not copied
}

TEST_F(ModLoadingTest, CodeFilesThatCannotBePlacedAreRefused) {
    const std::string symbols = text_of(one_function_module(8).build());
    const std::string binary = big_endian({jr(31), nop()});
    // Two sections of 8 bytes; the second's data word relocation lies at the offset given, the
    // first is good (so a placement that wrote before checking would have copied it).
    auto relocated_at = [](std::uint32_t offset) {
        SymbolFileBuilder b;
        b.sections = {{0, 0, 0x80000000, 8, 0, {{0, 8}}, {}},
                      {0, 8, 0x80000100, 8, 0, {}, {{offset, 2, 0, kOwnSection | 0}}}};
        return text_of(b.build());
    };
    // The first two words belong to section 0 and the last two to section 1. Both of the latter
    // hold section 0's linked address, so a relocation at offset 0 or 4 finds a proper pointer.
    const std::string four_words = big_endian({jr(31), nop(), 0x80000000, 0x80000000});
    struct Case {
        const char* what;
        test::ZipEntries files;
        std::uint32_t address;
        CodeLoadErrorCode expected;
    };
    // A relocated word takes 4 bytes, so in a section of 8 the last good offset is 4: 8 lies past
    // the end and 6 would reach byte 10. 0xFFFFFFFC is -4 as a signed number, and adding 4 to it
    // in 32 bits wraps to 0, so a check of only the end would pass it. In the RDRAM case,
    // 0x9FFFFFFC leaves 4 bytes before 0xA0000000, while the module needs 8.
    const Case cases[] = {
        {"binary only", {{"mod_binary.bin", binary}}, kModStart, CodeLoadErrorCode::HasBinaryButNoSyms},
        {"symbols only", {{"mod_syms.bin", symbols}}, kModStart, CodeLoadErrorCode::HasSymsButNoBinary},
        {"neither", {{"other", ""}}, kModStart, CodeLoadErrorCode::FailedToParseSyms},
        {"damaged symbols", {{"mod_syms.bin", "MODSYMBS"}, {"mod_binary.bin", binary}}, kModStart,
         CodeLoadErrorCode::FailedToParseSyms},
        {"past the end of RDRAM", {{"mod_syms.bin", symbols}, {"mod_binary.bin", binary}}, 0x9FFFFFFC,
         CodeLoadErrorCode::FailedToParseSyms},
        // Inside RDRAM, but past the relocated section's 8 bytes (into the next section's place).
        {"relocation past its section", {{"mod_syms.bin", relocated_at(8)}, {"mod_binary.bin", four_words}},
         kModStart, CodeLoadErrorCode::FailedToParseSyms},
        {"relocation across its section's end", {{"mod_syms.bin", relocated_at(6)}, {"mod_binary.bin", four_words}},
         kModStart, CodeLoadErrorCode::FailedToParseSyms},
        {"relocation before its section", {{"mod_syms.bin", relocated_at(0xFFFFFFFC)}, {"mod_binary.bin", four_words}},
         kModStart, CodeLoadErrorCode::FailedToParseSyms},
        {"unaligned relocation", {{"mod_syms.bin", relocated_at(2)}, {"mod_binary.bin", four_words}}, kModStart,
         CodeLoadErrorCode::FailedToParseSyms},
    };
    // The marked range of 0x1000 bytes covers both places a module here would go, the start and
    // the second section at 0x410. The marks are written once, since each case has to leave them
    // intact for the next.
    for (std::uint32_t a = kModStart; a < kModStart + 0x1000; a += 4) recomp::store_u32(rdram, a, 0xA5A5A5A5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::path root = folder.path() / c.what;
        test::write_folder(root, c.files);
        ModRecord mod;
        mod.manifest.file_handle = std::make_unique<LooseModFileHandle>(root);
        std::uint32_t size = 0;
        EXPECT_EQ(load_mod_code(*manager, rdram, recomp::get_sections_by_rom_map(), mod, c.address, true, size),
                  c.expected);
        // A refused mod leaves game memory as it was.
        for (std::uint32_t a = kModStart; a < kModStart + 0x1000; a += 4) {
            // Stops at the first changed word instead of reporting up to 1024 of them.
            ASSERT_EQ(recomp::load_u32(rdram, a), 0xA5A5A5A5u) << std::hex << a;
        }
    }
    // The same files with the relocation inside its section load.
    test::write_folder(folder.path() / "good", {{"mod_syms.bin", relocated_at(4)}, {"mod_binary.bin", four_words}});
    ModRecord mod;
    mod.manifest.file_handle = std::make_unique<LooseModFileHandle>(folder.path() / "good");
    std::uint32_t size = 0;
    ASSERT_EQ(load_mod_code(*manager, rdram, recomp::get_sections_by_rom_map(), mod, kModStart, true, size),
              CodeLoadErrorCode::Good);
    // The second section lies at 0x410, after 16 bytes and the gap. Its word at offset 4 was
    // 0x80000000 and now points to where section 0 was placed.
    EXPECT_EQ(recomp::load_u32(rdram, kModStart + 0x410 + 4), kModStart);  // section 0 moved to the start
}

struct FailureCase {
    const char* what;
    std::vector<std::string> errors;  // "mod id|code|detail"
};

TEST_F(ModLoadingTest, EachFailingCheckReportsItsModCodeAndText) {
    SymbolFileBuilder missing = one_function_module(8);
    // No function is registered at 0x80001234; the section has just the one at 0x80001010.
    missing.replacements = {{{0, kGameSectionRom, 0x80001234, 0}}};
    SymbolFileBuilder replace = one_function_module(8);
    replace.replacements = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    SymbolFileBuilder hooks = one_function_module(8);
    // The same hook as in the hook test, but here the ROM image stays empty, and the load reports
    // hooks as unavailable.
    hooks.hooks = {{{0, kGameSectionRom, kGameFunctionVram, 0}}};
    SymbolFileBuilder undeclared = one_function_module(8);
    // The symbols name a dependency that this mod's manifest does not list.
    undeclared.dependencies = {undeclared.name("other")};
    const std::vector<std::uint32_t> code = {jr(31), nop()};

    add_mod("only_syms", {{"mod_syms.bin", text_of(missing.build())}});
    add_mod("newer", {}, R"("minimum_recomp_version": "1.0.0")");
    // The absent optional mod must not show up among the expected errors; the absent required one
    // and the version that is too low must.
    add_mod("needs", {}, R"("dependencies": ["absent", "old:1.3.0"], "optional_dependencies": ["gone"])");
    add_mod("old", {});
    add_code_mod("no_such", missing, code);
    add_code_mod("first", replace, code);
    add_code_mod("second", replace, code);
    add_code_mod("hooks", hooks, code);
    add_code_mod("undeclared", undeclared, code);
    // Loaded alone, such a mod gives code 7. With both enabled, the conflict is reported instead,
    // with code 6.
    add_mod("patch_a", {{"patch.bps", "BPS1"}});
    add_mod("patch_b", {{"patch.bps", "BPS1"}});
    // The package has symbols but no binary, so it gives an error as soon as the loader looks at
    // it. That is how the test sees whether the mod was taken or passed over.
    add_mod("custom", {{"mod_syms.bin", "x"}}, R"("custom_gamemode": true)");

    // Of the two patch mods, the later one in the mod order is refused. Mods not in the saved list
    // keep the order the folder listing gave them, which differs between file systems.
    ASSERT_TRUE(manager->scan_mod_folder(mods).empty());
    const std::vector<std::string> listed = manager->mod_ids_in_order();
    const bool a_first = std::find(listed.begin(), listed.end(), "patch_a") < std::find(listed.begin(), listed.end(), "patch_b");
    const std::string patch_conflict = a_first ? "patch_b|6|conflicts with patch_a" : "patch_a|6|conflicts with patch_b";

    struct Step {
        std::vector<std::string> enabled;
        std::vector<std::string> errors;
    };
    // A step may expect several errors, since the checks go on after the first one: needs reports
    // both of its dependencies, and three mods with faulty code each get their own line.
    const Step steps[] = {
        {{"newer", "old"}, {"newer|2|1.0.0"}},
        {{"patch_a", "patch_b"}, {patch_conflict}},
        {{"patch_a"}, {"patch_a|7|"}},
        {{"needs", "old"}, {"needs|3|absent", "needs|4|requires mod \"old\" 1.3.0, got 1.2.3"}},
        {{"only_syms", "hooks", "undeclared"},
         {"only_syms|5|Mod has a symbol file but no binary file",
          "hooks|5|Function hooks are currently unavailable in this project",
          "undeclared|5|Dependency is present in mod symbols but not in the manifest"}},
        {{"no_such"}, {"no_such|5|Function to be replaced does not exist:section: 0x1000 func: 0x80001234"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.enabled[0]);
        // Each step has to start with nothing enabled, because load only adds to the enabled mods.
        for (const std::string& id : manager->enabled_mod_ids()) manager->set_mod_enabled(id, false, false);
        std::vector<std::string> errors = flatten(load(step.enabled));
        // The errors come in an order that may depend on the folder listing, so both lists are
        // sorted before they are compared.
        std::sort(errors.begin(), errors.end());
        std::vector<std::string> expected = step.errors;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(errors, expected);
        // One refused mod is enough to keep the game from loading, even if another enabled one,
        // such as old beside newer, has no error.
        EXPECT_FALSE(manager->game_is_loaded());
    }

    // Two mods replacing one function: the later one in load order is refused, naming the first,
    // and the failed load puts the game function back.
    for (const std::string& id : manager->enabled_mod_ids()) manager->set_mod_enabled(id, false, false);
    std::vector<std::string> errors = flatten(load({"first", "second"}));
    std::vector<std::string> order = manager->mod_ids_in_order();
    // As with the patches, the order is read from the manager, not assumed from the names.
    const bool first_is_earlier = std::find(order.begin(), order.end(), "first") < std::find(order.begin(), order.end(), "second");
    EXPECT_EQ(errors, (std::vector<std::string>{first_is_earlier ? "second|5|Conflicts with other mod:first"
                                                                 : "first|5|Conflicts with other mod:second"}));
    // The earlier mod's replacement was accepted before the conflict came up, so 7 shows that it
    // was undone.
    EXPECT_EQ(call_game_function(), 7u);

    // A custom game mode's mod is only loaded in its own mode; a game without mods is refused.
    for (const std::string& id : manager->enabled_mod_ids()) manager->set_mod_enabled(id, false, false);
    EXPECT_TRUE(load({"custom"}, "other").empty());
    // The load in the other mode succeeded, and a load on top of a loaded game does nothing, so
    // the game is unloaded before the next mode is tried.
    manager->unload_mods();
    EXPECT_EQ(flatten(load({"custom"}, "custom")),
              (std::vector<std::string>{"custom|5|Mod has a symbol file but no binary file"}));
    // The error for a game id that was never registered carries the game's id in place of a mod's.
    game.mod_game_id = "unknown";
    EXPECT_EQ(flatten(load({})), (std::vector<std::string>{"unknown|1|"}));
}

TEST(ModCodeApiVersion, OnlyVersionOneIsAccepted) {
    std::string detail = "kept";
    EXPECT_EQ(check_api_version(1, detail), CodeLoadErrorCode::Good);
    // -1 means that no version was given and leaves the detail alone; any other unsupported number
    // is reported in it.
    EXPECT_EQ(check_api_version(-1, detail), CodeLoadErrorCode::NoSpecifiedApiVersion);
    EXPECT_EQ(detail, "kept");
    EXPECT_EQ(check_api_version(-2, detail), CodeLoadErrorCode::UnsupportedApiVersion);
    // The version is printed as an unsigned 32-bit number, so -2 reads 2^32 - 2.
    EXPECT_EQ(detail, "4294967294");
}

TEST(ModJump, IsMovRaxThenJmpRaxKeepingTheLastFourBytes) {
    std::uint8_t code[16];
    // Each byte holds 0xA0 plus its index, which makes any byte that is kept recognisable.
    for (int i = 0; i < 16; i++) code[i] = static_cast<std::uint8_t>(0xA0 + i);
    auto bytes = absolute_jump_bytes(code, reinterpret_cast<const void*>(0x1122334455667788ull));
    // The address goes in with its lowest byte first, between two opcodes of two bytes each: 2 + 8
    // + 2 = 12 bytes. The remaining four are the old ones, from 0xA0 + 12 = 0xAC on.
    const std::uint8_t expected[16] = {0x48, 0xB8, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33,
                                       0x22, 0x11, 0xFF, 0xE0, 0xAC, 0xAD, 0xAE, 0xAF};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);
}

}  // namespace mod_loading_test
}  // namespace
