#pragma once

// The decompressor's reference for tests: a stream decoded one symbol at a time through the
// game's single routines (a fresh tree, then decode, write and update until the end symbol or a
// stop at the decoder's bounds), which the entry's word loop must match byte for byte.
#include <cstdint>

#include "core/decompressor.hpp"
#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"

namespace test {

// Decodes from the bit reader at `reader` with the code tree at `tree`, writing at the address held
// in the word at `write_word`.
inline void decode_symbol_by_symbol(std::uint8_t* rdram, RegisterContext* ctx, std::uint32_t tree,
                                    std::uint32_t reader, std::uint32_t write_word) {
    constexpr std::int32_t kEndSymbol = 256;
    recomp::call<void>(rdram, ctx, func_8001194C, tree);
    for (auto s = recomp::call<std::int32_t>(rdram, ctx, func_800119D4, tree, reader); s != kEndSymbol;
         s = recomp::call<std::int32_t>(rdram, ctx, func_800119D4, tree, reader)) {
        recomp::call<void>(rdram, ctx, func_800117E8, s, write_word);
        if (game::last_decode_stopped()) break;
        recomp::call<void>(rdram, ctx, func_80011A7C, tree, s);
    }
}

}  // namespace test
