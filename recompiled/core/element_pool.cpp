// Pools of byte handles, each owning one word of an element table. Called on the game-loop
// thread (modes, menus, image pools) and by the pooled-element managers; no lock.
#include "core/records/game_pool.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

using game::GamePool;

// Pool initialisation: a0 header, a1 element table, a2 handle array, a3 capacity; v0 = capacity.
void func_800151B4(std::uint8_t* rdram, RegisterContext* ctx) {
    GamePool pool(rdram, recomp::arg_u32(ctx, reg::a0));
    // The capacity passes through the caller's argument slot of a3, read back as its low half.
    const std::uint32_t sp = recomp::arg_u32(ctx, reg::sp);
    recomp::store_u32(rdram, sp + 0x0C, recomp::arg_u32(ctx, reg::a3));
    const std::uint16_t capacity = recomp::load_u16(rdram, sp + 0x0E);
    pool.set_in_use(0);
    pool.set_capacity(capacity);
    pool.set_word04(0);
    pool.set_elements(recomp::arg_u32(ctx, reg::a1));
    pool.set_handles(recomp::arg_u32(ctx, reg::a2));
    for (std::uint32_t i = 0; i < capacity; i++) {
        pool.set_handle_at(i, recomp::low_byte(i));
    }
    recomp::set_return(ctx, std::uint32_t{capacity});
}

// Take: hands out the next free handle and stores a1 in its element word; v0 = handle or -1.
void func_80015200(std::uint8_t* rdram, RegisterContext* ctx) {
    GamePool pool(rdram, recomp::arg_u32(ctx, reg::a0));
    const std::uint16_t in_use = pool.in_use();
    if (in_use == pool.capacity()) {
        recomp::set_return(ctx, -1);
        return;
    }
    const std::uint8_t h = pool.handle_at(in_use);
    pool.set_element(h, recomp::arg_u32(ctx, reg::a1));
    pool.set_in_use(static_cast<std::uint16_t>(in_use + 1));
    recomp::set_return(ctx, std::uint32_t{h});
}

// Release: gives handle a1 back so that it is the next one handed out; v0 = its position, or -1.
void func_80015258(std::uint8_t* rdram, RegisterContext* ctx) {
    GamePool pool(rdram, recomp::arg_u32(ctx, reg::a0));
    const std::uint32_t handle = recomp::arg_u32(ctx, reg::a1);
    const std::uint32_t in_use = pool.in_use();
    std::uint32_t i = 0;
    while (i < in_use && pool.handle_at(i) != handle) {
        i++;
    }
    if (i == in_use) {
        recomp::set_return(ctx, -1);
        return;
    }
    const std::uint32_t n = in_use - 1;
    pool.set_in_use(static_cast<std::uint16_t>(n));
    if (i != n) {
        for (std::uint32_t j = i; j < n; j++) {
            pool.set_handle_at(j, pool.handle_at(j + 1));
        }
        pool.set_handle_at(n, static_cast<std::uint8_t>(handle));
    }
    recomp::set_return(ctx, i);
}
