// The swap chain, on the window system's surface of the window (vulkan_window_*.cpp).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vulkan_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

// Prepares the surface and picks the settings, but creates no VkSwapchainKHR: vk and the textures
// come from the first successful resize(). Each step that fails returns early, before the object
// is added to the queue's swapChains, and resize() refuses to run for an object that isn't in that
// set. A failed constructor therefore shows as a swap chain that stays empty.
VulkanSwapChain::VulkanSwapChain(VulkanCommandQueue* queue, const SwapChainDescription& swapChainDesc)
    : desc(swapChainDesc), commandQueue(queue) {
    VulkanDevice* device = commandQueue->device;
    VkInstance instance = device->renderInterface->instance;

    // 1. Surface of the window.
    VkResult result = create_window_surface(instance, desc.window, surface);
    if (result != VK_SUCCESS) {
        surface = VK_NULL_HANDLE;
        return;
    }

    // 2. Presentation support of the queue's family.
    VkBool32 presentSupported = VK_FALSE;
    // Presentation is a property of the queue family and surface together, so it can be asked only
    // once the surface exists.
    result = vkGetPhysicalDeviceSurfaceSupportKHR(device->physicalDevice, commandQueue->familyIndex, surface,
                                                  &presentSupported);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkGetPhysicalDeviceSurfaceSupportKHR", result);
        return;
    }
    if (!presentSupported) {
        fprintf(stderr, "Command queue does not support present.\n");
        return;
    }

    // 3. Composite alpha.
    VkSurfaceCapabilitiesKHR surfaceCapabilities = {};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &surfaceCapabilities);
    // Opaque is preferred, so the window's alpha has no effect on screen. Inherit leaves the
    // blending to the window system and is taken only when opaque is missing.
    if (surfaceCapabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR) {
        pickedAlphaFlag = VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR;
    } else if (surfaceCapabilities.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR) {
        pickedAlphaFlag = VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    } else {
        fprintf(stderr, "No known supported alpha compositing mode\n");
        return;
    }

    // 4. Texture count.
    desc.textureCount = clamp_swap_chain_texture_count(desc.textureCount, surfaceCapabilities.minImageCount,
                                                       surfaceCapabilities.maxImageCount);

    // 5. Formats and present modes.
    uint32_t formatCount = 0;
    // Asked twice, first for the count and then for the data; the present modes below follow the
    // same pattern.
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(formatCount);
    vkGetPhysicalDeviceSurfaceFormatsKHR(device->physicalDevice, surface, &formatCount, formats.data());
    uint32_t modeCount = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, nullptr);
    std::vector<VkPresentModeKHR> modes(modeCount);
    vkGetPhysicalDeviceSurfacePresentModesKHR(device->physicalDevice, surface, &modeCount, modes.data());
    // The flags are remembered because set_vsync_enabled() may be called at any later time and
    // must not pick a mode the surface lacks.
    for (VkPresentModeKHR mode : modes) {
        if (mode == VK_PRESENT_MODE_IMMEDIATE_KHR) immediatePresentModeSupported = true;
        if (mode == VK_PRESENT_MODE_MAILBOX_KHR) mailboxPresentModeSupported = true;
    }

    // 6. Surface format.
    const VkFormat wanted = to_vk_format(desc.format);
    bool found = false;
    // The first entry with the wanted pixel format wins, and its colour space is taken along with
    // it, because Vulkan accepts only the pairs that the surface lists.
    for (const VkSurfaceFormatKHR& format : formats) {
        if (format.format == wanted) {
            pickedSurfaceFormat = format;
            found = true;
            break;
        }
    }
    if (!found) {
        fprintf(stderr, "No compatible surface formats were found.\n");
        return;
    }

    // 7. FIFO, and registration with the queue.
    requiredPresentMode = VK_PRESENT_MODE_FIFO_KHR;
    commandQueue->swapChains.insert(this);
}

// The order matters: views first, then the swap chain that owns their images, then the surface,
// which Vulkan requires to outlive its swap chains. The queue and device are used throughout, so
// they must still exist.
VulkanSwapChain::~VulkanSwapChain() {
    VulkanDevice* device = commandQueue->device;
    for (auto& texture : textures) texture->release_default_view();
    textures.clear();
    if (vk != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->vk, vk, nullptr);
    if (surface != VK_NULL_HANDLE) vkDestroySurfaceKHR(device->renderInterface->instance, surface, nullptr);
    commandQueue->swapChains.erase(this);
}

void VulkanSwapChain::get_window_size(uint32_t& dstWidth, uint32_t& dstHeight) const {
    window_client_size(desc.window, dstWidth, dstHeight);
}

