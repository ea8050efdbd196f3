// On lavapipe: interface, device choice, the capability record and the pipeline cache file.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vulkan_internal.hpp"
#include "vulkan_logic.hpp"
#include "vulkan_test_support.hpp"

using namespace rhi;
using rhi_test::context;

namespace {

// Checks what the interface and its device report, how a device is chosen, how command queues
// share Vulkan queues, and how the pipeline cache file is written and read. Many checks cast the
// interface's objects to the Vulkan classes behind them and compare the reported value with the
// driver's own property. Tests that need a different configuration make their own interface or
// device beside the shared one. Output captures are opened before the call that is expected to
// print, and validation messages are taken from a log shared by the tests.
class VulkanDeviceTest : public rhi_test::VulkanTest {};

}  // namespace

TEST_F(VulkanDeviceTest, InterfaceReportsSpirvAndListsLavapipe) {
    const RenderInterface& ri = *context().renderInterface;
    EXPECT_EQ(ri.get_capabilities().shaderFormat, ShaderFormat::SPIRV);
    ASSERT_FALSE(ri.get_device_names().empty());
    bool found = false;
    // The device's name contains more than this word, so a substring is searched for.
    for (const std::string& name : ri.get_device_names()) found |= name.find("llvmpipe") != std::string::npos;
    EXPECT_TRUE(found);
    const VulkanInterface& vi = static_cast<const VulkanInterface&>(ri);
    EXPECT_STREQ(vi.appInfo.pApplicationName, "rhi");
    EXPECT_STREQ(vi.appInfo.pEngineName, "rhi");
    // Vulkan packs a version as major << 22 | minor << 12 | patch. So 0x400000 is 1.0.0, and the
    // API version has to lie between 0x401000, which is 1.1.0, and 0x402000, which is 1.2.0.
    EXPECT_EQ(vi.appInfo.applicationVersion, 0x400000u);
    EXPECT_EQ(vi.appInfo.engineVersion, 0x400000u);
    EXPECT_GE(vi.appInfo.apiVersion, 0x401000u);
    EXPECT_LE(vi.appInfo.apiVersion, 0x402000u);
}

// A loader that cannot be opened is an ordinary outcome for the factory: it returns null and
// prints one line, which callers have to check for. The code in that line is
// VK_ERROR_INITIALIZATION_FAILED, -3, as 32-bit hexadecimal.
TEST_F(VulkanDeviceTest, FactoryReturnsNullWithoutTheLoader) {
    VulkanInterfaceOptions options;
    options.loaderLibrary = "libvulkan-that-does-not-exist.so.1";
    testing::internal::CaptureStderr();
    std::unique_ptr<RenderInterface> missing = create_vulkan_interface(options);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(output, "volkInitialize failed with error code 0xFFFFFFFD.\n");
}

TEST_F(VulkanDeviceTest, DescriptionAndCapabilitiesAsLavapipeReportsThem) {
    const DeviceDescription& description = device().get_description();
    const DeviceCapabilities& caps = device().get_capabilities();
    // Printed for the test log, so that a failure on another driver can be understood. The casts
    // make the 64-bit arguments match the llx and llu formats.
    printf("Device Name: %s\nDevice Vendor: 0x%X\nDriver Version: 0x%llx\nDedicated memory: %llu\n",
           description.name.c_str(), description.vendor, static_cast<unsigned long long>(description.driverVersion),
           static_cast<unsigned long long>(description.dedicatedVideoMemory));
    printf("geometryShader %d raytracing %d sampleLocations %d descriptorIndexing %d scalarBlockLayout %d "
           "bufferDeviceAddress %d mirrorClamp %d presentWait %d displayTiming %d maxTextureSize %llu "
           "preferHDR %d uma %d gpuUploadHeap %d\n",
           caps.geometryShader, caps.raytracing, caps.sampleLocations, caps.descriptorIndexing,
           caps.scalarBlockLayout, caps.bufferDeviceAddress, caps.samplerMirrorClampToEdge, caps.presentWait,
           caps.displayTiming, static_cast<unsigned long long>(caps.maxTextureSize), caps.preferHDR, caps.uma,
           caps.gpuUploadHeap);
    EXPECT_NE(description.name.find("llvmpipe"), std::string::npos);
    EXPECT_EQ(description.type, DeviceType::CPU);
    EXPECT_EQ(description.vendor, 0x10005u);  // Mesa's vendor id for lavapipe
    EXPECT_FALSE(caps.raytracing);
    EXPECT_FALSE(caps.raytracingStateUpdate);
    EXPECT_FALSE(caps.sampleLocations);
    EXPECT_TRUE(caps.regionResolve);
    EXPECT_FALSE(caps.uma);  // a CPU device is not INTEGRATED
    EXPECT_FALSE(caps.gpuUploadHeap);
    EXPECT_GE(caps.maxTextureSize, 4096u);
    // The threshold is 512 MiB of dedicated memory, and it is exclusive: a device with exactly
    // that much does not prefer HDR.
    EXPECT_EQ(caps.preferHDR, description.dedicatedVideoMemory > 0x20000000ull);

    const VulkanDevice& vd = static_cast<const VulkanDevice&>(device());
    // Vulkan's limits are the source here: a device that can output no geometry vertices counts as
    // having no geometry shader.
    EXPECT_EQ(caps.geometryShader, vd.physicalDeviceProperties.limits.maxGeometryOutputVertices > 0);
    EXPECT_EQ(caps.maxTextureSize, vd.physicalDeviceProperties.limits.maxImageDimension2D);
    EXPECT_EQ(vd.rtPipelineProperties.shaderGroupHandleSize, 0u);  // zero without ray tracing
    // The 16-byte buffer exists exactly when the driver has no null descriptors. A device with
    // them must leave nullBuffer empty.
    EXPECT_EQ(vd.nullBuffer != nullptr, !vd.nullDescriptorSupported);
    if (vd.nullBuffer != nullptr) {
        EXPECT_EQ(static_cast<VulkanBuffer*>(vd.nullBuffer.get())->desc.size, 16u);
    }
}

