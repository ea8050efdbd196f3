/*
 * Reaches the renderer through registered callbacks: one may name a graphics API, the other must
 * build the render context.
 */
#include "n64os/renderer_context.hpp"

#include "n64os/callbacks.hpp"
#include "n64os/graphics_config.hpp"

namespace n64os::renderer {

// A registered api_name callback takes precedence even for the APIs listed below. Without one, a
// value outside the enum falls to the default text.
std::string api_display_name(std::int32_t api) {
    if (renderer_callbacks().api_name != nullptr) {
        std::string name;
        renderer_callbacks().api_name(name, static_cast<GraphicsApi>(api));
        return name;
    }
    switch (api) {
        case static_cast<std::int32_t>(GraphicsApi::Auto): return "Auto";
        case static_cast<std::int32_t>(GraphicsApi::D3D12): return "D3D12";
        case static_cast<std::int32_t>(GraphicsApi::Vulkan): return "Vulkan";
        case static_cast<std::int32_t>(GraphicsApi::Metal): return "Metal";
        default: return "[Unknown graphics API]";
    }
}

// The factory hands its result back through the reference to context; if it leaves that untouched,
// the caller receives a null pointer.
std::unique_ptr<RendererContext> create_render_context(std::uint8_t* rdram, const NativeWindowRef& window,
                                                       bool developer_mode) {
    const auto factory = renderer_callbacks().create_render_context;
    if (factory == nullptr) {
        report_error("[Error] The mandatory render callback `create_render_context` was not registered");
        fatal_exit(__FILE__, __LINE__, "create_render_context", 1);
    }
    std::unique_ptr<RendererContext> context;
    factory(context, rdram, window, developer_mode);
    return context;
}

}  // namespace n64os::renderer
