/*
 * Turns runs of add calls into the raw-pointer descriptions the render interface takes, and
 * defines the fixed descriptor-set layouts of the shader library. Each builder goes through begin,
 * the add calls and then end; while adding, it keeps positions instead of addresses, because its
 * vectors may still reallocate, and end turns them into pointers. The description may be used only
 * after end, and an add call after that can leave it pointing at freed memory. A finished set
 * description can be fed to PipelineLayoutBuilder::addDescriptorSet, which copies what it points
 * at. The functions in DescriptorSets return finished builders by value, which works because
 * moving a vector keeps its heap block and so the stored pointers.
 */
#include "opal/pipeline_builders.hpp"

namespace Opal {

namespace {
// Marks a range without an immutable sampler; it can't collide with a real position in the sampler
// list.
constexpr uint32_t kNoSampler = ~0u;
using Kind = rhi::DescriptorRangeType;
}  // namespace

// --- DescriptorSetBuilder ----------------------------------------------------------------------

void DescriptorSetBuilder::begin() {
    ranges.clear();
    firstDescriptors.clear();
    samplerIndices.clear();
    samplers.clear();
    total = 0;
    // Drops the pointers of an earlier description, so a reused builder has an empty one until end
    // runs again.
    desc = {};
}

// The result counts descriptors, not ranges or bindings. After ranges of count 1 and 4 the next
// call returns 5, although it adds the third range. The sampler pointer stays null here and is set
// in end.
uint32_t DescriptorSetBuilder::addRange(rhi::DescriptorRangeType type, uint32_t binding, uint32_t count) {
    ranges.push_back({type, count, binding, nullptr});
    firstDescriptors.push_back(total);
    samplerIndices.push_back(kNoSampler);
    const uint32_t first = total;
    total += count;
    return first;
}

uint32_t DescriptorSetBuilder::addImmutableSampler(uint32_t binding, rhi::RenderSampler* sampler) {
    const uint32_t first = addRange(Kind::SAMPLER, binding, 1);
    // Replaces the kNoSampler entry that addRange has just pushed for this range, so it must
    // follow that call.
    samplerIndices.back() = static_cast<uint32_t>(samplers.size());
    samplers.push_back(sampler);
    return first;
}

// Fixes the addresses once nothing more is added. Each sampler range gets the address of its slot
// in the sampler list, not the sampler pointer itself, so the list must stay unchanged afterwards.
void DescriptorSetBuilder::end(bool lastRangeIsBoundless, uint32_t boundlessRangeSize) {
    for (size_t i = 0; i < ranges.size(); i++) {
        ranges[i].immutableSampler = samplerIndices[i] == kNoSampler ? nullptr : &samplers[samplerIndices[i]];
    }
    desc.descriptorRanges = ranges.data();
    desc.descriptorRangesCount = static_cast<uint32_t>(ranges.size());
    desc.lastRangeIsBoundless = lastRangeIsBoundless;
    desc.boundlessRangeSize = boundlessRangeSize;
}

// Reads only the finished description, so end must have run; before that the description has no
// ranges.
std::unique_ptr<rhi::RenderDescriptorSet> DescriptorSetBuilder::create(rhi::RenderDevice& device) const {
    return device.create_descriptor_set(desc);
}

// --- PipelineLayoutBuilder ---------------------------------------------------------------------

void PipelineLayoutBuilder::begin(bool isLocal, bool allowInputLayout) {
    pushConstants.clear();
    sets.clear();
    setStarts.clear();
    ranges.clear();
    samplerIndices.clear();
    samplers.clear();
    desc = {};
    desc.isLocal = isLocal;
    desc.allowInputLayout = allowInputLayout;
    open = true;
}

uint32_t PipelineLayoutBuilder::addPushConstant(uint32_t binding, uint32_t set, uint32_t size,
                                                rhi::ShaderStageFlags stageFlags, uint32_t offset) {
    // The record stores offset before size, unlike the parameter list, where offset comes last
    // because it has a default.
    pushConstants.push_back({binding, set, offset, size, stageFlags});
    return static_cast<uint32_t>(pushConstants.size() - 1);
}

// Flattens the set into this builder's arrays. The source's ranges and sampler arrays are read
// only during this call, so its builder may go away afterwards; the samplers themselves may not.
uint32_t PipelineLayoutBuilder::addDescriptorSet(const rhi::DescriptorSetDescription& set) {
    // Kept as a position because later sets may reallocate the range list. With sets of 3 and 2
    // ranges the starts are 0 and 3.
    setStarts.push_back(static_cast<uint32_t>(ranges.size()));
    for (uint32_t r = 0; r < set.descriptorRangesCount; r++) {
        const rhi::DescriptorRange& range = set.descriptorRanges[r];
        ranges.push_back(range);
        if (range.immutableSampler != nullptr) {
            samplerIndices.push_back(static_cast<uint32_t>(samplers.size()));
            // An immutable-sampler range must point at as many sampler pointers as its count; they
            // are stored contiguously, so the index of the first is enough.
            samplers.insert(samplers.end(), range.immutableSampler, range.immutableSampler + range.count);
        } else {
            samplerIndices.push_back(kNoSampler);
        }
    }
    // This copy still points at the caller's ranges until end redirects it.
    sets.push_back(set);
    return static_cast<uint32_t>(sets.size() - 1);
}

void PipelineLayoutBuilder::end() {
    for (size_t i = 0; i < ranges.size(); i++) {
        ranges[i].immutableSampler = samplerIndices[i] == kNoSampler ? nullptr : &samplers[samplerIndices[i]];
    }
    // Redirects each set to its own slice of the shared range list; the range counts copied with
    // the sets remain right.
    for (size_t s = 0; s < sets.size(); s++) sets[s].descriptorRanges = ranges.data() + setStarts[s];
    desc.pushConstantRanges = pushConstants.data();
    desc.pushConstantRangesCount = static_cast<uint32_t>(pushConstants.size());
    desc.descriptorSetDescs = sets.data();
    desc.descriptorSetDescsCount = static_cast<uint32_t>(sets.size());
    desc.rootDescriptorDescs = nullptr;
    desc.rootDescriptorDescsCount = 0;
    open = false;
}

std::unique_ptr<rhi::RenderPipelineLayout> PipelineLayoutBuilder::create(rhi::RenderDevice& device) const {
    return device.create_pipeline_layout(desc);
}

// --- The library's descriptor sets --------------------------------------------------------------

namespace DescriptorSets {

namespace {

struct Binding {
    Kind kind;
    uint32_t binding;
};

// Builds a sampler-free layout with one descriptor per binding, in list order, so descriptor
// indices follow the list and not the binding numbers.
DescriptorSetBuilder make(std::initializer_list<Binding> bindings) {
    DescriptorSetBuilder builder;
    builder.begin();
    for (const Binding& b : bindings) builder.addRange(b.kind, b.binding);
    builder.end();
    return builder;
}

// `count` ranges of one kind from `first`.
void addRun(DescriptorSetBuilder& builder, Kind kind, uint32_t first, uint32_t count) {
    // Adds separate ranges of one descriptor each instead of one range of `count`. First 5 and
    // count 3 give bindings 5, 6 and 7.
    for (uint32_t b = first; b < first + count; b++) builder.addRange(kind, b);
}

}  // namespace

// Bindings start at 1 but descriptor indices at 0, so the texture is descriptor 0, the writable
// texture 1 and the sampler 2.
DescriptorSetBuilder sampledFilter(rhi::RenderSampler* sampler) {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(Kind::TEXTURE, 1);
    builder.addRange(Kind::READ_WRITE_TEXTURE, 2);
    builder.addImmutableSampler(3, sampler);
    builder.end();
    return builder;
}

// The sampler comes first at binding 0, so here descriptor indices equal binding numbers.
DescriptorSetBuilder compose(rhi::RenderSampler* sampler) {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addImmutableSampler(0, sampler);
    addRun(builder, Kind::TEXTURE, 1, 7);
    builder.end();
    return builder;
}

DescriptorSetBuilder histogramAverage() { return make({{Kind::BYTE_ADDRESS_BUFFER, 1}, {Kind::READ_WRITE_TEXTURE, 2}}); }
DescriptorSetBuilder histogramClear() { return make({{Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 0}}); }
DescriptorSetBuilder histogramSet() { return make({{Kind::READ_WRITE_TEXTURE, 1}}); }
DescriptorSetBuilder luminanceHistogram() {
    return make({{Kind::TEXTURE, 1}, {Kind::READ_WRITE_BYTE_ADDRESS_BUFFER, 2}});
}

DescriptorSetBuilder rspWorld() {
    DescriptorSetBuilder builder;
    builder.begin();
    addRun(builder, Kind::FORMATTED_BUFFER, 1, 4);
    addRun(builder, Kind::STRUCTURED_BUFFER, 5, 3);
    addRun(builder, Kind::READ_WRITE_STRUCTURED_BUFFER, 8, 3);
    builder.end();
    return builder;
}

DescriptorSetBuilder postProcess(rhi::RenderSampler* sampler) {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(Kind::CONSTANT_BUFFER, 0);
    addRun(builder, Kind::TEXTURE, 1, 3);
    builder.addImmutableSampler(4, sampler);
    builder.end();
    return builder;
}

DescriptorSetBuilder textureCache() { return make({{Kind::TEXTURE, 1}, {Kind::READ_WRITE_TEXTURE, 2}}); }
DescriptorSetBuilder framebufferChangesDraw() {
    return make({{Kind::TEXTURE, 1}, {Kind::TEXTURE, 2}, {Kind::TEXTURE, 3}});
}
DescriptorSetBuilder framebufferChangeImages() {
    return make({{Kind::READ_WRITE_TEXTURE, 0}, {Kind::READ_WRITE_TEXTURE, 1}, {Kind::READ_WRITE_TEXTURE, 2}});
}
DescriptorSetBuilder framebufferChangeCounter() { return make({{Kind::READ_WRITE_STRUCTURED_BUFFER, 0}}); }
DescriptorSetBuilder framebufferRamInput() {
    return make({{Kind::FORMATTED_BUFFER, 1}, {Kind::FORMATTED_BUFFER, 2}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 3}});
}
DescriptorSetBuilder framebufferRamOutput() { return make({{Kind::READ_WRITE_FORMATTED_BUFFER, 1}}); }
DescriptorSetBuilder framebufferSourceTexture() { return make({{Kind::TEXTURE, 0}}); }
DescriptorSetBuilder renderTargetCopy() { return make({{Kind::TEXTURE, 1}}); }
DescriptorSetBuilder framebufferReinterpret() {
    return make({{Kind::TEXTURE, 1}, {Kind::TEXTURE, 2}, {Kind::READ_WRITE_TEXTURE, 3}});
}
DescriptorSetBuilder rspModify() { return make({{Kind::FORMATTED_BUFFER, 1}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 2}}); }

