/*
 * Compares registers, the tracked framebuffer and the raw screen bytes with what was last seen,
 * and pushes a present record if one of them differs or the caller forces it. updateScreen fills a
 * queue slot as it goes and publishes it only at the end. uploadShownFramebuffer adds the
 * operations that bring RAM changes into the framebuffer, and checkScreenRAMWrite starts an update
 * when RAM under the shown framebuffer was written. While the debugger is paused, showPausedFrame
 * replays the last records instead. Either queue may be null.
 */
#include <xxhash.h>

#include "opal/graphics_state.hpp"

// Screen updates: each VI update from the host keeps the register history and decides whether the
// shown frame needs a new present. Gfx Thread only.
namespace Opal {

void GraphicsState::showPausedFrame() {
    if (wantsInspectorFrames()) {
        drawInspector();
    }
    // Both waits come before the edits below, which change records that were already handed over.
    // Without them a record could change while it is still being worked on.
    if (workloadQueue != nullptr) workloadQueue->waitUntilProcessed(workloadCounter);
    if (presentQueue != nullptr) presentQueue->waitUntilPresented(presentCounter);
    if (Workload* last = workloadQueue != nullptr ? workloadQueue->lastPublished() : nullptr) {
        fillWorkloadHeader(*last, true);
    }
    if (PresentRecord* pushed = presentQueue != nullptr ? presentQueue->lastPushed() : nullptr) {
        // Reuses the last record under a new id and marks it as a repeat, so the same frame is
        // shown again with the debugger's current framebuffer choice.
        pushed->presentId = ++presentCounter;
        pushed->workloadId = workloadCounter;
        pushed->represent = true;
        pushed->overrideAddress = debugger.view.viewFramebufferAddress;
        pushed->overrideValid = debugger.view.viewFramebuffer >= 0;
    }
    if (workloadQueue != nullptr) workloadQueue->skipToLatest();
    if (presentQueue != nullptr) presentQueue->skipToLatest();
}

void GraphicsState::updateScreen(const VideoInterfaceRegisters& registers, bool force) {
    if (debugger.paused && !force) {
        showPausedFrame();
        // The flag is read again because it may have been cleared while the paused frame was
        // shown; the update then goes on as usual.
        if (debugger.paused) return;
    }
    PresentRecord* record = presentQueue != nullptr ? &presentQueue->writeSlot() : nullptr;
    // The slot may hold data from an earlier present, so its lists are emptied before anything is
    // added.
    if (record != nullptr) {
        record->ramBytes.clear();
        record->operations.clear();
    }
    const HostOptions* enhancements = setupObjects.hostOptions;
    const bool early = (presentQueue == nullptr || !presentQueue->presentsFromRDRAM()) && enhancements != nullptr &&
                       enhancements->presentationMode == 2;
    const std::uint32_t address = registers.framebufferAddress();
    const FramebufferSize size = registers.framebufferSize();
    const std::uint8_t siz = registers.pixelSize();
    const bool visible = registers.isVisible();

    bool changed = false;
    // A forced update leaves lastVI and the history alone, so it does not count as a VI update
    // from the host.
    if (!force) {
        changed = registers.changedFrom(lastVI);
        lastVI = registers;
        if (visible) {
            if (changed) {
                viChangeTimer.logAndRestart();
                viHistory.push(registers, size.width);
                // The count includes this update: one unchanged update followed by a change pushes
                // 2.
                viHistory.pushUpdateCount(viUnchangedCount + 1);
                viUnchangedCount = 0;
            } else {
                ++viUnchangedCount;
            }
        }
        // In this mode an ordinary update ends once the history is kept, before the timer starts
        // and without a present from here. A forced one goes on.
        if (early) {
            return;
        }
    }

    screenUpdateTimer.start();
    bool fbChanged = false;
    bool ramChanged = false;
    if (visible && record != nullptr && setupObjects.screenUploader != nullptr) {
        fbChanged = uploadShownFramebuffer(*record, address, size.width, siz);
    }
    if (visible && siz >= 2) {
        // Computed in 64 bits and checked against the 32-bit limit before the cast, so a huge size
        // cannot wrap into a small range.
        const std::uint64_t length = std::uint64_t{size.height} * size.width * (siz == 2 ? 2 : 4);
        // A framebuffer that does not lie in readable memory is not read.
        const std::uint8_t* bytes =
            length <= 0xFFFFFFFFu ? resolveRange(address, static_cast<std::uint32_t>(length)) : nullptr;
        if (bytes != nullptr) {
            if (record != nullptr) {
                // The record gets its own copy, so later writes to RDRAM do not alter the frame to
                // be presented.
                record->ramBytes.assign(bytes, bytes + length);
            }
            // Catches pixels written to RAM while the registers stay the same. The hash is
            // remembered even if another reason causes the present.
            const std::uint64_t hash = XXH3_64bits(bytes, length);
            ramChanged = hash != lastScreenHash;
            lastScreenHash = hash;
        }
    }

    if (force || changed || fbChanged || ramChanged) {
        if (record != nullptr) {
            record->vi = registers;
            record->presentId = ++presentCounter;
            record->workloadId = workloadCounter;
            record->represent = false;
            record->overrideAddress = debugger.view.viewFramebufferAddress;
            record->overrideValid = debugger.view.viewFramebuffer >= 0;
            // record is set only if presentQueue is, so no second null check is needed. A slot
            // that is not pushed is never presented.
            presentQueue->push();
        }
        // New pixels under unchanged registers also end a frame's run. This update was already
        // added to viUnchangedCount above, so nothing is added here.
        if (!force && !changed && !fbChanged) {
            viHistory.pushUpdateCount(viUnchangedCount);
            viUnchangedCount = 0;
        }
    }
    screenUpdateTimer.end();
}

bool GraphicsState::uploadShownFramebuffer(PresentRecord& record, std::uint32_t address, std::uint32_t width,
                                           std::uint8_t siz) {
    Framebuffer* shown = framebufferManager.findFramebuffer(address);
    // Address alone is not enough: a framebuffer with another width or texel size would give the
    // RAM bytes a different layout.
    if (shown == nullptr || shown->width != width || shown->siz != siz) return false;
    const std::uint64_t hash = trackedDigest(*shown, {rdram, rdramSize});
    if (hash == shown->ramHash) return false;
    setupObjects.screenUploader->uploadShownFramebuffer(*shown, record.operations, workloadId);
    if (record.operations.empty() || record.operations.front().kind != 1) {
        record.operations.clear();  // the upload found nothing to bring over
        return false;
    }
    // Stored only after a successful upload, so one that brought nothing over is tried again at
    // the next update.
    shown->ramHash = hash;
    return true;
}

void GraphicsState::checkScreenRAMWrite(const VideoInterfaceRegisters& registers) {
    if (!registers.isVisible()) return;
    const Framebuffer* shown = framebufferManager.findFramebuffer(registers.framebufferAddress());
    const std::uint8_t siz = registers.pixelSize();
    if (shown == nullptr || shown->width != registers.framebufferSize().width || shown->siz != siz ||
        (siz != 2 && siz != 3)) {
        return;
    }
    // ramHash is the digest at the last upload, so a difference means RAM has changed since.
    // updateScreen then does the upload and stores the new digest.
    if (trackedDigest(*shown, {rdram, rdramSize}) != shown->ramHash) updateScreen(registers, false);
}

}  // namespace Opal
