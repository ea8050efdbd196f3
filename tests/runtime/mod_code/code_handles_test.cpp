/*
 * Checks two kinds of mod code handle that are driven by the same calls: one links a native shared
 * library through its symbols, the other recompiles MIPS code at run time. A test builds a module
 * context, constructs a handle from it, binds base-game functions, imports and section addresses,
 * and then runs functions by index on a register context. The fixture registers two fake game
 * sections for the base-game binding to search and supplies the inputs that handles are built
 * from. The fakes append to a shared log, so one list of strings shows which targets were reached
 * and in what order. Overlay tables, hook slots and events outlive a test, so the fixture resets
 * them at its end.
 */
#include "recomp/mods/code_handles.hpp"

#include <filesystem>
#include <memory>
#include <variant>

#include <gtest/gtest.h>

#include "callback_log.hpp"
#include "recomp/mods/hook_slots.hpp"
#include "recomp/mods/mod_events.hpp"
#include "recomp/rdram.hpp"
#include "recomp/sections.hpp"
#include "recompiler/module_fixture.hpp"
#include "support/test_rdram.hpp"

namespace {

using namespace recomp::mods;
using namespace test::mips;
using recompiler::Relocation;
using test::callback_log;

// A jump relocation supplies the target of a jal; a high and low pair supplies the two halves of
// an address, as for the lui and lw in linked_module.
constexpr std::uint8_t kJump = recompiler::relocation_type::jump26;
constexpr std::uint8_t kHigh = recompiler::relocation_type::high16;
constexpr std::uint8_t kLow = recompiler::relocation_type::low16;

void game_a(std::uint8_t*, RegisterContext*) { callback_log().push_back("game a"); }
void game_b(std::uint8_t*, RegisterContext*) { callback_log().push_back("game b"); }
void game_c(std::uint8_t*, RegisterContext*) { callback_log().push_back("game c"); }
void imported(std::uint8_t*, RegisterContext*) { callback_log().push_back("import"); }
// The index logged here is the global one: the base event index plus the event's position in the
// mod. With a base of 5, the second event logs "event 6".
void fake_trigger(std::uint8_t*, RegisterContext*, std::uint32_t event) {
    callback_log().push_back("event " + std::to_string(event));
}
std::uint64_t fake_status_read(RegisterContext*) { return 0x1234; }

// Two game sections: 0 with functions at 0x10 and 0x40, 1 with one at 0.
class CodeHandlesTest : public RdramTest {
protected:
    // The member initializers below have already run when this body does, so the tables are filled
    // before they are registered.
    CodeHandlesTest() {
        recomp::register_overlay_tables({sections, 2, 2}, {nullptr, 0});
        callback_log().clear();
        inputs.base_event_index = 5;
        inputs.recomp_trigger_event = &fake_trigger;
        inputs.cop0_status_read = &fake_status_read;
        inputs.reference_section_addresses = game_section_addresses;
    }
    // The registered tables are members of this fixture, so the registration is replaced with an
    // empty one before they are destroyed.
    ~CodeHandlesTest() override {
        recomp::register_overlay_tables({nullptr, 0, 0}, {nullptr, 0});
        clear_hook_slots();
        reset_events();
    }

    // A module context of functions with these names (empty: no name) in one section.
    static recompiler::ModuleContext context_of(const std::vector<std::string>& names) {
        test::ModuleFixture m;
        for (const std::string& name : names) m.add_function({jr(31), nop()}, name);
        // With no names no function is added, and tests that index sections[0] still need a
        // section to exist.
        if (m.context.sections.empty()) m.context.sections.emplace_back();
        return std::move(m.context);
    }