// Drops the Vulkan objects but keeps the texture objects, which a later resize() fills again. With
// vk null, is_empty() is true, so acquiring and presenting return false.
void VulkanSwapChain::release_swap_chain() {
    for (auto& texture : textures) texture->release_default_view();
    if (vk != VK_NULL_HANDLE) {
        vkDestroySwapchainKHR(commandQueue->device->vk, vk, nullptr);
        vk = VK_NULL_HANDLE;
    }
}

// Builds the swap chain for the first time and rebuilds it after a change of size or present mode.
// False means that no new one is ready, for example while the window is minimised and its client
// area is 0 by 0.
bool VulkanSwapChain::resize() {
    VulkanDevice* device = commandQueue->device;
    if (surface == VK_NULL_HANDLE || !commandQueue->swapChains.count(this)) return false;

    // 1. Client size.
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    get_window_size(clientWidth, clientHeight);
    if (clientWidth == 0 || clientHeight == 0) return false;

    // 2. Idle queue.
    if (device->is_device_lost()) return false;
    {
        // Vulkan requires calls on one queue to be serialised, and present() takes the same mutex.
        // The wait is needed because submitted work may still use the old images and the views
        // destroyed next.
        std::lock_guard<std::mutex> lock(*commandQueue->queue->mutex);
        if (VkResult result = vkQueueWaitIdle(commandQueue->queue->vk); result != VK_SUCCESS) {
            if (result == VK_ERROR_DEVICE_LOST) device->note_failure("vkQueueWaitIdle", result);
            return false;
        }
    }

    // 3. The old images' views.
    for (auto& texture : textures) texture->release_default_view();

    // 4. Extent.
    VkSurfaceCapabilitiesKHR surfaceCapabilities = {};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(device->physicalDevice, surface, &surfaceCapabilities) != VK_SUCCESS) {
        return false;
    }
    // This value is Vulkan's way of saying that the surface takes its size from the swap chain.
    // The client size is then used within the surface's limits: a width of 5000 with a maximum of
    // 4096 gives 4096. Otherwise the surface dictates the extent.
    if (surfaceCapabilities.currentExtent.width == 0xFFFFFFFFu) {
        width = std::clamp(clientWidth, surfaceCapabilities.minImageExtent.width,
                           surfaceCapabilities.maxImageExtent.width);
        height = std::clamp(clientHeight, surfaceCapabilities.minImageExtent.height,
                            surfaceCapabilities.maxImageExtent.height);
    } else {
        width = surfaceCapabilities.currentExtent.width;
        height = surfaceCapabilities.currentExtent.height;
    }
    if (width == 0 || height == 0) return false;

    // 5. Create record.
    createInfo = {VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR};
    createInfo.surface = surface;
    createInfo.minImageCount = swap_chain_min_image_count(desc.textureCount, surfaceCapabilities.minImageCount,
                                                          surfaceCapabilities.maxImageCount);
    createInfo.imageFormat = pickedSurfaceFormat.format;
    createInfo.imageColorSpace = pickedSurfaceFormat.colorSpace;
    createInfo.imageExtent = {width, height};
    createInfo.imageArrayLayers = 1;
    createInfo.imageUsage = VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT |
                            VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    // Readback of presented frames (screenshots) copies from the images.
    if (surfaceCapabilities.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) {
        createInfo.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    }
    createInfo.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // Identity leaves any rotation of the display to the presentation engine. Without support for
    // it, the surface's current transform is passed on.
    createInfo.preTransform = (surfaceCapabilities.supportedTransforms & VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR)
                                  ? VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR
                                  : surfaceCapabilities.currentTransform;
    createInfo.compositeAlpha = pickedAlphaFlag;
    createInfo.presentMode = requiredPresentMode;
    createInfo.clipped = VK_TRUE;
    // Naming the old swap chain lets the driver reuse its resources. On the first call vk is null
    // and this has no effect.
    createInfo.oldSwapchain = vk;

    // 6. The new swap chain replaces the old one.
    VkSwapchainKHR newSwapChain = VK_NULL_HANDLE;
    VkResult result = vkCreateSwapchainKHR(device->vk, &createInfo, nullptr, &newSwapChain);
    // Destroyed whether or not the creation succeeded, since passing it as oldSwapchain retires it
    // in both cases and no more images can be acquired from it.
    if (vk != VK_NULL_HANDLE) vkDestroySwapchainKHR(device->vk, vk, nullptr);
    createInfo.oldSwapchain = VK_NULL_HANDLE;
    vk = VK_NULL_HANDLE;
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateSwapchainKHR", result);
        return false;
    }
    vk = newSwapChain;

    // 7. Present mode and ids.
    createdPresentMode = requiredPresentMode;
    // Present ids belong to one VkSwapchainKHR, so counting starts again with the new one.
    // Otherwise wait() could ask for an id that was never presented to it.
    currentPresentId = 0;

    // 8-9. Images.
    uint32_t imageCount = 0;
    result = vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, nullptr);
    // The driver may create more images than the minimum, and only fewer is an error.
    if (result != VK_SUCCESS || imageCount < createInfo.minImageCount) {
        release_swap_chain();
        fprintf(stderr, "Image count differs from the texture count.\n");
        return false;
    }
    // The real count replaces the requested one: if 2 were asked for and the driver made 3,
    // textureCount becomes 3, and the next resize() starts from 3.
    desc.textureCount = imageCount;
    std::vector<VkImage> images(imageCount);
    result = vkGetSwapchainImagesKHR(device->vk, vk, &imageCount, images.data());
    if (result != VK_SUCCESS) {
        release_swap_chain();
        print_vulkan_failure("vkGetSwapchainImagesKHR", result);
        return false;
    }

    // 10. One texture per image, not owning it.
    textures.resize(imageCount);
    for (uint32_t i = 0; i < imageCount; i++) {
        // Existing objects are refilled, not replaced, so a pointer from get_texture() stays valid
        // across a resize as long as its index still exists.
        if (textures[i] == nullptr) textures[i] = std::make_unique<VulkanTexture>();
        VulkanTexture& texture = *textures[i];
        texture.device = device;
        texture.pool = nullptr;
        texture.ownership = false;
        texture.vk = images[i];
        texture.imageFormat = pickedSurfaceFormat.format;
        texture.desc = TextureDescription::ColorTarget(width, height, desc.format);
        // One mip level and one layer, both starting at 0.
        texture.fullRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        // The images are new, so layout and stages recorded for the previous ones must not carry
        // over into the next barrier.
        texture.textureLayout = TextureLayout::UNDEFINED;
        texture.barrierStages = 0;
        texture.create_default_view();
    }
    return true;
}

