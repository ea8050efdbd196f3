// The Vulkan device (choice, extensions, features, queues, allocator, capabilities).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/durable_file.hpp"
#include "vulkan_internal.hpp"

namespace rhi {

namespace {

// Opens a Vulkan device and owns what is shared across it: queues, memory allocator, pipeline
// cache and capability flags. The constructor runs in a fixed order: pick a physical device,
// collect extensions, query features, chain the supported ones into device creation, then fill in
// queues and capabilities that other objects read. An early failure prints a message and returns,
// leaving an object without a logical device. The create methods pass this device to what they
// build, so it must outlive those objects. Device loss is recorded once in a shared flag, and the
// destructor saves the pipeline cache before teardown.
const std::vector<std::string> required_device_extensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};

// Each of these is enabled whenever the physical device lists it; whether the matching feature is
// used is decided later from the feature query. Vulkan requires the portability subset extension
// to be enabled on any device that lists it.
const std::vector<std::string> optional_device_extensions = {
    VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
    VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
    VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
    VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
    VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
    VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
    VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
    VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME,
    VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
    VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
    VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
    VK_KHR_PRESENT_ID_EXTENSION_NAME,
    VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
    VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME,
    "VK_KHR_portability_subset",
};

// The pipeline cache file, as a tool or test asks for it. A missing, unreadable or oversized file
// reads as empty.
std::vector<uint8_t> read_pipeline_cache_file(const char* path) {
    // 256 shifted left by 20 is 268435456 bytes, or 256 MiB. The size is checked before the vector
    // is allocated, so a huge file costs no memory.
    constexpr std::uintmax_t largest = 256u << 20;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size == 0 || size > largest) return {};
    std::vector<uint8_t> data(static_cast<size_t>(size));
    std::ifstream file(path, std::ios::binary);
    // read fails when fewer bytes arrive than were asked for, so a file that shrank after its size
    // was taken counts as empty instead of yielding a half-filled buffer.
    if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) return {};
    return data;
}

// Writes the cache's data through a temporary file of this write's own beside the cache file,
// renamed over the old one: an interrupted write leaves the old file whole, and processes that
// write one cache file at once each leave a whole file. A failure is printed.
void write_pipeline_cache_file(const char* path, VkDevice device, VkPipelineCache cache) {
    size_t size = 0;
    if (vkGetPipelineCacheData(device, cache, &size, nullptr) != VK_SUCCESS || size == 0) return;
    std::vector<uint8_t> data(size);
    // If the cache grew between the two calls, Vulkan answers VK_INCOMPLETE, which is not
    // VK_SUCCESS, so nothing is written and the old file stays.
    if (vkGetPipelineCacheData(device, cache, &size, data.data()) != VK_SUCCESS) return;
    // The second call stores the number of bytes it really wrote in size; trimming keeps unused
    // zero bytes out of the file.
    data.resize(size);
    std::string reason;
    if (!platform::write_file_durably(path, data, &reason)) {
        fprintf(stderr, "Could not write the pipeline cache file %s: %s\n", path, reason.c_str());
    }
}

}  // namespace

