/*
 * Runs the exports that mod code calls for its configuration, identity, dependencies and save
 * paths, and checks what they leave in registers and emulated memory. The fixture points the
 * export layer at a fake set of mod answers and places a heap in RDRAM, since string results are
 * allocated there. A test writes its string argument into RDRAM, passes the address in a0, and
 * reads the result from v0 or f0. Exports that need to know the calling mod are looked up and
 * called with a mod index; the others are looked up by name alone.
 */
#include "recomp/mods/mod_api_exports.hpp"

#include <map>

#include <gtest/gtest.h>

#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"
#include "support/child_process.hpp"
#include "support/rom_files.hpp"
#include "support/test_rdram.hpp"

namespace {

using namespace recomp::mods;

// Mod 0 is "abc", version 1.2.3, with the options below; every other mod is unknown.
class FakeMods final : public ModInterfaceQueries {
public:
    // A wrong mod index and an unknown option both give the empty value, which the getters turn
    // into 0 or 0.0.
    recomp::config::ConfigValue get_config_value(std::size_t mod_index, const std::string& option_id) const override {
        const auto it = options.find(option_id);
        return mod_index == 0 && it != options.end() ? it->second : recomp::config::ConfigValue{};
    }
    recomp::ProjectVersion get_mod_version(std::size_t) const override { return {1, 2, 3, "-beta"}; }
    std::string get_mod_id(std::size_t mod_index) const override { return mod_index == 0 ? "abc" : ""; }
    std::filesystem::path get_mod_file_path(std::size_t) const override { return "/mods/abc.nrm"; }
    std::uint32_t get_dependency_status(std::size_t mod_index, const std::string& id) const override {
        return mod_index == 0 && id == "lib" ? 3 : 0;
    }

    // The values sit on conversion edges: a negative fraction, a number too large for 32 bits, and
    // an enum with its top bit set, which shows whether the result is sign-extended.
    std::map<std::string, recomp::config::ConfigValue> options = {
        {"number", -2.7},      {"enum", std::uint32_t{3}}, {"flag", true},
        {"text", "hello"},     {"big", 1e12},              {"high_enum", std::uint32_t{0x80000001}},
    };
};

constexpr std::uint32_t kArgument = 0x80100000;  // where the tests put string arguments

class ModApiExportsTest : public RdramTest {
protected:
    ModApiExportsTest() {
        // GoogleTest builds a new fixture for every test, so the function-local static keeps
        // registration to one run per process. The comma expression gives the void call a value to
        // initialise it with.
        static const bool registered = (register_mod_api_exports(), true);
        (void)registered;
        // The export layer now holds a pointer into this fixture, so the destructor has to clear
        // it before mods goes away.
        set_mod_interface_queries(&mods);
        // Whatever placing the heap prints is captured and dropped, which keeps it out of the test
        // output.
        testing::internal::CaptureStdout();
        recomp::place_recomp_heap(rdram, 0x81000000);
        testing::internal::GetCapturedStdout();
    }
    ~ModApiExportsTest() override { set_mod_interface_queries(nullptr); }

    void put_string(std::uint32_t vram, const std::string& text) {
        // The loop runs one step past the text to store the terminator: "abc" writes four bytes,
        // and an empty string writes a single zero.
        for (std::size_t i = 0; i <= text.size(); i++) {
            recomp::store_u8(rdram, vram + static_cast<std::uint32_t>(i), i < text.size() ? text[i] : 0);
        }
    }
    // Calls a mod-aware export for mod 0 with a0 = the string argument.
    RegisterContext call(const char* name, const std::string& argument, std::size_t mod_index = 0) {
        put_string(kArgument, argument);
        RegisterContext ctx;
        // Casting through int32_t sign-extends the address, so 0x80100000 becomes
        // 0xFFFFFFFF80100000, the form a 32-bit address takes in a 64-bit MIPS register.
        ctx.r[reg::a0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(kArgument)));
        recomp::ModAwareFunction* function = recomp::lookup_mod_aware_export(name);
        // ASSERT_NE needs a function that returns void, so a missing export is recorded here and
        // the call below is skipped by hand.
        EXPECT_NE(function, nullptr) << name;
        if (function != nullptr) function(rdram, &ctx, mod_index);
        return ctx;
    }
    std::uint32_t v0_address(const RegisterContext& ctx) const { return static_cast<std::uint32_t>(ctx.r[reg::v0]); }

    FakeMods mods;
};

TEST_F(ModApiExportsTest, ConfigurationGettersConvertEachKindOfValue) {
    struct Case {
        const char* option;
        std::uint64_t as_u32;
        double as_double;
    };
    // The u32 column is the full 64-bit register. For high_enum it is sign-extended from bit 31,
    // while the double treats the same value as unsigned, giving 2147483649.
    const Case cases[] = {
        {"number", 0xFFFFFFFFFFFFFFFEull, -2.7},       // truncated toward zero, sign-extended
        {"enum", 3, 3.0},
        {"high_enum", 0xFFFFFFFF80000001ull, 2147483649.0},
        {"flag", 1, 1.0},
        {"text", 0, 0.0},
        {"missing", 0, 0.0},
        {"big", 0xFFFFFFFF80000000ull, 1e12},          // out of range: the console's conversion result
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(call("recomp_get_config_u32", c.option).r[reg::v0], c.as_u32);
        EXPECT_EQ(call("recomp_get_config_double", c.option).f[0].d, c.as_double);
    }
    // An unknown mod has no values.
    EXPECT_EQ(call("recomp_get_config_u32", "enum", 7).r[reg::v0], 0u);
}

