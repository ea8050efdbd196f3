// Ray tracing. Every operation first checks the device's capability record and reports
// itself unsupported on devices without ray tracing (lavapipe among them).
#include <cstdio>
#include <cstring>

#include "rhi/render_format.hpp"
#include "vulkan_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

namespace {

// Resolves a reference to the GPU address that Vulkan structures take: the buffer's device address
// plus the byte offset. A null ref gives 0 whatever the offset is, so an optional buffer can be
// passed through without a check by the caller.
VkDeviceAddress address_of(const BufferReference& reference) {
    if (reference.ref == nullptr) return 0;
    return reference.ref->get_device_address() + reference.offset;
}

// Maps the two preferences to Vulkan bits; with neither set the result is 0, which leaves the
// trade-off to the driver. Vulkan does not allow both bits in one build, and nothing here chooses
// between them, so callers should ask for at most one.
VkBuildAccelerationStructureFlagsKHR build_flags(bool preferFastBuild, bool preferFastTrace) {
    VkBuildAccelerationStructureFlagsKHR flags = 0;
    if (preferFastBuild) flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
    if (preferFastTrace) flags |= VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
    return flags;
}

}  // namespace

// Turns libraries of shader symbols into one Vulkan pipeline. Two numberings run side by side:
// stages count every symbol, while groups count only what a binding table can name. For the
// symbols raygen, closest hit, miss, the stages are 0, 1, 2, but raygen becomes group 0, miss
// group 1 and the first hit group is group 2. On a device without ray tracing the constructor
// returns before creating anything.
VulkanRaytracingPipeline::VulkanRaytracingPipeline(VulkanDevice* owner, const RaytracingPipelineDescription& desc,
                                                   const RenderPipeline*)
    : VulkanPipeline(owner, Type::Raytracing) {
    if (!device->check_raytracing("create_raytracing_pipeline")) return;

    // 1. Specialization records, all reserved before any stage points at them.
    uint32_t symbolCount = 0;
    // An upper bound: symbols without specialization constants take no record, so the reserved
    // space may be larger than what is used, but it is never too small.
    for (uint32_t i = 0; i < desc.librariesCount; i++) symbolCount += desc.libraries[i].symbolsCount;
    std::vector<VkSpecializationInfo> specInfos;
    std::vector<std::vector<VkSpecializationMapEntry>> specEntries;
    std::vector<std::vector<uint32_t>> specData;
    // Stages keep raw pointers to elements of specInfos until the pipeline is created. Reserving
    // the full count up front means push_back never reallocates; otherwise the pointers held by
    // earlier stages would dangle.
    specInfos.reserve(symbolCount);
    specEntries.reserve(symbolCount);
    specData.reserve(symbolCount);

    std::vector<VkPipelineShaderStageCreateInfo> stages;
    std::vector<VkRayTracingShaderGroupCreateInfoKHR> groups;
    std::unordered_map<std::string, uint32_t> symbolIndices;

    // 2. Stages, with general groups for ray generation and miss shaders.
    for (uint32_t i = 0; i < desc.librariesCount; i++) {
        const RaytracingLibrary& library = desc.libraries[i];
        const VulkanShader* shader = static_cast<const VulkanShader*>(library.shader);
        for (uint32_t j = 0; j < library.symbolsCount; j++) {
            const RaytracingLibrarySymbol& symbol = library.symbols[j];
            // The export name, when given, is the key for hit group and program lookups, so one
            // entry point can be published under another name. The shader module itself is still
            // entered through importName.
            const std::string name = symbol.exportName != nullptr ? symbol.exportName : symbol.importName;
            // Taken before the push_back further down, so it is the index this symbol's stage is
            // about to receive.
            const uint32_t stageIndex = static_cast<uint32_t>(stages.size());
            if (symbol.shaderType == RaytracingShaderType::RAYGEN || symbol.shaderType == RaytracingShaderType::MISS) {
                // Ray generation and miss shaders each stand alone in a general group. Hit shaders
                // get no group here, because they become reachable only through the hit groups
                // assembled after this loop.
                VkRayTracingShaderGroupCreateInfoKHR group = {VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
                group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_GENERAL_KHR;
                group.generalShader = stageIndex;
                group.closestHitShader = VK_SHADER_UNUSED_KHR;
                group.anyHitShader = VK_SHADER_UNUSED_KHR;
                group.intersectionShader = VK_SHADER_UNUSED_KHR;
                // Stores the group index, not the stage index, since shader group handles are
                // fetched by group. A repeated name overwrites the earlier entry, so the last one
                // wins.
                nameProgramMap[name] = static_cast<uint32_t>(groups.size());
                groups.push_back(group);
            }
            const VkSpecializationInfo* specInfo = nullptr;
            if (symbol.specConstantsCount > 0) {
                specEntries.emplace_back();
                specData.emplace_back();
                for (uint32_t k = 0; k < symbol.specConstantsCount; k++) {
                    // Each constant occupies four bytes, packed in list order. Three constants get
                    // offsets 0, 4 and 8, and dataSize below becomes 12.
                    specEntries.back().push_back({symbol.specConstants[k].index, 4 * k, 4});
                    specData.back().push_back(symbol.specConstants[k].value);
                }
                VkSpecializationInfo info = {};
                info.mapEntryCount = symbol.specConstantsCount;
                // Both data() pointers are taken only after the inner vectors have been filled,
                // because a later push_back into them could move their storage.
                info.pMapEntries = specEntries.back().data();
                info.dataSize = 4 * symbol.specConstantsCount;
                info.pData = specData.back().data();
                specInfos.push_back(info);
                specInfo = &specInfos.back();
            }
            VkPipelineShaderStageCreateInfo stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
            stage.stage = to_vk_raytracing_stage(symbol.shaderType);
            stage.module = shader != nullptr ? shader->vk : VK_NULL_HANDLE;
            stage.pName = symbol.importName;
            stage.pSpecializationInfo = specInfo;
            stages.push_back(stage);
            // Recorded for every symbol, including those that already have a general group, so
            // that hit groups can find their stages by name.
            symbolIndices[name] = stageIndex;
        }
    }

    // 3. Hit groups.
    auto lookup = [&symbolIndices](const char* name) {
        if (name == nullptr) return VK_SHADER_UNUSED_KHR;
        auto found = symbolIndices.find(name);
        return found != symbolIndices.end() ? found->second : VK_SHADER_UNUSED_KHR;
    };
    // This has to run after all libraries have been walked, since a hit group may combine shaders
    // from different libraries.
    for (uint32_t i = 0; i < desc.hitGroupsCount; i++) {
        const RaytracingHitGroup& hitGroup = desc.hitGroups[i];
        VkRayTracingShaderGroupCreateInfoKHR group = {VK_STRUCTURE_TYPE_RAY_TRACING_SHADER_GROUP_CREATE_INFO_KHR};
        group.type = VK_RAY_TRACING_SHADER_GROUP_TYPE_TRIANGLES_HIT_GROUP_KHR;
        group.generalShader = VK_SHADER_UNUSED_KHR;
        group.closestHitShader = lookup(hitGroup.closestHitName);
        group.anyHitShader = lookup(hitGroup.anyHitName);
        group.intersectionShader = lookup(hitGroup.intersectionName);
        // Hit groups share the map and the index sequence with the general groups, so their
        // indices continue after the last raygen or miss group.
        nameProgramMap[hitGroup.hitGroupName] = static_cast<uint32_t>(groups.size());
        groups.push_back(group);
    }

    // 4-5. The pipeline.
    const VulkanPipelineLayout* layout = static_cast<const VulkanPipelineLayout*>(desc.pipelineLayout);
    descriptorSetCount = layout != nullptr ? static_cast<uint32_t>(layout->descriptorSetLayouts.size()) : 0;
    VkRayTracingPipelineCreateInfoKHR info = {VK_STRUCTURE_TYPE_RAY_TRACING_PIPELINE_CREATE_INFO_KHR};
    info.stageCount = static_cast<uint32_t>(stages.size());
    info.pStages = stages.data();
    info.groupCount = static_cast<uint32_t>(groups.size());
    info.pGroups = groups.data();
    // Passed on unchanged; Vulkan requires it not to exceed the device's maxRayRecursionDepth.
    info.maxPipelineRayRecursionDepth = desc.maxRecursionDepth;
    info.layout = layout != nullptr ? layout->vk : VK_NULL_HANDLE;
    VkResult result = vkCreateRayTracingPipelinesKHR(device->vk, VK_NULL_HANDLE, device->pipelineCache, 1, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateRayTracingPipelinesKHR", result);
        // A failed creation leaves a null handle. The name map and descriptorSetCount have been
        // filled by then, so they do not tell whether the pipeline exists.
        vk = VK_NULL_HANDLE;
        return;
    }
    // Set only on success. It later sizes the handle query and bounds the program indices when a
    // binding table is built.
    groupCount = static_cast<uint32_t>(groups.size());
}

// Returns the group index recorded by the constructor. An unknown name gives 0, which is also the
// index of the first group, so the result alone does not show whether the name was found.
uint32_t VulkanRaytracingPipeline::get_program(const std::string& name) const {
    auto found = nameProgramMap.find(name);
    return found != nameProgramMap.end() ? found->second : 0;
}

// Describes the meshes as Vulkan geometries, asks the driver how much memory a build needs, and
// leaves both in buildInfo for build_bottom_level_structure. Nothing is built here. On a device
// without ray tracing buildInfo is left untouched.
void VulkanDevice::set_bottom_level_build_info(BottomLevelASBuildInfo& buildInfo, const BottomLevelASMesh* meshes,
                                               uint32_t meshCount, bool preferFastBuild, bool preferFastTrace) {
    if (!check_raytracing("set_bottom_level_build_info")) return;
    thread_local platform::ThreadScratch<std::vector<uint32_t>> t_primitiveCounts;
    std::vector<uint32_t>& primitiveCounts = t_primitiveCounts.get();
    // The scratch vector is kept per thread and may hold values from an earlier call; the loop
    // overwrites each of the meshCount slots before the size query reads them.
    primitiveCounts.resize(meshCount);
    // The geometry array lives as raw bytes inside buildInfo so that it outlasts this call. It
    // must reach its full size before the typed pointer is taken, as a later resize could move it.
    buildInfo.buildData.assign(sizeof(VkAccelerationStructureGeometryKHR) * meshCount, 0);
    auto* geometries = reinterpret_cast<VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    uint32_t primitiveTotal = 0;
    for (uint32_t i = 0; i < meshCount; i++) {
        const BottomLevelASMesh& mesh = meshes[i];
        VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
        geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
        geometry.flags = mesh_geometry_flags(mesh);
        VkAccelerationStructureGeometryTrianglesDataKHR& triangles = geometry.geometry.triangles;
        triangles.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR;
        triangles.vertexFormat = to_vk_format(mesh.vertexFormat);
        // The address is resolved now and stored in the geometry. The vertex and index buffers
        // must therefore stay alive at the same place until the build has run on the GPU.
        triangles.vertexData.deviceAddress = address_of(mesh.vertexBuffer);
        triangles.vertexStride = mesh.vertexStride;
        // Vulkan wants the highest vertex index, not the count: 4 vertices give 3. The check for
        // zero keeps the unsigned subtraction from wrapping round to a huge value.
        triangles.maxVertex = mesh.vertexCount > 0 ? mesh.vertexCount - 1 : 0;
        if (mesh.indexBuffer.ref != nullptr) {
            triangles.indexType = to_vk_index_type(mesh.indexFormat);
            triangles.indexData.deviceAddress = address_of(mesh.indexBuffer);
        } else {
            // Without an index buffer, vertices are consumed in order, three to a triangle, and
            // the index address stays 0.
            triangles.indexType = VK_INDEX_TYPE_NONE_KHR;
        }
        geometries[i] = geometry;
        primitiveCounts[i] = mesh_primitive_count(mesh);
        primitiveTotal += primitiveCounts[i];
    }
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo = {
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    geometryInfo.flags = build_flags(preferFastBuild, preferFastTrace);
    geometryInfo.geometryCount = meshCount;
    geometryInfo.pGeometries = geometries;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    // The query takes one maximum primitive count per geometry, so primitiveCounts must run
    // parallel to the geometry array.
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &geometryInfo,
                                            primitiveCounts.data(), &sizes);
    buildInfo.meshCount = meshCount;
    buildInfo.primitiveCount = primitiveTotal;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    // Both sizes are rounded up to a multiple of 256, so 1000 becomes 1024. Vulkan requires an
    // acceleration structure to start at a multiple of 256 within its buffer, so structures with
    // these sizes can be placed back to back.
    buildInfo.scratchSize = align_up(sizes.buildScratchSize, 256);
    buildInfo.accelerationStructureSize = align_up(sizes.accelerationStructureSize, 256);
}

// Packs the instances into bytes the caller can upload, and queries the sizes for a structure
// holding them. The packed bytes have to be in the GPU buffer passed to build_top_level_structure
// before that build executes.
void VulkanDevice::set_top_level_build_info(TopLevelASBuildInfo& buildInfo, const TopLevelASInstance* instances,
                                            uint32_t instanceCount, bool preferFastBuild, bool preferFastTrace) {
    if (!check_raytracing("set_top_level_build_info")) return;
    buildInfo.instancesBufferData.assign(sizeof(VkAccelerationStructureInstanceKHR) * instanceCount, 0);
    for (uint32_t i = 0; i < instanceCount; i++) {
        const VkAccelerationStructureInstanceKHR packed =
            pack_top_level_instance(instances[i], address_of(instances[i].bottomLevelAS));
        // The destination is a plain byte array, so each record is copied in by offset. A Vulkan
        // instance record is 64 bytes: three instances fill 192 bytes and the third starts at byte
        // 128.
        memcpy(buildInfo.instancesBufferData.data() + i * sizeof(packed), &packed, sizeof(packed));
    }
    VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    // The buffer holds the instance records themselves, tightly packed, rather than pointers to
    // them. No instance address is set, because the size query does not need one.
    geometry.geometry.instances.arrayOfPointers = VK_FALSE;
    VkAccelerationStructureBuildGeometryInfoKHR geometryInfo = {
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    geometryInfo.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    geometryInfo.flags = build_flags(preferFastBuild, preferFastTrace);
    // A top-level structure has exactly one geometry, and its primitives are the instances. That
    // is why instanceCount serves as the primitive count in the query below.
    geometryInfo.geometryCount = 1;
    geometryInfo.pGeometries = &geometry;
    VkAccelerationStructureBuildSizesInfoKHR sizes = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(vk, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &geometryInfo,
                                            &instanceCount, &sizes);
    buildInfo.instanceCount = instanceCount;
    buildInfo.preferFastBuild = preferFastBuild;
    buildInfo.preferFastTrace = preferFastTrace;
    buildInfo.scratchSize = align_up(sizes.buildScratchSize, 256);
    buildInfo.accelerationStructureSize = align_up(sizes.accelerationStructureSize, 256);
}

// Fetches the pipeline's group handles and lays them out as a binding table in tableInfo. The
// pipeline must be a successfully created ray tracing pipeline, since the cast is unchecked. The
// descriptor set arguments are not used.
void VulkanDevice::set_shader_binding_table_info(ShaderBindingTableInfo& tableInfo, const ShaderBindingGroups& groups,
                                                 const RenderPipeline* pipeline, RenderDescriptorSet* const*,
                                                 uint32_t) {
    if (!check_raytracing("set_shader_binding_table_info")) return;
    const VulkanRaytracingPipeline* rtPipeline = static_cast<const VulkanRaytracingPipeline*>(pipeline);
    const uint32_t handleSize = rtPipelineProperties.shaderGroupHandleSize;
    thread_local platform::ThreadScratch<std::vector<uint8_t>> t_handles;
    std::vector<uint8_t>& handles = t_handles.get();
    // Handles come back contiguously in group order, which is what makes the indices from
    // get_program usable here. With 32-byte handles and 5 groups the array has 160 bytes, and
    // group 3 starts at byte 96. The cast makes the multiplication run in size_t.
    handles.resize(static_cast<size_t>(handleSize) * rtPipeline->groupCount);
    VkResult result = vkGetRayTracingShaderGroupHandlesKHR(vk, rtPipeline->vk, 0, rtPipeline->groupCount,
                                                           handles.size(), handles.data());
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkGetRayTracingShaderGroupHandlesKHR", result);
        return;
    }
    // The device's alignment limits go along because Vulkan requires record strides to be a
    // multiple of the handle alignment and table start addresses to be a multiple of the base
    // alignment.
    if (!build_shader_binding_table(tableInfo, groups, handles.data(), rtPipeline->groupCount, handleSize,
                                    rtPipelineProperties.shaderGroupHandleAlignment,
                                    rtPipelineProperties.shaderGroupBaseAlignment)) {
        fprintf(stderr, "A shader binding group names a program the pipeline does not have.\n");
    }
}

// Records a build from the geometries that set_bottom_level_build_info stored. The scratch buffer
// and the destination need at least the sizes reported there.
void VulkanCommandList::build_bottom_level_structure(const RenderAccelerationStructure* dstStructure,
                                                     BufferReference scratchBuffer,
                                                     const BottomLevelASBuildInfo& buildInfo) {
    if (!device()->check_raytracing("build_bottom_level_structure")) return;
    const VulkanAccelerationStructure* structure = static_cast<const VulkanAccelerationStructure*>(dstStructure);
    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    // Rebuilt from the stored preferences so that the flags equal those of the size query; the
    // reported sizes are only valid for a matching build.
    info.flags = build_flags(buildInfo.preferFastBuild, buildInfo.preferFastTrace);
    // A full build rather than an update, so no source structure is given.
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = structure->vk;
    info.geometryCount = buildInfo.meshCount;
    info.pGeometries = reinterpret_cast<const VkAccelerationStructureGeometryKHR*>(buildInfo.buildData.data());
    info.scratchData.deviceAddress = address_of(scratchBuffer);
    VkAccelerationStructureBuildRangeInfoKHR range = {};
    range.primitiveCount = buildInfo.primitiveCount;
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &ranges);
}

