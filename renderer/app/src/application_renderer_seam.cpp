#include "opal/app/application.hpp"
#include "opal/workload_queue.hpp"

namespace Opal {
namespace {

// Takes each frame and draws nothing; the workload thread still finishes the workload, so the
// present path and the queues' waits run as they will with the framebuffer renderer.
class RecordNothingRenderer final : public WorkloadRenderer {
public:
    void renderFrame(const WorkloadFrame&) override {}
};

}  // namespace

// The framebuffer renderer takes this renderer's place here, constructed from the resources.
std::unique_ptr<WorkloadRenderer> createWorkloadRenderer(const WorkloadRendererResources&) {
    return std::make_unique<RecordNothingRenderer>();
}

}  // namespace Opal