// Also true when only the present mode has changed, because a mode is fixed at creation and a new
// one needs a new swap chain.
bool VulkanSwapChain::needs_resize() const {
    if (vk == VK_NULL_HANDLE) return true;
    uint32_t clientWidth = 0;
    uint32_t clientHeight = 0;
    get_window_size(clientWidth, clientHeight);
    return clientWidth != width || clientHeight != height || createdPresentMode != requiredPresentMode;
}

// Only records the wish. needs_resize() then reports true until resize() creates a swap chain with
// that mode. Without support for immediate presentation, turning vsync off still gives FIFO.
void VulkanSwapChain::set_vsync_enabled(bool vsyncEnabled) {
    requiredPresentMode = (vsyncEnabled || !immediatePresentModeSupported) ? VK_PRESENT_MODE_FIFO_KHR
                                                                            : VK_PRESENT_MODE_IMMEDIATE_KHR;
}

// Tells the mode of the swap chain last created, so a change made by set_vsync_enabled() shows
// only after resize(). Mailbox counts as vsync because it doesn't tear either.
bool VulkanSwapChain::is_vsync_enabled() const {
    return createdPresentMode == VK_PRESENT_MODE_FIFO_KHR || createdPresentMode == VK_PRESENT_MODE_MAILBOX_KHR;
}

// An index out of range gives null, as does every index before the first successful resize().
RenderTexture* VulkanSwapChain::get_texture(uint32_t textureIndex) {
    return textureIndex < textures.size() ? textures[textureIndex].get() : nullptr;
}

bool VulkanSwapChain::is_empty() const { return vk == VK_NULL_HANDLE || width == 0 || height == 0; }

// Blocks without a time limit until an image is available. False covers an empty swap chain, a
// lost device and an outdated surface; textureIndex must not be used then.
bool VulkanSwapChain::acquire_texture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) {
    if (is_empty() || commandQueue->device->is_device_lost()) return false;
    VulkanCommandSemaphore* semaphore = static_cast<VulkanCommandSemaphore*>(signalSemaphore);
    VkResult result = vkAcquireNextImageKHR(commandQueue->device->vk, vk, UINT64_MAX,
                                            semaphore != nullptr ? semaphore->vk : VK_NULL_HANDLE, VK_NULL_HANDLE,
                                            textureIndex);
    if (result == VK_ERROR_DEVICE_LOST) commandQueue->device->note_failure("vkAcquireNextImageKHR", result);
    // A suboptimal result still hands over the image and signals the semaphore, so it has to be
    // treated as acquired.
    const bool acquired = result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
    // The image is free once the acquire semaphore signals, and submissions wait for it at the
    // colour-attachment output stage: the image's next barrier (its first transition after an
    // acquire or a resize) starts its first scope at that stage rather than at top-of-pipe.
    if (acquired && *textureIndex < textures.size()) {
        textures[*textureIndex]->barrierStages |= BarrierStage::GRAPHICS;
    }
    return acquired;
}

