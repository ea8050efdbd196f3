#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "recompiler/module_context.hpp"
#include "symbol_file_builder.hpp"

namespace {

using recompiler::FunctionSearch;
using recompiler::ModuleContext;
using recompiler::read_symbol_file;
using recompiler::SymbolFileResult;
using test::SymbolFileBuilder;

const std::unordered_map<std::uint32_t, std::uint16_t> kBaseSections = {{0x00001000, 0}, {0x00040000, 7}};

struct Read {
    SymbolFileResult result;
    std::string output;
};

Read read(const std::vector<std::uint8_t>& file, const std::vector<std::uint8_t>& binary, ModuleContext& context) {
    testing::internal::CaptureStdout();
    const SymbolFileResult result = read_symbol_file(file, binary, kBaseSections, context);
    return {result, testing::internal::GetCapturedStdout()};
}

bool is_empty(const ModuleContext& c) {
    return c.sections.empty() && c.functions.empty() && c.functions_by_vram.empty() && c.imports.empty() &&
           c.dependency_names.empty() && c.exported_functions.empty() && c.event_symbols.empty() &&
           c.symbols_by_name.empty() && c.replacements.empty() && c.hooks.empty() && c.callbacks.empty();
}

// A module of two sections with every kind of record.
SymbolFileBuilder full_module() {
    SymbolFileBuilder b;
    SymbolFileBuilder::Section code{0, 0x0, 0x80000000, 0x20, 0, {{0x0, 0x8}, {0x8, 0x18}}, {}};
    code.relocs = {
        {0x0, 4, 0, 0xFFFFFFFE},          // import 0
        {0x4, 4, 1, 0xFFFFFFFD},          // event 1
        {0x8, 0x105, 0x10, 0x80000001},   // own section 1; only the type's low byte counts
        {0xC, 6, 0x44, 0x00040000},       // base game section 7
    };
    SymbolFileBuilder::Section data{3, 0x20, 0x80100000, 0x10, 0x40, {{0x0, 0x10}}, {}};
    b.sections = {code, data};
    const auto game = b.name("game");
    const auto lib = b.name("lib");
    b.dependencies = {game, lib, b.name("game")};
    b.imports = {{b.name("puts"), 1}, {b.name("draw"), 0}, {b.name("puts"), 1}};
    const auto on_frame = b.name("on_frame");
    b.dependency_events = {{on_frame, 0}, {on_frame, 0}, {b.name("late"), 5}, {b.name("tick"), 1}};
    b.replacements = {{{1, 0x1000, 0x80001234, 1}}};
    b.exports = {{b.name("main"), 0}, {b.name("helper"), 2}};
    b.callbacks = {{1, 2}};
    b.events = {b.name("ready"), b.name("done"), b.name("ready")};
    b.hooks = {{{2, 0x40000, 0x80045000, 0}}};
    return b;
}

std::vector<std::uint8_t> module_binary() {
    std::vector<std::uint8_t> binary(0x30);
    for (std::size_t i = 0; i < binary.size(); i++) binary[i] = static_cast<std::uint8_t>(i);
    return binary;
}

TEST(SymbolFile, ReadsEveryBlock) {
    ModuleContext c;
    const Read r = read(full_module().build(), module_binary(), c);
    ASSERT_EQ(r.result, SymbolFileResult::success) << r.output;
    EXPECT_EQ(r.output, "");

    ASSERT_EQ(c.sections.size(), 2u);
    EXPECT_EQ(c.sections[1].name, "mod_section_1");
    EXPECT_TRUE(c.sections[0].relocatable && c.sections[1].relocatable);
    EXPECT_FALSE(c.sections[0].fixed_address);
    EXPECT_TRUE(c.sections[1].fixed_address && c.sections[1].globally_loaded);
    EXPECT_EQ(c.sections[1].bss_size, 0x40u);
    EXPECT_FALSE(c.sections[1].got_address.has_value());

    using recompiler::Relocation;
    const std::vector<Relocation> relocations = {
        {0x80000000, 0, 0, recompiler::import_section, 4, true},
        {0x80000004, 0, 1, recompiler::event_section, 4, true},
        {0x80000008, 0x10, 0, 1, 5, false},
        {0x8000000C, 0x44, 0, 7, 6, true},
    };
    EXPECT_EQ(c.sections[0].relocations, relocations);

    ASSERT_EQ(c.functions.size(), 3u);
    EXPECT_EQ(c.functions[1].vram, 0x80000008u);
    EXPECT_EQ(c.functions[1].rom_offset, 0x8u);
    EXPECT_EQ(c.functions[2].vram, 0x80100000u);
    EXPECT_EQ(c.functions[2].rom_offset, 0x20u);
    EXPECT_EQ(c.functions[2].section_index, 1);
    ASSERT_EQ(c.functions[1].words.size(), 6u);
    // Words are kept byte for byte as the binary holds them.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(c.functions[1].words.data());
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[3], 0x0B);
    EXPECT_EQ(c.functions_by_vram.at(0x80100000), std::vector<std::size_t>{2});
    EXPECT_EQ(c.functions[0].name, "main");
    EXPECT_EQ(c.functions[2].name, "helper");
    EXPECT_EQ(c.functions[1].name, "");
    EXPECT_EQ(c.exported_functions, (std::vector<std::uint64_t>{0, 2}));

