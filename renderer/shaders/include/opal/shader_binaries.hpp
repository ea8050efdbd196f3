#pragma once

// Compiled shaders in the program's read-only data: every shader exists as a DXIL container and
// a SPIR-V module compiled from one source, with the same entry point and resource bindings.
// A member without bytecode (the DXIL members of a build without a DXIL compiler) is {null, 0}.

#include <cstddef>
#include <cstdint>

#include "rhi/render_types.hpp"

namespace Opal {

struct ShaderBinary {
    const void* data = nullptr;
    size_t size = 0;  // bytes
};

struct ShaderBinaryPair {
    ShaderBinary dxil;
    ShaderBinary spirv;
    const char* entryPoint = nullptr;  // "VSMain", "PSMain" or "CSMain"

    // The member a device of `format` consumes; {null, 0} for any other format.
    ShaderBinary select(rhi::ShaderFormat format) const {
        switch (format) {
        case rhi::ShaderFormat::DXIL: return dxil;
        case rhi::ShaderFormat::SPIRV: return spirv;
        default: return {};
        }
    }
};

}  // namespace Opal
