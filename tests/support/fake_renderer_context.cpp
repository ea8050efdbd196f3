/*
 * Supplies a scripted renderer context and the record that its calls fill in.
 * install_fake_renderer parks the script and a new record in a static slot, and create_fake later
 * builds the context from that slot when the runtime asks for one. The context and the test share
 * ownership of the record, and the record's mutex covers each access to it. Tests usually wait on
 * a call name and then read the details stored with it.
 */
#include "support/fake_renderer_context.hpp"

#include <algorithm>

#include "n64os/callbacks.hpp"
#include "n64os/event_threads.hpp"

namespace test {
namespace {

class FakeRendererContext : public n64os::renderer::RendererContext {
public:
    FakeRendererContext(RendererScript script, std::shared_ptr<RendererRecord> record)
        : script_(std::move(script)), record_(std::move(record)) {}
    // The shared record outlives the context, so a test can still see this entry after the context
    // is gone.
    ~FakeRendererContext() override { record_->add("destroy"); }

    bool is_ready() override {
        record_->add("is_ready");
        return script_.ready;
    }
    std::int32_t setup_status() override {
        record_->add("setup_status");
        return script_.setup_status;
    }
    std::int32_t active_graphics_api() override {
        record_->add("active_graphics_api");
        return script_.active_api;
    }
    bool apply_config_change(const n64os::renderer::GraphicsConfig& old_config,
                             const n64os::renderer::GraphicsConfig& new_config) override {
        // Details are stored before the call name throughout this class: only add() wakes waiters,
        // so a test woken by the name finds the details already there.
        record_->add_config_change(old_config, new_config);
        record_->add("apply_config_change");
        // Equal configurations answer false even when the script accepts changes.
        return script_.accept_changes && !(old_config == new_config);
    }
    void set_present_mode() override { record_->add("set_present_mode"); }
    void process_gfx_task(const n64os::OSTaskRecord& task) override {
        // The hook runs before anything is recorded, so once a test sees "process_gfx_task" the
        // hook for that task has returned.
        if (script_.on_gfx_task) {
            script_.on_gfx_task(task);
        }
        record_->add_task(task);
        record_->add("process_gfx_task");
    }
    void run_idle_workload(std::uint32_t framebuffer) override {
        record_->add_idle_framebuffer(framebuffer);
        record_->add("run_idle_workload");
    }
    void present_frame(bool flag) override {
        // The registers are captured during the call itself, because they may have changed by the
        // time the test looks.
        record_->add_presented(n64os::vi_register_snapshot());
        // The two spellings are separate names to count() and wait_for(), which match whole
        // strings.
        record_->add(flag ? "present_frame(true)" : "present_frame");
    }
    void on_game_reset() override { record_->add("on_game_reset"); }
    void release_renderer() override { record_->add("release_renderer"); }
    std::uint32_t display_refresh_rate() override { return script_.refresh_rate; }
    float resolution_scale_factor() override { return 1.0f; }

private:
    RendererScript script_;
    std::shared_ptr<RendererRecord> record_;
};

// Carries the script and record from the installing thread to create_fake, which has no parameter
// for them; the mutex guards both.
struct PendingFake {
    std::mutex mutex;
    RendererScript script;
    std::shared_ptr<RendererRecord> record;
};

PendingFake& pending() {
    static PendingFake p;
    return p;
}

void create_fake(std::unique_ptr<n64os::renderer::RendererContext>& out, std::uint8_t*, n64os::NativeWindowRef,
                 bool developer_mode) {
    // The script is copied, not moved, so a later creation follows the same script and adds to the
    // same record. Holding this lock while the record takes its own is fine as long as no code
    // takes them in the opposite order.
    std::lock_guard lock(pending().mutex);
    pending().record->set_developer_mode(developer_mode);
    pending().record->add("create");
    out = std::make_unique<FakeRendererContext>(pending().script, pending().record);
}

}  // namespace

void RendererRecord::add(std::string call) {
    {
        // The inner scope frees the mutex before the notify, so a woken waiter does not block on
        // it at once.
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    changed_.notify_all();
}

// Returns a copy, as do the other list accessors, so the caller can go through it while the Gfx
// Thread keeps recording.
std::vector<std::string> RendererRecord::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

int RendererRecord::count(std::string_view call) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

bool RendererRecord::wait_for(std::string_view call, int n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Counts from the start of the record, not from the moment of waiting: with one call already
    // recorded, n = 2 needs just one more, and n = 1 returns at once.
    return changed_.wait_for(lock, timeout,
                             [&] { return std::count(calls_.begin(), calls_.end(), call) >= n; });
}

void RendererRecord::add_task(const n64os::OSTaskRecord& task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(task);
}
void RendererRecord::add_config_change(const n64os::renderer::GraphicsConfig& old_config,
                                       const n64os::renderer::GraphicsConfig& new_config) {
    std::lock_guard lock(mutex_);
    config_changes_.emplace_back(old_config, new_config);
}
void RendererRecord::add_presented(const n64os::ViRegisterSnapshot& snapshot) {
    std::lock_guard lock(mutex_);
    presented_.push_back(snapshot);
}
void RendererRecord::add_idle_framebuffer(std::uint32_t framebuffer) {
    std::lock_guard lock(mutex_);
    idle_framebuffers_.push_back(framebuffer);
}
void RendererRecord::set_developer_mode(bool on) {
    std::lock_guard lock(mutex_);
    developer_mode_ = on;
}
std::vector<n64os::OSTaskRecord> RendererRecord::tasks() const {
    std::lock_guard lock(mutex_);
    return tasks_;
}
std::vector<std::pair<n64os::renderer::GraphicsConfig, n64os::renderer::GraphicsConfig>> RendererRecord::config_changes()
    const {
    std::lock_guard lock(mutex_);
    return config_changes_;
}
std::vector<n64os::ViRegisterSnapshot> RendererRecord::presented() const {
    std::lock_guard lock(mutex_);
    return presented_;
}
std::vector<std::uint32_t> RendererRecord::idle_framebuffers() const {
    std::lock_guard lock(mutex_);
    return idle_framebuffers_;
}
bool RendererRecord::developer_mode() const {
    std::lock_guard lock(mutex_);
    return developer_mode_;
}

std::shared_ptr<RendererRecord> install_fake_renderer(RendererScript script) {
    // A new record for each install keeps tests apart; a context made earlier goes on writing to
    // its own record.
    auto record = std::make_shared<RendererRecord>();
    {
        std::lock_guard lock(pending().mutex);
        pending().script = std::move(script);
        pending().record = record;
    }
    // Installed after the slot is filled, because create_fake uses the pending record without
    // checking it for null.
    n64os::install_renderer_callbacks({create_fake, nullptr});
    return record;
}

}  // namespace test