    // The repeated id adds no dependency; the repeated import name maps to the newer import.
    EXPECT_EQ(c.dependency_names, (std::vector<std::string>{"game", "lib"}));
    EXPECT_EQ(c.dependencies_by_name.at("lib"), 1u);
    ASSERT_EQ(c.imports.size(), 3u);
    EXPECT_EQ(c.imports[1].base.name, "draw");
    EXPECT_EQ(c.imports[1].base.section, recompiler::import_section);
    EXPECT_TRUE(c.imports[1].base.is_function);
    EXPECT_EQ(c.imports[2].dependency_index, 1u);
    EXPECT_EQ(c.dependency_imports_by_name[1].at("puts"), 2u);

    // The repeated event and the one of an unknown dependency are dropped.
    ASSERT_EQ(c.dependency_events.size(), 2u);
    EXPECT_EQ(c.dependency_events[1].event_name, "tick");
    EXPECT_EQ(c.dependency_events_by_name[0].at("on_frame"), 0u);
    ASSERT_EQ(c.callbacks.size(), 1u);
    EXPECT_EQ(c.callbacks[0].dependency_event_index, 1u);
    EXPECT_EQ(c.callbacks[0].function_index, 2u);

    ASSERT_EQ(c.event_symbols.size(), 3u);
    EXPECT_EQ(c.event_symbols[1].name, "done");
    EXPECT_EQ(c.symbols_by_name.at("ready").index, 2u);
    EXPECT_EQ(c.symbols_by_name.at("ready").section, recompiler::event_section);
    EXPECT_EQ(c.replacements, (std::vector<recompiler::FunctionReplacement>{{1, 0x1000, 0x80001234, 1}}));
    EXPECT_EQ(c.hooks, (std::vector<recompiler::FunctionHook>{{2, 0x40000, 0x80045000, 0}}));

    EXPECT_EQ(recompiler::get_reference_symbol(c, recompiler::import_section, 1).name, "draw");
    EXPECT_EQ(recompiler::get_reference_symbol(c, recompiler::event_section, 1).name, "done");
}

TEST(SymbolFile, HeaderChecks) {
    ModuleContext c;
    std::vector<std::uint8_t> twelve = {'M', 'O', 'D', 'S', 'Y', 'M', 'B', 'S', 1, 0, 0, 0};
    EXPECT_EQ(read(twelve, {}, c).result, SymbolFileResult::malformed);
    EXPECT_EQ(read({'M', 'O', 'D'}, {}, c).result, SymbolFileResult::not_a_symbol_file);
    twelve[0] = 'N';
    EXPECT_EQ(read(twelve, {}, c).result, SymbolFileResult::not_a_symbol_file);
    twelve[0] = 'M';
    twelve[8] = 2;
    EXPECT_EQ(read(twelve, {}, c).result, SymbolFileResult::unknown_version);

    std::vector<std::uint8_t> empty = SymbolFileBuilder{}.build();
    ASSERT_EQ(empty.size(), 52u);
    EXPECT_EQ(read(empty, {}, c).result, SymbolFileResult::success);
    EXPECT_TRUE(is_empty(c));
    empty.push_back(0);
    EXPECT_EQ(read(empty, {}, c).result, SymbolFileResult::malformed);

    SymbolFileBuilder odd;
    odd.strings = "abcdefgh";
    odd.string_size_override = 6;
    const Read r = read(odd.build(), {}, c);
    EXPECT_EQ(r.result, SymbolFileResult::malformed);
    EXPECT_EQ(r.output, "String data size of 6 is not a multiple of 4\n");

    // String data larger than the file.
    SymbolFileBuilder big;
    big.string_size_override = 0x1000;
    EXPECT_EQ(read(big.build(), {}, c).result, SymbolFileResult::malformed);
}

TEST(SymbolFile, SectionFlags) {
    struct Case {
        std::uint32_t flags;
        const char* output;  // empty: accepted
    };
    const Case cases[] = {
        {0, ""},
        {3, ""},
        {0xFFFFFFFC, ""},
        {1, "Fixed address sections that aren't globally loaded aren't currently supported\n"},
        {2, "A globally loaded section must have a fixed address\n"},
    };
    for (const Case& k : cases) {
        SymbolFileBuilder b;
        b.sections = {{k.flags, 0, 0x80000000, 0, 0, {}, {}}};
        ModuleContext c;
        const Read r = read(b.build(), {}, c);
        EXPECT_EQ(r.result, *k.output ? SymbolFileResult::malformed : SymbolFileResult::success) << k.flags;
        EXPECT_EQ(r.output, k.output);
    }
}

