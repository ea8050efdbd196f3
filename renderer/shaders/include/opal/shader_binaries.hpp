#pragma once

// Compiled shaders in the program's read-only data: every shader exists as a DXIL container and
// a SPIR-V module compiled from one source, with the same entry point and resource bindings.
// A member without bytecode (the DXIL members of a build without a DXIL compiler) is {null, 0}.
// Every embedded shader's generated source includes this header and is compiled on its own, once
// per shader and build: it reads only the two standard headers below (the render interface's types
// with their strings and vectors took most of each such compile).

#include <cstddef>
#include <cstdint>

namespace rhi {
enum class ShaderFormat : uint32_t;  // rhi/render_types.hpp
}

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
    ShaderBinary select(rhi::ShaderFormat format) const;
};

}  // namespace Opal
