// Command queues, command lists, fences, semaphores and barriers.
#include <algorithm>
#include <cstdio>

#include "rhi/render_format.hpp"
#include "vulkan_internal.hpp"
#include "platform/thread_scratch.hpp"

namespace rhi {

// ---------------------------------------------------------------------------------------------
// Fences and semaphores

VulkanCommandFence::VulkanCommandFence(VulkanDevice* owner) : device(owner) {
    // The info carries no VK_FENCE_CREATE_SIGNALED_BIT, so the fence starts unsignalled. A
    // wait_for_command_fence call with no submission behind it would therefore block, because the
    // wait has no timeout.
    VkFenceCreateInfo info = {VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    VkResult result = vkCreateFence(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateFence", result);
        // A failed create leaves the handle with no usable value. Forcing it to VK_NULL_HANDLE is
        // what lets the destructor tell that there is nothing to destroy.
        vk = VK_NULL_HANDLE;
    }
}

// The fence must no longer be in use by a pending submission when it is destroyed, so the owner
// waits for the work first.
VulkanCommandFence::~VulkanCommandFence() {
    if (vk != VK_NULL_HANDLE) vkDestroyFence(device->vk, vk, nullptr);
}

// Creates a binary semaphore, which is what Vulkan gives when no type is chained to the info. Each
// signal is therefore consumed by one wait, and execute_command_lists treats its signalLost mark
// the same way: the wait that meets the mark also clears it.
VulkanCommandSemaphore::VulkanCommandSemaphore(VulkanDevice* owner) : device(owner) {
    VkSemaphoreCreateInfo info = {VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    VkResult result = vkCreateSemaphore(device->vk, &info, nullptr, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateSemaphore", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandSemaphore::~VulkanCommandSemaphore() {
    if (vk != VK_NULL_HANDLE) vkDestroySemaphore(device->vk, vk, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Command queue

VulkanCommandQueue::VulkanCommandQueue(VulkanDevice* owner, CommandListType listType)
    : device(owner), type(listType) {
    // Index 0 of queueFamilyIndices serves every list type other than COMPUTE and COPY, because it
    // is the default case. Two types may lead to the same family index, in which case they share
    // the queues of that family.
    switch (type) {
        case CommandListType::COMPUTE: familyIndex = device->queueFamilyIndices[1]; break;
        case CommandListType::COPY: familyIndex = device->queueFamilyIndices[2]; break;
        default: familyIndex = device->queueFamilyIndices[0]; break;
    }
    std::vector<VulkanQueue>& familyQueues = device->queues[familyIndex];
    // With no queue to pick, the constructor leaves before queue is assigned. The destructor and
    // execute_command_lists both test queue for null, so such an object can still be used: its
    // submissions take the failure path and mark their fence and semaphores.
    if (familyQueues.empty()) {
        fprintf(stderr, "No queue was created for queue family %u.\n", familyIndex);
        return;
    }
    // Spreads the command queues over the family's Vulkan queues by taking the one with the fewest
    // users. The comparison is strict, so the lowest index wins a tie: with 2, 1 and 1 users,
    // index 1 is chosen, and index 2 would be next.
    uint32_t leastUsed = 0;
    for (uint32_t i = 1; i < familyQueues.size(); i++) {
        if (familyQueues[i].virtualQueues.size() < familyQueues[leastUsed].virtualQueues.size()) leastUsed = i;
    }
    queueIndex = leastUsed;
    // This points into the device's vector, so that vector must not grow or be moved while a
    // VulkanCommandQueue exists. Several command queues may point at the same element.
    queue = &familyQueues[leastUsed];
    // The mutex belongs to the Vulkan queue and not to this object, since vkQueueSubmit needs
    // external synchronization per VkQueue. The first user creates it and later users share it.
    if (queue->mutex == nullptr) queue->mutex = std::make_unique<std::mutex>();
    queue->virtualQueues.insert(this);
}

// Leaving the set lowers the user count that later constructors compare, so the freed queue
// becomes a candidate again.
VulkanCommandQueue::~VulkanCommandQueue() {
    if (queue != nullptr) queue->virtualQueues.erase(this);
}

std::unique_ptr<RenderCommandList> VulkanCommandQueue::create_command_list() {
    // The list keeps a raw pointer to this queue and reaches the device through it, even in its
    // destructor. The queue must outlive the lists it creates.
    return std::make_unique<VulkanCommandList>(this);
}

// Gathers the Vulkan handles, then makes one vkQueueSubmit under the lock of the shared queue.
// Whatever goes wrong is recorded on the fence and the signal semaphores, so that later waits on
// them return or are dropped. The call returns no error; the caller sees a failure only through
// the device's state and those marks.
void VulkanCommandQueue::execute_command_lists(const RenderCommandList* const* commandLists, uint32_t commandListCount,
                                               RenderCommandSemaphore* const* waitSemaphores,
                                               uint32_t waitSemaphoreCount,
                                               RenderCommandSemaphore* const* signalSemaphores,
                                               uint32_t signalSemaphoreCount, RenderCommandFence* signalFence) {
    // The scratch vectors belong to the thread, so threads that submit at the same time do not
    // share them, and their capacity can be reused from call to call.
    thread_local platform::ThreadScratch<std::vector<VkSemaphore>> t_waitHandles;
    std::vector<VkSemaphore>& waitHandles = t_waitHandles.get();
    thread_local platform::ThreadScratch<std::vector<VkPipelineStageFlags>> t_waitStages;
    std::vector<VkPipelineStageFlags>& waitStages = t_waitStages.get();
    thread_local platform::ThreadScratch<std::vector<VkSemaphore>> t_signalHandles;
    std::vector<VkSemaphore>& signalHandles = t_signalHandles.get();
    thread_local platform::ThreadScratch<std::vector<VkCommandBuffer>> t_commandBuffers;
    std::vector<VkCommandBuffer>& commandBuffers = t_commandBuffers.get();
    // Entries from an earlier call on this thread can still be in the vectors; without the clears,
    // old semaphores and command buffers would be submitted again.
    waitHandles.clear();
    waitStages.clear();
    signalHandles.clear();
    commandBuffers.clear();

    // The fence is optional. A null pointer stays null through the cast, and the later uses test
    // for it.
    VulkanCommandFence* fence = static_cast<VulkanCommandFence*>(signalFence);
    // Nothing will signal the fence or the semaphores: they are marked so that no wait blocks forever.
    const auto markUnsignalled = [&] {
        if (fence != nullptr) fence->submitFailed.store(true);
        for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
            static_cast<VulkanCommandSemaphore*>(signalSemaphores[i])->signalLost.store(true);
        }
    };
    // A lost device runs nothing more: nothing is submitted, and nothing is said again.
    if (device->is_device_lost()) {
        // The waits count as consumed even though nothing is submitted, so their marks are
        // cleared. This comes before markUnsignalled, so a semaphore that is both waited on and
        // signalled by this call ends up marked as lost.
        for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
            static_cast<VulkanCommandSemaphore*>(waitSemaphores[i])->signalLost.store(false);
        }
        markUnsignalled();
        return;
    }

    for (uint32_t i = 0; i < waitSemaphoreCount; i++) {
        VulkanCommandSemaphore* semaphore = static_cast<VulkanCommandSemaphore*>(waitSemaphores[i]);
        // A semaphore whose signalling submission failed will never be signalled: waiting on it
        // would block this submission forever, so the wait is dropped.
        if (semaphore->signalLost.exchange(false)) {
            // The exchange has already cleared the mark, so the drop applies to one wait. The next
            // submission that waits on the semaphore waits normally, unless its signal was lost
            // again.
            fprintf(stderr, "Skipping a wait on a semaphore whose signalling submission failed.\n");
            continue;
        }
        // Handle and stage are pushed together, after the possible skip, because Vulkan pairs the
        // two arrays by index. With three semaphores of which the second is dropped, both arrays
        // hold two entries, for the first and the third.
        waitHandles.push_back(semaphore->vk);
        // The wait holds back the color attachment output stage. Earlier stages, such as vertex
        // work, may start before the semaphore is signalled.
        waitStages.push_back(VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    }
    for (uint32_t i = 0; i < signalSemaphoreCount; i++) {
        signalHandles.push_back(static_cast<VulkanCommandSemaphore*>(signalSemaphores[i])->vk);
    }
    // The order of the array is the submission order, which is the order that barriers between the
    // lists rely on.
    for (uint32_t i = 0; i < commandListCount; i++) {
        commandBuffers.push_back(static_cast<const VulkanCommandList*>(commandLists[i])->vk);
    }

    // The counts come from the gathered vectors and not from the parameters, since waits may have
    // been dropped. A submission without command buffers is still made, as it can signal the
    // semaphores and the fence.
    VkSubmitInfo submitInfo = {VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submitInfo.commandBufferCount = static_cast<uint32_t>(commandBuffers.size());
    submitInfo.pCommandBuffers = commandBuffers.empty() ? nullptr : commandBuffers.data();
    submitInfo.waitSemaphoreCount = static_cast<uint32_t>(waitHandles.size());
    submitInfo.pWaitSemaphores = waitHandles.empty() ? nullptr : waitHandles.data();
    submitInfo.pWaitDstStageMask = waitStages.empty() ? nullptr : waitStages.data();
    submitInfo.signalSemaphoreCount = static_cast<uint32_t>(signalHandles.size());
    submitInfo.pSignalSemaphores = signalHandles.empty() ? nullptr : signalHandles.data();

    // This starting value stands when there is no queue, which sends the call through the failure
    // handling below instead of leaving the fence without a mark.
    VkResult result = VK_ERROR_INITIALIZATION_FAILED;
    if (queue != nullptr) {
        // Under the queue's lock, so that no submission follows the seam's loss.
        std::lock_guard<std::mutex> lock(*queue->mutex);
        // The check is repeated because the device may have been lost by another thread between
        // the first check and taking the lock.
        if (device->is_device_lost()) {
            result = VK_ERROR_DEVICE_LOST;
        } else if (device->loseAtNextSubmit.exchange(false)) {
            // The exchange makes the request a one-shot: if several queues submit at once, a
            // single one of them takes it and the others see false. The real vkQueueSubmit is not
            // called on this path.
            device->imitate_loss(queue, "vkQueueSubmit");
            result = VK_ERROR_DEVICE_LOST;
        } else {
            result = vkQueueSubmit(queue->vk, 1, &submitInfo, fence != nullptr ? fence->vk : VK_NULL_HANDLE);
        }
    }
    // Reached by a real submit error, a loss found under the lock and a missing queue alike. The
    // marks are set after the lock is released, and only for the signalling side; the waits' marks
    // were already consumed above.
    if (result != VK_SUCCESS) {
        device->note_failure("vkQueueSubmit", result);
        markUnsignalled();
    }
}

// Blocks until the submission that carries this fence has finished, then makes the fence ready for
// its next submission. Calls pair up with submissions one to one: a second wait without a new
// submission would block, since the first one reset the fence.
void VulkanCommandQueue::wait_for_command_fence(RenderCommandFence* renderFence) {
    VulkanCommandFence* fence = static_cast<VulkanCommandFence*>(renderFence);
    // The mark is taken and cleared in one step, so the fence can be used again for a later
    // submission. No vkResetFences is needed here, because a submission that failed did not signal
    // the fence. The message is left out when the device is lost, where failed submissions are
    // expected.
    if (fence->submitFailed.exchange(false)) {
        if (!device->is_device_lost()) {
            fprintf(stderr, "The fence's submission failed; the wait returns without waiting.\n");
        }
        return;
    }
    VkResult result = vkWaitForFences(device->vk, 1, &fence->vk, VK_TRUE, UINT64_MAX);
    if (result != VK_SUCCESS) {
        // After an error the fence is left as it is and not reset, since it is not known that the
        // work finished.
        device->note_failure("vkWaitForFences", result);
        return;
    }
    vkResetFences(device->vk, 1, &fence->vk);
}

// ---------------------------------------------------------------------------------------------
// Command list

VulkanCommandList::VulkanCommandList(VulkanCommandQueue* owner) : queue(owner) {
    // Each command list has a pool of its own. Vulkan pools need external synchronization, so
    // separate pools let different lists be recorded on different threads.
    VkCommandPoolCreateInfo poolInfo = {VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // This flag is what allows begin() to reset the command buffer on its own; without it,
    // vkResetCommandBuffer may not be used on buffers from this pool.
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    // Buffers from a pool may be submitted only to queues of the pool's family, which ties this
    // list to queues of its creator's family.
    poolInfo.queueFamilyIndex = queue->familyIndex;
    VkResult result = vkCreateCommandPool(device()->vk, &poolInfo, nullptr, &commandPool);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkCreateCommandPool", result);
        // Leaving here means no command buffer is allocated, and the null pool tells the
        // destructor that there is nothing to destroy.
        commandPool = VK_NULL_HANDLE;
        return;
    }
    VkCommandBufferAllocateInfo allocateInfo = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = commandPool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    result = vkAllocateCommandBuffers(device()->vk, &allocateInfo, &vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkAllocateCommandBuffers", result);
        vk = VK_NULL_HANDLE;
    }
}

VulkanCommandList::~VulkanCommandList() {
    // The buffer is freed before the pool it came from. Neither may still be pending on the GPU,
    // so the last submission of this list must have finished.
    if (vk != VK_NULL_HANDLE) vkFreeCommandBuffers(device()->vk, commandPool, 1, &vk);
    if (commandPool != VK_NULL_HANDLE) vkDestroyCommandPool(device()->vk, commandPool, nullptr);
}

// The list stores no device pointer of its own, so this call is valid only while the queue that
// created the list is alive.
VulkanDevice* VulkanCommandList::device() const { return queue->device; }

// Starts a new recording and throws away the previous one. The GPU must have finished with the
// earlier submission, as a pending command buffer may not be reset.
void VulkanCommandList::begin() {
    vkResetCommandBuffer(vk, 0);
    VkCommandBufferBeginInfo info = {VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    // One-time submit means that the recording may run once; the list has to go through begin()
    // and end() again before it is submitted a second time.
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    VkResult result = vkBeginCommandBuffer(vk, &info);
    if (result != VK_SUCCESS) print_vulkan_failure("vkBeginCommandBuffer", result);
    // Nothing bound in the previous recording carries over to a reset command buffer, so the
    // record of failed objects starts afresh too. Without this, one failed pipeline would keep
    // suppressing work in later recordings until a usable one was set.
    graphicsPipelineUsable = true;
    computePipelineUsable = true;
    raytracingPipelineUsable = true;
    framebufferUsable = true;
    unusableGraphicsSets = 0;
    unusableComputeSets = 0;
    unusableRaytracingSets = 0;
}

void VulkanCommandList::end() {
    // A command buffer may not be ended inside a render pass, and the pass is opened lazily by
    // draws and clears, so it may still be open here.
    end_active_render_pass();
    VkResult result = vkEndCommandBuffer(vk);
    if (result != VK_SUCCESS) {
        print_vulkan_failure("vkEndCommandBuffer", result);
        return;
    }
    // These pointers are not owned. Dropping them keeps the next recording from using a
    // framebuffer or layout that may have been destroyed in the meantime, and means that each
    // recording has to set them again.
    targetFramebuffer = nullptr;
    activeComputePipelineLayout = nullptr;
    activeGraphicsPipelineLayout = nullptr;
    activeRaytracingPipelineLayout = nullptr;
}

// Opens the render pass on the first draw or clear that needs it. activeRenderPass doubles as the
// "inside a pass" flag, so repeated draws into one framebuffer share a pass. Without a target
// framebuffer the call does nothing.
void VulkanCommandList::begin_render_pass_if_needed() {
    if (activeRenderPass != VK_NULL_HANDLE || targetFramebuffer == nullptr) return;
    // No clear values are supplied, so the render pass may not have attachments with the CLEAR
    // load operation. Clears are recorded inside the pass by clear_color and clear_depth_stencil
    // instead.
    VkRenderPassBeginInfo info = {VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    info.renderPass = targetFramebuffer->renderPass;
    info.framebuffer = targetFramebuffer->vk;
    info.renderArea.offset = {0, 0};
    info.renderArea.extent = {targetFramebuffer->width, targetFramebuffer->height};
    vkCmdBeginRenderPass(vk, &info, VK_SUBPASS_CONTENTS_INLINE);
    activeRenderPass = targetFramebuffer->renderPass;
}

// Closes the pass but leaves targetFramebuffer set, so the next draw opens a pass on the same
// framebuffer again. A draw, a copy and another draw therefore give two passes without a new
// set_framebuffer call. It may be called when no pass is open.
void VulkanCommandList::end_active_render_pass() {
    if (activeRenderPass == VK_NULL_HANDLE) return;
    vkCmdEndRenderPass(vk);
    activeRenderPass = VK_NULL_HANDLE;
}

// Moves resources to new stages and layouts. The source side is not passed in: it comes from the
// state stored on each buffer and texture, which is updated here while recording, not when the GPU
// runs the commands. Lists that touch the same resource must therefore be recorded in the order in
// which they are submitted.
void VulkanCommandList::barriers(BarrierStages stages, const BufferBarrier* bufferBarriers,
                                 uint32_t bufferBarriersCount, const TextureBarrier* textureBarriers,
                                 uint32_t textureBarriersCount) {
    if (bufferBarriersCount == 0 && textureBarriersCount == 0) return;
    // The barriers are meant to apply between passes, and layout changes of this kind are not
    // allowed inside one. The next draw reopens the pass.
    end_active_render_pass();

    const bool geometry = device()->capabilities.geometryShader;
    const bool raytracing = device()->capabilities.raytracing;
    // The device's capabilities are passed along because Vulkan forbids naming geometry or ray
    // tracing stages when the matching feature is not enabled. The extra BOTTOM_OF_PIPE bit keeps
    // the mask from being zero.
    const VkPipelineStageFlags dstStages =
        to_vk_pipeline_stages(stages, geometry, raytracing) | VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT;
    // Starts from TOP_OF_PIPE so that the mask is not empty, then collects the previous stages of
    // every resource in the batch. If a buffer was last used by compute and a texture by graphics,
    // the single barrier command waits for both.
    VkPipelineStageFlags srcStages = VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT;

    thread_local platform::ThreadScratch<std::vector<VkBufferMemoryBarrier>> t_bufferMemoryBarriers;
    std::vector<VkBufferMemoryBarrier>& bufferMemoryBarriers = t_bufferMemoryBarriers.get();
    thread_local platform::ThreadScratch<std::vector<VkImageMemoryBarrier>> t_imageMemoryBarriers;
    std::vector<VkImageMemoryBarrier>& imageMemoryBarriers = t_imageMemoryBarriers.get();
    bufferMemoryBarriers.clear();
    imageMemoryBarriers.clear();

    for (uint32_t i = 0; i < bufferBarriersCount; i++) {
        VulkanBuffer* buffer = static_cast<VulkanBuffer*>(bufferBarriers[i].buffer);
        if (buffer == nullptr) continue;
        VkBufferMemoryBarrier barrier = {VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
        // The generic read and write bits cover whatever access the stages make, so the stored
        // state needs to hold stages only and no access flags.
        barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // Ignored family indices mean that no queue family ownership is transferred.
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.buffer = buffer->vk;
        barrier.offset = 0;
        barrier.size = buffer->desc.size;
        bufferMemoryBarriers.push_back(barrier);
        // The old stages are read before they are overwritten on the next line; swapping the two
        // would make the barrier wait on the new stages instead of the earlier use.
        srcStages |= to_vk_pipeline_stages(buffer->barrierStages, geometry, raytracing);
        buffer->barrierStages = stages;
    }

    for (uint32_t i = 0; i < textureBarriersCount; i++) {
        VulkanTexture* texture = static_cast<VulkanTexture*>(textureBarriers[i].texture);
        if (texture == nullptr) continue;
        VkImageMemoryBarrier barrier = {VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
        barrier.srcAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // The old layout is what the texture's tracked state says, so code that changes a layout
        // by other means must update textureLayout too. One value is kept for the whole texture,
        // which is why the range below covers every mip level and array layer.
        barrier.oldLayout = to_vk_image_layout(texture->textureLayout);
        barrier.newLayout = to_vk_image_layout(textureBarriers[i].layout);
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = texture->vk;
        barrier.subresourceRange.aspectMask = texture->aspect();
        barrier.subresourceRange.baseMipLevel = 0;
        barrier.subresourceRange.levelCount = texture->desc.mipLevels;
        barrier.subresourceRange.baseArrayLayer = 0;
        barrier.subresourceRange.layerCount = texture->desc.arraySize;
        imageMemoryBarriers.push_back(barrier);
        srcStages |= to_vk_pipeline_stages(texture->barrierStages, geometry, raytracing);
        // From here on, the copy and resolve methods pass this layout to Vulkan, so the record
        // must follow the barrier just queued.
        texture->textureLayout = textureBarriers[i].layout;
        texture->barrierStages = stages;
    }

    // Null entries are skipped above, so a batch with a nonzero count can still end up empty.
    if (bufferMemoryBarriers.empty() && imageMemoryBarriers.empty()) return;
    vkCmdPipelineBarrier(vk, srcStages, dstStages, 0, 0, nullptr, static_cast<uint32_t>(bufferMemoryBarriers.size()),
                         bufferMemoryBarriers.data(), static_cast<uint32_t>(imageMemoryBarriers.size()),
                         imageMemoryBarriers.data());
}

// Work is skipped while the last compute pipeline set was unusable or some set index holds a
// failed descriptor set. Running it anyway would use whatever was bound before.
void VulkanCommandList::dispatch(uint32_t x, uint32_t y, uint32_t z) {
    if (!computePipelineUsable || unusableComputeSets != 0) return;
    vkCmdDispatch(vk, x, y, z);
}

void VulkanCommandList::draw_instanced(uint32_t vertexCountPerInstance, uint32_t instanceCount,
                                       uint32_t startVertexLocation, uint32_t startInstanceLocation) {
    // The test comes before the pass is opened, so a skipped draw does not start a render pass of
    // its own.
    if (!graphicsPipelineUsable || !framebufferUsable || unusableGraphicsSets != 0) return;
    begin_render_pass_if_needed();
    vkCmdDraw(vk, vertexCountPerInstance, instanceCount, startVertexLocation, startInstanceLocation);
}

void VulkanCommandList::draw_indexed_instanced(uint32_t indexCountPerInstance, uint32_t instanceCount,
                                               uint32_t startIndexLocation, int32_t baseVertexLocation,
                                               uint32_t startInstanceLocation) {
    // The same three conditions as for draw_instanced apply; the index buffer has no flag of its
    // own.
    if (!graphicsPipelineUsable || !framebufferUsable || unusableGraphicsSets != 0) return;
    begin_render_pass_if_needed();
    vkCmdDrawIndexed(vk, indexCountPerInstance, instanceCount, startIndexLocation, baseVertexLocation,
                     startInstanceLocation);
}

// Binds the pipeline at the bind point of its type and notes whether it could be bound. A pipeline
// that failed to create is not bound, so the command buffer keeps the previous one; the flag then
// stops draws and dispatches from running with it. A null argument changes nothing.
void VulkanCommandList::set_pipeline(const RenderPipeline* pipeline) {
    const VulkanPipeline* vulkanPipeline = static_cast<const VulkanPipeline*>(pipeline);
    if (vulkanPipeline == nullptr) return;
    const bool usable = vulkanPipeline->vk != VK_NULL_HANDLE;
    // The flag lives on the pipeline, so the message appears once per failed pipeline however many
    // lists set it.
    if (!usable && !vulkanPipeline->failureReported.exchange(true)) {
        fprintf(stderr, "set_pipeline was given a pipeline whose creation failed: the work that needs it is skipped.\n");
    }
    switch (vulkanPipeline->type) {
        case VulkanPipeline::Type::Compute:
            computePipelineUsable = usable;
            if (usable) vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_COMPUTE, vulkanPipeline->vk);
            break;
        case VulkanPipeline::Type::Graphics:
            graphicsPipelineUsable = usable;
            if (usable) vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_GRAPHICS, vulkanPipeline->vk);
            break;
        case VulkanPipeline::Type::Raytracing:
            raytracingPipelineUsable = usable;
            if (usable) vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, vulkanPipeline->vk);
            break;
        default: break;
    }
}

// Records nothing in the command buffer. The layout is remembered for later push constant and
// descriptor set calls, so it has to be set before them; those calls return without binding
// anything while it is null.
void VulkanCommandList::set_compute_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeComputePipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::set_graphics_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeGraphicsPipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

void VulkanCommandList::set_raytracing_pipeline_layout(const RenderPipelineLayout* pipelineLayout) {
    activeRaytracingPipelineLayout = static_cast<const VulkanPipelineLayout*>(pipelineLayout);
}

// The offset counts from the start of the chosen range, and a size of 0 stands for the size of the
// range. For a range at offset 16 with size 64, offset 8 and size 4 write bytes 24 to 27 of the
// push constant block. An index past the ranges is ignored.
void VulkanCommandList::push_constants(const VulkanPipelineLayout* layout, VkShaderStageFlags bindPointStages,
                                       uint32_t rangeIndex, const void* data, uint32_t offset, uint32_t size) {
    if (layout == nullptr || rangeIndex >= layout->pushConstantRanges.size()) return;
    const VkPushConstantRange& range = layout->pushConstantRanges[rangeIndex];
    // The stages are narrowed to those of the bind point, so a compute call on a range declared
    // for both compute and graphics names the compute stage alone.
    vkCmdPushConstants(vk, layout->vk, range.stageFlags & bindPointStages, range.offset + offset,
                       size == 0 ? range.size : size, data);
}

void VulkanCommandList::set_compute_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                   uint32_t size) {
    push_constants(activeComputePipelineLayout, VK_SHADER_STAGE_COMPUTE_BIT, rangeIndex, data, offset, size);
}

void VulkanCommandList::set_graphics_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                    uint32_t size) {
    push_constants(activeGraphicsPipelineLayout, VK_SHADER_STAGE_ALL_GRAPHICS, rangeIndex, data, offset, size);
}

void VulkanCommandList::set_raytracing_push_constants(uint32_t rangeIndex, const void* data, uint32_t offset,
                                                      uint32_t size) {
    const VkShaderStageFlags raytracingStages = VK_SHADER_STAGE_RAYGEN_BIT_KHR | VK_SHADER_STAGE_ANY_HIT_BIT_KHR |
                                                VK_SHADER_STAGE_CLOSEST_HIT_BIT_KHR | VK_SHADER_STAGE_MISS_BIT_KHR |
                                                VK_SHADER_STAGE_INTERSECTION_BIT_KHR |
                                                VK_SHADER_STAGE_CALLABLE_BIT_KHR;
    push_constants(activeRaytracingPipelineLayout, raytracingStages, rangeIndex, data, offset, size);
}

// Shared by the three bind points, each with its own mask of set indices that currently hold a
// failed descriptor set. If set 2 fails, the mask becomes 0b100 and draws or dispatches that check
// it are skipped; binding a good set at index 2 brings it back to 0. A null set leaves the mask as
// it was.
void VulkanCommandList::bind_descriptor_set(VkPipelineBindPoint bindPoint, const VulkanPipelineLayout* layout,
                                            RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    const VulkanDescriptorSet* set = static_cast<const VulkanDescriptorSet*>(descriptorSet);
    if (set == nullptr) return;
    uint32_t& unusable = bindPoint == VK_PIPELINE_BIND_POINT_COMPUTE   ? unusableComputeSets
                         : bindPoint == VK_PIPELINE_BIND_POINT_GRAPHICS ? unusableGraphicsSets
                                                                        : unusableRaytracingSets;
    // Shifting a 32-bit value by 32 or more is undefined, so larger indices get an empty bit and
    // leave the mask alone.
    const uint32_t bit = setIndex < 32 ? 1u << setIndex : 0u;
    // Tested before the layout, so a failed set is noted even when no layout is active.
    if (set->vk == VK_NULL_HANDLE) {
        if (!set->failureReported.exchange(true)) {
            fprintf(stderr,
                    "set_descriptor_set was given a descriptor set whose creation failed: the work that needs it is "
                    "skipped.\n");
        }
        unusable |= bit;
        return;
    }
    // Without a layout nothing can be bound, so the method returns before clearing the bit: an
    // index counts as usable again only when a bind is really recorded.
    if (layout == nullptr) return;
    unusable &= ~bit;
    vkCmdBindDescriptorSets(vk, bindPoint, layout->vk, setIndex, 1, &set->vk, 0, nullptr);
}

void VulkanCommandList::set_compute_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(VK_PIPELINE_BIND_POINT_COMPUTE, activeComputePipelineLayout, descriptorSet, setIndex);
}

void VulkanCommandList::set_graphics_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(VK_PIPELINE_BIND_POINT_GRAPHICS, activeGraphicsPipelineLayout, descriptorSet, setIndex);
}

void VulkanCommandList::set_raytracing_descriptor_set(RenderDescriptorSet* descriptorSet, uint32_t setIndex) {
    bind_descriptor_set(VK_PIPELINE_BIND_POINT_RAY_TRACING_KHR, activeRaytracingPipelineLayout, descriptorSet,
                        setIndex);
}

void VulkanCommandList::set_graphics_root_descriptor(BufferReference, uint32_t) {
    // A function-local static is one flag for the whole process, shared by all command lists and
    // threads, hence the atomic.
    static std::atomic<bool> said{false};
    report_unmapped_operation_once("set_graphics_root_descriptor", said);
}

void VulkanCommandList::set_index_buffer(const IndexBufferView* view) {
    // A null view leaves the index buffer that is already bound in place.
    if (view == nullptr) return;
    const VulkanBuffer* buffer = static_cast<const VulkanBuffer*>(view->buffer.ref);
    vkCmdBindIndexBuffer(vk, buffer != nullptr ? buffer->vk : VK_NULL_HANDLE, view->buffer.offset,
                         to_vk_index_type(view->format));
}

// Binds viewCount consecutive slots beginning at startSlot. The input slots are not used:
// vkCmdBindVertexBuffers takes no strides, so these come from the pipeline.
void VulkanCommandList::set_vertex_buffers(uint32_t startSlot, const VertexBufferView* views, uint32_t viewCount,
                                           const InputSlot*) {
    if (views == nullptr || viewCount == 0) return;
    thread_local platform::ThreadScratch<std::vector<VkBuffer>> t_buffers;
    std::vector<VkBuffer>& buffers = t_buffers.get();
    thread_local platform::ThreadScratch<std::vector<VkDeviceSize>> t_offsets;
    std::vector<VkDeviceSize>& offsets = t_offsets.get();
    buffers.clear();
    offsets.clear();
    for (uint32_t i = 0; i < viewCount; i++) {
        const VulkanBuffer* buffer = static_cast<const VulkanBuffer*>(views[i].buffer.ref);
        // An empty slot gets the device's null buffer when there is one, because Vulkan accepts a
        // null handle here only with the nullDescriptor feature. The slot is filled and not
        // skipped, so that later views keep their slot numbers.
        if (buffer == nullptr && device()->nullBuffer != nullptr) buffer = device()->nullBuffer.get();
        buffers.push_back(buffer != nullptr ? buffer->vk : VK_NULL_HANDLE);
        offsets.push_back(views[i].buffer.offset);
    }
    vkCmdBindVertexBuffers(vk, startSlot, viewCount, buffers.data(), offsets.data());
}

void VulkanCommandList::set_viewports(const Viewport* viewports, uint32_t count) {
    thread_local platform::ThreadScratch<std::vector<VkViewport>> t_vkViewports;
    std::vector<VkViewport>& vkViewports = t_vkViewports.get();
    vkViewports.clear();
    for (uint32_t i = 0; i < count; i++) {
        // The values are passed on unchanged, so any flip of the y axis has to be in what the
        // caller supplies.
        vkViewports.push_back({viewports[i].x, viewports[i].y, viewports[i].width, viewports[i].height,
                               viewports[i].minDepth, viewports[i].maxDepth});
    }
    // Vulkan requires at least one viewport, so an empty list records nothing and the earlier
    // viewports stay in force.
    if (!vkViewports.empty()) vkCmdSetViewport(vk, 0, static_cast<uint32_t>(vkViewports.size()), vkViewports.data());
}

void VulkanCommandList::set_scissors(const Rect* scissorRects, uint32_t count) {
    thread_local platform::ThreadScratch<std::vector<VkRect2D>> t_rects;
    std::vector<VkRect2D>& rects = t_rects.get();
    rects.clear();
    for (uint32_t i = 0; i < count; i++) {
        const Rect& r = scissorRects[i];
        // Turns edges into offset and extent: left 10, top 20, right 110 and bottom 70 become
        // offset (10, 20) and extent 100 by 50. The right and bottom edges must not lie before the
        // left and top ones, as a negative difference would wrap to a huge unsigned extent.
        rects.push_back({{r.left, r.top},
                         {static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)}});
    }
    if (!rects.empty()) vkCmdSetScissor(vk, 0, static_cast<uint32_t>(rects.size()), rects.data());
}

void VulkanCommandList::set_framebuffer(const RenderFramebuffer* framebuffer) {
    // An open pass belongs to the old framebuffer, so it is closed even if the same framebuffer is
    // set again.
    end_active_render_pass();
    const VulkanFramebuffer* vulkanFramebuffer = static_cast<const VulkanFramebuffer*>(framebuffer);
    // Null is a valid argument and means no target, so it counts as usable. Only a framebuffer
    // object without a Vulkan handle blocks draws and clears.
    framebufferUsable = vulkanFramebuffer == nullptr || vulkanFramebuffer->vk != VK_NULL_HANDLE;
    if (!framebufferUsable && !vulkanFramebuffer->failureReported.exchange(true)) {
        fprintf(stderr, "set_framebuffer was given a framebuffer whose creation failed: the work that draws into it is "
                        "skipped.\n");
    }
    // A failed framebuffer is stored as null, so begin_render_pass_if_needed cannot open a pass
    // with its null handle.
    targetFramebuffer = framebufferUsable ? vulkanFramebuffer : nullptr;
}

void VulkanCommandList::set_depth_bias(float depthBias, float depthBiasClamp, float slopeScaledDepthBias) {
    // Vulkan takes the clamp between the constant and the slope factor, which matches the order of
    // these parameters.
    vkCmdSetDepthBias(vk, depthBias, depthBiasClamp, slopeScaledDepthBias);
}

namespace {

void fill_clear_rects(std::vector<VkClearRect>& out, const Rect* clearRects, uint32_t clearRectsCount,
                      const VulkanFramebuffer* framebuffer) {
    // The caller passes in a reused scratch vector, so old rectangles are removed first.
    out.clear();
    for (uint32_t i = 0; i < clearRectsCount; i++) {
        const Rect& r = clearRects[i];
        VkClearRect rect = {};
        rect.rect.offset = {r.left, r.top};
        rect.rect.extent = {static_cast<uint32_t>(r.right - r.left), static_cast<uint32_t>(r.bottom - r.top)};
        rect.baseArrayLayer = 0;
        rect.layerCount = 1;
        out.push_back(rect);
    }
    // No rectangles means the whole framebuffer: for a 1280 by 720 target the result is one
    // rectangle at offset (0, 0) with that extent. Without a framebuffer the list stays empty.
    if (out.empty() && framebuffer != nullptr) {
        VkClearRect rect = {};
        rect.rect.extent = {framebuffer->width, framebuffer->height};
        rect.layerCount = 1;
        out.push_back(rect);
    }
}

}  // namespace

void VulkanCommandList::clear_color(uint32_t attachmentIndex, Color colorValue, const Rect* clearRects,
                                    uint32_t clearRectsCount) {
    if (!framebufferUsable) return;
    // vkCmdClearAttachments is valid only inside a render pass, so a clear opens the pass just as
    // a draw does. No pipeline is involved, which is why only the framebuffer flag is tested.
    begin_render_pass_if_needed();
    thread_local platform::ThreadScratch<std::vector<VkClearRect>> t_rects;
    std::vector<VkClearRect>& rects = t_rects.get();
    fill_clear_rects(rects, clearRects, clearRectsCount, targetFramebuffer);
    VkClearAttachment attachment = {};
    attachment.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    // This is the index among the color attachments of the current subpass, not a position in the
    // framebuffer's full attachment list.
    attachment.colorAttachment = attachmentIndex;
    attachment.clearValue.color.float32[0] = colorValue.r;
    attachment.clearValue.color.float32[1] = colorValue.g;
    attachment.clearValue.color.float32[2] = colorValue.b;
    attachment.clearValue.color.float32[3] = colorValue.a;
    vkCmdClearAttachments(vk, 1, &attachment, static_cast<uint32_t>(rects.size()), rects.data());
}

void VulkanCommandList::clear_depth_stencil(bool clearDepth, bool clearStencil, float depthValue,
                                            uint8_t stencilValue, const Rect* clearRects, uint32_t clearRectsCount) {
    if (!framebufferUsable) return;
    begin_render_pass_if_needed();
    thread_local platform::ThreadScratch<std::vector<VkClearRect>> t_rects;
    std::vector<VkClearRect>& rects = t_rects.get();
    fill_clear_rects(rects, clearRects, clearRectsCount, targetFramebuffer);
    VkClearAttachment attachment = {};
    // Only the aspects named in the mask are cleared, so depth can be cleared while stencil keeps
    // its contents, and the other way round.
    if (clearDepth) attachment.aspectMask |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if (clearStencil) attachment.aspectMask |= VK_IMAGE_ASPECT_STENCIL_BIT;
    attachment.clearValue.depthStencil.depth = depthValue;
    attachment.clearValue.depthStencil.stencil = stencilValue;
    vkCmdClearAttachments(vk, 1, &attachment, static_cast<uint32_t>(rects.size()), rects.data());
}

void VulkanCommandList::copy_buffer_region(BufferReference dstBuffer, BufferReference srcBuffer, uint64_t size) {
    // Copies are not allowed inside a render pass; the next draw opens it again.
    end_active_render_pass();
    const VulkanBuffer* dst = static_cast<const VulkanBuffer*>(dstBuffer.ref);
    const VulkanBuffer* src = static_cast<const VulkanBuffer*>(srcBuffer.ref);
    // VkBufferCopy takes the source offset first, the reverse of this method's parameter order.
    VkBufferCopy region = {srcBuffer.offset, dstBuffer.offset, size};
    vkCmdCopyBuffer(vk, src->vk, dst->vk, 1, &region);
}

// Chooses among three copies by the types of the two locations: buffer to texture, texture to
// buffer, and otherwise texture to texture. The textures' tracked layouts are passed to Vulkan, so
// barriers() must already have moved them to layouts that permit the transfer.
void VulkanCommandList::copy_texture_region(const TextureCopyLocation& dstLocation,
                                            const TextureCopyLocation& srcLocation, uint32_t dstX, uint32_t dstY,
                                            uint32_t dstZ, const Box* srcBox) {
    end_active_render_pass();
    const VulkanTexture* dstTexture = static_cast<const VulkanTexture*>(dstLocation.texture);
    const VulkanTexture* srcTexture = static_cast<const VulkanTexture*>(srcLocation.texture);

    if (dstLocation.type == TextureCopyType::SUBRESOURCE && srcLocation.type == TextureCopyType::PLACED_FOOTPRINT) {
        const VulkanBuffer* srcBuffer = static_cast<const VulkanBuffer*>(srcLocation.buffer);
        const uint32_t blockWidth = render_format_block_width(dstTexture->desc.format);
        VkBufferImageCopy region = {};
        region.bufferOffset = srcLocation.placedFootprint.offset;
        // Vulkan counts the row length in texels and wants whole blocks for compressed formats, so
        // it is rounded up: a row width of 10 with 4-texel blocks becomes 12. The image extent
        // further down keeps the unrounded size.
        region.bufferRowLength = static_cast<uint32_t>(align_up(srcLocation.placedFootprint.rowWidth, blockWidth));
        region.bufferImageHeight = static_cast<uint32_t>(align_up(srcLocation.placedFootprint.height, blockWidth));
        region.imageSubresource = {dstTexture->aspect(), dstLocation.subresource.mipLevel,
                                   dstLocation.subresource.arrayIndex, 1};
        region.imageOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
        region.imageExtent = {srcLocation.placedFootprint.width, srcLocation.placedFootprint.height,
                              srcLocation.placedFootprint.depth};
        vkCmdCopyBufferToImage(vk, srcBuffer->vk, dstTexture->vk, to_vk_image_layout(dstTexture->textureLayout), 1,
                               &region);
        return;
    }

    // Texture to buffer footprint (readback): an addition of this implementation; the footprint's
    // size gives the extent, the source box (when given) the origin.
    if (dstLocation.type == TextureCopyType::PLACED_FOOTPRINT && srcLocation.type == TextureCopyType::SUBRESOURCE) {
        const VulkanBuffer* dstBuffer = static_cast<const VulkanBuffer*>(dstLocation.buffer);
        const uint32_t blockWidth = render_format_block_width(srcTexture->desc.format);
        VkBufferImageCopy region = {};
        region.bufferOffset = dstLocation.placedFootprint.offset;
        region.bufferRowLength = static_cast<uint32_t>(align_up(dstLocation.placedFootprint.rowWidth, blockWidth));
        region.bufferImageHeight = static_cast<uint32_t>(align_up(dstLocation.placedFootprint.height, blockWidth));
        region.imageSubresource = {srcTexture->aspect(), srcLocation.subresource.mipLevel,
                                   srcLocation.subresource.arrayIndex, 1};
        // The box holds edges, so its extent is the difference between opposite sides: left 8 and
        // right 24 give offset 8 and width 16.
        if (srcBox != nullptr) {
            region.imageOffset = {static_cast<int32_t>(srcBox->left), static_cast<int32_t>(srcBox->top),
                                  static_cast<int32_t>(srcBox->front)};
            region.imageExtent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top,
                                  srcBox->back - srcBox->front};
        } else {
            region.imageExtent = {dstLocation.placedFootprint.width, dstLocation.placedFootprint.height,
                                  dstLocation.placedFootprint.depth};
        }
        vkCmdCopyImageToBuffer(vk, srcTexture->vk, to_vk_image_layout(srcTexture->textureLayout), dstBuffer->vk, 1,
                               &region);
        return;
    }

    VkImageCopy region = {};
    region.srcSubresource = {srcTexture->aspect(), srcLocation.subresource.mipLevel, srcLocation.subresource.arrayIndex,
                             1};
    region.dstSubresource = {dstTexture->aspect(), dstLocation.subresource.mipLevel, dstLocation.subresource.arrayIndex,
                             1};
    region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), static_cast<int32_t>(dstZ)};
    if (srcBox != nullptr) {
        region.srcOffset = {static_cast<int32_t>(srcBox->left), static_cast<int32_t>(srcBox->top),
                            static_cast<int32_t>(srcBox->front)};
        region.extent = {srcBox->right - srcBox->left, srcBox->bottom - srcBox->top, srcBox->back - srcBox->front};
    } else {
        region.extent = {srcTexture->desc.width, srcTexture->desc.height, srcTexture->desc.depth};
    }
    vkCmdCopyImage(vk, srcTexture->vk, to_vk_image_layout(srcTexture->textureLayout), dstTexture->vk,
                   to_vk_image_layout(dstTexture->textureLayout), 1, &region);
}