// One damaged field of the full module per case: the read ends with 3, the line, and an empty context.
TEST(SymbolFile, MalformedBodiesAreRefusedWithTheirLine) {
    struct Case {
        const char* what;
        std::function<void(SymbolFileBuilder&)> damage;
        const char* output;
    };
    const Case cases[] = {
        {"import of a repeated dependency's index", [](SymbolFileBuilder& b) { b.dependencies.pop_back(); b.dependencies.back() = b.dependencies.front(); },
         "Import 0 belongs to dependency 1, but only 1 dependencies were specified\n"},
        {"one function under two names", [](SymbolFileBuilder& b) { b.exports[1].index = 0; },
         "Function 0 is exported twice (main and helper)\n"},
        {"export of a missing function", [](SymbolFileBuilder& b) { b.exports[0].index = 3; },
         "Export 0 has a function index of 3, but the symbol file only has 3 functions\n"},
        {"own section out of range", [](SymbolFileBuilder& b) { b.sections[0].relocs[2].target_section_rom = 0x80000002; },
         "Reloc 2 in section 0 references local section 2, but only 2 exist\n"},
        {"unknown base section", [](SymbolFileBuilder& b) { b.sections[0].relocs[3].target_section_rom = 0x2000; },
         "Reloc 3 in section 0 has a target section vrom (00002000) that doesn't match any original section\n"},
        {"misaligned function", [](SymbolFileBuilder& b) { b.sections[1].rom = 0x22; },
         "Function 0 in section 1 file offset is not a multiple of 4\n"},
        {"function size", [](SymbolFileBuilder& b) { b.sections[0].functions[1].size = 6; },
         "Function 1 in section 0 size is not a multiple of 4\n"},
        {"callback event", [](SymbolFileBuilder& b) { b.callbacks[0][0] = 2; },
         "Callback 0 is connected to dependency event 2, but only 2 dependency events were specified\n"},
        {"callback function", [](SymbolFileBuilder& b) { b.callbacks[0][1] = 9; },
         "Callback 0 uses function 9, but only 3 functions were specified\n"},
        {"event name past the strings", [](SymbolFileBuilder& b) { b.events[2].size = 400; },
         "Event 2 has a name start of 58 and size of 400, which extend beyond the string data's total size of 64\n"},
        {"dependency id past the strings", [](SymbolFileBuilder& b) { b.dependencies[0].start = 0xFFFFFFFF; },
         "Dependency 0 has a name start of 4294967295 and size of 4, which extend beyond the string data's total size of 64\n"},
    };
    for (const Case& k : cases) {
        SymbolFileBuilder b = full_module();
        k.damage(b);
        ModuleContext c;
        const Read r = read(b.build(), module_binary(), c);
        EXPECT_EQ(r.result, SymbolFileResult::malformed) << k.what;
        EXPECT_EQ(r.output, k.output) << k.what;
        EXPECT_TRUE(is_empty(c)) << k.what;
    }
}

TEST(SymbolFile, TruncatedFilesAreRefused) {
    const std::vector<std::uint8_t> whole = full_module().build();
    // Cutting the hooks' block, then the sections' function records.
    ModuleContext c;
    Read r = read(std::vector<std::uint8_t>(whole.begin(), whole.end() - 1), module_binary(), c);
    EXPECT_EQ(r.result, SymbolFileResult::malformed);
    EXPECT_EQ(r.output, "Failed to read hooks (count: 1)\n");
    for (std::size_t size = 12; size < whole.size(); size++) {
        EXPECT_EQ(read(std::vector<std::uint8_t>(whole.begin(), whole.begin() + size), module_binary(), c).result,
                  SymbolFileResult::malformed)
            << size;
        EXPECT_TRUE(is_empty(c));
    }
    SymbolFileBuilder b;
    b.sections = {{0, 0, 0x80000000, 0, 0, {{0, 4}}, {}}};
    auto file = b.build();
    file[52 + 20] = 0xFF;  // the section claims 255 functions
    r = read(file, {0, 0, 0, 0}, c);
    EXPECT_EQ(r.output, "Failed to read funcs (count: 255)\n");
}

TEST(SymbolFile, FunctionBeyondTheBinary) {
    ModuleContext c;
    std::vector<std::uint8_t> binary = module_binary();
    binary.pop_back();  // the last function now ends one byte beyond it
    const Read r = read(full_module().build(), binary, c);
    EXPECT_EQ(r.result, SymbolFileResult::function_outside_binary);
    EXPECT_EQ(r.output, "");
    EXPECT_TRUE(is_empty(c));
}

