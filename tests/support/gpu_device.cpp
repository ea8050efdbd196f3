/*
 * Gives tests their validated GPU devices and the helpers to record, submit and build compute work
 * on them. A back end's factory ties its interface to the log inside the same GpuDevice, so
 * validation messages from any thread gather there until a test takes them. Devices are either
 * made for one caller or kept in a process-wide map under the back end's name. The driver must be
 * selected before the first interface is created, and the map cleared once the tests are done.
 */
#include "support/gpu_device.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "support/gpu_device_vulkan.hpp"
#include "support/software_driver.hpp"

namespace test {

void GpuValidationLog::add(const std::string& message) {
    std::lock_guard lock(mutex_);
    failures_.push_back(message);
}

// Swapping empties the log under the lock, so a message is handed out once and one arriving later
// waits for the next call.
std::vector<std::string> GpuValidationLog::take() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.swap(failures_);
    return out;
}

namespace {

// A warning fails the test as an error does.
void on_vulkan_message(rhi::VulkanMessageSeverity severity, const char* message, void* user) {
    // Other severities are dropped here and reach neither stderr nor the log.
    if (severity != rhi::VulkanMessageSeverity::ERROR && severity != rhi::VulkanMessageSeverity::WARNING) return;
    std::fprintf(stderr, "VALIDATION %s: %s\n", severity == rhi::VulkanMessageSeverity::ERROR ? "ERROR" : "WARNING",
                 message);
    // The cast holds because vulkan_validation_options stores a GpuValidationLog pointer as the
    // user data; the two must change together.
    static_cast<GpuValidationLog*>(user)->add(message);
}

std::unique_ptr<rhi::RenderInterface> create_validated_vulkan(GpuValidationLog& log) {
    return rhi::create_vulkan_interface(vulkan_validation_options(log));
}

// Owns the shared devices, keyed by back end name. An entry whose device is null records a start
// that failed, so users must check the device and not just the entry.
std::map<std::string, std::unique_ptr<GpuDevice>>& shared_devices() {
    static std::map<std::string, std::unique_ptr<GpuDevice>> devices;
    return devices;
}

}  // namespace

rhi::VulkanInterfaceOptions vulkan_validation_options(GpuValidationLog& log) {
    rhi::VulkanInterfaceOptions options;
    options.validation = true;
    options.synchronizationValidation = true;
    options.messageCallback = on_vulkan_message;
    options.messageUserData = &log;
    options.pipelineCacheFile = std::getenv("ZENTO_PIPELINE_CACHE");
    return options;
}

// The name also keys the shared device map, so two entries must not have the same one.
const std::vector<GpuBackend>& gpu_backends() {
    static const std::vector<GpuBackend> backends = {{"Vulkan", rhi::ShaderFormat::SPIRV, create_validated_vulkan}};
    return backends;
}

void select_software_vulkan_driver(SoftwareDriverWork work) {
    tune_software_driver(work);
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    // Either variable, when set, keeps the caller's choice of driver. If the lavapipe manifest
    // cannot be read, the environment stays as it is and the Vulkan loader searches as usual.
    if (std::getenv("VK_ICD_FILENAMES") == nullptr && std::getenv("VK_DRIVER_FILES") == nullptr &&
        access(lavapipe, R_OK) == 0) {
        setenv("VK_ICD_FILENAMES", lavapipe, 1);
    }
}

// Blocks the calling thread until the GPU has finished, so there is one submission in flight on
// this fence at a time.
void GpuDevice::submit_and_wait() {
    list->end();
    const rhi::RenderCommandList* lists[] = {list.get()};
    queue->execute_command_lists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    queue->wait_for_command_fence(fence.get());
}

namespace {

// Never returns null: a failed step leaves the later members null, and callers test device to
// learn the outcome. The log lives in the heap object, so the address given to the interface stays
// good when the unique_ptr moves.
std::unique_ptr<GpuDevice> device_of(const GpuBackend& backend) {
    auto gpu = std::make_unique<GpuDevice>();
    gpu->renderInterface = backend.create(gpu->log);
    if (gpu->renderInterface != nullptr) gpu->device = gpu->renderInterface->create_device("");
    if (gpu->device != nullptr) {
        gpu->queue = gpu->device->create_command_queue(rhi::CommandListType::DIRECT);
        gpu->list = gpu->queue->create_command_list();
        gpu->fence = gpu->device->create_command_fence();
    }
    return gpu;
}

}  // namespace

std::unique_ptr<GpuDevice> make_gpu_device(const GpuBackend& backend) {
    std::unique_ptr<GpuDevice> gpu = device_of(backend);
    // On failure the partly filled object is destroyed here, and its log with it.
    return gpu->device != nullptr ? std::move(gpu) : nullptr;
}

GpuDevice* shared_gpu_device(const GpuBackend& backend) {
    auto& devices = shared_devices();
    auto found = devices.find(backend.name);
    // A back end that failed once gives null again without another attempt.
    if (found != devices.end()) return found->second->device != nullptr ? found->second.get() : nullptr;
    std::unique_ptr<GpuDevice> gpu = device_of(backend);
    // Taken before the move below empties gpu; the object itself does not move, so the pointer
    // stays valid until the map is cleared.
    GpuDevice* out = gpu->device != nullptr ? gpu.get() : nullptr;
    devices.emplace(backend.name, std::move(gpu));
    return out;
}

void record_rgba8_upload(rhi::RenderCommandList& list, rhi::RenderTexture& texture, rhi::RenderBuffer& upload,
                         uint32_t width, uint32_t height) {
    rhi::TextureBarrier to_dest = {&texture, rhi::TextureLayout::COPY_DEST};
    list.barriers(rhi::BarrierStage::COPY, nullptr, 0, &to_dest, 1);
    // The final width is the row length in texels: at width 100 a row takes 400 bytes, with no
    // padding between rows.
    list.copy_texture_region(rhi::TextureCopyLocation::Subresource(&texture),
                             rhi::TextureCopyLocation::PlacedFootprint(&upload, rhi::PixelFormat::R8G8B8A8_UNORM, width,
                                                                       height, 1, width));
}

ComputeProgram make_compute_program(rhi::RenderDevice& device, const rhi::RenderShader& shader,
                                    std::vector<rhi::DescriptorRange> ranges, uint32_t push_bytes) {
    ComputeProgram program;
    // The ranges move into the program before their address is taken. Returning the program moves
    // the vector at most, which keeps its buffer, so the pointer in set_desc still holds.
    program.ranges = std::move(ranges);
    program.set_desc.descriptorRanges = program.ranges.data();
    program.set_desc.descriptorRangesCount = static_cast<uint32_t>(program.ranges.size());
    rhi::PushConstantRange push;
    push.size = push_bytes;
    push.stageFlags = rhi::ShaderStage::COMPUTE;
    rhi::PipelineLayoutDescription layout_desc;
    layout_desc.pushConstantRanges = &push;
    layout_desc.pushConstantRangesCount = 1;
    layout_desc.descriptorSetDescs = &program.set_desc;
    layout_desc.descriptorSetDescsCount = 1;
    program.layout = device.create_pipeline_layout(layout_desc);
    rhi::ComputePipelineDescription pipeline_desc;
    pipeline_desc.pipelineLayout = program.layout.get();
    pipeline_desc.computeShader = &shader;
    program.pipeline = device.create_compute_pipeline(pipeline_desc);
    return program;
}

// Each device's members go in reverse order: fence, list, queue, device, interface.
void release_shared_gpu_devices() { shared_devices().clear(); }

}  // namespace test
