// Random words through the R4300 decoder: each decodes to a known identity or to invalid, has a
// listing, and a branch or jump has a word-aligned target.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "recompiler/instruction.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (size_t at = 0; at + 8 <= size; at += 8) {
        std::uint32_t word = 0, vram = 0;
        std::memcpy(&word, data + at, 4);
        std::memcpy(&vram, data + at + 4, 4);
        vram &= ~3u;
        const auto in = recompiler::decode(word, vram);
        if (static_cast<int>(in.id) >= static_cast<int>(recompiler::InstrId::count)) std::abort();
        if (recompiler::disassemble(in).empty()) std::abort();
        if ((in.target() & 3) != 0) std::abort();
        if (!in.valid() && in.flags() != 0) std::abort();
    }
    return 0;
}