    // The second value is the offset that base-game binding matches: section 0 offset 0x40 finds
    // game_b, and section 1 offset 0 finds game_c.
    recomp::SectionFunction first_functions[2] = {{game_a, 0x10, 0x30}, {game_b, 0x40, 0x20}};
    recomp::SectionFunction second_functions[1] = {{game_c, 0x0, 0x20}};
    recomp::CodeSection sections[2] = {
        {0x1000, 0x80001000, 0x100, first_functions, 2, nullptr, 0, 0},
        {0x2000, 0x80002000, 0x100, second_functions, 1, nullptr, 0, 1},
    };
    // The inputs hold a pointer to this array, so a test can move a game section by changing an
    // element before it builds a handle.
    std::int32_t game_section_addresses[2] = {static_cast<std::int32_t>(0x80001000u),
                                              static_cast<std::int32_t>(0x80002000u)};
    ModCodeInputs inputs;
    RegisterContext ctx;
};

// Expected register values need this form, since a 32-bit address is held sign-extended:
// 0x80002000 becomes 0xFFFFFFFF80002000.
std::uint64_t sign_extended(std::uint32_t word) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(word)));
}

TEST_F(CodeHandlesTest, NativeLibraryIsLinkedThroughItsSymbols) {
    recompiler::ModuleContext context = context_of({"", "", "", "add_one"});
    // A second section gives bind_section_address(1, ...) a target and shows that relocations are
    // collected across sections, not just from the first.
    context.sections.emplace_back();
    // Base-game calls: only jal relocations to game sections that are marked as references.
    context.sections[0].relocations = {
        {0x80000000, 0x40, 0, 0, kJump, true},
        {0x80000004, 0, 0, recompiler::import_section, kJump, true},
        {0x80000008, 0, 0, recompiler::event_section, kJump, true},
        {0x8000000C, 0x10, 0, 0, kHigh, true},
        {0x80000010, 0x10, 0, 0, kJump, false},
    };
    // This is the second call site, after the one at offset 0x40. Had the high16 or the unmarked
    // entry for offset 0x10 been counted, game_a would have taken this place and the log would
    // differ.
    context.sections[1].relocations = {{0x80000100, 0, 0, 1, kJump, true}};
    DynamicLibraryCodeHandle handle(TEST_NATIVE_MOD, context, inputs);
    ASSERT_TRUE(handle.is_loaded());
    EXPECT_EQ(handle.api_version(), 1);
    EXPECT_EQ(handle.first_event_index(), 5u);

    std::string detail;
    EXPECT_EQ(handle.bind_base_game_functions(context, detail, {}), CodeLoadErrorCode::Good);
    EXPECT_EQ(detail, "");
    handle.bind_import(0, &imported);
    handle.bind_section_address(1, 0x80400000);
    // An empty ModFunction holds no function to store, so binding it throws instead of leaving an
    // import that fails later when called.
    EXPECT_THROW(handle.bind_import(1, ModFunction()), std::bad_variant_access);

    handle.function_at(0)(rdram, &ctx);  // mod_func_0: import 0, then both base-game calls
    handle.function_at(1)(rdram, &ctx);  // mod_func_1: the mod's second event
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"import", "game b", "game c", "event 6"}));
    ctx.r[reg::a0] = 1;
    handle.function_at(2)(rdram, &ctx);  // mod_func_2: a game section address and the Status register
    EXPECT_EQ(ctx.r[reg::v0], sign_extended(0x80002000));
    EXPECT_EQ(ctx.r[reg::v1], 0x1234u);
    ctx.r[reg::a0] = 41;
    handle.function_at(3)(rdram, &ctx);  // add_one, with the load address of section 1
    EXPECT_EQ(ctx.r[reg::v0], 42u);
    EXPECT_EQ(ctx.r[reg::v1], 0x80400000u);
    // The context names four functions, so index 4 is one past the end and yields no value instead
    // of a callable.
    EXPECT_FALSE(handle.function_at(4).has_value());
}

