/*
 * Creates objects that do no rendering and notes in the device's Recording what each was asked to
 * be. Every object registers a serial number when built and removes it when destroyed, while its
 * description stays in a map under its address. Since the objects refer back to the Recording, it
 * must outlive them all.
 */
#include "recording_device.hpp"

namespace opal_test {

namespace {

// Counts itself alive in the recording until it is destroyed.
template <typename Base>
class Recorded : public Base {
public:
    // The counter is raised before it is read, so serials start at 1 and created always equals the
    // last one given out.
    explicit Recorded(Recording& recording) : recording_(recording), serial_(++recording.created) {
        recording_.alive.insert(serial_);
    }
    ~Recorded() override {
        recording_.alive.erase(serial_);
        recording_.destroyed++;
    }

private:
    Recording& recording_;
    uint64_t serial_;
};

class Shader : public Recorded<rhi::RenderShader> {
public:
    using Recorded::Recorded;
    void stub_operation() override {}
};

class Sampler : public Recorded<rhi::RenderSampler> {
public:
    using Recorded::Recorded;
};

class Layout : public Recorded<rhi::RenderPipelineLayout> {
public:
    using Recorded::Recorded;
};

class Pipeline : public Recorded<rhi::RenderPipeline> {
public:
    using Recorded::Recorded;
    void set_name(const std::string&) const override {}
    uint32_t get_program(const std::string&) const override { return 0; }
};

}  // namespace

std::unique_ptr<rhi::RenderShader> RecordingDevice::create_shader(const void* data, uint64_t size,
                                                                  const char* entryPointName, rhi::ShaderFormat format) {
    auto shader = std::make_unique<Shader>(recording);
    // The bytecode is kept as pointer and size, not copied, so the caller's data must still exist
    // if a test reads it. A null entry point is stored as an empty string.
    recording.shaders[shader.get()] = {data, size, entryPointName != nullptr ? entryPointName : "", format};
    return shader;
}

std::unique_ptr<rhi::RenderSampler> RecordingDevice::create_sampler(const rhi::SamplerDescription& desc) {
    auto sampler = std::make_unique<Sampler>(recording);
    recording.samplers[sampler.get()] = desc;
    return sampler;
}

std::unique_ptr<rhi::RenderPipelineLayout> RecordingDevice::create_pipeline_layout(
    const rhi::PipelineLayoutDescription& desc) {
    auto layout = std::make_unique<Layout>(recording);
    Recording::Layout& record = recording.layouts[layout.get()];
    // The ranges are copied, as the caller's arrays may be gone by the time the record is read.
    record.pushConstants.assign(desc.pushConstantRanges, desc.pushConstantRanges + desc.pushConstantRangesCount);
    for (uint32_t s = 0; s < desc.descriptorSetDescsCount; s++) {
        const rhi::DescriptorSetDescription& set = desc.descriptorSetDescs[s];
        record.sets.emplace_back(set.descriptorRanges, set.descriptorRanges + set.descriptorRangesCount);
        record.immutableSamplers.emplace_back();
        for (rhi::DescriptorRange& range : record.sets.back()) {
            // The range holds a pointer to a sampler pointer; the sampler it leads to is stored,
            // or null if there is none. Entry [s][r] here belongs to range r of set s.
            record.immutableSamplers.back().push_back(range.immutableSampler != nullptr ? *range.immutableSampler
                                                                                        : nullptr);
            // Cleared in the copy only, so that the record keeps no pointer into the caller's
            // storage.
            range.immutableSampler = nullptr;
        }
    }
    return layout;
}

std::unique_ptr<rhi::RenderPipeline> RecordingDevice::create_compute_pipeline(
    const rhi::ComputePipelineDescription& desc) {
    auto pipeline = std::make_unique<Pipeline>(recording);
    Recording::Pipeline& record = recording.pipelines[pipeline.get()];
    // The vertex and pixel shaders stay null and graphics stays false, which marks the record as a
    // compute pipeline.
    record.layout = desc.pipelineLayout;
    record.compute = desc.computeShader;
    return pipeline;
}

std::unique_ptr<rhi::RenderPipeline> RecordingDevice::create_graphics_pipeline(
    const rhi::GraphicsPipelineDescription& desc) {
    auto pipeline = std::make_unique<Pipeline>(recording);
    Recording::Pipeline& record = recording.pipelines[pipeline.get()];
    record.layout = desc.pipelineLayout;
    record.vertex = desc.vertexShader;
    record.pixel = desc.pixelShader;
    record.graphics = true;
    // Copies the struct itself; the layout and shaders it points to are still owned by the caller.
    record.desc = desc;
    return pipeline;
}

}  // namespace opal_test