// The three runs are contiguous: 12 from 1 end at 12, 6 from 13 end at 18, and 3 from 19 end at
// 21. That makes 21 descriptors, each with an index one below its binding.
DescriptorSetBuilder rspProcess() {
    DescriptorSetBuilder builder;
    builder.begin();
    addRun(builder, Kind::FORMATTED_BUFFER, 1, 12);
    addRun(builder, Kind::STRUCTURED_BUFFER, 13, 6);
    addRun(builder, Kind::READ_WRITE_STRUCTURED_BUFFER, 19, 3);
    builder.end();
    return builder;
}

DescriptorSetBuilder rspSmoothNormal() {
    DescriptorSetBuilder builder;
    builder.begin();
    addRun(builder, Kind::STRUCTURED_BUFFER, 1, 3);
    builder.addRange(Kind::READ_WRITE_STRUCTURED_BUFFER, 4);
    builder.end();
    return builder;
}

DescriptorSetBuilder rspVertexTest() {
    return make({{Kind::STRUCTURED_BUFFER, 1}, {Kind::STRUCTURED_BUFFER, 2}, {Kind::READ_WRITE_STRUCTURED_BUFFER, 3}});
}

DescriptorSetBuilder framebufferParameters() {
    return make({{Kind::CONSTANT_BUFFER, 0}, {Kind::TEXTURE, 1}, {Kind::TEXTURE, 2}});
}

