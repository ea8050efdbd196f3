#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <condition_variable>
#include <vector>

#include "n64os/graphics_config.hpp"
#include "n64os/renderer_context.hpp"
#include "n64os/vi_state.hpp"

// A recording renderer context for tests of the Gfx Thread: it is installed as the
// create_render_context callback, behaves as scripted and records every call.
namespace test {

struct RendererScript {
    bool ready = true;
    std::int32_t setup_status = 0;
    std::int32_t active_api = 2;
    std::uint32_t refresh_rate = 60;
    bool accept_changes = true;  // apply_config_change applies any change that differs
    // Runs inside process_gfx_task, on the Gfx Thread, with dma_lock held.
    std::function<void(const n64os::OSTaskRecord&)> on_gfx_task;
};

// What the fake context saw. Written on the Gfx Thread, read by the test: every member is
// reached through the accessors, under the record's mutex.
class RendererRecord {
public:
    void add(std::string call);
    std::vector<std::string> calls() const;
    int count(std::string_view call) const;
    // Waits until `call` has been recorded at least n times; false after the timeout.
    bool wait_for(std::string_view call, int n = 1, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

    void add_task(const n64os::OSTaskRecord& task);
    void add_config_change(const n64os::renderer::GraphicsConfig& old_config,
                           const n64os::renderer::GraphicsConfig& new_config);
    void add_presented(const n64os::ViRegisterSnapshot& snapshot);
    void add_idle_framebuffer(std::uint32_t framebuffer);
    void set_developer_mode(bool on);

    std::vector<n64os::OSTaskRecord> tasks() const;
    std::vector<std::pair<n64os::renderer::GraphicsConfig, n64os::renderer::GraphicsConfig>> config_changes() const;
    std::vector<n64os::ViRegisterSnapshot> presented() const;
    std::vector<std::uint32_t> idle_framebuffers() const;
    bool developer_mode() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> calls_;
    std::vector<n64os::OSTaskRecord> tasks_;
    std::vector<std::pair<n64os::renderer::GraphicsConfig, n64os::renderer::GraphicsConfig>> config_changes_;
    std::vector<n64os::ViRegisterSnapshot> presented_;
    std::vector<std::uint32_t> idle_framebuffers_;
    bool developer_mode_ = false;
};

// Installs renderer callbacks whose create_render_context builds a fake context that follows
// the script and records into the returned record ("create" first). api_name stays unset.
std::shared_ptr<RendererRecord> install_fake_renderer(RendererScript script = {});

}  // namespace test
