/*
 * Lets mods call into the runtime by name to read their settings, versions, paths and dependency
 * state, and to switch save files. Arguments come from the guest registers in RegisterContext;
 * results go to v0, to f0 for a double, or to guest memory through pointers the mod passed.
 * Questions about a mod go through the shared g_queries pointer, which set_mod_interface_queries
 * can redirect. Text enters through read_mod_string and leaves through return_mod_string, which
 * places it in a guest heap block that stays allocated until it is freed.
 */
#include "recomp/mods/mod_api_exports.hpp"

#include "recomp/game_code.hpp"
#include "recomp/heap.hpp"
#include "recomp/rdram.hpp"
#include "recomp/save_storage.hpp"
#include "recomp/sections.hpp"

namespace recomp::mods {

namespace {

// Answers for a runtime without a mod manager: every mod is unknown.
class NoMods final : public ModInterfaceQueries {
public:
    config::ConfigValue get_config_value(std::size_t, const std::string&) const override { return {}; }
    ProjectVersion get_mod_version(std::size_t) const override { return {}; }
    std::string get_mod_id(std::size_t) const override { return {}; }
    std::filesystem::path get_mod_file_path(std::size_t) const override { return {}; }
    std::uint32_t get_dependency_status(std::size_t, const std::string&) const override { return 1; }
};

const NoMods no_mods;
// Never null, because the setter turns null back into no_mods, so the exports use it without a
// check. The object is not owned here and must outlive its use.
const ModInterfaceQueries* g_queries = &no_mods;

std::uint32_t address_argument(const RegisterContext* ctx, int reg) { return static_cast<std::uint32_t>(ctx->r[reg]); }

// MIPS keeps a 32-bit value sign-extended in a 64-bit register, so bit 31 has to fill the upper
// half: 0x80001000 becomes 0xFFFFFFFF80001000.
std::uint64_t sign_extended(std::int32_t value) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(value)); }

std::string absolute_utf8(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // u8string gives UTF-8 on each platform, while string() on Windows would not. If the absolute
    // path can't be worked out, the path is used as it was given.
    const std::u8string text = (error ? path : absolute).u8string();
    return std::string(text.begin(), text.end());
}

config::ConfigValue config_value(const std::uint8_t* rdram, const RegisterContext* ctx, std::size_t mod_index) {
    return g_queries->get_config_value(mod_index, read_mod_string(rdram, address_argument(ctx, reg::a0)));
}

void get_config_u32(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    const config::ConfigValue value = config_value(rdram, ctx, mod_index);
    // Stays 0 when the value holds none of the three types below, for instance a string. An
    // unsigned value keeps its bits: 0xFFFFFFFF turns into -1 and fills the whole register with
    // ones.
    std::int32_t result = 0;
    if (const auto* selected = std::get_if<std::uint32_t>(&value)) {
        result = static_cast<std::int32_t>(*selected);
    } else if (const auto* number = std::get_if<double>(&value)) {
        result = trunc_to_s32(*number);
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1 : 0;
    }
    ctx->r[reg::v0] = sign_extended(result);
}

void get_config_double(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    const config::ConfigValue value = config_value(rdram, ctx, mod_index);
    double result = 0.0;
    if (const auto* selected = std::get_if<std::uint32_t>(&value)) {
        result = static_cast<double>(*selected);
    } else if (const auto* number = std::get_if<double>(&value)) {
        result = *number;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
        result = *flag ? 1.0 : 0.0;
    }
    // A double is returned in f0, not v0, under the MIPS calling convention.
    ctx->f[0].d = result;
}

void get_config_string(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    const config::ConfigValue value = config_value(rdram, ctx, mod_index);
    if (const auto* text = std::get_if<std::string>(&value)) {
        return_mod_string(rdram, ctx, *text);
    } else {
        // A value that is not text gives a null pointer, the same answer the mod gets when the
        // heap has no room.
        ctx->r[reg::v0] = 0;
    }
}

