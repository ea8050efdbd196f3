#pragma once

#include <cstdint>
#include <vector>

#include "opal/framebuffer_manager.hpp"
#include "opal/workload.hpp"

namespace Opal {

// The GPU half of the framebuffers whose RAM the CPU changed between display lists: the
// graphics state finds them (their RAM hash changed) at the start of a display list, and this
// uploads their RAM into the render targets' side. The frame renderer implements it
// (FramebufferChangeUploads), so the interpreter links no GPU code. Gfx Thread, from
// GraphicsState::beginDisplayList.
class FramebufferChangeUploader {
public:
    virtual ~FramebufferChangeUploader() = default;
    // Uploads each changed framebuffer's RAM (compared with its last upload or download) into a
    // temporary texture of the workload's pool. A framebuffer of which the CPU rewrote a quarter
    // or more is appended to dropped; every other one appends a kind-1 operation (the changed
    // pixels drawn into its render target) to operations. The framebuffers are the manager's.
    virtual void uploadChangedFramebuffers(FramebufferManager& manager, const std::vector<Framebuffer*>& changed,
                                           Workload& workload, std::vector<FramebufferOperation>& operations,
                                           std::vector<std::uint32_t>& dropped) = 0;
};

}  // namespace Opal