// Records a build over the instance records in instancesBuffer. The work happens when the command
// list executes, so the buffers must live until then. No barrier is recorded here: the caller has
// to order this after the instance upload and the builds of the bottom-level structures it refers
// to.
void VulkanCommandList::build_top_level_structure(const RenderAccelerationStructure* dstStructure,
                                                  BufferReference scratchBuffer, BufferReference instancesBuffer,
                                                  const TopLevelASBuildInfo& buildInfo) {
    if (!device()->check_raytracing("build_top_level_structure")) return;
    const VulkanAccelerationStructure* structure = static_cast<const VulkanAccelerationStructure*>(dstStructure);
    VkAccelerationStructureGeometryKHR geometry = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
    geometry.geometry.instances.sType = VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR;
    // Unlike in the size query, the real address is needed here, because the GPU reads the
    // instances from it.
    geometry.geometry.instances.data.deviceAddress = address_of(instancesBuffer);
    VkAccelerationStructureBuildGeometryInfoKHR info = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
    info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    info.dstAccelerationStructure = structure->vk;
    info.geometryCount = 1;
    info.pGeometries = &geometry;
    info.scratchData.deviceAddress = address_of(scratchBuffer);
    VkAccelerationStructureBuildRangeInfoKHR range = {};
    range.primitiveCount = buildInfo.instanceCount;
    // Vulkan expects an array with one range pointer per build. There is a single build, so the
    // address of this one pointer serves as the array.
    const VkAccelerationStructureBuildRangeInfoKHR* ranges = &range;
    vkCmdBuildAccelerationStructuresKHR(vk, 1, &info, &ranges);
}

