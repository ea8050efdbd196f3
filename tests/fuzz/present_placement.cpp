// Places arbitrary VI registers (the game's outside data) with an arbitrary output size, resolution
// scale and divisor as the present path's video-interface pass does: whenever the placement is
// accepted, the viewport is finite, non-empty and inside the output (up to float rounding), and
// the scissor lies in it. Outputs are at most 16384 pixels a side, as swap chains are.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "opal/present_vi_pass.hpp"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Opal::VideoInterfaceRegisters registers;
    std::uint16_t output[2] = {};
    float scale[2] = {1.0f, 1.0f};
    std::uint8_t divisor = 1, flags = 0;
    constexpr std::size_t kBytes = sizeof(registers) + sizeof(output) + sizeof(scale) + 2;
    if (size < kBytes) return 0;
    std::memcpy(&registers, data, sizeof(registers));
    data += sizeof(registers);
    std::memcpy(output, data, sizeof(output));
    data += sizeof(output);
    std::memcpy(scale, data, sizeof(scale));
    data += sizeof(scale);
    output[0] %= 16385;
    output[1] %= 16385;
    divisor = data[0];
    flags = data[1];

    Opal::VideoInterfaceSource source;
    source.scale = {scale[0], scale[1]};
    source.divisor = divisor;
    source.textureWidth = output[0];
    source.textureHeight = output[1];
    const Opal::VideoInterfaceCB constants = Opal::videoInterfaceConstants(registers, source);
    require(constants.gamma == 1.0f || constants.gamma == 1.0f / 2.2f);

    rhi::Viewport viewport;
    rhi::Rect scissor;
    if (!Opal::videoOutputPlacement(output[0], output[1], registers, source, (flags & 1) != 0, viewport, scissor)) {
        return 0;
    }
    require(std::isfinite(viewport.x) && std::isfinite(viewport.y));
    require(viewport.width > 0.0f && viewport.height > 0.0f);
    const float slack = 1.0f + 1e-3f * float(output[0] > output[1] ? output[0] : output[1]);
    require(viewport.x >= -slack && viewport.y >= -slack);
    require(viewport.x + viewport.width <= float(output[0]) + slack);
    require(viewport.y + viewport.height <= float(output[1]) + slack);
    require(0 <= scissor.left && scissor.left < scissor.right && scissor.right <= output[0]);
    require(0 <= scissor.top && scissor.top < scissor.bottom && scissor.bottom <= output[1]);
    return 0;
}
