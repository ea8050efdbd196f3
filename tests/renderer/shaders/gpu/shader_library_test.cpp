// Every pipeline of the shader library on lavapipe, at one and four samples.
#include "gpu_fixture.hpp"

#include <string>
#include <vector>

using namespace Opal;

namespace {

// Points at the library's own smart pointers, not at the objects they hold, so a later read
// through the same Member sees what setup or destroy has since put there. The library must outlive
// it.
struct Member {
    const char* name;
    const std::unique_ptr<rhi::RenderPipeline>* pipeline;
    const std::unique_ptr<rhi::RenderPipelineLayout>* layout;
};

// The library's member list is expanded once per entry, so a pipeline added to that list is tested
// without an edit here. The entry textureCopy gives the name "textureCopy" and the addresses of
// textureCopyPipeline and textureCopyLayout.
std::vector<Member> members(const ShaderLibrary& library) {
#define OPAL_TEST_MEMBER(name) Member{#name, &library.name##Pipeline, &library.name##Layout},
    return {OPAL_SHADER_LIBRARY_MEMBERS(OPAL_TEST_MEMBER)};
#undef OPAL_TEST_MEMBER
}

// These names have no pipeline until setupMultisampled has run with more than one sample.
bool isMultisampleCopy(const std::string& name) {
    return name == "renderTargetCopyMultisample" || name == "renderTargetCopyDepthMultisample" ||
           name == "textureCopyMultisample";
}

class ShaderLibraryTest : public opal_test::GpuTest {};

}  // namespace

TEST_F(ShaderLibraryTest, EveryPipelineExistsAtOneAndFourSamples) {
    const bool raytracing = device().get_capabilities().raytracing;
    ShaderLibrary library(false, false);
    library.setupCommon(*opal_test::gpu().renderInterface, device());
    Multisampling one;
    library.setupMultisampled(*opal_test::gpu().renderInterface, device(), one);
    for (const Member& m : members(library)) {
        const std::string name = m.name;
        // Without ray tracing this pipeline is not expected; the four-sample pass below checks
        // that it is null.
        if (name == "raytracingCompose" && !raytracing) continue;
        const bool expected = !isMultisampleCopy(name);
        EXPECT_EQ(*m.pipeline != nullptr, expected) << name << " at one sample";
        // Two of the three multisample copies have their layout even at one sample; only
        // textureCopyMultisample lacks both layout and pipeline.
        EXPECT_EQ(*m.layout != nullptr, expected || name != "textureCopyMultisample") << name;
    }
    Multisampling four;
    four.sampleCount = 4;
    library.setupMultisampled(*opal_test::gpu().renderInterface, device(), four);
    for (const Member& m : members(library)) {
        const std::string name = m.name;
        if (name == "raytracingCompose" && !raytracing) {
            EXPECT_EQ(*m.pipeline, nullptr) << "no ray tracing on this device";
            continue;
        }
        EXPECT_NE(*m.pipeline, nullptr) << name << " at four samples";
        EXPECT_NE(*m.layout, nullptr) << name;
    }
    // Back to one sample: the four-sample copies stay.
    const rhi::RenderPipeline* fourSampleCopy = library.renderTargetCopyMultisamplePipeline.get();
    library.setupMultisampled(*opal_test::gpu().renderInterface, device(), one);
    EXPECT_EQ(library.renderTargetCopyMultisamplePipeline.get(), fourSampleCopy);
    library.destroy();
    // Destroy must reset the pointers as well as release the objects, or the second call below
    // would release them twice.
    for (const Member& m : members(library)) EXPECT_EQ(*m.pipeline, nullptr) << m.name;
    EXPECT_EQ(library.linearSamplers.wrapWrap, nullptr);
    library.destroy();  // nothing left to release
}

TEST_F(ShaderLibraryTest, HighPrecisionColourTargetsBuildToo) {
    ShaderLibrary library(true, true);
    library.setupCommon(*opal_test::gpu().renderInterface, device());
    Multisampling eight;
    eight.sampleCount = 8;
    library.setupMultisampled(*opal_test::gpu().renderInterface, device(), eight);
    EXPECT_NE(library.textureCopyPipeline, nullptr);
    EXPECT_NE(library.renderTargetCopyDepthMultisamplePipeline, nullptr);
    EXPECT_NE(library.fbChangesDrawDepthPipeline, nullptr);
}
