#pragma once

// The Direct3D 12 back end's factory (Windows builds only). Kept in a header of its own so that
// including the render interface never drags in a platform header.

#include <memory>

#include "rhi/render_interface.hpp"

namespace rhi {

// Makes the interface over a DXGI factory; null (with the failure printed) when the Direct3D 12
// or DXGI libraries cannot be loaded from the system folder or the factory cannot be made.
std::unique_ptr<RenderInterface> create_d3d12_interface();

}  // namespace rhi