// Records a dispatch of width by height by depth rays. An unsupported device is reported by the
// first check; an unusable pipeline or any unusable descriptor set makes the call return without
// recording anything.
void VulkanCommandList::trace_rays(uint32_t width, uint32_t height, uint32_t depth, BufferReference shaderBindingTable,
                                   const ShaderBindingGroupsInfo& groups) {
    if (!device()->check_raytracing("trace_rays") || !raytracingPipelineUsable || unusableRaytracingSets != 0) return;
    const VkDeviceAddress base = address_of(shaderBindingTable);
    auto region = [base](const ShaderBindingGroupInfo& group, bool rayGen) {
        VkStridedDeviceAddressRegionKHR out = {};
        // An empty group keeps address 0, which marks the region as absent. Otherwise the start
        // index selects a record: offset 128, start index 2 and stride 64 give base + 256. The
        // cast makes the product 64-bit.
        if (group.size != 0) out.deviceAddress = base + group.offset + static_cast<uint64_t>(group.startIndex) * group.stride;
        out.stride = group.stride;
        // Exactly one ray generation record is used per dispatch, and Vulkan requires that
        // region's size to equal its stride. The other regions keep the full size of their group.
        out.size = rayGen ? group.stride : group.size;
        return out;
    };
    const VkStridedDeviceAddressRegionKHR rayGen = region(groups.rayGen, true);
    const VkStridedDeviceAddressRegionKHR miss = region(groups.miss, false);
    const VkStridedDeviceAddressRegionKHR hit = region(groups.hitGroup, false);
    const VkStridedDeviceAddressRegionKHR callable = region(groups.callable, false);
    vkCmdTraceRaysKHR(vk, &rayGen, &miss, &hit, &callable, width, height, depth);
}

}  // namespace rhi