VulkanDevice::VulkanDevice(VulkanInterface* owner, const std::string& preferredDeviceName) : renderInterface(owner) {
    VkInstance instance = renderInterface->instance;

    // 1. Physical devices.
    uint32_t deviceCount = 0;
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    if (deviceCount == 0) {
        fprintf(stderr, "Unable to find devices that support Vulkan.\n");
        return;
    }
    std::vector<VkPhysicalDevice> physicalDevices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, physicalDevices.data());

    // 2-3. Choice by type ranking or by name.
    std::vector<PhysicalDeviceCandidate> candidates;
    for (VkPhysicalDevice candidate : physicalDevices) {
        VkPhysicalDeviceProperties properties = {};
        vkGetPhysicalDeviceProperties(candidate, &properties);
        // Candidates are added in the order of physicalDevices, so the index chosen below is valid
        // for both vectors.
        candidates.push_back({properties.deviceName, static_cast<uint32_t>(properties.deviceType)});
    }
    const int chosen = choose_physical_device(candidates, preferredDeviceName);
    // A negative index means that no candidate was picked; it has to be caught before it is used
    // as a subscript.
    if (chosen < 0) {
        fprintf(stderr, "Unable to find a device with the required features.\n");
        return;
    }
    physicalDevice = physicalDevices[chosen];
    {
        VkPhysicalDeviceProperties properties = {};
        vkGetPhysicalDeviceProperties(physicalDevice, &properties);
        description.name = properties.deviceName;
        description.type = to_device_type(properties.deviceType);
        description.vendor = properties.vendorID;
        description.driverVersion = properties.driverVersion;
    }

    // 4. Device extensions.
    uint32_t extensionCount = 0;
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extensionCount, nullptr);
    std::vector<VkExtensionProperties> availableExtensions(extensionCount);
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &extensionCount, availableExtensions.data());
    // Starts as the full required list and loses each name the device reports, so whatever remains
    // is unavailable and can be printed by name.
    std::vector<std::string> missing = required_device_extensions;
    std::vector<std::string> enabledOptional;
    for (const VkExtensionProperties& extension : availableExtensions) {
        auto found = std::find(missing.begin(), missing.end(), extension.extensionName);
        if (found != missing.end()) missing.erase(found);
        if (contains(optional_device_extensions, extension.extensionName)) {
            enabledOptional.emplace_back(extension.extensionName);
        }
    }
    if (!missing.empty()) {
        for (const std::string& name : missing) fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        fprintf(stderr, "Unable to create device. Required extensions are missing.\n");
        return;
    }
    // Filled only after the required check has passed, so a device rejected above adds nothing to
    // this set here.
    for (const std::string& name : required_device_extensions) enabledExtensions.insert(name);
    for (const std::string& name : enabledOptional) enabledExtensions.insert(name);
    // Tells whether an extension is enabled, not whether its feature is supported; the steps below
    // need both answers.
    auto enabled = [&](const char* name) { return enabledExtensions.count(name) != 0; };

    // 5. Properties.
    vkGetPhysicalDeviceProperties(physicalDevice, &physicalDeviceProperties);

    // 6. Feature query chain.
    VkPhysicalDeviceDescriptorIndexingFeaturesEXT indexingFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES_EXT};
    VkPhysicalDeviceScalarBlockLayoutFeaturesEXT layoutFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES_EXT};
    VkPhysicalDevicePresentIdFeaturesKHR presentIdFeatures = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWaitFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
    VkPhysicalDeviceRobustness2FeaturesEXT robustnessFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    VkPhysicalDeviceBufferDeviceAddressFeaturesKHR addressFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES_KHR};
    VkPhysicalDevicePortabilitySubsetFeaturesKHR portabilityFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PORTABILITY_SUBSET_FEATURES_KHR};
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rtPipelineFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR};
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationFeatures = {
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};

    // Ray tracing is treated as one unit: with only one of the two extensions listed, neither
    // record is queried and the capability ends up false.
    const bool rtExtensions =
        enabled(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME) && enabled(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME);
    const bool presentWaitExtensions = enabled(VK_KHR_PRESENT_ID_EXTENSION_NAME) &&
                                       enabled(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);

    void* queryChain = nullptr;
    // Puts a record at the front of the chain, so linking indexingFeatures and then layoutFeatures
    // gives layoutFeatures -> indexingFeatures -> null. Records are linked only for enabled
    // extensions; one left out keeps its zero-initialised fields, so its features read as
    // unsupported later. The chain stores addresses, so the records must stay in scope until the
    // query is done.
    auto link = [&queryChain](auto& record) {
        record.pNext = queryChain;
        queryChain = &record;
    };
    if (enabled(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME)) link(indexingFeatures);
    if (enabled(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME)) link(layoutFeatures);
    if (presentWaitExtensions) {
        link(presentIdFeatures);
        link(presentWaitFeatures);
    }
    if (enabled(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME)) link(robustnessFeatures);
    if (enabled(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME)) link(addressFeatures);
    if (enabled("VK_KHR_portability_subset")) link(portabilityFeatures);
    if (rtExtensions) {
        link(rtPipelineFeatures);
        link(accelerationFeatures);
    }
    VkPhysicalDeviceFeatures2 deviceFeatures = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    deviceFeatures.pNext = queryChain;
    // Fills the core features and every linked record in one call. The same records are reused
    // below to enable what was reported.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &deviceFeatures);

    // 7. Property queries.
    void* propertyChain = nullptr;
    // These two are members and stay readable after construction. Resetting them first means that
    // a device without the extension reports zeros.
    rtPipelineProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};
    sampleLocationProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
    if (rtExtensions) {
        rtPipelineProperties.pNext = propertyChain;
        propertyChain = &rtPipelineProperties;
    }
    if (enabled(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)) {
        sampleLocationProperties.pNext = propertyChain;
        propertyChain = &sampleLocationProperties;
        sampleLocationsExtension = true;
    }
    if (propertyChain != nullptr) {
        VkPhysicalDeviceProperties2 properties2 = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        properties2.pNext = propertyChain;
        vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
    }
    // The records are kept beyond this query, so their links are cut; with both extensions
    // present, sampleLocationProperties would otherwise still point at rtPipelineProperties.
    rtPipelineProperties.pNext = nullptr;
    sampleLocationProperties.pNext = nullptr;

    // 8. Creation chain, each record pointing to the chain built so far.
    void* createChain = nullptr;
    const bool rtSupported = rtExtensions && rtPipelineFeatures.rayTracingPipeline &&
                             accelerationFeatures.accelerationStructure;
    if (rtSupported) {
        rtPipelineFeatures.pNext = createChain;
        // The pair goes in together as accelerationFeatures -> rtPipelineFeatures -> the chain so
        // far.
        accelerationFeatures.pNext = &rtPipelineFeatures;
        createChain = &accelerationFeatures;
    }
    // Partially bound and variable-count bindings are what the descriptor set layout asks for on a
    // boundless range. If any of the three is missing, the capability is false and those layouts
    // use bounded arrays.
    const bool descriptorIndexing = enabled(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME) &&
                                    indexingFeatures.descriptorBindingPartiallyBound &&
                                    indexingFeatures.descriptorBindingVariableDescriptorCount &&
                                    indexingFeatures.runtimeDescriptorArray;
    if (descriptorIndexing) {
        indexingFeatures.pNext = createChain;
        createChain = &indexingFeatures;
    }
    const bool scalarBlockLayout = enabled(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME) &&
                                   layoutFeatures.scalarBlockLayout;
    if (scalarBlockLayout) {
        layoutFeatures.pNext = createChain;
        createChain = &layoutFeatures;
    }
    // Waiting for a present refers to the present's id, so one feature is of no use without the
    // other and both are enabled or neither.
    const bool presentWait = presentWaitExtensions && presentIdFeatures.presentId && presentWaitFeatures.presentWait;
    if (presentWait) {
        presentIdFeatures.pNext = createChain;
        presentWaitFeatures.pNext = &presentIdFeatures;
        createChain = &presentWaitFeatures;
    }
    // Kept as a member because step 17 creates the substitute buffer when this is false.
    nullDescriptorSupported = enabled(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME) && robustnessFeatures.nullDescriptor;
    if (nullDescriptorSupported) {
        robustnessFeatures.pNext = createChain;
        createChain = &robustnessFeatures;
    }
    const bool bufferDeviceAddress = enabled(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME) &&
                                     addressFeatures.bufferDeviceAddress;
    if (bufferDeviceAddress) {
        addressFeatures.pNext = createChain;
        createChain = &addressFeatures;
    }
    // Chained without testing a feature, since its fields describe which parts of core Vulkan this
    // device offers; passing them back enables exactly those reported.
    if (enabled("VK_KHR_portability_subset")) {
        portabilityFeatures.pNext = createChain;
        createChain = &portabilityFeatures;
    }

    // 9-10. Queue families.
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
    std::vector<bool> familyUsed(familyCount, false);
    // Slot 0 asks for graphics, compute and transfer, slot 1 for compute and transfer, slot 2 for
    // transfer alone. All three selections share familyUsed, which decides below which families
    // get queues.
    queueFamilyIndices[0] = select_queue_family(
        families, VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, familyUsed);
    queueFamilyIndices[1] = select_queue_family(families, VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, familyUsed);
    queueFamilyIndices[2] = select_queue_family(families, VK_QUEUE_TRANSFER_BIT, familyUsed);
    // Indexed by family number, not by the three slots above. With three families of which 0 and 2
    // are used, queues[1] exists but stays empty, so loops over it do nothing.
    queues.resize(familyCount);
    std::vector<VkDeviceQueueCreateInfo> queueCreateInfos;
    // The four entries match the cap of 4 queues per family below; raising the cap means
    // lengthening this array, since Vulkan reads queueCount priorities from it.
    static const float queuePriorities[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (uint32_t i = 0; i < familyCount; i++) {
        // Walking the families rather than the slots gives one create record per family even if
        // slots share one; Vulkan requires the family indices in these records to be unique.
        if (!familyUsed[i]) continue;
        VkDeviceQueueCreateInfo info = {VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        info.queueFamilyIndex = i;
        // A family offering 16 queues gets 4, and one offering a single queue gets 1.
        info.queueCount = std::min<uint32_t>(families[i].queueCount, 4);
        info.pQueuePriorities = queuePriorities;
        queueCreateInfos.push_back(info);
        queues[i].resize(info.queueCount);
    }

    // 11. The device.
    std::vector<const char*> extensionNames;
    // The pointers refer to strings held in required_device_extensions and enabledOptional, so
    // neither may change before vkCreateDevice has returned.
    for (const std::string& name : required_device_extensions) extensionNames.push_back(name.c_str());
    for (const std::string& name : enabledOptional) extensionNames.push_back(name.c_str());
    VkDeviceCreateInfo createInfo = {VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    createInfo.pNext = createChain;
    createInfo.queueCreateInfoCount = static_cast<uint32_t>(queueCreateInfos.size());
    createInfo.pQueueCreateInfos = queueCreateInfos.data();
    createInfo.enabledExtensionCount = static_cast<uint32_t>(extensionNames.size());
    createInfo.ppEnabledExtensionNames = extensionNames.data();
    // Every core feature the device reported is enabled. They go in here and not through the chain
    // because Vulkan forbids giving both pEnabledFeatures and a VkPhysicalDeviceFeatures2 record.
    createInfo.pEnabledFeatures = &deviceFeatures.features;
    VkResult result = vkCreateDevice(physicalDevice, &createInfo, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateDevice", result);
        vk = VK_NULL_HANDLE;
        // Queues, allocator and cache all need the logical device, so nothing after this point may
        // run without it.
        return;
    }

    // 12. Queues.
    for (uint32_t family = 0; family < familyCount; family++) {
        for (uint32_t index = 0; index < queues[family].size(); index++) {
            // The indices must stay within what was requested at creation; each vector was sized
            // to its family's queueCount for this reason.
            vkGetDeviceQueue(vk, family, index, &queues[family][index].vk);
        }
    }

    // 13. The allocator (our own; Debian has no Vulkan Memory Allocator).
    allocator = std::make_unique<vkmem::MemoryAllocator>(physicalDevice, vk, bufferDeviceAddress);

    // 14. Memory facts.
    const VkPhysicalDeviceMemoryProperties& memory = allocator->memory_properties();
    bool deviceLocalHostVisible = false;
    for (uint32_t i = 0; i < memory.memoryHeapCount; i++) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            // Takes the largest device-local heap, not the sum: heaps of 8 GiB and 256 MiB report
            // 8 GiB. Without such a heap the value is left as it was.
            description.dedicatedVideoMemory = std::max<uint64_t>(description.dedicatedVideoMemory,
                                                                   memory.memoryHeaps[i].size);
        }
    }
    for (uint32_t i = 0; i < memory.memoryTypeCount; i++) {
        const VkMemoryPropertyFlags flags = memory.memoryTypes[i].propertyFlags;
        // Both flags must be on the same memory type; one type with each flag does not count.
        if ((flags & VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT) && (flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)) {
            deviceLocalHostVisible = true;
        }
    }

    // 15. Capabilities.
    capabilities.geometryShader = deviceFeatures.features.geometryShader;
    capabilities.raytracing = rtSupported;
    capabilities.raytracingStateUpdate = false;
    // Sample counts are nonzero only if the extension was enabled and its record queried, so no
    // separate extension test is needed.
    capabilities.sampleLocations = sampleLocationProperties.sampleLocationSampleCounts != 0;
    capabilities.regionResolve = true;
    // Descriptor set layouts read this flag to choose between a variable count and a bounded
    // array, so it must be set before any set or pipeline layout is created.
    capabilities.descriptorIndexing = descriptorIndexing;
    capabilities.maxSampledTexturesPerStage = descriptor_limit(VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    capabilities.scalarBlockLayout = scalarBlockLayout;
    capabilities.bufferDeviceAddress = bufferDeviceAddress;
    capabilities.samplerMirrorClampToEdge = enabled(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
    capabilities.presentWait = presentWait;
    capabilities.displayTiming = enabled(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    capabilities.maxTextureSize = physicalDeviceProperties.limits.maxImageDimension2D;
    // 0x20000000 is 536870912 bytes, or 512 MiB. The comparison is strict, so a heap of exactly
    // that size gives false.
    capabilities.preferHDR = description.dedicatedVideoMemory > 0x20000000ull;
    // Both conditions are needed: a discrete GPU with host-visible device memory is not counted as
    // unified, and gpuUploadHeap follows the same answer.
    capabilities.uma = description.type == DeviceType::INTEGRATED && deviceLocalHostVisible;
    capabilities.gpuUploadHeap = capabilities.uma;
    // The extensions can be listed while a feature is off. The queried values are then dropped, so
    // readers see zeros in line with the raytracing capability.
    if (!rtSupported) rtPipelineProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};

    // 16. Load/store op none.
    loadStoreOpNoneSupported = enabled(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);

    // 17. The null buffer for devices without null descriptors.
    if (!nullDescriptorSupported) {
        BufferDescription nullDesc;
        nullDesc.size = 16;
        nullDesc.heapType = HeapType::DEFAULT;
        nullDesc.flags = BufferFlag::VERTEX;
        nullBuffer = std::make_unique<VulkanBuffer>(this, nullptr, nullDesc);
    }

    // 18. The pipeline cache, primed from the interface's cache file when it matches this device.
    const char* cacheFile = renderInterface->options.pipelineCacheFile;
    std::vector<uint8_t> cacheData = cacheFile != nullptr ? read_pipeline_cache_file(cacheFile) : std::vector<uint8_t>();
    // Cache data belongs to one device and driver build, so vendor, device and cache UUID are
    // compared with the values read in step 5. Data that does not match is discarded and the cache
    // starts empty, which costs compile time but is not an error.
    if (!pipeline_cache_data_matches(cacheData.data(), cacheData.size(), physicalDeviceProperties.vendorID,
                                     physicalDeviceProperties.deviceID, physicalDeviceProperties.pipelineCacheUUID)) {
        cacheData.clear();
    }
    VkPipelineCacheCreateInfo cacheInfo = {VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO};
    cacheInfo.initialDataSize = cacheData.size();
    cacheInfo.pInitialData = cacheData.empty() ? nullptr : cacheData.data();
    VkResult cacheResult = vkCreatePipelineCache(vk, &cacheInfo, nullptr, &pipelineCache);
    if (cacheResult != VK_SUCCESS) {
        print_vulkan_failure("vkCreatePipelineCache", cacheResult);
        // Not fatal: Vulkan lets pipelines be created with a null cache, and the destructor skips
        // saving when the handle is null.
        pipelineCache = VK_NULL_HANDLE;
    }
}

// The order matters: the null buffer goes before the allocator, and both before the device they
// were created with. The cache's data has to be read while the cache exists, so it is written just
// before the cache is destroyed. After an early return in the constructor there is no buffer or
// allocator, and reset does nothing.
VulkanDevice::~VulkanDevice() {
    nullBuffer.reset();
    allocator.reset();
    if (pipelineCache != VK_NULL_HANDLE) {
        const char* cacheFile = renderInterface->options.pipelineCacheFile;
        if (cacheFile != nullptr) write_pipeline_cache_file(cacheFile, vk, pipelineCache);
        vkDestroyPipelineCache(vk, pipelineCache, nullptr);
    }
    if (vk != VK_NULL_HANDLE) vkDestroyDevice(vk, nullptr);
}

// Returns a Vulkan bit mask rather than a number of samples: 5, for example, is 1 | 4 and means
// that 1 and 4 samples are supported. The three depth formats read the depth limit, and every
// other format is treated as colour.
uint32_t VulkanDevice::get_sample_counts(PixelFormat format) const {
    const VkPhysicalDeviceLimits& limits = physicalDeviceProperties.limits;
    if (format == PixelFormat::D32_FLOAT || format == PixelFormat::D32_FLOAT_S8_UINT ||
        format == PixelFormat::D16_UNORM) {
        return limits.framebufferDepthSampleCounts;
    }
    return limits.framebufferColorSampleCounts;
}

// Returns the smaller of the per-stage and per-set limits, because set layouts expose their
// bindings to all stages and so must satisfy both. With 16 per stage and 96 per set the answer is
// 16. It reads physicalDeviceProperties, so it is meaningful only after step 5 of the constructor.
// Both the capabilities and the bounded fallback of boundless ranges use it.
uint32_t VulkanDevice::descriptor_limit(VkDescriptorType type) const {
    const VkPhysicalDeviceLimits& limits = physicalDeviceProperties.limits;
    switch (type) {
        case VK_DESCRIPTOR_TYPE_SAMPLER: return std::min(limits.maxPerStageDescriptorSamplers, limits.maxDescriptorSetSamplers);
        case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
            return std::min(limits.maxPerStageDescriptorUniformBuffers, limits.maxDescriptorSetUniformBuffers);
        case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
            return std::min(limits.maxPerStageDescriptorStorageBuffers, limits.maxDescriptorSetStorageBuffers);
        case VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE:
        // Vulkan counts uniform texel buffers against the sampled image limits, and storage texel
        // buffers against the storage image limits.
        case VK_DESCRIPTOR_TYPE_UNIFORM_TEXEL_BUFFER:
            return std::min(limits.maxPerStageDescriptorSampledImages, limits.maxDescriptorSetSampledImages);
        case VK_DESCRIPTOR_TYPE_STORAGE_IMAGE:
        case VK_DESCRIPTOR_TYPE_STORAGE_TEXEL_BUFFER:
            return std::min(limits.maxPerStageDescriptorStorageImages, limits.maxDescriptorSetStorageImages);
        // Types without a case, such as acceleration structures, get the general limit on
        // resources per stage.
        default: return limits.maxPerStageResources;
    }
}

// Prints a failed call and, for a lost device, also sets the lost flag. Other errors leave the
// flag alone, and nothing here clears it.
void VulkanDevice::note_failure(const char* call, VkResult result) {
    if (result != VK_ERROR_DEVICE_LOST) {
        print_vulkan_failure(call, result);
        return;
    }
    // exchange returns the previous value in one atomic step, so when several threads see the loss
    // at once, just the first gets false and prints; the rest return quietly.
    if (lost.exchange(true, std::memory_order_acq_rel)) return;
    print_vulkan_failure(call, result);
    fprintf(stderr, "The graphics device was lost: nothing more is submitted to it.\n");
}

// Waits for the queues to go idle and then records a loss as if the driver had reported it. The
// caller already owns the mutex of held, and locking a std::mutex twice from one thread is
// undefined, so that queue is waited on without being locked.
void VulkanDevice::imitate_loss(VulkanQueue* held, const char* call) {
    // Every queue's lock at once: the other holders take one lock at a time, and only one caller
    // ever gets here.
    std::vector<std::unique_lock<std::mutex>> locks;
    for (std::vector<VulkanQueue>& family : queues) {
        for (VulkanQueue& queue : family) {
            if (&queue != held && queue.mutex != nullptr) locks.emplace_back(*queue.mutex);
            // Vulkan requires exclusive access to a queue during this wait, so its lock is taken
            // first. A queue without a mutex is skipped unless it is held.
            if (&queue == held || queue.mutex != nullptr) vkQueueWaitIdle(queue.vk);
        }
    }
    // The flag is set while all the locks are still owned; they are released when the vector goes
    // out of scope, so a thread that was blocked on one finds the flag already set.
    note_failure(call, VK_ERROR_DEVICE_LOST);
}

// Guard for ray tracing entry points: prints the operation's name and returns false, leaving it to
// the caller to stop.
bool VulkanDevice::check_raytracing(const char* operation) const {
    if (capabilities.raytracing) return true;
    fprintf(stderr, "%s: ray tracing is not supported by this device.\n", operation);
    return false;
}

// Makes a pool for a single set from per-type counts. Pass boundless as true when the set's layout
// has the update-after-bind flag, since the two must match. The device keeps no record of the
// pool: the caller owns the handle and must destroy it, and gets VK_NULL_HANDLE on failure.
VkDescriptorPool VulkanDevice::create_descriptor_pool(const std::unordered_map<VkDescriptorType, uint32_t>& typeCounts,
                                                      bool boundless) {
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& entry : typeCounts) sizes.push_back({entry.first, entry.second});
    VkDescriptorPoolCreateInfo info = {VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    info.flags = boundless ? VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT : 0;
    info.maxSets = 1;
    info.poolSizeCount = static_cast<uint32_t>(sizes.size());
    info.pPoolSizes = sizes.data();
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkResult result = vkCreateDescriptorPool(vk, &info, nullptr, &pool);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateDescriptorPool", result);
        return VK_NULL_HANDLE;
    }
    return pool;
}

// Creators (the objects' constructors do the work).

std::unique_ptr<RenderDescriptorSet> VulkanDevice::create_descriptor_set(const DescriptorSetDescription& desc) {
    // The pointer returned is not null even if Vulkan refused the set: the constructor prints the
    // error and its setters then have no effect. Null checks on the result therefore do not detect
    // failure.
    return std::make_unique<VulkanDescriptorSet>(this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::create_shader(const void* data, uint64_t size, const char* entryPointName,
                                                          ShaderFormat format) {
    return std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> VulkanDevice::create_sampler(const SamplerDescription& desc) {
    return std::make_unique<VulkanSampler>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_compute_pipeline(const ComputePipelineDescription& desc) {
    return std::make_unique<VulkanComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_graphics_pipeline(const GraphicsPipelineDescription& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::create_raytracing_pipeline(const RaytracingPipelineDescription& desc,
                                                                         const RenderPipeline* previousPipeline) {
    // The previous pipeline is passed on as a plain pointer, so ownership stays with the caller.
    return std::make_unique<VulkanRaytracingPipeline>(this, desc, previousPipeline);
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::create_command_queue(CommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

std::unique_ptr<RenderBuffer> VulkanDevice::create_buffer(const BufferDescription& desc) {
    return std::make_unique<VulkanBuffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::create_texture(const TextureDescription& desc) {
    return std::make_unique<VulkanTexture>(this, nullptr, desc);
}

std::unique_ptr<RenderAccelerationStructure> VulkanDevice::create_acceleration_structure(
    const AccelerationStructureDescription& desc) {
    return std::make_unique<VulkanAccelerationStructure>(this, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::create_pool(const PoolDescription& desc) {
    return std::make_unique<VulkanPool>(this, desc);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::create_pipeline_layout(const PipelineLayoutDescription& desc) {
    // As with descriptor sets, a refused layout still yields an object, one whose Vulkan handle is
    // null. It builds and owns a set layout for each described set, so no descriptor set has to
    // exist beforehand.
    return std::make_unique<VulkanPipelineLayout>(this, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::create_command_fence() {
    return std::make_unique<VulkanCommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::create_command_semaphore() {
    return std::make_unique<VulkanCommandSemaphore>(this);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::create_framebuffer(const FramebufferDescription& desc) {
    return std::make_unique<VulkanFramebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::create_query_pool(uint32_t queryCount) {
    // Like the other creators, this hands sole ownership to the caller, who must release the
    // object before the device, as Vulkan requires of everything created from it.
    return std::make_unique<VulkanQueryPool>(this, queryCount);
}

}  // namespace rhi