TEST_F(CodeHandlesTest, NativeLibraryThatLacksASymbolIsUnusable) {
    struct Case {
        const char* what;
        std::filesystem::path library;
        std::vector<std::string> functions;
        bool loaded;
        std::int32_t api_version;
    };
    const std::filesystem::path relative = std::filesystem::relative(TEST_NATIVE_MOD);
    // A named function is looked up by its name and an unnamed one as mod_func_ plus its index.
    // The library exports its fourth function as add_one, so four unnamed functions fail on
    // mod_func_3. A missing function still leaves the version readable, while a missing section
    // address table or library gives -1. Version 2 loads and is merely reported.
    const Case cases[] = {
        {"complete", TEST_NATIVE_MOD, {"", "", "", "add_one"}, true, 1},
        {"by a relative path", relative, {"add_one"}, true, 1},
        {"no functions", TEST_NATIVE_MOD, {}, true, 1},
        {"no mod_func_3", TEST_NATIVE_MOD, {"", "", "", ""}, false, 1},
        {"a missing named function", TEST_NATIVE_MOD, {"add_two"}, false, 1},
        {"no section address table", TEST_NATIVE_MOD_BARE, {}, false, -1},
        {"interface version 2", TEST_NATIVE_MOD_V2, {"add_one"}, true, 2},
        {"no library", std::filesystem::path(TEST_NATIVE_MOD).replace_filename("missing.so"), {}, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const recompiler::ModuleContext context = context_of(c.functions);
        const DynamicLibraryCodeHandle handle(c.library, context, inputs);
        EXPECT_EQ(handle.is_loaded(), c.loaded);
        EXPECT_EQ(handle.api_version(), c.api_version);
    }
}

TEST_F(CodeHandlesTest, NothingIsWrittenIntoALibraryThatLacksASymbol) {
    // The probes hold each library open, so they see what the handles wrote.
    const NativeLibrary bare(TEST_NATIVE_MOD_BARE);
    const NativeLibrary complete(TEST_NATIVE_MOD);
    const auto* bare_trigger = static_cast<void* const*>(bare.find_symbol("recomp_trigger_event"));
    const auto* event_index = static_cast<const std::uint32_t*>(complete.find_symbol("base_event_index"));
    ASSERT_NE(bare_trigger, nullptr);
    ASSERT_NE(event_index, nullptr);
    const std::uint32_t event_index_before = *event_index;
    {
        const recompiler::ModuleContext none = context_of({});
        const DynamicLibraryCodeHandle handle(TEST_NATIVE_MOD_BARE, none, inputs);
        // The offsets 7 and 9 differ from the starting value and from one another, so the final
        // value tells which handle wrote last.
        inputs.base_event_index = event_index_before + 7;
        const recompiler::ModuleContext three = context_of({"", "", ""});
        const DynamicLibraryCodeHandle usable(TEST_NATIVE_MOD, three, inputs);
        inputs.base_event_index = event_index_before + 9;
        const recompiler::ModuleContext four = context_of({"", "", "", ""});  // needs mod_func_3
        const DynamicLibraryCodeHandle unusable(TEST_NATIVE_MOD, four, inputs);
        EXPECT_TRUE(usable.is_loaded());
        EXPECT_FALSE(unusable.is_loaded());
    }
    // The inputs carry a non-null trigger, so a null here shows that the failed handle stopped
    // before writing, even though this symbol exists in the library.
    EXPECT_EQ(*bare_trigger, nullptr);
    // Only the usable handle wrote the event index.
    EXPECT_EQ(*event_index, event_index_before + 7);
}

TEST_F(CodeHandlesTest, AMissingBaseGameFunctionIsReportedWithItsSectionAndOffset) {
    recompiler::ModuleContext context = context_of({});
    // The middle entry names section 0x1F, which is not registered, with a resolvable entry on
    // either side to show where binding stops.
    context.sections[0].relocations = {
        {0x80000000, 0x40, 0, 0, kJump, true},
        {0x80000004, 0x80, 0, 0x1F, kJump, true},
        {0x80000008, 0x10, 0, 0, kJump, true},
    };
    const NativeLibrary probe(TEST_NATIVE_MOD);
    auto* const* sites = static_cast<RecompiledFunction* const*>(probe.find_symbol("reference_symbol_funcs"));
    ASSERT_NE(sites, nullptr);
    DynamicLibraryCodeHandle handle(TEST_NATIVE_MOD, context, inputs);
    ASSERT_TRUE(handle.is_loaded());
    std::string detail;
    EXPECT_EQ(handle.bind_base_game_functions(context, detail, {}), CodeLoadErrorCode::InvalidReferenceSymbol);
    // The section is printed in hexadecimal without a prefix, the offset with one.
    EXPECT_EQ(detail, "section: 1f func offset: 0x80");
    // The site bound before the missing function keeps its target; nothing after it is bound.
    EXPECT_EQ(sites[0], &game_b);
    EXPECT_NE(sites[1], &game_a);
}

void entry_hook(std::uint8_t*, RegisterContext* ctx) {
    callback_log().push_back("entry a0=" + std::to_string(ctx->r[reg::a0]));
}
// The getter writes its result into the context it is given, so a fresh one stands for the calling
// mod function and the hooked function's registers are left alone.
void return_hook(std::uint8_t* rdram, RegisterContext*) {
    RegisterContext caller;
    recomp::lookup_named_export("recomphook_get_return_s32")(rdram, &caller);
    callback_log().push_back("return v0=" + std::to_string(caller.r[reg::v0]));
}
void event_callback(std::uint8_t*, RegisterContext*) { callback_log().push_back("event callback"); }

// f: v1 = the word at offset 0x10 of the module's section 1; calls import 0, the game function at
// section 0 offset 0x40 and the mod's event 0; returns a0 + 1.
test::ModuleFixture linked_module() {
    test::ModuleFixture m;
    // The zero immediates and jal targets are filled in through the relocations below, whose
    // addresses must match the instruction positions: the three jal are the third, fifth and
    // seventh words, at 0x08, 0x10 and 0x18.
    m.add_function({lui(8, 0), lw(3, 0, 8), jal(0), nop(), jal(0), nop(), jal(0), nop(), addiu(2, 4, 1), jr(31),
                    nop()},
                   "f");
    m.context.sections.emplace_back();
    // f reads its word through this section's address, which is supplied at run time by
    // bind_section_address.
    m.context.sections[1].relocatable = true;
    m.context.imports.push_back({{"puts", recompiler::import_section, 0, true}, 0});
    m.context.event_symbols.push_back({"ready", recompiler::event_section, 0, true});
    m.context.sections[0].relocations = {
        {0x80000000, 0x10, 0, 1, kHigh, false},
        {0x80000004, 0x10, 0, 1, kLow, false},
        {0x80000008, 0, 0, recompiler::import_section, kJump, true},
        {0x80000010, 0x40, 0, 0, kJump, true},
        {0x80000018, 0, 0, recompiler::event_section, kJump, true},
    };
    return m;
}

TEST_F(CodeHandlesTest, LiveRecompiledCodeRunsLinkedOverRdram) {
    // The return hook finds its getter by name, so the exports must be registered before the code
    // runs. The static does this once even if the test is repeated.
    static const bool registered = (register_hook_return_exports(), true);
    (void)registered;
    const test::ModuleFixture m = linked_module();
    // The runtime's own entry points; the mod's events start at global index 3.
    const ModCodeInputs runtime_inputs = runtime_mod_code_inputs(3);
    EXPECT_EQ(runtime_inputs.recomp_trigger_event, &recomp_trigger_event);
    // The module's event 0 becomes global event 3, so a count of 4 is the smallest that includes
    // it.
    set_event_count(4);
    register_event_callback(3, 0, &event_callback);
    resize_hook_slots(2);
    // Slot 1 is flagged as a return slot; slot 0 stays an entry slot.
    set_hook_slot_flag(1, true);
    add_hook_callback(0, 0, &entry_hook);
    add_hook_callback(1, 0, &return_hook);

    // The two maps go from function index to hook slot: function 0 runs slot 0 on entry and slot 1
    // on return.
    LiveRecompilerCodeHandle handle(m.context, runtime_inputs, {{0, 0}}, {{0, 1}}, {}, false);
    ASSERT_TRUE(handle.is_loaded());
    EXPECT_EQ(handle.api_version(), 1);
    EXPECT_EQ(handle.first_event_index(), 3u);
    std::string detail;
    ASSERT_EQ(handle.bind_base_game_functions(m.context, detail, {}), CodeLoadErrorCode::Good);
    handle.bind_import(0, &imported);
    handle.bind_section_address(1, 0x80200000);
    // The bound section address plus the relocated offset 0x10, the word that f loads into v1.
    recomp::store_u32(rdram, 0x80200010, 111);

    ctx.r[reg::a0] = 41;
    ctx.r[reg::ra] = 0;
    handle.function_at(0)(rdram, &ctx);
    // The return hook sees 42, so it runs after f has put a0 + 1 into v0.
    EXPECT_EQ(callback_log(),
              (std::vector<std::string>{"entry a0=41", "import", "game b", "event callback", "return v0=42"}));
    EXPECT_EQ(ctx.r[reg::v0], 42u);
    EXPECT_EQ(ctx.r[reg::v1], 111u);
    EXPECT_FALSE(handle.function_at(1).has_value());
}

TEST_F(CodeHandlesTest, RegeneratedCodeReadsTheGamesSectionAddresses) {
    const test::ModuleFixture m = linked_module();
    game_section_addresses[1] = static_cast<std::int32_t>(0x80300000u);
    // With the section map {0, 1} and the last argument true, the module's section 1 takes its
    // address from game_section_addresses[1].
    LiveRecompilerCodeHandle handle(m.context, inputs, {}, {}, {0, 1}, true);
    ASSERT_TRUE(handle.is_loaded());
    std::string detail;
    ASSERT_EQ(handle.bind_base_game_functions(m.context, detail, {}), CodeLoadErrorCode::Good);
    handle.bind_import(0, &imported);
    handle.bind_section_address(1, 0x80200000);  // no table of its own: ignored
    // The two words differ so that v1 tells which address was used: 111 for the bound one, 222 for
    // the game's.
    recomp::store_u32(rdram, 0x80200010, 111);
    recomp::store_u32(rdram, 0x80300010, 222);
    handle.function_at(0)(rdram, &ctx);
    EXPECT_EQ(ctx.r[reg::v1], 222u);
    EXPECT_EQ(callback_log(), (std::vector<std::string>{"import", "game b", "event 5"}));
}

TEST_F(CodeHandlesTest, LiveRecompilationFailuresLeaveAnUnusableHandleAndPrintNothing) {
    // f calls into its own middle, where no function starts.
    test::ModuleFixture m;
    // f covers five words from 0x80000000, so the jal target 0x80000010 is its own last nop.
    m.add_function({jal(0x80000010), nop(), jr(31), nop(), nop()}, "f");
    m.add_function({jr(31), nop()}, "g");
    testing::internal::CaptureStdout();
    const LiveRecompilerCodeHandle handle(m.context, inputs, {}, {}, {}, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(handle.is_loaded());
    // A live handle reports version 1 even when recompilation failed, so is_loaded is the call
    // that tells the two apart.
    EXPECT_EQ(handle.api_version(), 1);

    // A base-game call whose function does not exist.
    test::ModuleFixture missing;
    missing.add_function({jal(0), nop(), jr(31), nop()}, "f");
    // Offset 0x44 lies just past the start of game_b at 0x40. Binding needs an exact start, so
    // recompilation succeeds and the error appears at the binding step.
    missing.context.sections[0].relocations = {{0x80000000, 0x44, 0, 0, kJump, true}};
    LiveRecompilerCodeHandle linked(missing.context, inputs, {}, {}, {}, false);
    ASSERT_TRUE(linked.is_loaded());
    std::string detail;
    EXPECT_EQ(linked.bind_base_game_functions(missing.context, detail, {}),
              CodeLoadErrorCode::InvalidReferenceSymbol);
    EXPECT_EQ(detail, "section: 0 func offset: 0x44");
}

}  // namespace
