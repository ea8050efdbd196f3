// Ray tracing: build records, acceleration-structure builds, tracing, the ray-tracing state
// object and the shader binding table. Everything here needs the device's `raytracing`.
#include <deque>
#include <set>

#include "d3d12_internal.hpp"

namespace rhi {

namespace {
// Carries ray tracing from scene data to dispatch. The device methods first fill build infos with
// records and required sizes, the command-list methods then record the builds from those same
// infos, and the pipeline constructor assembles shader libraries and hit groups into a state
// object with one identifier per program. The binding table combines those identifiers with
// descriptor-set handles, and tracing reads it by group. The pipeline layout acts as a local root
// signature, so shader arguments travel in the table's records. Build infos must therefore be
// filled before builds, and the pipeline created before its table.
uint64_t structure_address(const RenderAccelerationStructure* structure) {
    const auto* d3dStructure = static_cast<const D3D12AccelerationStructure*>(structure);
    // A structure is a region inside a buffer, so its address is the buffer's plus the offset. A
    // null structure or one without a buffer gives 0.
    return d3dStructure != nullptr && d3dStructure->buffer != nullptr
               ? d3dStructure->buffer->get_device_address() + d3dStructure->offset
               : 0;
}

// Asks the driver how much memory a build needs and rounds both sizes up to multiples of 256, the
// alignment D3D12 requires for structure and scratch addresses; 1000 bytes become 1024. Without a
// device the zeroed info gives sizes of 0.
void store_prebuild(ID3D12Device5* device, const D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS& inputs,
                    uint64_t& scratchSize, uint64_t& structureSize) {
    D3D12_RAYTRACING_ACCELERATION_STRUCTURE_PREBUILD_INFO info{};
    if (device != nullptr) device->GetRaytracingAccelerationStructurePrebuildInfo(&inputs, &info);
    scratchSize = align_up(info.ScratchDataSizeInBytes, 256);
    structureSize = align_up(info.ResultDataMaxSizeInBytes, 256);
}
}  // namespace

// The records are reinterpreted as the D3D12 structures, so an array of one must step exactly like
// an array of the other. These checks cover the size alone; the field order has to be kept in
// agreement by hand.
static_assert(sizeof(RaytracingGeometryRecord) == sizeof(D3D12_RAYTRACING_GEOMETRY_DESC));
static_assert(sizeof(RaytracingInstanceRecord) == sizeof(D3D12_RAYTRACING_INSTANCE_DESC));

// Writes one geometry record per mesh into the build info and queries the sizes for them. The
// records contain GPU addresses of the index and vertex buffers, so the info has to be filled
// again if those buffers are replaced.
void D3D12Device::set_bottom_level_build_info(BottomLevelASBuildInfo& buildInfo, const BottomLevelASMesh* meshes,
                                              uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    // The count is widened to size_t before multiplying, so the product is not computed in 32
    // bits. Assigning also wipes records left from an earlier use of the same info.
    buildInfo.buildData.assign(size_t{meshCount} * sizeof(RaytracingGeometryRecord), 0);
    auto* records = reinterpret_cast<RaytracingGeometryRecord*>(buildInfo.buildData.data());
    for (uint32_t i = 0; i < meshCount; i++) {
        records[i] = make_geometry_record(meshes[i], address_of(meshes[i].indexBuffer), address_of(meshes[i].vertexBuffer));
    }
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs{};
    inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
    // The required sizes depend on these flags. The preferences are stored below so that the build
    // can derive the same flags and fit the memory measured here.
    inputs.Flags = static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(
        acceleration_build_flags(preferFastBuild, preferFastTrace));
    inputs.NumDescs = meshCount;
    inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    inputs.pGeometryDescs = reinterpret_cast<const D3D12_RAYTRACING_GEOMETRY_DESC*>(records);
    store_prebuild(d3d5, inputs, buildInfo.scratchSize, buildInfo.accelerationStructureSize);
    buildInfo.meshCount = meshCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
}

// Prepares instance records in CPU memory. Unlike geometry records, these must be copied by the
// caller into a GPU buffer, which is later passed to build_top_level_structure.
void D3D12Device::set_top_level_build_info(TopLevelASBuildInfo& buildInfo, const TopLevelASInstance* instances,
                                           uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    buildInfo.instancesBufferData.assign(static_cast<size_t>(instance_data_size(instanceCount)), 0);
    auto* records = reinterpret_cast<RaytracingInstanceRecord*>(buildInfo.instancesBufferData.data());
    for (uint32_t i = 0; i < instanceCount; i++) {
        // Each instance embeds the address of its bottom-level structure, so that structure's
        // memory must already be allocated at its final place.
        records[i] = make_instance_record(instances[i], address_of(instances[i].bottomLevelAS));
    }
    // No instance address is set, because the size query depends on the count and flags, not on
    // the instance data.
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS inputs{};
    inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
    inputs.Flags = static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(
        acceleration_build_flags(preferFastBuild, preferFastTrace));
    inputs.NumDescs = instanceCount;
    inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    store_prebuild(d3d5, inputs, buildInfo.scratchSize, buildInfo.accelerationStructureSize);
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
}

// Lays out the table, then fills it with program identifiers and root arguments. The pipeline is
// dereferenced at once, so it must be a non-null ray-tracing pipeline.
void D3D12Device::set_shader_binding_table_info(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                                const RenderPipeline* pipeline, RenderDescriptorSet* const* descriptorSets,
                                                uint32_t descriptorSetCount) {
    const auto* raytracing = static_cast<const D3D12RaytracingPipeline*>(pipeline);
    const auto* layout = static_cast<const D3D12PipelineLayout*>(raytracing->pipelineLayout);
    const uint32_t rootCount = layout != nullptr ? layout->rootCount : 0;
    // The layout step comes first, since the fill step below writes into the table it prepares.
    // Every record needs room for the root arguments, hence the root parameter count.
    lay_out_shader_binding_table(tableInfo, groups, rootCount);
    // One 64-bit slot per root parameter, addressed by root index. If set 0 has its view table at
    // root index 1, its handle goes into arguments[1]; slots that no set fills stay 0.
    std::vector<uint64_t> arguments(rootCount, 0);
    // Stops at the shorter of the layout's sets and the supplied sets. Additional sets are
    // ignored, and missing ones leave zero slots.
    for (uint32_t s = 0; layout != nullptr && s < layout->setCount && s < descriptorSetCount; s++) {
        const auto* set = static_cast<const D3D12DescriptorSet*>(descriptorSets[s]);
        if (set == nullptr) continue;
        // The root index is looked up only when the set really has views, as a set without them
        // needs no table entry.
        if (set->viewAllocation.count > 0) {
            // Stores the location of the set's descriptors, not the descriptors. If the set's
            // allocation moves, the table has to be filled again.
            arguments[layout->setViewRootIndices[s]] = viewHeapAllocator->get_gpu_handle_at(set->viewAllocation.offset).ptr;
        }
        if (set->samplerAllocation.count > 0) {
            arguments[layout->setSamplerRootIndices[s]] =
                samplerHeapAllocator->get_gpu_handle_at(set->samplerAllocation.offset).ptr;
        }
    }
    // Kept in program-index order, the same numbering that get_program returns.
    std::vector<const uint8_t*> identifiers;
    for (const void* identifier : raytracing->programShaderIdentifiers) {
        identifiers.push_back(static_cast<const uint8_t*>(identifier));
    }
    fill_shader_binding_table(tableInfo, groups, identifiers, arguments);
}

// ---------------------------------------------------------------------------------------------
// Command-list operations.

void D3D12CommandList::build_bottom_level_structure(const RenderAccelerationStructure* dstStructure,
                                                    BufferReference scratchBuffer,
                                                    const BottomLevelASBuildInfo& buildInfo) {
    // Without the ray-tracing command-list interface nothing is recorded, and the caller gets no
    // signal.
    if (d3d4 == nullptr) return;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC build{};
    build.DestAccelerationStructureData = structure_address(dstStructure);
    build.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
    // Derived from the stored preferences, so the flags equal those of the size query. Different
    // flags could need more memory than was reported.
    build.Inputs.Flags = static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(
        acceleration_build_flags(buildInfo.preferFastBuild, buildInfo.preferFastTrace));
    build.Inputs.NumDescs = buildInfo.meshCount;
    build.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    // D3D12 reads these geometry descriptions from CPU memory while recording, so the build info
    // may be discarded afterwards. The vertex and index buffers they point to must survive until
    // the GPU has run the build.
    build.Inputs.pGeometryDescs = reinterpret_cast<const D3D12_RAYTRACING_GEOMETRY_DESC*>(buildInfo.buildData.data());
    // The scratch region must hold at least the scratchSize reported in the build info.
    build.ScratchAccelerationStructureData = address_of(scratchBuffer);
    // No post-build information is requested. Work that reads the finished structure needs a UAV
    // barrier after this, and none is recorded here.
    d3d4->BuildRaytracingAccelerationStructure(&build, 0, nullptr);
}

void D3D12CommandList::build_top_level_structure(const RenderAccelerationStructure* dstStructure,
                                                 BufferReference scratchBuffer, BufferReference instancesBuffer,
                                                 const TopLevelASBuildInfo& buildInfo) {
    if (d3d4 == nullptr) return;
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_DESC build{};
    build.DestAccelerationStructureData = structure_address(dstStructure);
    build.Inputs.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
    build.Inputs.Flags = static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(
        acceleration_build_flags(buildInfo.preferFastBuild, buildInfo.preferFastTrace));
    build.Inputs.NumDescs = buildInfo.instanceCount;
    build.Inputs.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    // Here D3D12 takes a GPU address, and the records are read when the list executes. The buffer
    // must then contain the bytes from instancesBufferData and stay alive until the build has
    // finished.
    build.Inputs.InstanceDescs = address_of(instancesBuffer);
    build.ScratchAccelerationStructureData = address_of(scratchBuffer);
    d3d4->BuildRaytracingAccelerationStructure(&build, 0, nullptr);
}

// Dispatches one ray-generation call for each point of the width by height by depth grid. The
// ray-tracing pipeline must already be set on the command list.
void D3D12CommandList::trace_rays(uint32_t width, uint32_t height, uint32_t depth, BufferReference shaderBindingTable,
                                  const ShaderBindingGroupsInfo& groups) {
    if (d3d4 == nullptr) return;
    const uint64_t table = address_of(shaderBindingTable);
    D3D12_DISPATCH_RAYS_DESC rays{};
    // Ray generation has an address and a size but no stride, because a dispatch runs exactly one
    // such record. The other groups are arrays, indexed by stride.
    rays.RayGenerationShaderRecord = {shader_table_group_address(table, groups.rayGen), groups.rayGen.size};
    rays.MissShaderTable = {shader_table_group_address(table, groups.miss), groups.miss.size, groups.miss.stride};
    rays.HitGroupTable = {shader_table_group_address(table, groups.hitGroup), groups.hitGroup.size,
                          groups.hitGroup.stride};
    rays.CallableShaderTable = {shader_table_group_address(table, groups.callable), groups.callable.size,
                                groups.callable.stride};
    rays.Width = width;
    rays.Height = height;
    rays.Depth = depth;
    d3d4->DispatchRays(&rays);
}

// ---------------------------------------------------------------------------------------------
// The ray-tracing pipeline.

D3D12RaytracingPipeline::D3D12RaytracingPipeline(D3D12Device* device, const RaytracingPipelineDescription& desc,
                                                 const RenderPipeline* previousPipeline)
    : D3D12Pipeline(device, 3), pipelineLayout(desc.pipelineLayout) {
    // A device without the ray-tracing interface leaves the pipeline with no state object and an
    // empty program list.
    if (device->d3d5 == nullptr) return;
    // Names live here for the whole creation (a deque never moves them): subobjects point into them.
    std::deque<std::wstring> names;
    // Returns a wide copy that remains valid until the constructor ends. Null text stays null,
    // which is how D3D12 is told that a hit group lacks, say, an any-hit shader.
    auto keep = [&names](const char* text) -> LPCWSTR {
        if (text == nullptr) return nullptr;
        names.push_back(utf8_to_utf16(text));
        return names.back().c_str();
    };
    size_t symbolCount = 0;
    for (uint32_t l = 0; l < desc.librariesCount; l++) symbolCount += desc.libraries[l].symbolsCount;

    std::vector<D3D12_EXPORT_DESC> exports;
    // Reserving the total up front keeps the vector from reallocating while libraries hold
    // pointers into it. Libraries with 2 and 3 symbols reserve 5 entries, and the second library's
    // exports start at entry 2.
    exports.reserve(symbolCount);
    std::vector<D3D12_DXIL_LIBRARY_DESC> libraries(desc.librariesCount);
    std::vector<std::string> exportNames;  // UTF-8, in the export set's order
    // Shaders imported by a hit group have no identifier of their own in D3D12; the hit group has
    // one instead. They are collected here so that they can be left out of the program list.
    std::set<std::string> usedByHitGroups;
    for (uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        for (const char* name : {desc.hitGroups[h].closestHitName, desc.hitGroups[h].anyHitName,
                                 desc.hitGroups[h].intersectionName}) {
            if (name != nullptr) usedByHitGroups.insert(name);
        }
    }
    std::vector<LPCWSTR> symbolExports;
    for (uint32_t l = 0; l < desc.librariesCount; l++) {
        const RaytracingLibrary& library = desc.libraries[l];
        const size_t first = exports.size();
        for (uint32_t s = 0; s < library.symbolsCount; s++) {
            const RaytracingLibrarySymbol& symbol = library.symbols[s];
            // A symbol without an export name keeps the name it has in the library.
            const char* exportName = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            D3D12_EXPORT_DESC entry{};
            entry.Name = keep(exportName);
            // Name is what the state object calls the shader and ExportToRename is its name inside
            // the library, so several libraries can each contain the same entry point name.
            entry.ExportToRename = keep(symbol.importName);
            exports.push_back(entry);
            // This list receives every symbol, including hit-group shaders, because each of them
            // needs the local root signature. The next line filters for programs that get an
            // identifier.
            symbolExports.push_back(entry.Name);
            if (!usedByHitGroups.count(exportName)) exportNames.push_back(exportName);
        }
        libraries[l].DXILLibrary = {nullptr, 0};
        if (const auto* shader = static_cast<const D3D12Shader*>(library.shader)) {
            libraries[l].DXILLibrary = {shader->bytecode.data(), shader->bytecode.size()};
        }
        libraries[l].NumExports = library.symbolsCount;
        libraries[l].pExports = exports.data() + first;
    }
    std::vector<D3D12_HIT_GROUP_DESC> hitGroups(desc.hitGroupsCount);
    for (uint32_t h = 0; h < desc.hitGroupsCount; h++) {
        const RaytracingHitGroup& group = desc.hitGroups[h];
        hitGroups[h].HitGroupExport = keep(group.hitGroupName);
        hitGroups[h].Type = D3D12_HIT_GROUP_TYPE_TRIANGLES;
        hitGroups[h].ClosestHitShaderImport = keep(group.closestHitName);
        hitGroups[h].AnyHitShaderImport = keep(group.anyHitName);
        hitGroups[h].IntersectionShaderImport = keep(group.intersectionName);
        // Hit groups are numbered after the symbols. With symbols rayGen, miss and closest, where
        // closest belongs to hit group hitA, the programs are rayGen 0, miss 1 and hitA 2.
        if (group.hitGroupName != nullptr) exportNames.push_back(group.hitGroupName);
    }
    std::vector<LPCWSTR> exportSet;
    // Has the same order as exportNames, so one index selects the same program in both lists when
    // identifiers are fetched.
    for (const std::string& name : exportNames) exportSet.push_back(keep(name.c_str()));

    const auto* layout = static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout);
    // These configuration structures are locals whose addresses go into the subobject list, so
    // they must stay in scope until the state object has been created.
    D3D12_RAYTRACING_SHADER_CONFIG shaderConfig{desc.maxPayloadSize, desc.maxAttributeSize};
    // The pipeline's layout is attached as a local root signature: its arguments come from each
    // shader record, which is why the binding table carries the descriptor handles.
    D3D12_LOCAL_ROOT_SIGNATURE localSignature{layout != nullptr ? layout->rootSignature : nullptr};
    // The device's two placeholder layouts are dereferenced without a check, so they must exist
    // before a ray-tracing pipeline is created.
    D3D12_GLOBAL_ROOT_SIGNATURE globalDummy{device->rtDummyGlobalPipelineLayout->rootSignature};
    D3D12_LOCAL_ROOT_SIGNATURE localDummy{device->rtDummyLocalPipelineLayout->rootSignature};
    // D3D12 accepts additions to an existing state object only if it was created with this flag,
    // so a pipeline meant to be extended has to ask for it from the start.
    D3D12_STATE_OBJECT_CONFIG objectConfig{desc.stateUpdateEnabled ? D3D12_STATE_OBJECT_FLAG_ALLOW_STATE_OBJECT_ADDITIONS
                                                                   : D3D12_STATE_OBJECT_FLAG_NONE};
    D3D12_RAYTRACING_PIPELINE_CONFIG pipelineConfig{desc.maxRecursionDepth};

