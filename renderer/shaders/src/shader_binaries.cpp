/*
 * Picks the DXIL or SPIR-V half of a pair, or a default ShaderBinary for other formats.
 */
#include "opal/shader_binaries.hpp"

#include "rhi/render_types.hpp"

namespace Opal {

ShaderBinary ShaderBinaryPair::select(rhi::ShaderFormat format) const {
    switch (format) {
    case rhi::ShaderFormat::DXIL: return dxil;
    case rhi::ShaderFormat::SPIRV: return spirv;
    default: return {};
    }
}

}  // namespace Opal
