/*
 * Keeps the table of hook slots, each a return-hook flag with a list of callbacks, and runs a
 * slot's callbacks against the caller's registers. Setup sizes the table first, then fills in
 * flags and callbacks, then sorts, because sorting reads the flags. While a slot runs, its
 * caller's registers lie on a per-thread stack, and the exported getters read the top entry to
 * give a callback the hooked function's return value.
 */
#include "recomp/mods/hook_slots.hpp"

#include <cstdio>

#include "n64os/callbacks.hpp"
#include "recomp/sections.hpp"
#include "platform/thread_scratch.hpp"

namespace recomp::mods {

namespace {

std::vector<HookSlot>& slots() {
    static std::vector<HookSlot> table;
    return table;
}

// Valid only while run_hook is active on this thread, since back() needs a non-empty stack. With
// nested hooks it yields the innermost saved context.
const RegisterContext& saved_return_context() { return hook_return_contexts().back(); }

// Drops the upper 32 bits and copies bit 31 into them: 0x80000000 becomes 0xFFFFFFFF80000000.
std::uint64_t sign_extend_32(std::uint64_t value) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
}

// Also exported for u32 and pointers, because MIPS keeps every 32-bit value sign-extended in a
// 64-bit register, even an unsigned one.
void get_return_s32(std::uint8_t*, RegisterContext* ctx) { ctx->r[reg::v0] = sign_extend_32(saved_return_context().r[reg::v0]); }

void get_return_s16(std::uint8_t*, RegisterContext* ctx) {
    const auto value = static_cast<std::int16_t>(saved_return_context().r[reg::v0]);
    ctx->r[reg::v0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// Unsigned narrow values are zero-extended instead: a saved 0xFFFFFFFFFFFF8000 is returned as
// 0x8000.
void get_return_u16(std::uint8_t*, RegisterContext* ctx) { ctx->r[reg::v0] = saved_return_context().r[reg::v0] & 0xFFFF; }

void get_return_s8(std::uint8_t*, RegisterContext* ctx) {
    const auto value = static_cast<std::int8_t>(saved_return_context().r[reg::v0]);
    ctx->r[reg::v0] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

void get_return_u8(std::uint8_t*, RegisterContext* ctx) { ctx->r[reg::v0] = saved_return_context().r[reg::v0] & 0xFF; }

// The 32-bit calling convention returns a 64-bit integer as two halves, v0 high and v1 low, so
// each register is extended on its own.
void get_return_s64(std::uint8_t*, RegisterContext* ctx) {
    const RegisterContext& saved = saved_return_context();
    ctx->r[reg::v0] = sign_extend_32(saved.r[reg::v0]);
    ctx->r[reg::v1] = sign_extend_32(saved.r[reg::v1]);
}

void get_return_float(std::uint8_t*, RegisterContext* ctx) { ctx->f[0].u32l = saved_return_context().f[0].u32l; }

// A double result lies whole in f0's 64-bit slot, as compiled code leaves it in either float
// register mode (with FR clear the slot's high half is also odd register 1).
void get_return_double(std::uint8_t*, RegisterContext* ctx) { ctx->f[0].u64 = saved_return_context().f[0].u64; }

}  // namespace

void resize_hook_slots(std::size_t count) { slots().resize(count); }

// at() throws std::out_of_range for a slot beyond the current count, so resize_hook_slots must
// have run with a large enough count.
void set_hook_slot_flag(std::size_t slot, bool return_hook) { slots().at(slot).return_hook = return_hook ? 1 : 0; }

void add_hook_callback(std::size_t slot, std::uint64_t mod_index, ModFunction callback) {
    slots().at(slot).callbacks.push_back({mod_index, callback});
}

void sort_hook_slots(const ModOrderLookup& order) {
    for (HookSlot& slot : slots()) sort_by_mod_order(slot.callbacks, order, slot.return_hook != 0);
}

// clear() alone would keep the allocation; shrink_to_fit asks for it to be released too.
void clear_hook_slots() {
    slots().clear();
    slots().shrink_to_fit();
}

std::size_t hook_slot_count() { return slots().size(); }

std::vector<RegisterContext>& hook_return_contexts() {
    thread_local platform::ThreadScratch<std::vector<RegisterContext>> contexts;
    return contexts.get(1);
}

void register_hook_return_exports() {
    add_named_export("recomphook_get_return_s32", &get_return_s32);
    add_named_export("recomphook_get_return_u32", &get_return_s32);
    add_named_export("recomphook_get_return_ptr", &get_return_s32);
    add_named_export("recomphook_get_return_s16", &get_return_s16);
    add_named_export("recomphook_get_return_u16", &get_return_u16);
    add_named_export("recomphook_get_return_s8", &get_return_s8);
    add_named_export("recomphook_get_return_u8", &get_return_u8);
    add_named_export("recomphook_get_return_s64", &get_return_s64);
    add_named_export("recomphook_get_return_u64", &get_return_s64);
    add_named_export("recomphook_get_return_float", &get_return_float);
    add_named_export("recomphook_get_return_double", &get_return_double);
}

}  // namespace recomp::mods

void run_hook(std::uint8_t* rdram, RegisterContext* ctx, std::uint64_t slot) {
    const std::vector<recomp::mods::HookSlot>& table = recomp::mods::slots();
    // Slots count from 0, so with 3 registered slots, slot 3 is already out of range.
    if (slot >= table.size()) {
        std::printf("Hook slot %zu triggered, but only %zu hook slots have been registered!\n",
                    static_cast<std::size_t>(slot), table.size());
        std::fflush(stdout);
        n64os::report_error("Encountered an error with loaded mods: hook slot out of bounds");
        n64os::fatal_exit(__FILE__, __LINE__, __func__, 1);
    }
    // A callback may run another hook on this thread, which pushes above this entry and may move
    // the stack: the saved context is found again by its depth after each callback.
    std::vector<RegisterContext>& contexts = recomp::mods::hook_return_contexts();
    // This is the index the next push gets: with two hooks already running, depth is 2 and this
    // call's registers are contexts[2].
    const std::size_t depth = contexts.size();
    contexts.push_back(*ctx);
    // Popped however the callbacks end (an empty holder throws).
    struct PopSaved {
        std::vector<RegisterContext>& contexts;
        ~PopSaved() { contexts.pop_back(); }
    } pop_saved{contexts};
    // Each callback starts from the same registers and the caller gets them back as they were, so
    // a callback's register changes, including those made by the return getters, never reach the
    // hooked code.
    for (const recomp::mods::ModCallback& callback : table[slot].callbacks) {
        callback.callback(rdram, ctx);
        *ctx = contexts[depth];
    }
}