// The result is a bit mask in which the bit for n samples has the value n. 0x5 is 1 + 4, so one
// and four samples are supported while two and eight are not.
TEST_F(VulkanDeviceTest, SampleCountsOneAndFour) {
    EXPECT_EQ(device().get_sample_counts(PixelFormat::R8G8B8A8_UNORM), 0x5u);
    EXPECT_EQ(device().get_sample_counts(PixelFormat::D32_FLOAT), 0x5u);
    EXPECT_EQ(device().get_sample_counts(PixelFormat::D16_UNORM), 0x5u);
    EXPECT_FALSE(device().stub_operation_a());
    EXPECT_FALSE(device().stub_operation_b());
}

// The name is a preference, not a condition. If no device has it, creation still succeeds and ends
// at the device the fixture uses; a name taken from a device's own description must lead back to
// that device.
TEST_F(VulkanDeviceTest, UnknownPreferredNameFallsBackToTheRanking) {
    std::unique_ptr<RenderDevice> other = context().renderInterface->create_device("no such device");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->get_description().name, device().get_description().name);
    std::unique_ptr<RenderDevice> named = context().renderInterface->create_device(device().get_description().name);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->get_description().name, device().get_description().name);
}

TEST_F(VulkanDeviceTest, QueuesOfOneFamilyShareItsQueues) {
    const VulkanDevice& vd = static_cast<const VulkanDevice&>(device());
    std::unique_ptr<RenderCommandQueue> compute = device().create_command_queue(CommandListType::COMPUTE);
    std::unique_ptr<RenderCommandQueue> copy = device().create_command_queue(CommandListType::COPY);
    auto* direct = static_cast<VulkanCommandQueue*>(&queue());
    auto* computeQueue = static_cast<VulkanCommandQueue*>(compute.get());
    auto* copyQueue = static_cast<VulkanCommandQueue*>(copy.get());
    // Lavapipe has one universal family with one queue: every command queue uses it.
    EXPECT_EQ(vd.queueFamilyIndices[0], 0u);
    EXPECT_EQ(computeQueue->familyIndex, direct->familyIndex);
    EXPECT_EQ(copyQueue->familyIndex, direct->familyIndex);
    // With a single Vulkan queue, the direct, compute and copy queues are all registered on it,
    // which makes three. A further command queue left alive on this device would raise the number.
    if (vd.queues[0].size() == 1) {
        EXPECT_EQ(computeQueue->queue, direct->queue);
        EXPECT_EQ(direct->queue->virtualQueues.size(), 3u);
    }
    // Destroying a command queue has to remove its entry from the shared queue. After this line
    // computeQueue is just a key for the lookup and must not be dereferenced.
    compute.reset();
    EXPECT_EQ(direct->queue->virtualQueues.count(computeQueue), 0u);
}

TEST_F(VulkanDeviceTest, RayTracingReportsItselfUnsupported) {
    if (device().get_capabilities().raytracing) GTEST_SKIP() << "this device has ray tracing";
    BottomLevelASBuildInfo blas;
    BottomLevelASMesh mesh;
    // A mesh with vertices would give a supporting device something to fill in, so a meshCount
    // still at 0 shows that the call gave up early.
    mesh.vertexCount = 3;
    testing::internal::CaptureStderr();
    device().set_bottom_level_build_info(blas, &mesh, 1, false, true);
    RaytracingPipelineDescription rtDesc;
    std::unique_ptr<RenderPipeline> pipeline = device().create_raytracing_pipeline(rtDesc, nullptr);
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_NE(output.find("ray tracing is not supported by this device"), std::string::npos);
    EXPECT_EQ(blas.meshCount, 0u);
    // Creation hands back an object even when it fails, so a null check on the pointer does not
    // reveal the failure. It shows in the null Vulkan handle, and looking up a program by name
    // then gives 0.
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(static_cast<VulkanPipeline*>(pipeline.get())->vk, VK_NULL_HANDLE);
    EXPECT_EQ(pipeline->get_program("anything"), 0u);
}

