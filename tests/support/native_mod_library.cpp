// A native mod for the code-handle tests, built three ways (tests/CMakeLists.txt): with
// NATIVE_MOD_API_VERSION it exports that interface version; with NATIVE_MOD_WITHOUT_SECTION_ADDRESSES
// it lacks the section address table, one of the symbols the runtime links.
//
// Its functions: "add_one" (named), "mod_func_0" to "mod_func_2" and "mod_func_4"; no "mod_func_3".

#include <cstdint>

#include "recomp/register_context.hpp"

#define NATIVE_MOD_EXPORT __attribute__((visibility("default")))

extern "C" {

#ifdef NATIVE_MOD_API_VERSION
NATIVE_MOD_EXPORT std::int32_t recomp_api_version = NATIVE_MOD_API_VERSION;
#endif

NATIVE_MOD_EXPORT RecompiledFunction* imported_funcs[2];
NATIVE_MOD_EXPORT RecompiledFunction* reference_symbol_funcs[2];
NATIVE_MOD_EXPORT std::uint32_t base_event_index;
NATIVE_MOD_EXPORT void (*recomp_trigger_event)(std::uint8_t*, RegisterContext*, std::uint32_t);
NATIVE_MOD_EXPORT RecompiledFunction* (*get_function)(std::uint32_t);
NATIVE_MOD_EXPORT void (*cop0_status_write)(RegisterContext*, std::uint64_t);
NATIVE_MOD_EXPORT std::uint64_t (*cop0_status_read)(RegisterContext*);
NATIVE_MOD_EXPORT void (*switch_error)(const char*, std::uint32_t, std::uint32_t);
NATIVE_MOD_EXPORT void (*do_break)(std::uint32_t);
NATIVE_MOD_EXPORT const std::int32_t* reference_section_addresses;
#ifndef NATIVE_MOD_WITHOUT_SECTION_ADDRESSES
NATIVE_MOD_EXPORT std::uint32_t section_addresses[2];
#endif

// v0 = a0 + 1; v1 = the load address of section 1.
NATIVE_MOD_EXPORT void add_one(std::uint8_t*, RegisterContext* ctx) {
    ctx->r[reg::v0] = ctx->r[reg::a0] + 1;
#ifndef NATIVE_MOD_WITHOUT_SECTION_ADDRESSES
    ctx->r[reg::v1] = section_addresses[1];
#endif
}

// Calls import 0, then both base-game functions.
NATIVE_MOD_EXPORT void mod_func_0(std::uint8_t* rdram, RegisterContext* ctx) {
    imported_funcs[0](rdram, ctx);
    reference_symbol_funcs[0](rdram, ctx);
    reference_symbol_funcs[1](rdram, ctx);
}

// Fires the mod's second event.
NATIVE_MOD_EXPORT void mod_func_1(std::uint8_t* rdram, RegisterContext* ctx) {
    recomp_trigger_event(rdram, ctx, base_event_index + 1);
}

// v0 = the game's section address a0; v1 = the Status register through the runtime.
NATIVE_MOD_EXPORT void mod_func_2(std::uint8_t*, RegisterContext* ctx) {
    ctx->r[reg::v0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(reference_section_addresses[ctx->r[reg::a0]]));
    ctx->r[reg::v1] = cop0_status_read(ctx);
}

NATIVE_MOD_EXPORT void mod_func_4(std::uint8_t*, RegisterContext*) {}

}  // extern "C"
