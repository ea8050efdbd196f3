#pragma once

// The developer inspector as the graphics state uses it: the graphics state asks for one
// interface frame at every flush and at every screen update while the debugger holds a frame.
namespace Opal {

class GraphicsState;

class InspectorFrames {
public:
    virtual ~InspectorFrames() = default;
    // Whether the host draws an interface of its own in every frame (the port's menu and
    // overlays); frames are then built without developer mode too.
    virtual bool hostDrawsInterface() const = 0;
    // One interface frame, on the Gfx Thread: the host's own interface, then the developer
    // windows while they are shown. Nothing when no inspector host exists.
    virtual void drawFrame(GraphicsState& state) = 0;
};

}  // namespace Opal
