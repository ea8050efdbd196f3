#pragma once

// Run-time compilation of generated HLSL into DXIL through the DirectX Shader Compiler library
// (compile, then link against the embedded DXIL libraries). The library exists only on Windows
// builds that ship it; elsewhere `available()` is false, the constructor says so once on
// standard error and compile and link produce no output.
//
// Threads: one instance is shared by the raster shader cache's worker threads; it keeps no state
// between calls but its two compiler interfaces, and takes no lock.
// Errors: creation failures print the HRESULT and leave the output empty; compile and link
// errors reported by the compiler are thrown as std::runtime_error with the compiler's text.

#include <cstdint>
#include <string>
#include <vector>

#include "opal/render_params.hpp"
#include "rhi/render_types.hpp"

namespace Opal {

// The text half of a specialised raster shader (the frame renderer's RasterShader derives from it).
class RasterShaderText {
public:
    // The HLSL statements that define `rp` for one value, with no separator or line break.
    static std::string renderParamsText(const RenderParams& params);
};

// A compiled shader or library: the bytes of the compiler's output blob.
using ShaderBlob = std::vector<uint8_t>;

class ShaderCompiler {
public:
    ShaderCompiler();
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // True when the compiler library was found and both interfaces were created.
    bool available() const { return compiler != nullptr && utils != nullptr; }

    // Compiles `source` (HLSL text) for `entryName` and `targetProfile`; `output` is untouched
    // when nothing was compiled.
    void compile(const std::string& source, const std::wstring& entryName, const std::wstring& targetProfile,
                 rhi::ShaderFormat shaderFormat, ShaderBlob& output);

    // Links the libraries (each under the name of the same index) into one shader.
    void link(const std::wstring& entryName, const std::wstring& targetProfile, const ShaderBlob* libraries,
              const std::wstring* libraryNames, uint32_t libraryCount, ShaderBlob& output);

    // The compiler arguments of `compile`, in order; false for a format nothing is compiled for.
    static bool compileArguments(rhi::ShaderFormat shaderFormat, const std::wstring& targetProfile,
                                 std::vector<std::wstring>& arguments);

private:
    void* compiler = nullptr;  // IDxcCompiler, owned
    void* utils = nullptr;     // IDxcUtils, owned
};

}  // namespace Opal