// Provokes one validation error on purpose. This guards the other tests, because an empty log
// means nothing if the layer is not running.
TEST_F(VulkanDeviceTest, ValidationLayersAreActiveAndReportErrors) {
    const VulkanInterface& vi = static_cast<const VulkanInterface&>(*context().renderInterface);
    EXPECT_NE(vi.messenger, VK_NULL_HANDLE);
    // A zero-sized buffer breaks VUID-VkBufferCreateInfo-size-00912: the layer must say so.
    testing::internal::CaptureStderr();
    auto invalid = device().create_buffer(BufferDescription::DefaultBuffer(0));
    invalid.reset();
    // The captured text is dropped to keep the expected error out of the test output; the check
    // reads the log instead.
    testing::internal::GetCapturedStderr();
    const std::vector<std::string> errors = rhi_test::validation_log().take();
    ASSERT_FALSE(errors.empty()) << "the validation layer reported nothing";
    EXPECT_NE(errors.front().find("size"), std::string::npos) << errors.front();
}

// The layer checks the interface's own set-up too: an instance and its messenger made as the
// layer asks, it reports nothing (its messages before the messenger exists go to standard output).
TEST_F(VulkanDeviceTest, AValidatedInterfaceIsMadeWithoutAReport) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::unique_ptr<RenderInterface> validated = create_vulkan_interface(rhi_test::validation_options());
    // Destroyed while both captures are still open, so a complaint about the teardown is caught as
    // well.
    validated.reset();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Validation Error"), std::string::npos) << out;
    EXPECT_EQ(err.find("VALIDATION"), std::string::npos) << err;
    EXPECT_TRUE(rhi_test::validation_log().take().empty());
}

namespace {

// A compute pipeline over the fill shader, on the given device; true when its handle was made.
bool make_compute_pipeline(RenderDevice& device) {
    auto shader = device.create_shader(fill_buffer_spirv, fill_buffer_spirv_size, "main", ShaderFormat::SPIRV);
    // The program is local, so its pipeline is destroyed on return, before the caller lets go of
    // the device.
    const test::ComputeProgram program = test::make_compute_program(
        device, *shader, {{DescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER, 1, 0, nullptr}}, 16);
    return static_cast<VulkanPipeline*>(program.pipeline.get())->vk != VK_NULL_HANDLE;
}

// A file that cannot be opened gives an empty vector, so a cache that was not saved fails the
// header check instead of stopping the test here.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The files beside `path` whose names begin with its own and a dot (a write's temporary file).
int leftovers(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + ".";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
        // Searching backwards from position 0 can match only at the start of the name. The cache
        // file itself is not counted, because its name lacks the dot.
        count += entry.path().filename().string().rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

}  // namespace

// Each round makes a device, compiles a pipeline, destroys the device and checks the file that
// this leaves behind. The damaged round must behave like the other: the bad content neither stops
// the pipeline nor survives the save.
TEST_F(VulkanDeviceTest, APipelineCacheFileIsSavedAtDestructionAndADamagedOneIsIgnored) {
    // The process id keeps test runs that share the temporary directory from using one another's
    // file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zento64-pipeline-cache-" + std::to_string(getpid()));
    std::filesystem::remove(path);
    // The options hold a bare character pointer into this string, so it has to stay alive and
    // unchanged while they are used.
    const std::string path_text = path.string();
    VulkanInterfaceOptions options = rhi_test::validation_options();
    options.pipelineCacheFile = path_text.c_str();
    std::unique_ptr<RenderInterface> cached = create_vulkan_interface(options);
    ASSERT_NE(cached, nullptr);

    const VkPhysicalDeviceProperties& properties = static_cast<const VulkanDevice&>(device()).physicalDeviceProperties;
    // Reads the file afresh on every call and compares its header with the vendor, device and
    // cache UUID of the fixture's device, the values that decide whether a driver can use the
    // data.
    auto saved_for_this_device = [&] {
        const std::vector<uint8_t> data = file_bytes(path);
        return pipeline_cache_data_matches(data.data(), data.size(), properties.vendorID, properties.deviceID,
                                           properties.pipelineCacheUUID);
    };
    for (const char* damage : {"", "a damaged cache file, with no header"}) {
        if (*damage != '\0') {
            // Overwrites the file saved by the round before. The temporary stream closes at the
            // end of the statement, so the text is on disk before the next device is created.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << damage;
        }
        std::unique_ptr<RenderDevice> device = cached->create_device("");
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(make_compute_pipeline(*device)) << damage;
        // The file is written during destruction, so the checks must follow this line.
        device.reset();
        EXPECT_TRUE(saved_for_this_device()) << damage;
        EXPECT_EQ(leftovers(path), 0) << damage;
    }
    std::filesystem::remove(path);
}
