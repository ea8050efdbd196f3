#pragma once

#include <cstdint>

namespace Opal {

class GraphicsState;

// One display-list command as it lies in RDRAM: two 32-bit words in host order, the opcode in
// the top byte of w0.
struct GfxCommand {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;

    std::uint32_t opcode() const { return w0 >> 24; }
    std::uint32_t fieldW0(unsigned shift, unsigned width) const { return field(w0, shift, width); }
    std::uint32_t fieldW1(unsigned shift, unsigned width) const { return field(w1, shift, width); }

private:
    static std::uint32_t field(std::uint32_t w, unsigned shift, unsigned width) {
        const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
        return (w >> shift) & mask;
    }
};
static_assert(sizeof(GfxCommand) == 8);

// A command handler. The cursor points at the command being interpreted; a handler may move it
// past commands it consumes, set it to another place (a branch target T is stored as T minus one
// command) or set it to null to end the list.
using GBICommandHandler = void (*)(GraphicsState* state, const GfxCommand** cursor);

// A family hook, run when a task starts or when a display list loads microcode.
using GBIFamilyHook = void (*)(GraphicsState* state);

}  // namespace Opal
