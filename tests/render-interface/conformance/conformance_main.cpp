// main of the back-end-neutral GPU suite, and its fixture.
#include "conformance_test_support.hpp"

namespace conformance {

void GpuTest::SetUp() {
    // The device is shared, so messages that earlier work left in its log are taken out before the
    // test body runs; TearDown then reports those that arrived since.
    gpu_ = test::shared_gpu_device(GetParam());
    ASSERT_NE(gpu_, nullptr) << GetParam().name << " cannot start on this machine";
    gpu_->log.take();
}

void GpuTest::TearDown() {
    // SetUp's fatal assertion leaves gpu_ null, and gtest calls TearDown even then, so there is no
    // log to read.
    if (gpu_ == nullptr) return;
    for (const std::string& failure : gpu_->log.take()) ADD_FAILURE() << "Validation failure: " << failure;
}

std::unique_ptr<rhi::RenderShader> GpuTest::fill_shader() {
    if (GetParam().shaderFormat != rhi::ShaderFormat::SPIRV) return nullptr;
    return device().create_shader(fill_buffer_spirv, fill_buffer_spirv_size, "main", rhi::ShaderFormat::SPIRV);
}

namespace {

class SharedDevices : public ::testing::Environment {
public:
    void TearDown() override { test::release_shared_gpu_devices(); }
};

}  // namespace

}  // namespace conformance

int main(int argc, char** argv) { return test::run_gpu_tests(argc, argv, new conformance::SharedDevices()); }