bool VulkanSwapChain::present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                              uint32_t waitSemaphoreCount) {
    if (is_empty() || commandQueue->device->is_device_lost()) return false;
    thread_local platform::ThreadScratch<std::vector<VkSemaphore>> t_waitHandles;
    std::vector<VkSemaphore>& waitHandles = t_waitHandles.get();
    // The vector is kept per thread to avoid an allocation on each present, so it still holds the
    // handles of the previous call.
    waitHandles.clear();
    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        VulkanCommandSemaphore* semaphore = static_cast<VulkanCommandSemaphore*>(waitSemaphores[i]);
        // The exchange reads the flag and clears it in one step, so a lost signal skips exactly
        // one wait. Nothing would ever signal this semaphore, and waiting on it would stall the
        // present.
        if (semaphore->signalLost.exchange(false)) {
            fprintf(stderr, "Skipping a wait on a semaphore whose signalling submission failed.\n");
            continue;
        }
        waitHandles.push_back(semaphore->vk);
    }
    VkPresentInfoKHR info = {VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = static_cast<uint32_t>(waitHandles.size());
    info.pWaitSemaphores = waitHandles.empty() ? nullptr : waitHandles.data();
    info.swapchainCount = 1;
    info.pSwapchains = &vk;
    info.pImageIndices = &textureIndex;
    VkPresentIdKHR presentId = {VK_STRUCTURE_TYPE_PRESENT_ID_KHR};
    if (desc.presentWait) {
        // Raised before use, so the first id after a resize is 1; Vulkan reads an id of 0 as no
        // id. wait() later uses the same counter.
        currentPresentId++;
        presentId.swapchainCount = 1;
        presentId.pPresentIds = &currentPresentId;
        info.pNext = &presentId;
    }
    // Starts as lost so that skipping the call below, when the device was lost after the check at
    // the top, is handled as a lost device and returns false.
    VkResult result = VK_ERROR_DEVICE_LOST;
    {
        // Under the queue's lock, so that no present follows the seam's loss.
        std::lock_guard<std::mutex> lock(*commandQueue->queue->mutex);
        if (!commandQueue->device->is_device_lost()) result = vkQueuePresentKHR(commandQueue->queue->vk, &info);
    }
    if (result == VK_ERROR_DEVICE_LOST) commandQueue->device->note_failure("vkQueuePresentKHR", result);
    return result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR;
}

// Limits how far the CPU runs ahead of the screen. With a latency of 2 and a last id of 5, it
// waits for id 5 - (2 - 1) = 4, leaving one frame pending. The early return keeps the subtraction
// from going below 1, and it also covers presentWait being off, where the id stays 0. The timeout
// is 100 ms, and its result is ignored, so a slow frame delays the caller but doesn't stop it.
void VulkanSwapChain::wait() {
    if (desc.maxFrameLatency == 0 || currentPresentId < desc.maxFrameLatency || vkWaitForPresentKHR == nullptr) return;
    vkWaitForPresentKHR(commandQueue->device->vk, vk, currentPresentId - (desc.maxFrameLatency - 1), 100000000ull);
}

// Zero means unknown: no swap chain, no display timing support or a failed query.
uint32_t VulkanSwapChain::get_refresh_rate() const {
    if (is_empty() || !commandQueue->device->capabilities.displayTiming) return 0;
    VkRefreshCycleDurationGOOGLE duration = {};
    VkResult result = vkGetRefreshCycleDurationGOOGLE(commandQueue->device->vk, vk, &duration);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkGetRefreshCycleDurationGOOGLE", result);
        return 0;
    }
    return refresh_rate_from_duration(duration.refreshDuration);
}

// The result is never null, even if the constructor gave up early. Callers find out through
// resize() returning false or is_empty() staying true.
std::unique_ptr<RenderSwapChain> VulkanCommandQueue::create_swap_chain(const SwapChainDescription& desc) {
    return std::make_unique<VulkanSwapChain>(this, desc);
}

}  // namespace rhi
