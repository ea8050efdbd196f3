#include "opal/graphics_state.hpp"
#include "opal/user_configuration.hpp"

// The graphics state's side of the developer inspector: interface frames and the debugger's
// share of every published workload. Gfx Thread only.
namespace Opal {

bool GraphicsState::wantsInspectorFrames() const {
    const UserConfiguration* user = setupObjects.userConfiguration;
    return (user != nullptr && user->developerMode) ||
           (setupObjects.inspector != nullptr && setupObjects.inspector->hostDrawsInterface());
}

void GraphicsState::drawInspector() {
    if (setupObjects.inspector != nullptr) setupObjects.inspector->drawFrame(*this);
}

void GraphicsState::fillWorkloadHeader(Workload& w, bool represent) {
    w.workloadId = ++workloadCounter;
    w.awaitedPresentId = presentCounter;
    w.debuggerView = debugger.view;
    w.debugRange = {debugger.view.viewDepthBuffer ? 1 : 0, debugger.view.viewFramebuffer, -1, debugger.view.viewDrawCall};
    w.debuggerCamera = debugger.camera;
    w.rerender = represent;
}

}  // namespace Opal