TEST_F(ModApiExportsTest, StringResultsAreHeapCopiesTheModFrees) {
    // This baseline is compared again at the end, so every string allocated in between has to be
    // freed by then.
    const std::uint32_t allocated = recomp::heap_stats(rdram).allocated;
    EXPECT_EQ(call("recomp_get_config_string", "flag").r[reg::v0], 0u);
    EXPECT_EQ(recomp::heap_stats(rdram).allocated, allocated) << "nothing allocated for a Bool";

    const RegisterContext ctx = call("recomp_get_config_string", "text");
    ASSERT_NE(ctx.r[reg::v0], 0u);
    EXPECT_EQ(ctx.r[reg::v0] >> 32, 0xFFFFFFFFu) << "an N64 address, sign-extended";
    EXPECT_EQ(read_mod_string(rdram, v0_address(ctx)), "hello");

    // (length + 16) rounded down to 16: 15 bytes take 16, 16 bytes take 32.
    for (const auto& [length, block] : {std::pair<std::size_t, std::uint32_t>{15, 16}, {16, 32}}) {
        // The export reads the options through the fixture's pointer, so a change here shows in
        // the next call without registering anything again.
        mods.options["text"] = std::string(length, 'x');
        const RegisterContext copy = call("recomp_get_config_string", "text");
        EXPECT_EQ(recomp::heap_stats(rdram).peak_request, block);
        // The terminator must lie inside the block: 15 characters and a zero fill 16 bytes
        // exactly, while 16 characters need the larger block.
        EXPECT_EQ(recomp::load_u8(rdram, v0_address(copy) + static_cast<std::uint32_t>(length)), 0u);
        RegisterContext free_ctx;
        free_ctx.r[reg::a0] = copy.r[reg::v0];
        recomp::lookup_named_export("recomp_free_config_string")(rdram, &free_ctx);
    }
    // The "hello" copy stayed allocated throughout the loop and is released last, which brings the
    // heap back to the baseline.
    RegisterContext free_first;
    free_first.r[reg::a0] = ctx.r[reg::v0];
    recomp::lookup_named_export("recomp_free_config_string")(rdram, &free_first);
    free_first.r[reg::a0] = 0;  // ignored
    recomp::lookup_named_export("recomp_free_config_string")(rdram, &free_first);
    EXPECT_EQ(recomp::heap_stats(rdram).allocated, allocated);
}

TEST_F(ModApiExportsTest, IdentityVersionPathsAndDependencies) {
    RegisterContext ctx;
    // a0 to a2 are output addresses four bytes apart, one 32-bit word for each part of the
    // version. The "-beta" suffix has no register here.
    ctx.r[reg::a0] = 0x80200000;
    ctx.r[reg::a1] = 0x80200004;
    ctx.r[reg::a2] = 0x80200008;
    recomp::lookup_mod_aware_export("recomp_get_mod_version")(rdram, &ctx, 0);
    EXPECT_EQ(recomp::load_u32(rdram, 0x80200000), 1u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x80200004), 2u);
    EXPECT_EQ(recomp::load_u32(rdram, 0x80200008), 3u);

    EXPECT_EQ(read_mod_string(rdram, v0_address(call("recomp_get_mod_file_path", ""))), "/mods/abc.nrm");
    // The status comes back as the number the query gave, 3, and is not reduced to a yes or no.
    EXPECT_EQ(call("recomp_is_dependency_met", "lib").r[reg::v0], 3u);
    EXPECT_EQ(call("recomp_is_dependency_met", "other").r[reg::v0], 0u);
}

TEST_F(ModApiExportsTest, ChangingTheSaveFileUsesTheModsFolder) {
    // The config path and current save path are set through free functions and would outlast the
    // fixture, so the changes are made in a child process.
    test::expect_in_child_process([&] {
        const test::TempFolder folder;
        recomp::set_config_path(folder.path());
        // The mod id "abc" names the folder and the argument names the file, giving
        // saves/abc/extra.bin under the config path.
        call("recomp_change_save_file", "extra");
        EXPECT_EQ(recomp::current_save_path(), folder.path() / "saves" / "abc" / "extra.bin");
        RegisterContext ctx;
        recomp::lookup_named_export("recomp_get_save_file_path")(rdram, &ctx);
        EXPECT_EQ(read_mod_string(rdram, v0_address(ctx)), (folder.path() / "saves" / "abc" / "extra.bin").string());
        recomp::lookup_named_export("recomp_get_mod_folder_path")(rdram, &ctx);
        EXPECT_EQ(read_mod_string(rdram, v0_address(ctx)), (folder.path() / "mods").string());
    });
}

TEST_F(ModApiExportsTest, StringArgumentsStopAtTheEndOfRdram) {
    // The last three bytes of the window are filled with no terminator after them, so only the end
    // of the window can stop the read.
    constexpr std::uint32_t last_bytes = recomp::kKseg0Base + recomp::kRdramWindow - 3;
    for (std::uint32_t i = 0; i < 3; i++) recomp::store_u8(rdram, last_bytes + i, 'z');
    EXPECT_EQ(read_mod_string(rdram, last_bytes), "zzz");
    // An address just below the KSEG0 base, and a small one without the segment bits, both read as
    // an empty string.
    EXPECT_EQ(read_mod_string(rdram, 0x7FFFFFFF), "");
    EXPECT_EQ(read_mod_string(rdram, 0x00000010), "");
}

}  // namespace