DescriptorSetBuilder videoInterface(rhi::RenderSampler* sampler) {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(Kind::TEXTURE, 1);
    builder.addImmutableSampler(2, sampler);
    builder.end();
    return builder;
}

// Both arrays must hold nine pointers. They are copied during the call, so only the samplers need
// to live on.
DescriptorSetBuilder rasterMain(rhi::RenderSampler* const linear[9], rhi::RenderSampler* const nearest[9],
                                bool raytracing) {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(Kind::CONSTANT_BUFFER, 1);
    addRun(builder, Kind::STRUCTURED_BUFFER, 2, 5);
    for (uint32_t i = 0; i < 9; i++) builder.addImmutableSampler(7 + i, linear[i]);
    for (uint32_t i = 0; i < 9; i++) builder.addImmutableSampler(16 + i, nearest[i]);
    // Appended last, so descriptors 0 to 23 are the same with and without ray tracing. The
    // bindings have gaps while the indices do not: binding 25 is descriptor 24, 46 to 58 are 25 to
    // 37, and 60, 65 and 66 are 38, 39 and 40.
    if (raytracing) {
        builder.addRange(Kind::CONSTANT_BUFFER, 25);
        addRun(builder, Kind::READ_WRITE_TEXTURE, 46, 13);
        builder.addRange(Kind::READ_WRITE_TEXTURE, 60);
        builder.addRange(Kind::READ_WRITE_TEXTURE, 65);
        builder.addRange(Kind::READ_WRITE_TEXTURE, 66);
    }
    builder.end();
    return builder;
}

// The array is the set's only range and therefore its last, the one the boundless flag applies to.
// The range count and the boundless size are both 8192 and should change together.
DescriptorSetBuilder rasterTextureArray() {
    DescriptorSetBuilder builder;
    builder.begin();
    builder.addRange(Kind::TEXTURE, 0, 8192);
    builder.end(true, 8192);
    return builder;
}

}  // namespace DescriptorSets

}  // namespace Opal
