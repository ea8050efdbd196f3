/*
 * Carries the state that display-list commands share: the RSP and RDP, address resolution, the
 * call stack, interrupts and framebuffer bookkeeping. setup attaches the outside objects, and
 * beginDisplayList brings framebuffers in line with RAM when RAM may have changed. beginS2DCommand
 * and endS2DCommand submit pending draw calls around a change of tile override, so that a recorded
 * run of calls has one override. reset returns to the starting values and makes the next
 * beginDisplayList look at RAM again.
 */
#include "opal/graphics_state.hpp"

#include <cstdio>

#include "opal/display_list_interpreter.hpp"

namespace Opal {

namespace {

const char* faultText(DisplayListFault fault) {
    switch (fault) {
        case DisplayListFault::StackDepth: return "display-list calls nest too deep";
        case DisplayListFault::CommandBudget: return "display list runs past its command budget";
        default: return "display list leaves readable memory";
    }
}

// Compares by subtraction, as p + size could overflow. The size <= length test has to come first,
// or length - size would wrap. For length 0x1000 and size 8, the last accepted start is base +
// 0xFF8.
bool inside(std::uintptr_t p, std::size_t size, const std::uint8_t* base, std::uint64_t length) {
    const auto b = reinterpret_cast<std::uintptr_t>(base);
    return base != nullptr && p >= b && size <= length && p - b <= length - size;
}

}  // namespace

GraphicsState::GraphicsState(std::uint8_t* rdram, std::uint32_t* miInterruptRegister,
                             std::function<void()> checkInterrupts, std::uint64_t rdramSize)
    : rdram(rdram),
      rdramSize(rdramSize),
      miInterruptRegister(miInterruptRegister),
      checkInterrupts(std::move(checkInterrupts)),
      rsp(this),
      rdp(this) {
    restoreExtendedDefaults();
    rsp.reset();
    rdp.resetDrawState();
    resetDrawState();
}

GraphicsState::~GraphicsState() = default;

void GraphicsState::restoreExtendedDefaults() {
    extendedPoint = {8092.0f, 8092.0f};
    refreshRateOverride = 0xFFFF;
    renderToRAMOverride = 0xFF;
    ditherNoiseStrength = 1.0f;
    extendedAddressing = false;
}

// A null queue, interpreter or configuration leaves the present one in use, but setupObjects is
// replaced as a whole, so a null framebufferChanges stops the uploads in beginDisplayList.
void GraphicsState::setup(const GraphicsStateSetup& shared) {
    setupObjects = shared;
    if (shared.workloadQueue != nullptr) {
        workloadQueue = shared.workloadQueue;
    }
    if (shared.interpreter != nullptr) {
        interpreter = shared.interpreter;
    }
    if (shared.userConfiguration != nullptr) {
        setSampleCount(static_cast<std::uint32_t>(shared.userConfiguration->msaaSampleCount()));
    }
}

// msaaIndex is the base-2 logarithm of the count, so 8 samples give 3. Other counts leave it
// unchanged.
void GraphicsState::setSampleCount(std::uint32_t sampleCount) {
    switch (sampleCount) {
        case 1: msaaIndex = 0; break;
        case 2: msaaIndex = 1; break;
        case 4: msaaIndex = 2; break;
        case 8: msaaIndex = 3; break;
        default: break;
    }
}

void GraphicsState::reset() {
    rsp.reset();
    rdp.reset();
    resetDrawState();
    pendingOperations.clear();
    pendingDiscards.clear();
    changedRegions.clear();
    vertexTestActive = false;
    // An open S2D run is dropped here without the record that endS2DCommand would write.
    s2dCommand.tileOverride = 0;
    dlStack.clear();
    ramMayHaveChanged = true;
    clearExtendedOpcode(this);
    restoreExtendedDefaults();
    rsp.resetExtended();
    rdp.resetExtendedState();
}

// Host windows take precedence over the translator, and the translator over RDRAM. A null from the
// translator means that it does not map the address, and the search goes on. Window ends are
// exclusive.
std::uint8_t* GraphicsState::resolveAddress(std::uint32_t address) const {
    for (const HostMemoryWindow& w : hostMemoryWindows) {
        if (w.base != nullptr && w.start <= address && address < w.end) {
            return w.base + (address - w.start);
        }
    }
    if (addressTranslator) {
        if (std::uint8_t* p = addressTranslator(address)) {
            return p;
        }
    }
    return rdram + address;
}

const std::uint8_t* GraphicsState::resolveRange(std::uint32_t address, std::uint32_t size) const {
    for (const HostMemoryWindow& w : hostMemoryWindows) {
        if (w.base != nullptr && w.start <= address && address < w.end) {
            // A range that starts in a window must also end in it, rather than fall through to
            // RDRAM. With a window from 0x1000 to 0x2000, address 0x1FF0 and size 0x20 reach
            // 0x2010 and give null.
            return static_cast<std::uint64_t>(address) + size <= w.end ? w.base + (address - w.start) : nullptr;
        }
    }
    if (addressTranslator) {
        if (std::uint8_t* p = addressTranslator(address)) {
            return p;
        }
    }
    return static_cast<std::uint64_t>(address) + size <= rdramSize ? rdram + address : nullptr;
}

// Checks a host pointer, not an emulated address. The range must lie wholly in RDRAM or in one
// window.
bool GraphicsState::isReadable(const void* p, std::size_t size) const {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    if (inside(address, size, rdram, rdramSize)) {
        return true;
    }
    for (const HostMemoryWindow& w : hostMemoryWindows) {
        if (w.end > w.start && inside(address, size, w.base, w.end - w.start)) {
            return true;
        }
    }
    return false;
}

void GraphicsState::raiseSPInterrupt() {
    *miInterruptRegister |= 0x01;
    // The bit is set first so that the callback finds the interrupt pending.
    if (checkInterrupts) checkInterrupts();
}

void GraphicsState::raiseDPInterrupt() {
    *miInterruptRegister |= 0x20;
    if (checkInterrupts) checkInterrupts();
}

void GraphicsState::beginDisplayList() {
    if (!ramMayHaveChanged) {
        return;
    }
    Workload& w = workload();
    const RdramWindow window{rdram, rdramSize};
    framebufferManager.snapshotRegions(w.ramSnapshot, window, w.currentFramebufferPairIndex());
    framebufferManager.collectChangedRegions(window, changedRegions, true);
    if (!changedRegions.empty()) {
        // The upload works with the manager and the discard list, so the removal below waits until
        // it is done. Without an uploader the removal still runs.
        if (setupObjects.framebufferChanges != nullptr) {
            setupObjects.framebufferChanges->uploadChangedFramebuffers(framebufferManager, changedRegions, w,
                                                                       pendingOperations, pendingDiscards);
        }
        framebufferManager.removeFramebuffers(pendingDiscards);
    }
    changedRegions.clear();  // the records may be gone
    ramMayHaveChanged = false;
}

bool GraphicsState::pushDisplayList(const GfxCommand* command) {
    if (dlStack.size() >= kMaxDisplayListDepth) {
        return false;
    }
    dlStack.push_back(command);
    return true;
}

const GfxCommand* GraphicsState::popDisplayList() {
    if (dlStack.empty()) {
        return nullptr;
    }
    const GfxCommand* top = dlStack.back();
    dlStack.pop_back();
    return top;
}

// Prints the first fault of each kind and just counts later ones. reset leaves the counts alone,
// so the message does not come back with the next list.
void GraphicsState::reportDisplayListFault(DisplayListFault fault, std::uint32_t address) {
    if (faultCounts[static_cast<std::size_t>(fault)]++ == 0) {
        std::fprintf(stderr, "Opal: %s (task 0x%08X, command 0x%08X); the list ends here.\n", faultText(fault),
                     taskStart, address);
    }
}

void GraphicsState::beginS2DCommand(std::uint64_t tileOverride) {
    if (tileOverride == s2dCommand.tileOverride) {
        return;
    }
    // Pending draws belong to the old override, so they are submitted before it changes.
    submitPendingDrawCall();
    s2dCommand.callCount = 0;
    s2dCommand.tileOverride = tileOverride;
}

void GraphicsState::endS2DCommand() {
    if (s2dCommand.tileOverride == 0) {
        return;
    }
    submitPendingDrawCall();
    // Tested after the submit, which may still issue calls of this run. A run without calls leaves
    // no record.
    if (s2dCommand.callCount != 0) {
        workload().tileOverrideRecords.push_back({s2dCommand.pairIndex, s2dCommand.projectionIndex,
                                                  s2dCommand.callIndex, s2dCommand.callCount,
                                                  s2dCommand.tileOverride});
    }
    s2dCommand.tileOverride = 0;
}

// The arguments count quarter units: 1280 becomes 320.0 and -6 becomes -1.5.
void GraphicsState::setExtendedPoint(std::int16_t x, std::int16_t y) {
    extendedPoint = {static_cast<float>(x) / 4.0f, static_cast<float>(y) / 4.0f};
}

const GBIFamilyTable* GraphicsState::currentFamily() const {
    return interpreter != nullptr ? interpreter->currentGBI : nullptr;
}

void setExtendedOpcode(GraphicsState* state, std::uint8_t opcode) {
    if (state->interpreter != nullptr) state->interpreter->extendedOpcode = opcode;
}

void clearExtendedOpcode(GraphicsState* state) { setExtendedOpcode(state, 0); }

}  // namespace Opal
