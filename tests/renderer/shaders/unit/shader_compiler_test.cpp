// The shader compiler front end: the generated render-parameter text, the compiler arguments
// and, where no DirectX Shader Compiler exists, its "not available" behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opal/shader_compiler.hpp"

using namespace Opal;

// Compares two static text builders with exact expected output, then exercises a compiler object
// on platforms other than Windows. The first two tests need no compiler, since they look only at
// the generated declaration and at the argument list chosen for a format and profile. The last
// test calls compile and then link on one object and judges both by their shared output blob and
// by stderr.
TEST(RenderParamsText, WritesOtherModeBeforeCombinerInUnsignedDecimal) {
    // The initializer fills the cc pair first, then the om pair, then flags: 1 and 2 end up in ccL
    // and ccH although the text prints omL = 3U first.
    EXPECT_EQ(RasterShaderText::renderParamsText({1, 2, 3, 4, 5}),
              "RenderParams rp;rp.omL = 3U;rp.omH = 4U;rp.ccL = 1U;rp.ccH = 2U;rp.flags = 5;");
    EXPECT_EQ(RasterShaderText::renderParamsText({}),
              "RenderParams rp;rp.omL = 0U;rp.omH = 0U;rp.ccL = 0U;rp.ccH = 0U;rp.flags = 0;");
    // The largest 32-bit value would print as -1 if a field were formatted as signed.
    const uint32_t m = 4294967295u;
    EXPECT_EQ(RasterShaderText::renderParamsText({m, m, m, m, m}),
              "RenderParams rp;rp.omL = 4294967295U;rp.omH = 4294967295U;rp.ccL = 4294967295U;"
              "rp.ccH = 4294967295U;rp.flags = 4294967295;");
}

TEST(ShaderCompilerArguments, FollowTheFormatAndTheProfileSubstring) {
    struct Case {
        rhi::ShaderFormat format;
        const wchar_t* profile;
        bool compiles;
        std::vector<std::wstring> arguments;
    };
    const std::vector<Case> cases = {
        {rhi::ShaderFormat::DXIL, L"vs_6_3", true, {L"-Qstrip_debug", L"-Qstrip_reflect"}},
        {rhi::ShaderFormat::DXIL, L"lib_6_3", true, {L"-Qstrip_debug", L"-Qstrip_reflect"}},
        {rhi::ShaderFormat::SPIRV, L"vs_6_3", true, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        {rhi::ShaderFormat::SPIRV, L"lib_6_3", true,
         {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fspv-target-env=vulkan1.1spirv1.4",
          L"-fspv-extension=SPV_KHR_ray_tracing"}},
        {rhi::ShaderFormat::SPIRV, L"ps_6_3", true, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout"}},
        // Matched by substring: any profile naming "vs" is inverted, before "lib" is looked at.
        {rhi::ShaderFormat::SPIRV, L"libvs", true, {L"-Qstrip_debug", L"-spirv", L"-fvk-use-dx-layout", L"-fvk-invert-y"}},
        {rhi::ShaderFormat::NONE, L"ps_6_3", false, {}},
        {static_cast<rhi::ShaderFormat>(7), L"vs_6_3", false, {}},
    };
    for (const Case& c : cases) {
        // The leftover entry proves that the list is replaced, not appended to; for a refused
        // format it must come back empty.
        std::vector<std::wstring> arguments = {L"stale"};
        EXPECT_EQ(ShaderCompiler::compileArguments(c.format, c.profile, arguments), c.compiles);
        EXPECT_EQ(arguments, c.arguments) << static_cast<uint32_t>(c.format);
    }
}

#if !defined(_WIN32)
TEST(ShaderCompiler, WithoutTheCompilerLibraryNothingIsProducedAndNothingThrows) {
    // Capture starts before the constructor, so a message printed at construction is included as
    // well.
    testing::internal::CaptureStderr();
    ShaderCompiler compiler;
    EXPECT_FALSE(compiler.available());
    ShaderBlob output;
    compiler.compile("float4 PSMain() : SV_Target { return 1; }", L"PSMain", L"ps_6_3", rhi::ShaderFormat::DXIL,
                     output);
    const ShaderBlob libraries[2];
    const std::wstring names[2] = {L"RasterPSEntry", L"RasterPSLibrary"};
    // Link gets the same blob as compile, so one emptiness check covers both calls.
    compiler.link(L"PSMain", L"ps_6_3", libraries, names, 2, output);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(output.empty());
    EXPECT_NE(messages.find("not available"), std::string::npos) << messages;
}
#endif