void VulkanCommandList::copy_buffer(const RenderBuffer* dstBuffer, const RenderBuffer* srcBuffer) {
    end_active_render_pass();
    const VulkanBuffer* dst = static_cast<const VulkanBuffer*>(dstBuffer);
    const VulkanBuffer* src = static_cast<const VulkanBuffer*>(srcBuffer);
    // The size comes from the destination, so the source buffer must be at least as large.
    VkBufferCopy region = {0, 0, dst->desc.size};
    vkCmdCopyBuffer(vk, src->vk, dst->vk, 1, &region);
}

void VulkanCommandList::copy_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    end_active_render_pass();
    const VulkanTexture* dst = static_cast<const VulkanTexture*>(dstTexture);
    const VulkanTexture* src = static_cast<const VulkanTexture*>(srcTexture);
    thread_local platform::ThreadScratch<std::vector<VkImageCopy>> t_regions;
    std::vector<VkImageCopy>& regions = t_regions.get();
    regions.clear();
    // One region per mip level of the destination, so the source needs at least as many levels and
    // matching sizes.
    for (uint32_t i = 0; i < dst->desc.mipLevels; i++) {
        VkImageCopy region = {};
        region.srcSubresource = {src->aspect(), i, 0, 1};
        region.dstSubresource = {dst->aspect(), i, 0, 1};
        // Each level halves the size, and the lower bound of 1 keeps narrow textures valid: at
        // level 7, a 256 by 64 texture gives 2 by 1, where the plain shift would give a height of
        // 0.
        region.extent = {std::max(1u, dst->desc.width >> i), std::max(1u, dst->desc.height >> i),
                         std::max(1u, dst->desc.depth >> i)};
        regions.push_back(region);
    }
    vkCmdCopyImage(vk, src->vk, to_vk_image_layout(src->textureLayout), dst->vk, to_vk_image_layout(dst->textureLayout),
                   static_cast<uint32_t>(regions.size()), regions.data());
}