TEST(ModuleContext, FindFunctionInSection) {
    ModuleContext c;
    c.sections.resize(3);
    c.sections[0] = {0, 0x80000000, 0x100, 0, {}, "a", true, false, false, {}};
    c.sections[1] = {0x100, 0x80100000, 0x100, 0, {}, "b", false, false, false, {}};
    c.sections[2] = {0x200, 0x80200000, 0x100, 0, {}, "c", false, false, false, {}};
    const auto add = [&c](std::uint32_t vram, std::uint16_t section, std::size_t words) {
        recompiler::ModuleFunction f;
        f.vram = vram;
        f.section_index = section;
        f.words.resize(words);
        c.functions_by_vram[vram].push_back(c.functions.size());
        c.functions.push_back(std::move(f));
    };
    add(0x80000010, 0, 1);  // 0
    add(0x80300000, 1, 1);  // 1: outside every section, in a fixed one
    add(0x80300000, 2, 1);  // 2: a second fixed candidate
    add(0x80400000, 1, 1);  // 3
    add(0x80400000, 0, 1);  // 4: relocatable: never a candidate
    add(0x80500000, 1, 0);  // 5: no words
    add(0x8F000000, 1, 0);  // 6: no words, but in the patch range

    using R = std::pair<FunctionSearch, std::size_t>;
    EXPECT_EQ(find_function_in_section(c, 0, 0x80000010), (R{FunctionSearch::found, 0}));
    EXPECT_EQ(find_function_in_section(c, 0, 0x80000020), (R{FunctionSearch::in_section_none, 0}));
    EXPECT_EQ(find_function_in_section(c, 0, 0x80300000), (R{FunctionSearch::ambiguous, 0}));
    EXPECT_EQ(find_function_in_section(c, 2, 0x80300000), (R{FunctionSearch::found, 2}));
    EXPECT_EQ(find_function_in_section(c, 2, 0x80400000), (R{FunctionSearch::found, 3}));
    EXPECT_EQ(find_function_in_section(c, 2, 0x80500000), (R{FunctionSearch::not_found, 0}));
    EXPECT_EQ(find_function_in_section(c, 2, 0x8F000000), (R{FunctionSearch::found, 6}));
    EXPECT_EQ(find_function_in_section(c, 2, 0x80600000), (R{FunctionSearch::not_found, 0}));
    c.regeneration_mode = true;
    EXPECT_EQ(find_function_in_section(c, 0, 0x80000010).first, FunctionSearch::ambiguous);
}

TEST(ModuleContext, RelocatableReferenceSections) {
    ModuleContext c;
    c.reference_sections = {{0, 0x80000400, 0x100, false}, {0x100, 0x80100000, 0x100, true}};
    EXPECT_FALSE(is_relocatable_reference_section(c, 0));
    EXPECT_TRUE(is_relocatable_reference_section(c, 1));
    EXPECT_FALSE(is_relocatable_reference_section(c, recompiler::absolute_section));
    EXPECT_TRUE(is_relocatable_reference_section(c, recompiler::import_section));
    EXPECT_TRUE(is_relocatable_reference_section(c, recompiler::event_section));
    c.all_reference_sections_relocatable = true;
    EXPECT_TRUE(is_relocatable_reference_section(c, 0));
    EXPECT_TRUE(is_relocatable_reference_section(c, recompiler::absolute_section));
}

// The symbol file fuzz target's seed (binary size, binary, file): split as the target splits it, it
// reads whole. Written to the corpus folder (tests/fuzz/corpus) when ZENTO_FUZZ_SEED_FOLDER names it.
TEST(FuzzSeeds, SymbolFile) {
    const std::vector<std::uint8_t> binary = module_binary();
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(binary.size()), 0};
    seed.insert(seed.end(), binary.begin(), binary.end());
    const std::vector<std::uint8_t> file = full_module().build();
    seed.insert(seed.end(), file.begin(), file.end());

    const std::size_t binary_size = seed[0] | seed[1] << 8;
    ModuleContext c;
    const std::vector<std::uint8_t> split_binary(seed.begin() + 2, seed.begin() + 2 + binary_size);
    const Read r = read({seed.begin() + 2 + binary_size, seed.end()}, split_binary, c);
    EXPECT_EQ(r.result, SymbolFileResult::success) << r.output;

    if (const char* corpus = std::getenv("ZENTO_FUZZ_SEED_FOLDER")) {
        const std::filesystem::path folder = std::filesystem::path(corpus) / "symbol_file_fuzz";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "full_module.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    }
}

}  // namespace