void free_config_string(std::uint8_t* rdram, RegisterContext* ctx) {
    const std::uint32_t block = address_argument(ctx, reg::a0);
    // The mod holds a guest address but the heap works with host pointers, so the block is
    // translated back first. Null is ignored.
    if (block != 0) heap_free(rdram, rdram + rdram_offset(block));
}

void get_mod_version(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    const ProjectVersion version = g_queries->get_mod_version(mod_index);
    // The three parts go through the pointers in a0, a1 and a2; v0 is left as it was.
    store_s32(rdram, address_argument(ctx, reg::a0), version.major);
    store_s32(rdram, address_argument(ctx, reg::a1), version.minor);
    store_s32(rdram, address_argument(ctx, reg::a2), version.patch);
}

void change_save_file(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    switch_save_file(g_queries->get_mod_id(mod_index), read_mod_string(rdram, address_argument(ctx, reg::a0)));
}

void get_save_file_path(std::uint8_t* rdram, RegisterContext* ctx) {
    return_mod_string(rdram, ctx, absolute_utf8(current_save_path()));
}

void get_mod_folder_path(std::uint8_t* rdram, RegisterContext* ctx) {
    return_mod_string(rdram, ctx, absolute_utf8(get_mods_folder()));
}

void get_mod_file_path(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    return_mod_string(rdram, ctx, absolute_utf8(g_queries->get_mod_file_path(mod_index)));
}

void is_dependency_met(std::uint8_t* rdram, RegisterContext* ctx, std::size_t mod_index) {
    const std::string id = read_mod_string(rdram, address_argument(ctx, reg::a0));
    ctx->r[reg::v0] = g_queries->get_dependency_status(mod_index, id);
}

}  // namespace

void set_mod_interface_queries(const ModInterfaceQueries* queries) { g_queries = queries ? queries : &no_mods; }

// Stops at the zero byte or at the first address outside RDRAM, so a pointer outside memory gives
// an empty string and unterminated text ends at the edge of memory.
std::string read_mod_string(const std::uint8_t* rdram, std::uint32_t vram) {
    std::string text;
    for (std::uint32_t address = vram; rdram_range_valid(address, 1); address++) {
        const std::uint8_t byte = load_u8(rdram, address);
        if (byte == 0) break;
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

void return_mod_string(std::uint8_t* rdram, RegisterContext* ctx, const std::string& text) {
    // Adds the terminator and rounds up to 16 bytes: 15 characters need 16 bytes, 16 characters
    // need 32, and empty text still gets 16.
    const std::size_t block_size = (text.size() + 16) & ~std::size_t{15};
    auto* block = static_cast<std::uint8_t*>(heap_alloc(rdram, block_size));
    if (block == nullptr) {
        ctx->r[reg::v0] = 0;
        return;
    }
    // The distance from the start of RDRAM is the physical address; the mod needs it as a KSEG0
    // address, so offset 0x1000 becomes 0x80001000.
    const std::uint32_t vram = physical_to_kseg0(static_cast<std::uint32_t>(block - rdram));
    for (std::size_t i = 0; i < text.size(); i++) {
        store_u8(rdram, vram + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    store_u8(rdram, vram + static_cast<std::uint32_t>(text.size()), 0);
    ctx->r[reg::v0] = sign_extended(static_cast<std::int32_t>(vram));
}

// Functions that take a mod index must be registered as mod-aware; the others take only memory and
// registers.
void register_mod_api_exports() {
    add_mod_aware_export("recomp_get_config_u32", &get_config_u32);
    add_mod_aware_export("recomp_get_config_double", &get_config_double);
    add_mod_aware_export("recomp_get_config_string", &get_config_string);
    add_named_export("recomp_free_config_string", &free_config_string);
    add_mod_aware_export("recomp_get_mod_version", &get_mod_version);
    add_mod_aware_export("recomp_change_save_file", &change_save_file);
    add_named_export("recomp_get_save_file_path", &get_save_file_path);
    add_named_export("recomp_get_mod_folder_path", &get_mod_folder_path);
    add_mod_aware_export("recomp_get_mod_file_path", &get_mod_file_path);
    add_mod_aware_export("recomp_is_dependency_met", &is_dependency_met);
}

}  // namespace recomp::mods
