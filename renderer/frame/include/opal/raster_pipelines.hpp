#pragma once

// The graphics pipelines that rasterise the game's draws.
//
// A specialised RasterShader is built for one RenderParams (on the raster shader cache's
// workers). The UberRasterShader owns the raster pipeline layout, the eight uber pipelines (one
// per combination of depth compare, depth update and coverage accumulation, see selectPipeline)
// and the three post-blend noise pipelines.
//
// Uber compile threads: the constructor starts up to eight threads that create the eight
// pipelines, pipeline 0 first and alone (the other threads wait until it has been attempted,
// whether or not it was created, and the first thread creates the three noise pipelines after
// it). The pipelines may be read only after join(), which the owner calls on the thread that made
// the object; the destructor joins when nobody did.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "opal/pipeline_builders.hpp"
#include "opal/raster_params.hpp"
#include "opal/render_params.hpp"
#include "opal/shader_compiler.hpp"
#include "opal/shader_library.hpp"
#include "opal/spirv_specialization_optimizer.hpp"
#include "rhi/render_interface.hpp"

namespace Opal {


struct RasterPipelineSetup {
    rhi::RenderDevice* device = nullptr;
    const rhi::RenderPipelineLayout* layout = nullptr;
    const rhi::RenderShader* vertexShader = nullptr;
    const rhi::RenderShader* pixelShader = nullptr;
    RasterPipelineState state;
    std::vector<rhi::SpecConstant> specConstants;
    Multisampling multisampling;
};

// The graphics pipeline description of a setup (exposed for tests of the fixed-function state);
// the setup must outlive the description.
rhi::GraphicsPipelineDescription rasterPipelineDescription(const RasterPipelineSetup& setup);
std::unique_ptr<rhi::RenderPipeline> createRasterPipeline(const RasterPipelineSetup& setup);

// The parsed specialisable SPIR-V modules, by slot: 0 smooth vertex, 1 flat vertex, then the
// pixel modules smooth 2 (one sample) and 3 (several), smooth indexed 4 and 5, flat indexed 6
// and 7, flat 8 and 9. "Indexed" modules index the texture array (descriptor indexing).
struct RasterSpecializableModules {
    std::array<SpirvShader, 10> slots;
    // Parses the vertex modules and the pixel modules of the texture path; false after a
    // message when one does not parse.
    bool parse(bool descriptorIndexing);
    static std::uint32_t pixelSlot(bool smooth, bool multisampled, bool descriptorIndexing);
};

class RasterShader : public RasterShaderText {
public:
    // Builds the specialised pipeline of `params`: on SPIR-V devices the specialisable modules
    // with the five words as constants; on DXIL devices the generated wrappers linked against
    // the embedded libraries through `compiler`. Throws std::runtime_error ("Shader compilation
    // error: ...") when a compilation fails. May run on several threads at once.
    static std::unique_ptr<RasterShader> build(rhi::RenderDevice& device, const RenderParams& params,
                                               const rhi::RenderPipelineLayout& layout, rhi::ShaderFormat format,
                                               const Multisampling& multisampling, ShaderCompiler& compiler,
                                               const RasterSpecializableModules& modules, bool descriptorIndexing);

    // The HLSL of the two wrapper shaders (vertex, pixel); the flag does not change them.
    static std::pair<std::string, std::string> generateText(const RenderParams& params, bool multisampled);

    const RenderParams& params() const { return renderParams; }
    rhi::RenderPipeline* pipeline() const { return graphicsPipeline.get(); }

private:
    RenderParams renderParams;
    std::unique_ptr<rhi::RenderPipeline> graphicsPipeline;
};

class UberRasterShader {
public:
    static constexpr std::uint32_t kPipelineCount = 8;
    static constexpr std::uint32_t kMaxThreads = 8;

    UberRasterShader(rhi::RenderDevice& device, rhi::ShaderFormat format, const Multisampling& multisampling,
                     const ShaderLibrary& library, std::uint32_t threadCount);
    ~UberRasterShader();
    UberRasterShader(const UberRasterShader&) = delete;
    UberRasterShader& operator=(const UberRasterShader&) = delete;

    void join();
    // A quit: the compile threads skip the pipelines they have not begun, which stay null as
    // failed ones do, so that join waits only for those being built. Any thread.
    void abandon() { abandoned.store(true, std::memory_order_release); }

    // Pipeline number a + 2b + 4c: a depth compare, b depth update, c coverage accumulation.
    static std::uint32_t selectPipeline(bool a, bool b, bool c) { return (a ? 1u : 0u) + (b ? 2u : 0u) + (c ? 4u : 0u); }
    static std::uint32_t selectPipeline(const RenderParams& params);

    const rhi::RenderPipelineLayout* layout() const { return pipelineLayout.get(); }
    // After join: null when its creation failed.
    rhi::RenderPipeline* pipeline(std::uint32_t index) const { return pipelines[index].get(); }
    rhi::RenderPipeline* noiseAdditive() const { return noisePipelines[0].get(); }
    rhi::RenderPipeline* noiseReverseSubtractive() const { return noisePipelines[1].get(); }
    rhi::RenderPipeline* noiseNegative() const { return noisePipelines[2].get(); }
    // The pipeline numbers each compile thread builds, in order: one list per thread (at most
    // kMaxThreads), job k on list k modulo the list count.
    static std::vector<std::vector<std::uint32_t>> jobDistribution(std::uint32_t threadCount);

private:
    void compileThread(std::uint32_t threadIndex);
    void createNoisePipelines();

    PipelineLayoutBuilder layoutBuilder;
    std::unique_ptr<rhi::RenderPipelineLayout> pipelineLayout;
    std::unique_ptr<rhi::RenderShader> vertexShader;
    std::unique_ptr<rhi::RenderShader> pixelShader;
    std::array<std::unique_ptr<rhi::RenderShader>, 3> noiseShaders;  // kept until the compile threads are joined
    std::array<RasterPipelineSetup, kPipelineCount> setups;
    std::array<std::unique_ptr<rhi::RenderPipeline>, kPipelineCount> pipelines;
    std::array<std::unique_ptr<rhi::RenderPipeline>, 3> noisePipelines;
    std::vector<std::vector<std::uint32_t>> jobLists;
    std::vector<std::thread> threads;
    std::mutex firstMutex;
    std::condition_variable firstDone;
    bool firstAttempted = false;  // under firstMutex
    std::atomic<bool> abandoned{false};
    bool joined = false;
};

}  // namespace Opal