    std::vector<D3D12_STATE_SUBOBJECT> subobjects;
    // The 8 covers the fixed entries pushed after the libraries and hit groups. The associations
    // below keep pointers to elements of this vector, so a reallocation would leave them dangling;
    // adding another subobject means raising this number.
    subobjects.reserve(desc.librariesCount + desc.hitGroupsCount + 8);
    for (auto& library : libraries) subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_DXIL_LIBRARY, &library});
    for (auto& group : hitGroups) subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_HIT_GROUP, &group});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_SHADER_CONFIG, &shaderConfig});
    // Must directly follow the push of the shader configuration, because back() is how the
    // association finds its target. It applies the payload and attribute limits to the listed
    // programs.
    D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION configAssociation{&subobjects.back(), static_cast<UINT>(exportSet.size()),
                                                             exportSet.data()};
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION, &configAssociation});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, &localSignature});
    // Again tied to the entry just pushed. It uses the symbol list rather than the program list,
    // so shaders inside hit groups receive the layout as well.
    D3D12_SUBOBJECT_TO_EXPORTS_ASSOCIATION signatureAssociation{
        &subobjects.back(), static_cast<UINT>(symbolExports.size()), symbolExports.data()};
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_SUBOBJECT_TO_EXPORTS_ASSOCIATION, &signatureAssociation});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_GLOBAL_ROOT_SIGNATURE, &globalDummy});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_LOCAL_ROOT_SIGNATURE, &localDummy});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_STATE_OBJECT_CONFIG, &objectConfig});
    subobjects.push_back({D3D12_STATE_SUBOBJECT_TYPE_RAYTRACING_PIPELINE_CONFIG, &pipelineConfig});

    D3D12_STATE_OBJECT_DESC object{D3D12_STATE_OBJECT_TYPE_RAYTRACING_PIPELINE, static_cast<UINT>(subobjects.size()),
                                   subobjects.data()};
    const auto* previous = static_cast<const D3D12RaytracingPipeline*>(previousPipeline);
    HRESULT result;
    // Extends the earlier pipeline only when updates are requested, that pipeline has a state
    // object and the device offers the newer interface. In any other case a complete new object is
    // created.
    if (desc.stateUpdateEnabled && previous != nullptr && previous->stateObject != nullptr && device->d3d7 != nullptr) {
        result = device->d3d7->AddToStateObject(&object, previous->stateObject, __uuidof(ID3D12StateObject),
                                                reinterpret_cast<void**>(&stateObject));
        if (FAILED(result)) device->note_failure("AddToStateObject", result);
    } else {
        result = device->d3d5->CreateStateObject(&object, __uuidof(ID3D12StateObject),
                                                 reinterpret_cast<void**>(&stateObject));
        if (FAILED(result)) device->note_failure("CreateStateObject", result);
    }
    if (FAILED(result)) {
        // Cleared so that the destructor and later users see no object; the program list stays
        // empty.
        stateObject = nullptr;
        return;
    }
    // Shader identifiers are served by a separate interface of the same object, which holds its
    // own reference and is released separately.
    result = stateObject->QueryInterface(__uuidof(ID3D12StateObjectProperties),
                                         reinterpret_cast<void**>(&stateObjectProperties));
    if (FAILED(result)) {
        device->note_failure("QueryInterface", result);
        stateObjectProperties = nullptr;
        // The state object is kept here, but without identifiers no program is registered.
        return;
    }
    for (size_t i = 0; i < exportNames.size(); i++) {
        // The identifier list and the name map are filled with the same index, so a number from
        // get_program selects the matching identifier. If a name occurs twice, the map keeps the
        // later index.
        programShaderIdentifiers.push_back(stateObjectProperties->GetShaderIdentifier(exportSet[i]));
        nameProgramMap[exportNames[i]] = static_cast<uint32_t>(i);
    }
}

// The stored identifiers point into memory owned by the state object, so they are invalid from
// here on. Binding tables have to be filled while the pipeline exists.
D3D12RaytracingPipeline::~D3D12RaytracingPipeline() {
    release_com(stateObjectProperties);
    release_com(stateObject);
}

// Returns the program's position in the identifier list. An unknown name gives 0, which is also
// the index of the first program, so the result alone does not show whether the name was found.
uint32_t D3D12RaytracingPipeline::get_program(const std::string& name) const {
    const auto found = nameProgramMap.find(name);
    return found != nameProgramMap.end() ? found->second : 0;
}

}  // namespace rhi
