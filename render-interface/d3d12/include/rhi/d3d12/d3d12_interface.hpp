#pragma once

// The Direct3D 12 back end's factory (Windows builds only). Kept in a header of its own so that
// including the render interface never drags in a platform header.

#include <memory>

#include "rhi/render_interface.hpp"

namespace rhi {

// Makes the interface over a DXGI factory; null (with the failure printed) when the Direct3D 12
// or DXGI libraries cannot be loaded from the system folder or the factory cannot be made.
std::unique_ptr<RenderInterface> create_d3d12_interface();

// Test seam: the next submission to a queue of device (a device of this back end), from any
// thread, finds the device removed instead of running, as a removed device's does; the device is
// lost from then on (RenderDevice::is_device_lost).
void lose_d3d12_device_at_next_submission(RenderDevice& device);

}  // namespace rhi
