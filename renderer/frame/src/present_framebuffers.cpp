/*
 * Picks the image to present for one record and returns it as a texture with its size and scale.
 * prepare looks for a rendered framebuffer at the address in the registers, lets
 * chooseShownFramebuffer settle which one is shown, and resolves its render target. When there is
 * none, or the caller asks for RAM, prepareFromRam draws the record's bytes into a target owned by
 * this class instead. Both paths end in videoInterfaceSourceOf, and an empty source means there is
 * nothing to show.
 */
#include "opal/present_framebuffers.hpp"

#include "opal/framebuffer.hpp"
#include "opal/render_worker.hpp"
#include "opal/shader_library.hpp"

namespace Opal {

namespace {

// The address, width and pixel size tie the history entry to this framebuffer, while the display
// area is compared with the registers being presented now; all four must agree.
bool historyShowed(const VideoInterfaceHistory::Entry& entry, const Framebuffer& framebuffer,
                   const VideoInterfaceRegisters& shown) {
    return entry.registers.framebufferAddress() == framebuffer.address &&
           entry.framebufferWidth == framebuffer.width && entry.registers.pixelSize() == framebuffer.siz &&
           entry.registers.sameDisplayArea(shown);
}

}  // namespace

// Call this after resolve, as it only reads what the target already holds. With a downsampled
// texture the size is divided to match it: a 1280 by 960 target with a factor of 2 gives 640 by
// 480 and a divisor of 2. The scale stays that of the full target.
VideoInterfaceSource videoInterfaceSourceOf(const RenderTarget& target) {
    VideoInterfaceSource source;
    source.scale = {target.resolutionScale[0], target.resolutionScale[1]};
    if (target.downsampleFactor > 1 && target.downsampledTexture != nullptr) {
        source.texture = target.downsampledTexture.get();
        source.textureWidth = target.width / target.downsampleFactor;
        source.textureHeight = target.height / target.downsampleFactor;
        source.divisor = target.downsampleFactor;
    } else {
        source.texture = target.currentTexture();
        source.textureWidth = target.width;
        source.textureHeight = target.height;
    }
    return source;
}

// The first framebuffer in recentlyDrawn that fits wins, so the order of that list matters. With
// an override, or without singleFrame, the history is ignored and the result is the candidate. It
// returns null only if nothing matched and the candidate is null.
Framebuffer* chooseShownFramebuffer(FramebufferManager& framebuffers, const std::vector<std::uint32_t>& recentlyDrawn,
                                    const PresentRecord& record, const VideoInterfaceHistory& history,
                                    Framebuffer* candidate, bool singleFrame) {
    const bool matchHistory = singleFrame && !record.overrideValid;
    Framebuffer* chosen = nullptr;
    for (const std::uint32_t address : recentlyDrawn) {
        Framebuffer* framebuffer = framebuffers.findFramebuffer(address);
        if (framebuffer == nullptr) continue;
        framebuffer->presented = false;
        // The loop goes on after a choice so that the remaining recently drawn framebuffers also
        // lose their presented flag.
        if (chosen != nullptr) continue;
        if (matchHistory) {
            for (const VideoInterfaceHistory::Entry& entry : history.entries) {
                if (historyShowed(entry, *framebuffer, record.vi)) {
                    chosen = framebuffer;
                    break;
                }
            }
        } else if (framebuffer == candidate) {
            chosen = framebuffer;
        }
    }
    if (chosen == nullptr) chosen = candidate;
    // Set after the loop, which may have cleared the flag on this same framebuffer.
    if (chosen != nullptr) chosen->presented = true;
    return chosen;
}

VideoInterfaceSource PresentFramebuffers::prepare(RenderWorker& worker, ShaderLibrary& library,
                                                  const PresentRecord& record, const VideoInterfaceHistory& history,
                                                  bool fromRam) {
    if (!record.vi.isVisible()) return {};
    FramebufferManager* framebuffers = setupRecord.framebuffers;
    RenderTargetManager* targets = setupRecord.renderTargets;
    Framebuffer* atRegisters =
        (fromRam || framebuffers == nullptr || targets == nullptr) ? nullptr : framebuffers->findFramebuffer(record.vi.framebufferAddress());
    if (atRegisters == nullptr) return prepareFromRam(worker, library, record);

    Framebuffer* candidate = atRegisters;
    // An override address with no framebuffer behind it leaves the one at the registers as
    // candidate, so the candidate, and with it chosen, is never null here.
    if (record.overrideValid) {
        if (Framebuffer* shown = framebuffers->findFramebuffer(record.overrideAddress)) candidate = shown;
    }
    const std::vector<std::uint32_t> recent =
        setupRecord.recentlyDrawn ? setupRecord.recentlyDrawn() : std::vector<std::uint32_t>{};
    Framebuffer* chosen = chooseShownFramebuffer(*framebuffers, recent, record, history, candidate, true);
    RenderTarget& target = targets->get({chosen->address, chosen->width, chosen->siz, 1});
    if (target.isEmpty()) return {};
    {
        RenderWorkerContext scope(worker);
        // The depth image has to be copied in before resolve, or the resolved picture would lack
        // it. The two target keys differ only in their last field.
        if (chosen->usedAsDepth) {
            RenderTarget& depth = targets->get({chosen->address, chosen->width, chosen->siz, 2});
            if (!depth.isEmpty()) target.copyTarget(worker, depth, library);
        }
        target.resolve(worker, library);
    }
    return videoInterfaceSourceOf(target);
}

// The bytes are the RDRAM span at the framebuffer address as the host stores it (n64_memory.hpp):
// they are placed at the address's offset in its word, so that the transfer's byte rule reads
// them back in the console's order; bytes the span lacks read as zero.
VideoInterfaceSource PresentFramebuffers::prepareFromRam(RenderWorker& worker, ShaderLibrary& library,
                                                         const PresentRecord& record) {
    const FramebufferSize size = record.vi.framebufferSize();
    const std::uint8_t siz = record.vi.pixelSize();
    // Sides equal to kMaxRamImageSide still pass; the empty source returned here leaves the owned
    // targets untouched.
    if (siz < 2 || size.width == 0 || size.height == 0 || size.width > kMaxRamImageSide ||
        size.height > kMaxRamImageSide || record.ramBytes.empty()) {
        return {};
    }
    const std::uint32_t address = record.vi.framebufferAddress();
    // For address 0x1002 the offset is 2, so two zero bytes go in front and the first RAM byte
    // lands at index 2. ramFramebuffer then uses 2 as its address, because the window begins at
    // the word and not at the start of RDRAM.
    const std::uint32_t offset = address & 3u;
    ramWindow.assign(offset, 0);
    ramWindow.insert(ramWindow.end(), record.ramBytes.begin(), record.ramBytes.end());
    ramFramebuffer.address = offset;
    ramFramebuffer.siz = siz;
    ramFramebuffer.width = size.width;
    ramFramebuffer.height = size.height;
    ramFramebuffer.addressEnd = offset + ramFramebuffer.rowBytes() * size.height;
    ramFramebuffer.fmt = 0;
    ramFramebuffer.usage = 1;

    // The library's copy pipelines draw in its colour format.
    ownTargets.setHighPrecisionColor(library.highPrecisionColor);
    // The key takes the full address rather than the offset, so that images at different addresses
    // do not share a target.
    RenderTarget& target = ownTargets.get({address, size.width, siz, 1});
    {
        RenderWorkerContext scope(worker);
        target.ensureSize(worker, size.width, size.height);
        target.resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
        target.downsampleFactor = 1;
        // Clearing first gives the target defined contents even when the upload returns null and
        // nothing is drawn over it.
        target.clearColor(worker);
        const RdramWindow window{ramWindow.data(), ramWindow.size()};
        if (TemporaryTexture* uploaded = uploadRamToTemporary(ramFramebuffer, worker, ramPool, 1, 0, window, 0,
                                                              size.height, library)) {
            target.drawTexture(worker, *uploaded, size.width, size.height, 0, library);
        }
        target.resolve(worker, library);
    }
    // The uploaded texture comes from this pool and is read by the draw above, so it is released
    // only once the worker scope has closed.
    ramPool.releaseAll();
    VideoInterfaceSource source = videoInterfaceSourceOf(target);
    source.fromRam = true;
    return source;
}

// Existing targets were made with the earlier description, so they are dropped before the new one
// is set, and prepareFromRam makes them again on demand. A source it returned before this call
// points to a texture of a dropped target and must not be used any more.
void PresentFramebuffers::setMultisampling(const rhi::MultisamplingDescription& multisampling) {
    ownTargets.clear();
    ownTargets.setMultisampling(multisampling);
}

// ramTransfer hangs on ramFramebuffer, outside the owned targets, and so needs its own reset.
void PresentFramebuffers::release() {
    ownTargets.clear();
    ramFramebuffer.ramTransfer.reset();
}

}  // namespace Opal
