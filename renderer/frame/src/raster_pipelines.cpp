/*
 * Builds the graphics pipelines for raster draws in two forms: shaders specialised to one set of
 * render parameters, and a family of uber pipelines indexed by depth and coverage bits. Both turn
 * a RasterPipelineSetup into a device description through rasterPipelineDescription.
 * RasterShader::build does its work on the calling thread. UberRasterShader prepares shaders,
 * layout and setups in its constructor and hands them to compile threads; its pipelines are
 * complete once join() has returned.
 */
#include "opal/raster_pipelines.hpp"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "opal/raster_pipeline_layout.hpp"
#include "opal/raster_shaders.hpp"
#include "opal/shader_compiler.hpp"
#include "platform/thread_scratch.hpp"

namespace Opal {

namespace S = EmbeddedShaders;

// --- Pipelines ----------------------------------------------------------------------------------

namespace {

// One tightly packed buffer per attribute: strides of 16, 8 and 16 bytes match the four, two and
// four 32-bit floats in kInputElements, so a format change there needs a new stride here.
constexpr rhi::InputSlot kInputSlots[3] = {
    {0, 16, rhi::InputClassification::PER_VERTEX_DATA},
    {1, 8, rhi::InputClassification::PER_VERTEX_DATA},
    {2, 16, rhi::InputClassification::PER_VERTEX_DATA},
};
constexpr rhi::InputElement kInputElements[3] = {
    {"POSITION", 0, 0, rhi::PixelFormat::R32G32B32A32_FLOAT, 0, 0},
    {"TEXCOORD", 0, 1, rhi::PixelFormat::R32G32_FLOAT, 1, 0},
    {"COLOR", 0, 2, rhi::PixelFormat::R32G32B32A32_FLOAT, 2, 0},
};

// Yields null when the pair has no binary for the format. Callers carry that null on:
// createRasterPipeline refuses it and createNoisePipelines skips the pass.
std::unique_ptr<rhi::RenderShader> createShader(rhi::RenderDevice& device, const ShaderBinaryPair& pair,
                                                rhi::ShaderFormat format) {
    const ShaderBinary binary = pair.select(format);
    if (binary.data == nullptr || binary.size == 0) return nullptr;
    return device.create_shader(binary.data, binary.size, pair.entryPoint, format);
}

}  // namespace

// The result borrows from setup: specConstants points into its vector, and the shader and layout
// pointers are copied as they are, so setup must outlive the pipeline creation.
rhi::GraphicsPipelineDescription rasterPipelineDescription(const RasterPipelineSetup& setup) {
    const RasterPipelineState& s = setup.state;
    rhi::GraphicsPipelineDescription desc;
    desc.pipelineLayout = setup.layout;
    desc.vertexShader = setup.vertexShader;
    desc.pixelShader = setup.pixelShader;
    desc.primitiveTopology = rhi::PrimitiveTopology::TRIANGLE_LIST;
    desc.renderTargetCount = 1;
    desc.renderTargetFormat[0] = colorFormatCode(s.highPrecisionColor);
    desc.depthTargetFormat = rhi::PixelFormat::D32_FLOAT;
    desc.inputSlots = kInputSlots;
    desc.inputSlotsCount = 3;
    desc.inputElements = kInputElements;
    desc.inputElementsCount = 3;
    // An update without a compare still needs depth enabled, since a disabled depth stage writes
    // nothing; ALWAYS then lets each fragment through to be written.
    desc.depthFunction = s.depthCompare ? rhi::ComparisonFunction::LESS : rhi::ComparisonFunction::ALWAYS;
    desc.depthEnabled = s.depthCompare || s.depthUpdate;
    desc.depthWriteEnabled = s.depthUpdate;
    desc.depthClipEnabled = !s.noDepthClip;
    desc.cullMode = s.cullFront ? rhi::CullMode::FRONT : rhi::CullMode::NONE;
    rhi::BlendDescription& blend = desc.renderTargetBlend[0];
    blend = rhi::BlendDescription::Copy();
    // SRC1_ALPHA takes its factor from the pixel shader's second output, pixelAlpha in the
    // generated text. The colour becomes source * a + memory * (1 - a): 0.8 over 0.4 with a = 0.25
    // gives 0.5.
    if (s.blendWithMemory) {
        blend.blendEnabled = true;
        blend.srcBlend = rhi::Blend::SRC1_ALPHA;
        blend.dstBlend = rhi::Blend::INV_SRC1_ALPHA;
        blend.blendOp = rhi::BlendOperation::ADD;
    }
    // Independent of the branch above: a destination factor of ONE keeps the stored alpha in the
    // sum, which needs blending on even when the colour does not read memory.
    if (s.coverageAccumulate) {
        blend.blendEnabled = true;
        blend.dstBlendAlpha = rhi::Blend::ONE;
    }
    desc.specConstants = setup.specConstants.empty() ? nullptr : setup.specConstants.data();
    desc.specConstantsCount = static_cast<uint32_t>(setup.specConstants.size());
    desc.multisampling = setup.multisampling.description();
    return desc;
}

std::unique_ptr<rhi::RenderPipeline> createRasterPipeline(const RasterPipelineSetup& setup) {
    if (setup.device == nullptr || setup.vertexShader == nullptr || setup.pixelShader == nullptr) return nullptr;
    return setup.device->create_graphics_pipeline(rasterPipelineDescription(setup));
}

// --- Specialisable modules ---------------------------------------------------------------------

std::uint32_t RasterSpecializableModules::pixelSlot(bool smooth, bool multisampled, bool descriptorIndexing) {
    // Slots 0 and 1 hold the vertex modules. Pixel modules come in pairs, single sample first: 2
    // smooth, 4 smooth indexed, 6 flat indexed, 8 flat. A flat, multisampled, indexed request
    // gives 6 + 1 = 7. The tables in parse() must use the same numbers.
    const std::uint32_t sample = multisampled ? 1u : 0u;
    if (descriptorIndexing) return (smooth ? 4u : 6u) + sample;
    return (smooth ? 2u : 8u) + sample;
}

// Fills the two vertex slots and the four pixel slots of the chosen texture mode, so pixelSlot
// must later be asked with the same descriptorIndexing. Stops at the first module that does not
// parse, leaving the slots after it unfilled.
bool RasterSpecializableModules::parse(bool descriptorIndexing) {
    struct Row {
        std::uint32_t slot;
        const ShaderBinaryPair* pair;
    };
    const Row bounded[] = {{0, &S::rasterSmoothVS}, {1, &S::rasterFlatVS}, {2, &S::rasterSmoothPS},
                           {3, &S::rasterSmoothMultisamplePS}, {8, &S::rasterFlatPS}, {9, &S::rasterFlatMultisamplePS}};
    const Row indexed[] = {{0, &S::rasterSmoothVS},         {1, &S::rasterFlatVS},
                           {4, &S::rasterSmoothIndexedPS},  {5, &S::rasterSmoothIndexedMultisamplePS},
                           {6, &S::rasterFlatIndexedPS},    {7, &S::rasterFlatIndexedMultisamplePS}};
    // Both tables need the same number of rows: the conditional then yields an array, while
    // unequal lengths would decay to pointers and the loop would not compile.
    for (const Row& row : descriptorIndexing ? indexed : bounded) {
        const ShaderBinary& binary = row.pair->spirv;
        if (!SpirvSpecializationOptimizer::parse(slots[row.slot], binary.data, binary.size)) return false;
    }
    return true;
}

// --- Specialised shaders ------------------------------------------------------------------------

std::pair<std::string, std::string> RasterShader::generateText(const RenderParams& params, bool) {
    // Produces HLSL for the two entry points. Each text carries the parameters as constants in
    // getRenderParams() and only declares RasterVS or RasterPS, whose bodies arrive when build()
    // links the precompiled library.
    std::string header;
    const auto line = [&header](const char* text) { header += text; header += "\r\n"; };
    const auto empty = [&header](int count) {
        for (int i = 0; i < count; i++) header += "\r\n";
    };
    empty(10);
    line("#pragma once");
    empty(6);
    line("#pragma once");
    empty(264);
    line("uint select_uint(bool cond, uint val1, uint val2) {");
    line("    return select(cond, val1, val2);");
    line("}");
    empty(1);
    line("int select_int(bool cond, int val1, int val2) {");
    line("    return select(cond, val1, val2);");
    line("}");
    empty(10);
    line("    typedef uint RenderFlags;");
    empty(2);
    line("    struct RenderParams {");
    line("        uint ccL;");
    line("        uint ccH;");
    line("        uint omL;");
    line("        uint omH;");
    line("        RenderFlags flags;");
    line("    };");
    empty(4);
    // renderParamsText has to declare a variable named rp, because the text appended here returns
    // it.
    const std::string getter = "RenderParams getRenderParams() {" + renderParamsText(params) + "; return rp; }";
    const bool smooth = (params.flags & RenderFlags::kSmoothShading) != 0;

    std::string vertex = header + getter;
    vertex += "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out float4, "
              "out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in float2 iUV : "
              "TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out float2 oUV : "
              "TEXCOORD,   out float4 oSmoothColor : COLOR0";
    // Smooth shading drops the COLOR1 output and gives RasterVS a throwaway local instead. The
    // pixel text makes the same choice, so the two stage signatures match.
    vertex += smooth ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    vertex += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";

    std::string pixel = header + getter;
    pixel += "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out float4);"
             "[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 vertexUV : TEXCOORD, "
             "in float4 vertexSmoothColor : COLOR0";
    // Flat colour must not be interpolated: the whole triangle takes one vertex's value. In smooth
    // mode the interpolated colour is passed in its place.
    if (!smooth) pixel += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    pixel += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    if (smooth) pixel += "float4 vertexFlatColor = vertexSmoothColor;";
    pixel += "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, "
             "vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = "
             "resultColor;   pixelAlpha = resultAlpha;}";
    return {vertex, pixel};
}

std::unique_ptr<RasterShader> RasterShader::build(rhi::RenderDevice& device, const RenderParams& params,
                                                  const rhi::RenderPipelineLayout& layout, rhi::ShaderFormat format,
                                                  const Multisampling& multisampling, ShaderCompiler& compiler,
                                                  const RasterSpecializableModules& modules, bool descriptorIndexing) {
    // Failure takes two forms the caller must handle: null for an unsupported format, empty link
    // output or a missing pipeline, and an exception when SPIR-V specialisation fails.
    std::unique_ptr<rhi::RenderShader> vertexShader;
    std::unique_ptr<rhi::RenderShader> pixelShader;
    const bool smooth = (params.flags & RenderFlags::kSmoothShading) != 0;
    const bool multisampled = multisampling.sampleCount > 1;
    if (format == rhi::ShaderFormat::SPIRV) {
        // Per worker thread: the constant list and the two output buffers, reused.
        thread_local platform::ThreadScratch<std::vector<SpirvSpecialization>> t_constants;
        std::vector<SpirvSpecialization>& constants = t_constants.get(5);
        thread_local platform::ThreadScratch<std::vector<uint32_t>> t_vertexWords;
        std::vector<uint32_t>& vertexWords = t_vertexWords.get();
        thread_local platform::ThreadScratch<std::vector<uint32_t>> t_pixelWords;
        std::vector<uint32_t>& pixelWords = t_pixelWords.get();
        const uint32_t values[5] = {params.omL, params.omH, params.ccL, params.ccH, params.flags};
        // Constant ids 0 to 4 follow the order of values, omL first, which differs from the
        // ccL-first struct in the generated text. The modules must number their constants in this
        // order, or a draw gets the wrong modes.
        for (uint32_t i = 0; i < 5; i++) constants[i] = {i, {values[i]}};
        const SpirvShader& vertexModule = modules.slots[smooth ? 0 : 1];
        const SpirvShader& pixelModule =
            modules.slots[RasterSpecializableModules::pixelSlot(smooth, multisampled, descriptorIndexing)];
        if (!SpirvSpecializationOptimizer::run(vertexModule, constants.data(), 5, vertexWords, true) ||
            !SpirvSpecializationOptimizer::run(pixelModule, constants.data(), 5, pixelWords, true)) {
            throw std::runtime_error("Shader compilation error: the specialisable raster modules did not specialise");
        }
        // The size is passed in bytes while the buffer counts 32-bit words: 100 words are 400
        // bytes.
        vertexShader = device.create_shader(vertexWords.data(), vertexWords.size() * 4, "VSMain", format);
        pixelShader = device.create_shader(pixelWords.data(), pixelWords.size() * 4, "PSMain", format);
    } else if (format == rhi::ShaderFormat::DXIL) {
        const auto [vertexText, pixelText] = generateText(params, multisampled);
        const ShaderBinary vertexLibrary = S::rasterUberVS.dxil;
        const ShaderBinary pixelLibrary = (multisampled ? S::rasterUberMultisamplePS : S::rasterUberPS).dxil;
        ShaderBlob blobs[2];
        // blobs[1] is the precompiled library and blobs[0] the freshly compiled entry, the same
        // order as the names passed to link().
        blobs[1].assign(static_cast<const uint8_t*>(vertexLibrary.data),
                        static_cast<const uint8_t*>(vertexLibrary.data) + vertexLibrary.size);
        compiler.compile(vertexText, L"VSMain", L"lib_6_3", format, blobs[0]);
        const std::wstring vertexNames[2] = {L"RasterVSEntry", L"RasterVSLibrary"};
        ShaderBlob vertexCode;
        compiler.link(L"VSMain", L"vs_6_3", blobs, vertexNames, 2, vertexCode);
        blobs[1].assign(static_cast<const uint8_t*>(pixelLibrary.data),
                        static_cast<const uint8_t*>(pixelLibrary.data) + pixelLibrary.size);
        // The vertex link is done by now, so both blobs can be reused; the old entry is emptied
        // before the pixel one is compiled into it.
        blobs[0].clear();
        compiler.compile(pixelText, L"PSMain", L"lib_6_3", format, blobs[0]);
        const std::wstring pixelNames[2] = {L"RasterPSEntry", L"RasterPSLibrary"};
        ShaderBlob pixelCode;
        compiler.link(L"PSMain", L"ps_6_3", blobs, pixelNames, 2, pixelCode);
        if (vertexCode.empty() || pixelCode.empty()) return nullptr;
        vertexShader = device.create_shader(vertexCode.data(), vertexCode.size(), "VSMain", format);
        pixelShader = device.create_shader(pixelCode.data(), pixelCode.size(), "PSMain", format);
    } else {
        return nullptr;
    }
    RasterPipelineSetup setup;
    setup.device = &device;
    setup.layout = &layout;
    setup.vertexShader = vertexShader.get();
    setup.pixelShader = pixelShader.get();
    // The exact state for these parameters, unlike the uber setups, which blend with memory and
    // leave depth unclipped whatever the draw asks for.
    setup.state = rasterPipelineState(params);
    setup.multisampling = multisampling;
    auto shader = std::make_unique<RasterShader>();
    shader->renderParams = params;
    shader->graphicsPipeline = createRasterPipeline(setup);
    if (shader->graphicsPipeline == nullptr) return nullptr;
    return shader;
}

// --- Uber shader ---------------------------------------------------------------------------------

std::uint32_t UberRasterShader::selectPipeline(const RenderParams& params) {
    // Uses the same three predicates as rasterPipelineState, so a draw gets the same depth and
    // coverage decisions from either kind of pipeline.
    return selectPipeline(rasterDepthCompare(params.omL, params.omH), rasterDepthUpdate(params.omL, params.omH),
                          rasterCoverageAccumulate(params.omL));
}

UberRasterShader::UberRasterShader(rhi::RenderDevice& device, rhi::ShaderFormat format,
                                   const Multisampling& multisampling, const ShaderLibrary& library,
                                   std::uint32_t threadCount) {
    const rhi::DeviceCapabilities& caps = device.get_capabilities();
    const bool multisampled = multisampling.sampleCount > 1;
    const bool indexed = rasterTexturesIndexed(caps);
    const ShaderBinaryPair& pixel = indexed
                                        ? (multisampled ? S::rasterUberIndexedMultisamplePS : S::rasterUberIndexedPS)
                                        : (multisampled ? S::rasterUberMultisamplePS : S::rasterUberPS);
    if (format != rhi::ShaderFormat::DXIL && format != rhi::ShaderFormat::SPIRV) {
        // No threads exist for other formats; marking the object joined makes join() return at
        // once.
        joined = true;
        return;
    }
    vertexShader = createShader(device, S::rasterUberVS, format);
    pixelShader = createShader(device, pixel, format);
    layoutBuilder = rasterPipelineLayout(library, caps.raytracing, indexed);
    pipelineLayout = layoutBuilder.create(device);

    // Everything the compile threads read has to be in place before the first one starts, as they
    // take no lock to read jobLists, and all but pipeline 0 read their setup without one.
    jobLists = jobDistribution(threadCount);
    const std::uint32_t lists = static_cast<std::uint32_t>(jobLists.size());
    for (std::uint32_t k = 0; k < kPipelineCount; k++) {
        RasterPipelineSetup& setup = setups[k];
        setup.device = &device;
        setup.layout = pipelineLayout.get();
        setup.vertexShader = vertexShader.get();
        setup.pixelShader = pixelShader.get();
        // One pipeline serves draws that blend and draws that do not, so blending stays on and the
        // shader's second output sets the weight.
        setup.state.blendWithMemory = true;
        setup.state.noDepthClip = true;
        // The bits of k name the state: k = 5 compares depth and accumulates coverage without
        // updating depth.
        setup.state.depthCompare = (k & 1) != 0;
        setup.state.depthUpdate = (k & 2) != 0;
        setup.state.coverageAccumulate = (k & 4) != 0;
        setup.state.highPrecisionColor = library.highPrecisionColor;
        setup.multisampling = multisampling;
    }
    const ShaderBinaryPair* noise[3] = {&S::rasterNoiseAdditivePS, &S::rasterNoiseSubtractivePS,
                                        &S::rasterNoiseNegativePS};
    for (std::uint32_t i = 0; i < 3; i++) noiseShaders[i] = createShader(device, *noise[i], format);
    threads.reserve(lists);
    try {
        for (std::uint32_t i = 0; i < lists; i++) threads.emplace_back(&UberRasterShader::compileThread, this, i);
    } catch (...) {
        // The threads already running must not wait for a first pipeline nobody builds.
        {
            std::lock_guard<std::mutex> lock(firstMutex);
            firstAttempted = true;
        }
        firstDone.notify_all();
        // A constructor that throws runs no destructor for its object, and destroying a joinable
        // std::thread ends the process, so the started threads are joined here.
        for (std::thread& thread : threads) thread.join();
        throw;
    }
}

// The noise passes (built by compile thread 0 right after pipeline 0): the uber state without
// depth, with their own blends.
void UberRasterShader::createNoisePipelines() {
    for (std::uint32_t i = 0; i < 3; i++) {
        if (noiseShaders[i] == nullptr || vertexShader == nullptr || abandoned.load(std::memory_order_acquire)) continue;
        RasterPipelineSetup setup = setups[0];
        setup.pixelShader = noiseShaders[i].get();
        setup.state.depthCompare = false;
        setup.state.depthUpdate = false;
        rhi::GraphicsPipelineDescription desc = rasterPipelineDescription(setup);
        rhi::BlendDescription& blend = desc.renderTargetBlend[0];
        blend.blendEnabled = true;
        blend.srcBlend = rhi::Blend::ONE;
        blend.dstBlend = rhi::Blend::ONE;
        // REV_SUBTRACT is destination minus source: with 0.5 stored and 0.1 from the shader, pass
        // 0 gives 0.6, passes 1 and 2 give 0.4.
        blend.blendOp = i == 0 ? rhi::BlendOperation::ADD : rhi::BlendOperation::REV_SUBTRACT;
        // Zero source and full destination weight leave the stored alpha untouched.
        blend.srcBlendAlpha = rhi::Blend::ZERO;
        blend.dstBlendAlpha = rhi::Blend::ONE;
        blend.blendOpAlpha = rhi::BlendOperation::ADD;
        noisePipelines[i] = setup.device->create_graphics_pipeline(desc);
    }
}

std::vector<std::vector<std::uint32_t>> UberRasterShader::jobDistribution(std::uint32_t threadCount) {
    // At least one list exists even for a thread count of 0. Round robin puts pipeline 0 in list
    // 0, which compileThread depends on; with three lists, pipeline 4 goes to list 4 % 3 = 1.
    std::vector<std::vector<std::uint32_t>> lists(std::max(1u, std::min(threadCount, kMaxThreads)));
    for (std::uint32_t k = 0; k < kPipelineCount; k++) lists[k % lists.size()].push_back(k);
    return lists;
}

UberRasterShader::~UberRasterShader() { join(); }

// Compile thread `threadIndex` (started by the constructor, joined by join()): builds its jobs in
// order. Pipeline 0 is built first and alone, under firstMutex: the other threads wait until it has
// been attempted, and thread 0 builds the noise pipelines after it. Once abandoned, a job not begun
// is skipped (pipeline 0 still counts as attempted, for the threads waiting on it).
void UberRasterShader::compileThread(std::uint32_t threadIndex) {
    const std::vector<std::uint32_t>& list = jobLists[threadIndex];
    // Thread 0 must not wait here: its own list holds the job that sets the flag, so it would
    // block itself and the others.
    if (threadIndex != 0) {
        std::unique_lock<std::mutex> lock(firstMutex);
        firstDone.wait(lock, [this] { return firstAttempted; });
    }
    for (std::uint32_t job : list) {
        const bool skip = abandoned.load(std::memory_order_acquire);
        if (job == 0) {
            {
                std::lock_guard<std::mutex> lock(firstMutex);
                if (!skip) pipelines[0] = createRasterPipeline(setups[0]);
                firstAttempted = true;
            }
            // Signalled before the noise passes, so the other threads can start while thread 0 is
            // still building those.
            firstDone.notify_all();
            createNoisePipelines();
        } else if (!skip) {
            // No lock: each job is in exactly one list, so no two threads write the same element.
            pipelines[job] = createRasterPipeline(setups[job]);
        }
    }
}

// Waits for the compile threads, then drops what only building needed. The modules may go only
// after the threads end, because setups holds raw pointers to them; from then on setups must not
// build anything. The layout stays, since specialised shaders are built against it. Repeated calls
// do nothing.
void UberRasterShader::join() {
    if (joined) return;
    for (std::thread& thread : threads) thread.join();
    threads.clear();
    jobLists.clear();
    vertexShader.reset();
    pixelShader.reset();
    for (auto& noise : noiseShaders) noise.reset();
    joined = true;
}

}  // namespace Opal
