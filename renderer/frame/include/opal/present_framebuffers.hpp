#pragma once

// The image a present record shows: the colour render target of the framebuffer the VI
// registers name (or of the one a recent VI state matches), or, when no framebuffer record holds
// that address, the framebuffer's RDRAM bytes uploaded into a render target of their own.
//
// Threads: the present thread only. The shared framebuffer and render-target managers are used
// under the render-target lock, which the present queue holds from before prepare() until the
// frame that reads the returned texture has completed; the workload processing holds the same
// lock for each workload and must not wait for a present while holding it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "opal/present_vi_pass.hpp"
#include "opal/render_target.hpp"
#include "opal/temporary_textures.hpp"
#include "opal/video_interface.hpp"

namespace Opal {

class RenderWorker;
class ShaderLibrary;

struct PresentTargetsSetup {
    FramebufferManager* framebuffers = nullptr;    // the shared manager; null: every frame comes from RDRAM
    RenderTargetManager* renderTargets = nullptr;  // the shared manager; null: as without framebuffers
    std::mutex* renderTargetLock = nullptr;        // guards both managers; null: nothing else uses them
    // The colour addresses the last workload drew, newest first (called under the lock).
    std::function<std::vector<std::uint32_t>()> recentlyDrawn;
};

// Chooses among the recently drawn framebuffers the one a record shows and marks it
// (Framebuffer::presented), after clearing the mark of every other one. With a single frame to
// show and no override, the newest framebuffer that one of the history's three snapshots showed
// (same address, width and pixel size, and the record's display area) wins; otherwise, or when
// none matches, the candidate does. Returns null only without a candidate and a match.
Framebuffer* chooseShownFramebuffer(FramebufferManager& framebuffers, const std::vector<std::uint32_t>& recentlyDrawn,
                                    const PresentRecord& record, const VideoInterfaceHistory& history,
                                    Framebuffer* candidate, bool singleFrame);

// What the video-interface pass reads of a render target: its readable texture, or for a
// downsampled target its downsampled texture, with the target's scale.
VideoInterfaceSource videoInterfaceSourceOf(const RenderTarget& target);

class PresentFramebuffers {
public:
    // Largest side of an RDRAM image the fallback uploads; larger registers show nothing.
    static constexpr std::uint32_t kMaxRamImageSide = 16384;

    void setup(const PresentTargetsSetup& targets) { setupRecord = targets; }
    // The RDRAM images' targets are drawn with the library's target pipelines, which are built for
    // the render targets' multisampling: they are made again with it.
    void setMultisampling(const rhi::MultisamplingDescription& multisampling);
    bool hasSharedLock() const { return setupRecord.renderTargetLock != nullptr; }
    std::mutex* renderTargetLock() const { return setupRecord.renderTargetLock; }

    // Prepares, in one scoped use of the worker, the image the visible record shows: the RDRAM
    // fallback (fromRam, or no framebuffer record at the VI's address) or the chosen render target
    // (resolved, its depth use copied in). Returns no texture when there is nothing to show.
    VideoInterfaceSource prepare(RenderWorker& worker, ShaderLibrary& library, const PresentRecord& record,
                                 const VideoInterfaceHistory& history, bool fromRam);
    void release();

private:
    VideoInterfaceSource prepareFromRam(RenderWorker& worker, ShaderLibrary& library, const PresentRecord& record);

    PresentTargetsSetup setupRecord;
    // The RDRAM images' targets, apart from the shared ones: a frame shown from RDRAM never
    // overwrites or rescales a target the frame renderer keeps for that address.
    RenderTargetManager ownTargets;
    TemporaryTexturePool ramPool;  // RDRAM uploads; emptied after each
    Framebuffer ramFramebuffer;    // the RDRAM upload's storage and the image last uploaded
    std::vector<std::uint8_t> ramWindow;
};

}  // namespace Opal
