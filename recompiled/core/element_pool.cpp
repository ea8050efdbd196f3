// Pools of byte handles, each owning one word of an element table. Called on the game-loop
// thread (modes, menus, image pools) and by the pooled-element managers; no lock.
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "recompiled/shared_records.hpp"

using game::GamePool;

namespace {
// The pool's handle array (bytes) and element table (words), reached through its header.
std::uint8_t handle_at(const GamePool& pool, std::uint32_t position) {
    return recomp::load_u8(pool.rdram(), pool.handles() + position);
}
void set_handle_at(const GamePool& pool, std::uint32_t position, std::uint8_t handle) {
    recomp::store_u8(pool.rdram(), pool.handles() + position, handle);
}
void set_element(const GamePool& pool, std::uint32_t handle, std::uint32_t value) {
    recomp::store_u32(pool.rdram(), pool.elements() + 4 * handle, value);
}
}  // namespace

// Pool initialisation: a0 header, a1 element table, a2 handle array, a3 capacity; v0 = capacity.
void func_800151B4(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [header, elements, handles, count] =
        recomp::args<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>(rdram, ctx);
    const recomp::Frame frame(ctx, 0);  // a leaf: no frame of its own, only the home slots
    // The capacity passes through the home slot of a3, read back as its low half.
    recomp::store_u32(rdram, frame.home(3), count);
    const std::uint16_t capacity = recomp::load_u16(rdram, frame.home(3) + 2);
    const GamePool pool(rdram, header);
    pool.set_in_use(0);
    pool.set_capacity(capacity);
    pool.set_skipped_setup_list(0);
    pool.set_elements(elements);
    pool.set_handles(handles);
    for (std::uint32_t i = 0; i < capacity; i++) {
        set_handle_at(pool, i, recomp::low_byte(i));
    }
    recomp::set_result(ctx, capacity);
}

// Take: hands out the next free handle and stores a1 in its element word; v0 = handle or -1.
void func_80015200(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [header, value] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const GamePool pool(rdram, header);
    const std::uint16_t in_use = pool.in_use();
    if (in_use == pool.capacity()) {
        recomp::set_result(ctx, -1);
        return;
    }
    const std::uint8_t h = handle_at(pool, in_use);
    set_element(pool, h, value);
    pool.set_in_use(static_cast<std::uint16_t>(in_use + 1));
    recomp::set_result(ctx, h);
}

// Release: gives handle a1 back so that it is the next one handed out; v0 = its position, or -1.
void func_80015258(std::uint8_t* rdram, RegisterContext* ctx) {
    const auto [header, handle] = recomp::args<std::uint32_t, std::uint32_t>(rdram, ctx);
    const GamePool pool(rdram, header);
    const std::uint32_t in_use = pool.in_use();
    std::uint32_t i = 0;
    while (i < in_use && handle_at(pool, i) != handle) {
        i++;
    }
    if (i == in_use) {
        recomp::set_result(ctx, -1);
        return;
    }
    const std::uint32_t n = in_use - 1;
    pool.set_in_use(static_cast<std::uint16_t>(n));
    if (i != n) {
        for (std::uint32_t j = i; j < n; j++) {
            set_handle_at(pool, j, handle_at(pool, j + 1));
        }
        set_handle_at(pool, n, static_cast<std::uint8_t>(handle));
    }
    recomp::set_result(ctx, i);
}