void VulkanCommandList::resolve_texture(const RenderTexture* dstTexture, const RenderTexture* srcTexture) {
    // A null rectangle and a zero offset select the full-size path of resolve_texture_region.
    resolve_texture_region(dstTexture, 0, 0, srcTexture, nullptr, ResolveMode::AVERAGE);
}

// The resolve mode is not consulted, as vkCmdResolveImage has no parameter for it. The source must
// be multisampled and the destination single-sampled.
void VulkanCommandList::resolve_texture_region(const RenderTexture* dstTexture, uint32_t dstX, uint32_t dstY,
                                               const RenderTexture* srcTexture, const Rect* srcRect, ResolveMode) {
    const VulkanTexture* dst = static_cast<const VulkanTexture*>(dstTexture);
    const VulkanTexture* src = static_cast<const VulkanTexture*>(srcTexture);
    thread_local platform::ThreadScratch<std::vector<VkImageResolve>> t_regions;
    std::vector<VkImageResolve>& regions = t_regions.get();
    regions.clear();
    for (uint32_t i = 0; i < dst->desc.mipLevels; i++) {
        VkImageResolve region = {};
        region.srcSubresource = {src->aspect(), i, 0, 1};
        region.dstSubresource = {dst->aspect(), i, 0, 1};
        region.dstOffset = {static_cast<int32_t>(dstX), static_cast<int32_t>(dstY), 0};
        if (srcRect != nullptr) {
            region.srcOffset = {srcRect->left, srcRect->top, 0};
            region.extent = {static_cast<uint32_t>(srcRect->right - srcRect->left),
                             static_cast<uint32_t>(srcRect->bottom - srcRect->top), dst->desc.depth};
        } else {
            region.extent = {dst->desc.width, dst->desc.height, dst->desc.depth};
        }
        regions.push_back(region);
    }
    vkCmdResolveImage(vk, src->vk, to_vk_image_layout(src->textureLayout), dst->vk,
                      to_vk_image_layout(dst->textureLayout), static_cast<uint32_t>(regions.size()), regions.data());
}

void VulkanCommandList::discard_texture(const RenderTexture*) {
    // This flag is separate from the one in set_graphics_root_descriptor, so each of the two
    // operations is reported in its own right.
    static std::atomic<bool> said{false};
    report_unmapped_operation_once("discard_texture", said);
}

void VulkanCommandList::reset_query_pool(const RenderQueryPool* queryPool, uint32_t queryFirstIndex,
                                         uint32_t queryCount) {
    const VulkanQueryPool* pool = static_cast<const VulkanQueryPool*>(queryPool);
    // Queries must be reset before they are written again. The range is a first index and a count,
    // so 4 and 2 reset queries 4 and 5.
    vkCmdResetQueryPool(vk, pool->vk, queryFirstIndex, queryCount);
}

void VulkanCommandList::write_timestamp(const RenderQueryPool* queryPool, uint32_t queryIndex) {
    const VulkanQueryPool* pool = static_cast<const VulkanQueryPool*>(queryPool);
    // At the bottom of the pipe, the time is taken once the commands recorded before it have
    // completed, so the difference between two such timestamps covers the work between them.
    vkCmdWriteTimestamp(vk, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, pool->vk, queryIndex);
}

}  // namespace rhi
