/*
 * Turns HLSL source into DXIL or SPIR-V bytes through the DirectX Shader Compiler, and links
 * compiled libraries. The constructor obtains the long-lived COM objects, and compile and link run
 * one job at a time, passing its result through checkResult before takeBlob copies the bytes out.
 * Failed API calls are printed and leave the output untouched, while errors reported by the
 * compiler about the shader are thrown as std::runtime_error. Without Windows and dxcapi.h,
 * members that just print a message are built instead.
 */
#include "opal/shader_compiler.hpp"

#include <cstdio>
#include <stdexcept>

#if defined(_WIN32) && __has_include(<dxcapi.h>)
#define OPAL_HAVE_DXC 1
#include <windows.h>
#include <dxcapi.h>
#else
#define OPAL_HAVE_DXC 0
#endif

namespace Opal {

// Writes HLSL statements that declare rp and fill it in; omL = 5 gives "rp.omL = 5U;". The U
// suffix keeps literals above 2147483647 unsigned. The shader that receives the text must already
// define RenderParams with these fields.
std::string RasterShaderText::renderParamsText(const RenderParams& params) {
    std::string text = "RenderParams rp;";
    text += "rp.omL = " + std::to_string(params.omL) + "U;";
    text += "rp.omH = " + std::to_string(params.omH) + "U;";
    text += "rp.ccL = " + std::to_string(params.ccL) + "U;";
    text += "rp.ccH = " + std::to_string(params.ccH) + "U;";
    text += "rp.flags = " + std::to_string(params.flags) + ";";
    return text;
}

// Returns false, with an empty list, for a format it has no switches for. The list is cleared
// first, so a vector can be reused between calls.
bool ShaderCompiler::compileArguments(rhi::ShaderFormat shaderFormat, const std::wstring& targetProfile,
                                      std::vector<std::wstring>& arguments) {
    arguments.clear();
    arguments.push_back(L"-Qstrip_debug");
    switch (shaderFormat) {
    case rhi::ShaderFormat::DXIL:
        arguments.push_back(L"-Qstrip_reflect");
        return true;
    case rhi::ShaderFormat::SPIRV:
        arguments.push_back(L"-spirv");
        // Keeps buffer members at the offsets Direct3D uses, so the same CPU-side structs fit both
        // formats.
        arguments.push_back(L"-fvk-use-dx-layout");
        // Vulkan's clip-space y axis points the opposite way to Direct3D's, so vertex shaders flip
        // it. This is a substring test: ps_6_0 matches neither branch and gets no extra switch.
        if (targetProfile.find(L"vs") != std::wstring::npos) {
            arguments.push_back(L"-fvk-invert-y");
        } else if (targetProfile.find(L"lib") != std::wstring::npos) {
            // SPV_KHR_ray_tracing requires SPIR-V 1.4, hence the raised target environment.
            arguments.push_back(L"-fspv-target-env=vulkan1.1spirv1.4");
            arguments.push_back(L"-fspv-extension=SPV_KHR_ray_tracing");
        }
        return true;
    default:
        arguments.clear();
        return false;
    }
}

#if OPAL_HAVE_DXC

namespace {

// Releases a COM reference on every way out of a scope.
template <typename T>
struct Owned {
    // Holds one counted reference. Don't copy an Owned, as both copies would release it.
    T* p = nullptr;
    ~Owned() {
        if (p != nullptr) p->Release();
    }
    // Call this while p is null; a reference already held would be overwritten without a Release.
    T** out() { return &p; }
    T* operator->() const { return p; }
};

void takeBlob(IDxcBlob* blob, ShaderBlob& output) {
    const auto* bytes = static_cast<const uint8_t*>(blob->GetBufferPointer());
    output.assign(bytes, bytes + blob->GetBufferSize());
}

// A compile or link call can succeed while the shader has errors, so the status inside the result
// decides. Success returns quietly and anything else throws.
void checkResult(IDxcOperationResult* result) {
    HRESULT status = E_FAIL;
    result->GetStatus(&status);
    if (SUCCEEDED(status)) return;
    Owned<IDxcBlobEncoding> errors;
    if (FAILED(result->GetErrorBuffer(errors.out())) || errors.p == nullptr) {
        throw std::runtime_error("Failed to get shader compiler error");
    }
    // The buffer is copied by its stated length, so no terminator is assumed; c_str() then ends
    // the message at the first null character.
    const std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
    throw std::runtime_error("Shader compilation error: " + std::string(text.c_str()));
}

}  // namespace

// A failure is printed, not thrown, and the object can still be called: compile tests both
// pointers before using them.
ShaderCompiler::ShaderCompiler() {
    IDxcCompiler* c = nullptr;
    HRESULT hr = DxcCreateInstance(CLSID_DxcCompiler, IID_PPV_ARGS(&c));
    if (FAILED(hr)) {
        fprintf(stderr, "DxcCreateInstance(DxcCompiler) failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    compiler = c;
    IDxcUtils* u = nullptr;
    hr = DxcCreateInstance(CLSID_DxcUtils, IID_PPV_ARGS(&u));
    if (FAILED(hr)) {
        fprintf(stderr, "DxcCreateInstance(DxcUtils) failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    utils = u;
}

ShaderCompiler::~ShaderCompiler() {
    // The pointers are tested separately because the constructor can stop with the compiler
    // created but not the utilities.
    if (compiler != nullptr) static_cast<IDxcCompiler*>(compiler)->Release();
    if (utils != nullptr) static_cast<IDxcUtils*>(utils)->Release();
}

void ShaderCompiler::compile(const std::string& source, const std::wstring& entryName,
                             const std::wstring& targetProfile, rhi::ShaderFormat shaderFormat, ShaderBlob& output) {
    if (utils == nullptr || compiler == nullptr) {
        fprintf(stderr, "CreateBlobFromPinned failed with error code 0x%lX.\n", static_cast<unsigned long>(E_POINTER));
        return;
    }
    // The blob points at the memory of source without copying it, so source must stay unchanged
    // until Compile returns.
    Owned<IDxcBlobEncoding> sourceBlob;
    HRESULT hr = static_cast<IDxcUtils*>(utils)->CreateBlobFromPinned(source.data(), static_cast<UINT32>(source.size()),
                                                                       0, sourceBlob.out());
    if (FAILED(hr)) {
        fprintf(stderr, "CreateBlobFromPinned failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    std::vector<std::wstring> arguments;
    if (!compileArguments(shaderFormat, targetProfile, arguments)) return;
    // These pointers lead into the strings of arguments, which must outlive the Compile call.
    std::vector<LPCWSTR> argumentPointers;
    for (const std::wstring& a : arguments) argumentPointers.push_back(a.c_str());
    Owned<IDxcOperationResult> result;
    hr = static_cast<IDxcCompiler*>(compiler)->Compile(sourceBlob.p, L"", entryName.c_str(), targetProfile.c_str(),
                                                        argumentPointers.data(),
                                                        static_cast<UINT32>(argumentPointers.size()), nullptr, 0,
                                                        nullptr, result.out());
    if (FAILED(hr) || result.p == nullptr) {
        fprintf(stderr, "Compile failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    checkResult(result.p);
    Owned<IDxcBlob> blob;
    result->GetResult(blob.out());
    if (blob.p != nullptr) takeBlob(blob.p, output);
}

// Entry i of libraryNames names entry i of libraries. Both arrays need libraryCount entries and
// must stay alive through Link, because the blobs and name pointers refer to their memory.
void ShaderCompiler::link(const std::wstring& entryName, const std::wstring& targetProfile,
                          const ShaderBlob* libraries, const std::wstring* libraryNames, uint32_t libraryCount,
                          ShaderBlob& output) {
    Owned<IDxcLinker> linker;
    HRESULT hr = DxcCreateInstance(CLSID_DxcLinker, IID_PPV_ARGS(linker.out()));
    if (FAILED(hr)) {
        fprintf(stderr, "DxcCreateInstance(DxcLinker) failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    if (utils == nullptr) return;
    std::vector<LPCWSTR> names;
    for (uint32_t i = 0; i < libraryCount; i++) {
        Owned<IDxcBlobEncoding> library;
        hr = static_cast<IDxcUtils*>(utils)->CreateBlobFromPinned(libraries[i].data(),
                                                                   static_cast<UINT32>(libraries[i].size()), 0,
                                                                   library.out());
        if (SUCCEEDED(hr)) hr = linker->RegisterLibrary(libraryNames[i].c_str(), library.p);
        // Covers both blob creation and registration; one bad library abandons the whole link.
        if (FAILED(hr)) {
            fprintf(stderr, "RegisterLibrary failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
            return;
        }
        names.push_back(libraryNames[i].c_str());
    }
    Owned<IDxcOperationResult> result;
    hr = linker->Link(entryName.c_str(), targetProfile.c_str(), names.data(), libraryCount, nullptr, 0, result.out());
    if (FAILED(hr) || result.p == nullptr) {
        fprintf(stderr, "Link failed with error code 0x%lX.\n", static_cast<unsigned long>(hr));
        return;
    }
    checkResult(result.p);
    Owned<IDxcBlob> blob;
    result->GetResult(blob.out());
    if (blob.p != nullptr) takeBlob(blob.p, output);
}

#else  // no DirectX Shader Compiler on this platform

ShaderCompiler::ShaderCompiler() {
    fprintf(stderr, "The DirectX Shader Compiler is not available on this platform.\n");
}

ShaderCompiler::~ShaderCompiler() = default;

void ShaderCompiler::compile(const std::string&, const std::wstring&, const std::wstring&, rhi::ShaderFormat,
                             ShaderBlob&) {
    fprintf(stderr, "Shader compilation is not available: no DirectX Shader Compiler.\n");
}

void ShaderCompiler::link(const std::wstring&, const std::wstring&, const ShaderBlob*, const std::wstring*, uint32_t,
                          ShaderBlob&) {
    fprintf(stderr, "Shader linking is not available: no DirectX Shader Compiler.\n");
}

#endif

}  // namespace Opal
