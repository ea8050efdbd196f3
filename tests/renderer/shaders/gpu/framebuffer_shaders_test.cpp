// The framebuffer read, change-tracking, reinterpretation and video-interface programs on
// lavapipe against CPU references of their arithmetic.
#include "gpu_fixture.hpp"

#include <array>
#include <cmath>
#include <random>

#include "opal/pipeline_builders.hpp"
#include "opal/shader_constants.hpp"

using namespace Opal;

namespace {

// --- The reference arithmetic ------------------------------------------------------------------

uint32_t initRand(uint32_t a, uint32_t b, uint32_t rounds) {
    uint32_t v0 = a, v1 = b, sum = 0;
    for (uint32_t n = 0; n < rounds; n++) {
        sum += 0x9E3779B9u;
        v0 += ((v1 << 4) + 0xA341316Cu) ^ (v1 + sum) ^ ((v1 >> 5) + 0xC8013EA4u);
        v1 += ((v0 << 4) + 0xAD90777Du) ^ (v0 + sum) ^ ((v0 >> 5) + 0x7E95761Eu);
    }
    return v0;
}

// The two tables repeat every four pixels in both directions: pixel (1, 0) has index 1 and gets 6
// from the first table and 4 from the second. Values lie in 0 to 7, less than the step of 8
// between neighbouring five-bit levels. Patterns above 2 add nothing, and the random word matters
// for pattern 2 alone.
uint32_t ditherValue(uint32_t pattern, uint32_t x, uint32_t y, uint32_t randomValue) {
    static const uint32_t magic[16] = {0, 6, 1, 7, 4, 2, 5, 3, 3, 5, 2, 4, 7, 1, 6, 0};
    static const uint32_t bayer[16] = {0, 4, 1, 5, 4, 0, 5, 1, 3, 7, 2, 6, 7, 3, 6, 2};
    const uint32_t index = ((y & 3) << 2) + (x & 3);
    if (pattern == 0) return magic[index];
    if (pattern == 1) return bayer[index];
    if (pattern == 2) return randomValue & 7;
    return 0;
}

// nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. std::round would give 3 for 2.5 and differ from this
// reference at exact halves.
float roundEven(float v) { return std::nearbyint(v); }

// Packs red, green, blue and one coverage bit from the top of the word down. Colours are rounded
// to eight bits before the dither is added, and the dither is added before the cut to five bits;
// another order would give other levels.
uint32_t toRGBA16(const std::array<float, 4>& c, uint32_t dither, uint32_t usesHDR) {
    uint32_t ch[3];
    for (int i = 0; i < 3; i++) ch[i] = uint32_t(roundEven(std::clamp(c[i] * 255.0f, 0.0f, 255.0f)));
    // The alpha bit is bit 2 of the scaled value and not a threshold: alpha byte 255 leaves 7
    // modulo 8 and sets it, while 248 leaves 0 and does not. Both scales, 255 and 65535, leave 7
    // for an alpha of one.
    const float coverage = roundEven(c[3] * (usesHDR ? 65535.0f : 255.0f));
    const int k = int(std::fmod(coverage, 8.0f));
    const uint32_t alpha = (k & 4) ? 1 : 0;
    // A channel that is a five-bit value widened by bit replication is kept, not dithered again.
    for (uint32_t& v : ch) v = ((v >> 3) << 3 | (v >> 5)) == v ? v >> 3 : std::min(v + dither, 255u) >> 3;
    return (ch[0] << 11) | (ch[1] << 6) | (ch[2] << 1) | alpha;
}

// The first channel ends up in the highest byte: opaque red gives 0xFF0000FF.
uint32_t toRGBA32(const std::array<float, 4>& c) {
    uint32_t word = 0;
    for (int i = 0; i < 4; i++) word = (word << 8) | uint32_t(roundEven(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
    return word;
}

// Copying the top three bits of a channel into the gap below maps 0 to 0 and 31 to 255, so the
// full range is reached; a plain shift would stop at 248. The lowest bit gives an alpha of either
// 0 or 1.
std::array<float, 4> fromRGBA16(uint32_t w) {
    auto channel = [&](uint32_t shift) {
        const uint32_t c = (w >> shift) & 31;
        return float((c << 3) | (c >> 2)) / 255.0f;
    };
    return {channel(11), channel(6), channel(1), (w & 1) ? 1.0f : 0.0f};
}

// The word holds a three-bit exponent, eleven bits of mantissa and two low bits that are ignored.
// The exponent chooses the start of a range of the 18-bit depth, and ranges nearer to 1 have finer
// steps. For 0xFFFC the exponent is 7 and the mantissa 2047: the range starts at 262144 - 2048 =
// 260096, and the sum 262143 gives exactly 1.
float depth16ToFloat(uint32_t w) {
    const uint32_t e = (w & 0xE000) >> 13, m = (w & 0x1FFC) >> 2;
    return float((m << (6 - std::min(6u, e))) + (0x40000 - (0x40000 >> e))) / 262143.0f;
}

// Exchanges the two low bytes and drops the upper half of the word, so 0xF800 becomes 0x00F8. The
// result of a 16-bit value still fits in 16 bits.
uint32_t swap16(uint32_t w) { return ((w & 0xFF) << 8) | ((w >> 8) & 0xFF); }
uint32_t swap32(uint32_t w) { return __builtin_bswap32(w); }

// In an eight-bit image held in a colour texture, even columns take red and odd columns take
// green; the other two channels are not looked at.
uint32_t channelByte(const std::array<float, 4>& c, uint32_t column) {
    return uint32_t(roundEven(std::clamp((column & 1) ? c[1] : c[0], 0.0f, 1.0f) * 255.0f));
}

std::array<float, 4> unorm(const std::array<uint8_t, 4>& bytes) {
    return {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

// --- Fixture -------------------------------------------------------------------------------

constexpr uint32_t kWidth = 8, kHeight = 4;

// Shared helpers for the compute tests. They record into the fixture's command list, so nothing
// has run, and no readback holds a result, until submitAndWait.
class FramebufferShadersTest : public opal_test::GpuTest {
protected:
    // A colour image of kWidth x kHeight: white, red, black and random texels.
    std::vector<std::array<uint8_t, 4>> colourImage() {
        std::vector<std::array<uint8_t, 4>> texels(kWidth * kHeight);
        // The fixed seed gives the same image on each call. The special texels are written after
        // the random fill, so changing them does not shift the random values of the others.
        std::mt19937 random(5);
        for (auto& t : texels) {
            for (uint8_t& c : t) c = uint8_t(random());
        }
        texels[0] = {255, 255, 255, 255};
        texels[1] = {255, 4, 0, 0};  // green 4 is lost without dithering
        texels[2] = {0, 0, 0, 0};
        return texels;
    }

    // Binds the sets from index 0 in the order of the list, which must match the order in the
    // pipeline layout. The constants are passed as a bare pointer, so the caller must supply the
    // block that this layout expects.
    void dispatch(const rhi::RenderPipeline* pipeline, const rhi::RenderPipelineLayout* layout, const void* constants,
                  std::initializer_list<rhi::RenderDescriptorSet*> sets, uint32_t groupsX, uint32_t groupsY) {
        list().set_pipeline(pipeline);
        list().set_compute_pipeline_layout(layout);
        list().set_compute_push_constants(0, constants);
        uint32_t index = 0;
        for (rhi::RenderDescriptorSet* set : sets) list().set_compute_descriptor_set(set, index++);
        list().dispatch(groupsX, groupsY, 1);
    }

    // The texture leaves here already moved to the GENERAL layout, which shader writes need. The
    // barrier goes into the command list, so call this after begin.
    std::unique_ptr<rhi::RenderTexture> storageTexture(uint32_t width, uint32_t height, rhi::PixelFormat format) {
        auto texture = texture2D(width, height, format, rhi::TextureFlag::STORAGE | rhi::TextureFlag::UNORDERED_ACCESS);
        rhi::TextureBarrier toWrite = {texture.get(), rhi::TextureLayout::GENERAL};
        list().barriers(rhi::BarrierStage::COMPUTE, nullptr, 0, &toWrite, 1);
        return texture;
    }
};

}  // namespace

TEST_F(FramebufferShadersTest, ReadColorWritesEveryFormatAndDitherAsTheReference) {
    const auto image = colourImage();
    struct Case {
        uint32_t fmt, siz, dither, offsetX, offsetY;
    };
    const std::vector<Case> cases = {
        {0, 2, 3, 0, 0}, {0, 2, 0, 0, 0}, {0, 2, 1, 0, 0}, {0, 2, 2, 0, 0}, {0, 3, 3, 0, 0}, {4, 1, 3, 0, 0},
        {2, 1, 3, 0, 0}, {3, 1, 3, 0, 0}, {0, 0, 3, 0, 0}, {3, 2, 3, 0, 0}, {3, 3, 3, 0, 0}, {0, 2, 1, 2, 1},
    };
    // With the offset (2, 1) the region covers columns 2 to 7 and rows 1 to 3, which just fits the
    // 8 x 4 image.
    const uint32_t regionW = 6, regionH = 3;  // within the image for every offset used
    // This comes to 38 words. The shader writes at row * regionW + column in image coordinates, so
    // the furthest word used is 3 * 6 + 7 = 25, for the offset (2, 1).
    const uint32_t words = (2 + regionH) * regionW + 2 + regionW;
    auto source = texture2D(kWidth, kHeight, rhi::PixelFormat::R8G8B8A8_UNORM);
    begin();
    upload(source.get(), image.data(), kWidth, kHeight, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    const DescriptorSetBuilder outputLayout = DescriptorSets::framebufferRamOutput();
    const DescriptorSetBuilder sourceLayout = DescriptorSets::framebufferSourceTexture();
    auto sourceSet = sourceLayout.create(device());
    sourceSet->set_texture(0, source.get(), rhi::TextureLayout::SHADER_READ);
    // Buffers, views and sets are kept in vectors outside the loop because the recorded commands
    // refer to them until submitAndWait returns.
    std::vector<std::unique_ptr<rhi::RenderBuffer>> outputs, readbacks;
    std::vector<std::unique_ptr<rhi::RenderBufferFormattedView>> views;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> sets;
    for (const Case& c : cases) {
        outputs.push_back(outputBuffer(words * 4, rhi::BufferFlag::FORMATTED | rhi::BufferFlag::STORAGE));
        views.push_back(outputs.back()->create_buffer_formatted_view(rhi::PixelFormat::R32_UINT));
        sets.push_back(outputLayout.create(device()));
        sets.back()->set_buffer(0, outputs.back().get(), 0, nullptr, views.back().get());
        // The random seed 0x1234 and the dither pattern are used again by the reference below, so
        // the two places must change together.
        const FbCommonCB cb = {{c.offsetX, c.offsetY}, {regionW, regionH}, c.fmt, c.siz, c.dither, 0x1234u, 0};
        rhi::BufferBarrier toWrite = {outputs.back().get(), rhi::BufferAccess::WRITE};
        list().barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
        // A single thread group has to cover the whole 6 x 3 region.
        dispatch(library().fbReadColorPipeline.get(), library().fbReadColorLayout.get(), &cb,
                 {sets.back().get(), sourceSet.get()}, 1, 1);
        readbacks.push_back(readBack(outputs.back().get(), words * 4));
    }
    submitAndWait();

    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const std::vector<uint32_t> result = opal_test::mapped<uint32_t>(*readbacks[i], words);
        for (uint32_t y = 0; y < regionH; y++) {
            for (uint32_t x = 0; x < regionW; x++) {
                const uint32_t px = c.offsetX + x, py = c.offsetY + y;
                // The stride is the width of the region, while row and column count from the
                // image's corner. For the offset (2, 1) the rows start at words 8, 14 and 20 and
                // do not overlap. The same index also seeds the random dither.
                const uint32_t d = py * regionW + px;
                const auto colour = unorm(image[py * kWidth + px]);
                const uint32_t dither = ditherValue(c.dither, px, py, initRand(0x1234u, d, 16));
                // Pairs of format and size that none of the branches below matches, such as format
                // 3 with size 2, are expected to give zero.
                uint32_t expected = 0;
                if (c.siz == 1 && (c.fmt == 2 || c.fmt == 4)) expected = channelByte(colour, px);
                // Words are compared in the byte order of the console's big-endian memory, so the
                // 16-bit and 32-bit results are exchanged; the eight-bit results above need no
                // exchange.
                if (c.siz == 2 && c.fmt == 0) expected = swap16(toRGBA16(colour, dither, 0));
                if (c.siz == 3 && c.fmt == 0) expected = swap32(toRGBA32(colour));
                ASSERT_EQ(result[d], expected) << "case " << i << " at (" << px << ", " << py << ")";
            }
        }
    }
    // White is 0xFFFF and red is 0xF800, byte-exchanged, without dithering.
    const std::vector<uint32_t> plain = opal_test::mapped<uint32_t>(*readbacks[0], 2);
    // The readbacks are picked by position: 0 is the case without dithering and 2 the Bayer case.
    // Reordering the case table means changing these indices too.
    EXPECT_EQ(plain[0], 0xFFFFu);
    EXPECT_EQ(plain[1], 0x00F8u);
    // With the Bayer pattern pixel (1, 0) adds 4 before the 5-bit truncation: green 4 becomes 1.
    const std::vector<uint32_t> bayer = opal_test::mapped<uint32_t>(*readbacks[2], 2);
    // Red stays at 31 and blue at 0 because 255 and 0 are both widened five-bit values, which the
    // dither leaves alone.
    EXPECT_EQ(swap16(bayer[1]), 0xF840u);
}

TEST_F(FramebufferShadersTest, ReadDepthPacksExponentAndMantissa) {
    // Besides values spread over the exponents, the list holds 2 and -1, which must be limited to
    // the range from 0 to 1 before packing.
    const std::vector<float> depths = {1.0f, 0.0f, 0.5f, 0.75f, 0.99f, 0.999f, 0.9999f, 1e-5f,
                                       0.25f, 0.875f, 0.9375f, 0.3f, 2.0f, -1.0f, 0.6f, 0.12345f};
    const uint32_t width = 4, height = 4;
    auto source = texture2D(width, height, rhi::PixelFormat::R32_FLOAT);
    auto output = outputBuffer(width * height * 4, rhi::BufferFlag::FORMATTED | rhi::BufferFlag::STORAGE);
    auto view = output->create_buffer_formatted_view(rhi::PixelFormat::R32_UINT);
    begin();
    upload(source.get(), depths.data(), width, height, rhi::PixelFormat::R32_FLOAT, 4);
    auto outputSet = DescriptorSets::framebufferRamOutput().create(device());
    outputSet->set_buffer(0, output.get(), 0, nullptr, view.get());
    auto sourceSet = DescriptorSets::framebufferSourceTexture().create(device());
    sourceSet->set_texture(0, source.get(), rhi::TextureLayout::SHADER_READ);
    // Format 5 with size 2 is the pair that these tests use for 16-bit depth.
    const FbCommonCB cb = {{0, 0}, {width, height}, 5, 2, 3, 0, 0};
    rhi::BufferBarrier toWrite = {output.get(), rhi::BufferAccess::WRITE};
    list().barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
    dispatch(library().fbReadDepthPipeline.get(), library().fbReadDepthLayout.get(), &cb,
             {outputSet.get(), sourceSet.get()}, 1, 1);
    auto readback = readBack(output.get(), width * height * 4);
    submitAndWait();

    const std::vector<uint32_t> words = opal_test::mapped<uint32_t>(*readback, width * height);
    for (size_t i = 0; i < depths.size(); i++) {
        // Depth is first scaled to 18 bits. For 0.5 the product is 131071.5, an exact half, and
        // rounding to even gives 131072, or 0x20000.
        const uint32_t u = uint32_t(roundEven(std::clamp(depths[i], 0.0f, 1.0f) * 262143.0f));
        uint32_t e = 0;
        while (e < 7 && (u & (0x20000u >> e)) != 0) e++;  // leading ones of the 18-bit value
        // The mantissa starts just after the leading ones, which the mask 0x1FFC then cuts off.
        // For 0x20000 there is one leading one, so m is 0x20000 >> 5 = 4096, the mask leaves 0 and
        // the word is 0x2000. Exponents 6 and 7 share a shift of zero, as no finer bits are left.
        const uint32_t m = u >> (6 - std::min(6u, e));
        const uint32_t expected = (e << 13) | ((m << 2) & 0x1FFC);
        EXPECT_EQ(words[i], swap16(expected)) << depths[i];
    }
    EXPECT_EQ(swap16(words[0]), 0xFFFCu) << "a depth of 1";
    EXPECT_EQ(words[1], 0u) << "a depth of 0";
    // Ties this packing to the unpacking reference that the change-tracking test uses: the word
    // for a depth of 1 must decode to exactly 1.
    EXPECT_FLOAT_EQ(depth16ToFloat(0xFFFC), 1.0f);
}

// Runs two programs on the same kind of input: compare, which flags and counts the words that
// differ, and write, which flags every word and leaves the counter alone. Both convert the flagged
// words into the colour or depth image.
TEST_F(FramebufferShadersTest, ChangeTrackingConvertsFlagsAndCountsOnlyChangedWords) {
    const uint32_t width = 8, height = 2, count = width * height;
    struct Case {
        uint32_t fmt, siz;
    };
    const std::vector<Case> cases = {{0, 2}, {0, 3}, {4, 1}, {5, 2}, {3, 2}};
    std::mt19937 random(9);
    begin();
    const DescriptorSetBuilder inputLayout = DescriptorSets::framebufferRamInput();
    const DescriptorSetBuilder imagesLayout = DescriptorSets::framebufferChangeImages();
    const DescriptorSetBuilder counterLayout = DescriptorSets::framebufferChangeCounter();
    // Owns everything one run needs, from the input words to the readbacks. All runs go into one
    // submission, so the resources must live until it has finished, and the words are needed
    // afterwards to work out the expected values.
    struct Run {
        std::vector<uint32_t> newWords, curWords;
        std::unique_ptr<rhi::RenderBuffer> newBuffer, curBuffer, counter;
        std::unique_ptr<rhi::RenderBufferFormattedView> newView, curView;
        std::unique_ptr<rhi::RenderTexture> colour, depth, flags;
        std::unique_ptr<rhi::RenderDescriptorSet> inputSet, imagesSet, counterSet;
        std::unique_ptr<rhi::RenderBuffer> colourBack, depthBack, flagsBack, counterBack;
    };
    // Each case takes two neighbouring entries: even ones compare, odd ones write.
    std::vector<Run> runs(cases.size() * 2);
    for (size_t r = 0; r < runs.size(); r++) {
        const Case& c = cases[r / 2];
        const bool compare = r % 2 == 0;
        Run& run = runs[r];
        for (uint32_t i = 0; i < count; i++) {
            // One pixel fills a whole 32-bit element whatever its size, so the random value is cut
            // to the 16 or 8 bits that the format can hold.
            const uint32_t word = c.siz == 3 ? uint32_t(random()) : c.siz == 2 ? uint32_t(random()) & 0xFFFF
                                                                               : uint32_t(random()) & 0xFF;
            run.newWords.push_back(word);
            // Flipping the lowest bit makes a difference that is certain and stays within the
            // pixel's size. Words 0, 3, 6, 9, 12 and 15 remain equal, so 10 of the 16 count as
            // changed.
            run.curWords.push_back(i % 3 == 0 ? word : word ^ 1);  // every third word unchanged
        }
        run.newBuffer = inputBuffer(run.newWords.data(), count * 4, rhi::BufferFlag::FORMATTED);
        run.curBuffer = inputBuffer(run.curWords.data(), count * 4, rhi::BufferFlag::FORMATTED);
        run.newView = run.newBuffer->create_buffer_formatted_view(rhi::PixelFormat::R32_UINT);
        run.curView = run.curBuffer->create_buffer_formatted_view(rhi::PixelFormat::R32_UINT);
        run.counter = outputBuffer(4, rhi::BufferFlag::STORAGE);
        // Float images hold the converted values without rounding them to a pixel format, so they
        // can be compared closely with the reference.
        run.colour = storageTexture(width, height, rhi::PixelFormat::R32G32B32A32_FLOAT);
        run.depth = storageTexture(width, height, rhi::PixelFormat::R32_FLOAT);
        run.flags = storageTexture(width, height, rhi::PixelFormat::R32_UINT);
        run.inputSet = inputLayout.create(device());
        // Binding 0 takes the new words and binding 1 the current ones. Swapping them would leave
        // flags and count right but convert the old contents.
        run.inputSet->set_buffer(0, run.newBuffer.get(), 0, nullptr, run.newView.get());
        run.inputSet->set_buffer(1, run.curBuffer.get(), 0, nullptr, run.curView.get());
        const rhi::BufferStructuredView uintView = {4, 0};
        run.inputSet->set_buffer(2, run.counter.get(), 0, &uintView);
        run.imagesSet = imagesLayout.create(device());
        run.imagesSet->set_texture(0, run.colour.get(), rhi::TextureLayout::GENERAL);
        run.imagesSet->set_texture(1, run.depth.get(), rhi::TextureLayout::GENERAL);
        run.imagesSet->set_texture(2, run.flags.get(), rhi::TextureLayout::GENERAL);
        run.counterSet = counterLayout.create(device());
        run.counterSet->set_buffer(0, run.counter.get(), 0, &uintView);
        rhi::BufferBarrier toWrite = {run.counter.get(), rhi::BufferAccess::WRITE};
        list().barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
        // The counter is set to zero by a program on the GPU, so the clear itself is part of the
        // test.
        list().set_pipeline(library().fbChangesClearPipeline.get());
        list().set_compute_pipeline_layout(library().fbChangesClearLayout.get());
        list().set_compute_descriptor_set(run.counterSet.get(), 0);
        list().dispatch(1, 1, 1);
        // The second barrier makes the cleared counter visible to the next program; without it the
        // counting could overlap with the clear.
        list().barriers(rhi::BarrierStage::COMPUTE, &toWrite, 1, nullptr, 0);
        const FbCommonCB cb = {{0, 0}, {width, height}, c.fmt, c.siz, 3, 0, 0};
        if (compare) {
            dispatch(library().fbChangesComparePipeline.get(), library().fbChangesCompareLayout.get(), &cb,
                     {run.inputSet.get(), run.imagesSet.get()}, 1, 1);
        } else {
            dispatch(library().fbChangesWritePipeline.get(), library().fbChangesWriteLayout.get(), &cb,
                     {run.inputSet.get(), run.imagesSet.get()}, 1, 1);
        }
        run.colourBack = readBack(run.colour.get(), width, height, rhi::PixelFormat::R32G32B32A32_FLOAT, 16);
        run.depthBack = readBack(run.depth.get(), width, height, rhi::PixelFormat::R32_FLOAT, 4);
        run.flagsBack = readBack(run.flags.get(), width, height, rhi::PixelFormat::R32_UINT, 4);
        run.counterBack = readBack(run.counter.get(), 4);
    }
    submitAndWait();

    for (size_t r = 0; r < runs.size(); r++) {
        const Case& c = cases[r / 2];
        const bool compare = r % 2 == 0;
        Run& run = runs[r];
        const auto colours = opal_test::mapped<std::array<float, 4>>(*run.colourBack, count);
        const auto depths = opal_test::mapped<float>(*run.depthBack, count);
        const auto flags = opal_test::mapped<uint32_t>(*run.flagsBack, count);
        uint32_t changed = 0;
        for (uint32_t i = 0; i < count; i++) {
            SCOPED_TRACE(testing::Message() << "fmt " << c.fmt << " siz " << c.siz << (compare ? " compare" : " write")
                                            << " word " << i);
            // The write program ignores the current words, so words that are equal in both buffers
            // are flagged as well.
            const bool isChanged = !compare || run.newWords[i] != run.curWords[i];
            ASSERT_EQ(flags[i], isChanged ? 1u : 0u);
            // Unflagged pixels of the images were not written and have no defined contents, so
            // their colour and depth are not compared.
            if (!isChanged) continue;
            changed++;
            // The words lie in memory byte order, so they are exchanged back before the channels
            // are taken out of them.
            const uint32_t w = c.siz == 2 ? swap16(run.newWords[i]) : c.siz == 3 ? swap32(run.newWords[i])
                                                                                 : run.newWords[i];
            if (c.fmt == 5) {
                EXPECT_FLOAT_EQ(depths[i], depth16ToFloat(w));
                // A depth word goes into the depth image; the colour image is not checked for this
                // format.
                continue;
            }
            // Format 3 with size 2 matches none of the conversions below: its words are flagged
            // and counted, but the colour must be zero.
            std::array<float, 4> expected = {0, 0, 0, 0};
            // An eight-bit word fills all four channels with the same value, alpha included.
            if (c.siz == 1) expected = {w / 255.0f, w / 255.0f, w / 255.0f, w / 255.0f};
            if (c.siz == 2 && c.fmt == 0) expected = fromRGBA16(w);
            if (c.siz == 3 && c.fmt == 0) {
                expected = unorm({uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)});
            }
            for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(colours[i][k], expected[k]) << k;
        }
        const uint32_t counted = opal_test::mapped<uint32_t>(*run.counterBack, 1)[0];
        // In a write run the counter must still hold the zero left by the clear.
        EXPECT_EQ(counted, compare ? changed : 0u) << "fmt " << c.fmt << " siz " << c.siz;
    }
}

TEST_F(FramebufferShadersTest, ReinterpretReadsColourImagesInOtherFormats) {
    const auto image = colourImage();
    // Stands for the 4096 bytes of texture memory; the palette entries are read from its upper
    // half.
    std::array<uint8_t, 4096> tlut;
    std::mt19937 random(3);
    for (uint8_t& b : tlut) b = uint8_t(random());
    struct Case {
        uint32_t srcSiz, srcFmt, dstSiz, dstFmt, tlutFormat, dither;
        // The first three cases read a 16-bit image as eight-bit pixels. Each source pixel gives
        // two output columns, hence the scale of 0.5.
        float sampleScale;
    };
    const std::vector<Case> cases = {
        {2, 0, 1, 2, 0x8001, 3, 0.5f}, {2, 0, 1, 2, 0xC001, 1, 0.5f}, {2, 0, 1, 2, 0x1235, 3, 0.5f},
        {1, 0, 1, 2, 0, 3, 1.0f},      {1, 0, 1, 4, 0, 3, 1.0f},      {1, 0, 1, 3, 0, 3, 1.0f},
        {2, 0, 2, 3, 0, 3, 1.0f},      {3, 0, 3, 0, 0, 3, 1.0f},
    };
    const uint32_t width = kWidth, height = kHeight;
    auto source = texture2D(kWidth, kHeight, rhi::PixelFormat::R8G8B8A8_UNORM);
    auto tlutTexture = texture1D(4096, rhi::PixelFormat::R8_UINT);
    begin();
    upload(source.get(), image.data(), kWidth, kHeight, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    upload(tlutTexture.get(), tlut.data(), 4096, 1, rhi::PixelFormat::R8_UINT, 1);
    const DescriptorSetBuilder layout = DescriptorSets::framebufferReinterpret();
    std::vector<std::unique_ptr<rhi::RenderTexture>> outputs;
    std::vector<std::unique_ptr<rhi::RenderDescriptorSet>> sets;
    std::vector<std::unique_ptr<rhi::RenderBuffer>> readbacks;
    for (const Case& c : cases) {
        outputs.push_back(storageTexture(width, height, rhi::PixelFormat::R32G32B32A32_FLOAT));
        sets.push_back(layout.create(device()));
        sets.back()->set_texture(0, source.get(), rhi::TextureLayout::SHADER_READ);
        sets.back()->set_texture(1, tlutTexture.get(), rhi::TextureLayout::SHADER_READ);
        sets.back()->set_texture(2, outputs.back().get(), rhi::TextureLayout::GENERAL);
        // The seed 77 and the dither offset {1, 2} appear again in the reference below and must
        // stay equal to it.
        const FbReinterpretCB cb = {{width, height}, c.sampleScale, c.srcSiz, c.srcFmt, c.dstSiz, c.dstFmt,
                                    c.tlutFormat, c.dither, 77, {1, 2}, 0};
        dispatch(library().fbReinterpretPipeline.get(), library().fbReinterpretLayout.get(), &cb, {sets.back().get()},
                 1, 1);
        readbacks.push_back(readBack(outputs.back().get(), width, height, rhi::PixelFormat::R32G32B32A32_FLOAT, 16));
    }
    submitAndWait();

    for (size_t i = 0; i < cases.size(); i++) {
        const Case& c = cases[i];
        const auto result = opal_test::mapped<std::array<float, 4>>(*readbacks[i], width * height);
        for (uint32_t y = 0; y < height; y++) {
            for (uint32_t x = 0; x < width; x++) {
                // With a scale of 0.5 the output columns 0 to 7 read the source columns 0, 0, 1,
                // 1, 2, 2, 3, 3.
                const uint32_t rx = uint32_t(std::floor(float(x) * c.sampleScale));
                const auto colour = unorm(image[y * kWidth + rx]);
                // The colour passes through unchanged when no branch applies, which here is the
                // last case, 32-bit colour read as itself.
                std::array<float, 4> expected = colour;
                if (c.srcFmt == 0 && c.srcSiz == 2 && c.dstSiz == 1 && c.tlutFormat > 0) {
                    // The dither position is taken from the source column and not from the output
                    // column, so both halves of a 16-bit word come from the same dithered value.
                    const uint32_t qx = rx + 1, qy = y + 2;
                    const uint32_t dither = ditherValue(c.dither, qx, qy, initRand(77, qy * width + qx, 16));
                    const uint32_t w = toRGBA16(colour, dither, 0);
                    // Even output columns take the high byte of the word and odd ones the low
                    // byte, which is the order of the bytes in big-endian memory.
                    const uint32_t k = x % 2 == 0 ? (w >> 8) & 0xFF : w & 0xFF;
                    // Palette entries lie eight bytes apart from offset 2048, and two bytes of
                    // each are used, high byte first. Index 255 reads bytes 4088 and 4089, still
                    // inside the 4096.
                    const uint32_t v = (uint32_t(tlut[(2048 + 8 * k) & 4095]) << 8) | tlut[(2049 + 8 * k) & 4095];
                    // The constant holds the palette format plus one, so that 0 can mean that no
                    // palette is used: 0x8001 selects 16-bit colour and 0xC001 intensity with
                    // alpha. The case 0x1235 matches neither and must give opaque black.
                    if (c.tlutFormat - 1 == 0x8000) {
                        expected = fromRGBA16(v);
                    } else if (c.tlutFormat - 1 == 0xC000) {
                        expected = {(v >> 8) / 255.0f, (v >> 8) / 255.0f, (v >> 8) / 255.0f, (v & 255) / 255.0f};
                    } else {
                        expected = {0, 0, 0, 1};
                    }
                } else if (c.srcSiz == 1 && c.dstSiz == 1 && (c.dstFmt == 2 || c.dstFmt == 4)) {
                    const float b = channelByte(colour, rx) / 255.0f;
                    expected = {b, b, b, b};
                } else if (c.srcSiz == 1 && c.dstSiz == 1 && c.dstFmt == 3) {
                    // The high four bits are intensity and the low four alpha. Repeating a nibble
                    // widens it to eight bits, so 0xA becomes 0xAA and 0xF becomes 0xFF.
                    const uint32_t b = channelByte(colour, rx), in = b >> 4, a = b & 15;
                    const float iv = ((in << 4) | in) / 255.0f;
                    expected = {iv, iv, iv, ((a << 4) | a) / 255.0f};
                } else if (c.srcFmt == 0 && c.srcSiz == 2 && c.dstFmt == 3 && c.dstSiz == 2) {
                    uint32_t t[4];
                    for (int k = 0; k < 4; k++) t[k] = uint32_t(roundEven(std::clamp(colour[k] * 1023.0f, 0.0f, 1023.0f)));
                    // The colour is packed as 10, 10, 10 and 2 bits and the word is then cut in
                    // half. Intensity gets the ten red bits and the top six of green, and alpha
                    // gets the rest. The texel {255, 4, 0, 0} gives 1023 and 16, so the word is
                    // 0xFFC10000: intensity 0xFFC1 and alpha 0.
                    const uint32_t word = (t[0] << 22) | (t[1] << 12) | (t[2] << 2) | (t[3] > 0 ? 3 : 0);
                    const float iv = (word >> 16) / 65535.0f;
                    expected = {iv, iv, iv, (word & 0xFFFF) / 65535.0f};
                }
                for (int k = 0; k < 4; k++) {
                    ASSERT_NEAR(result[y * width + x][k], expected[k], 1e-6f)
                        << "case " << i << " at (" << x << ", " << y << ") channel " << k;
                }
            }
        }
    }
}

TEST_F(FramebufferShadersTest, VideoInterfaceRaisesTheImageToTheGamma) {
    const uint32_t size = 8;
    std::vector<std::array<uint8_t, 4>> image(size * size);
    // For i up to 63 the three channels stay within 0 to 252, 66 to 255 and 1 to 127, so none of
    // them wraps. The alpha of 9 is there to show that it does not reach the output.
    for (uint32_t i = 0; i < size * size; i++) image[i] = {uint8_t(i * 4), uint8_t(255 - i * 3), uint8_t(i * 2 + 1), 9};
    auto source = texture2D(size, size, rhi::PixelFormat::R8G8B8A8_UNORM);
    auto target = texture2D(size, size, rhi::PixelFormat::B8G8R8A8_UNORM, rhi::TextureFlag::RENDER_TARGET);
    const rhi::RenderTexture* attachments[] = {target.get()};
    rhi::FramebufferDescription fbDesc;
    fbDesc.colorAttachments = attachments;
    fbDesc.colorAttachmentsCount = 1;
    auto framebuffer = device().create_framebuffer(fbDesc);
    begin();
    upload(source.get(), image.data(), size, size, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    auto set = DescriptorSets::videoInterface(library().nearestSamplers.borderBorder.get()).create(device());
    set->set_texture(0, source.get(), rhi::TextureLayout::SHADER_READ);
    rhi::TextureBarrier toTarget = {target.get(), rhi::TextureLayout::COLOR_WRITE};
    list().barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, &toTarget, 1);
    list().set_framebuffer(framebuffer.get());
    // The viewport has the size of the image, so each target pixel samples exactly one texel.
    const rhi::Viewport viewport = {0, 0, float(size), float(size), 0, 1};
    const rhi::Rect scissor = {0, 0, int32_t(size), int32_t(size)};
    list().set_viewports(&viewport);
    list().set_scissors(&scissor);
    list().set_pipeline(library().videoInterfaceNearestPipeline.get());
    list().set_graphics_pipeline_layout(library().videoInterfaceNearestLayout.get());
    // The last value is the exponent. With 2 each channel is squared: a byte of 128 is about
    // 0.502, its square about 0.252, and the output about 64.
    const VideoInterfaceCB cb = {{float(size), float(size)}, {float(size), float(size)}, 2.0f};
    list().set_graphics_push_constants(0, &cb);
    list().set_graphics_descriptor_set(set.get(), 0);
    // Three vertices without a vertex buffer: one triangle has to cover the whole viewport.
    list().draw_instanced(3, 1, 0, 0);
    // The target is released before readBack records its copy, which cannot run while the target
    // is being drawn to.
    list().set_framebuffer(nullptr);
    auto readback = readBack(target.get(), size, size, rhi::PixelFormat::B8G8R8A8_UNORM, 4);
    submitAndWait();

    const auto pixels = opal_test::mapped<std::array<uint8_t, 4>>(*readback, size * size);
    for (uint32_t y = 0; y < size; y++) {
        for (uint32_t x = 0; x < size; x++) {
            const auto& texel = image[y * size + x];
            const auto& bgra = pixels[y * size + x];
            for (int c = 0; c < 3; c++) {
                const float expected = std::pow(texel[c] / 255.0f, 2.0f) * 255.0f;
                // The target stores blue first, so channel c of the source is found at byte 2 - c.
                EXPECT_NEAR(bgra[2 - c], expected, 1.0f) << "(" << x << ", " << y << ") channel " << c;
            }
            EXPECT_EQ(bgra[3], 255) << "alpha is always 1";
        }
    }
}

TEST_F(FramebufferShadersTest, ChangeDrawingWritesOnlyFlaggedPixels) {
    const uint32_t width = 4, height = 2;
    const std::vector<std::array<float, 4>> colours = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f}, {0, 0, 0, 0}, {1, 1, 0, 1}, {0, 1, 1, 0}};
    // Pixels 0, 2, 5 and 6 are flagged. Pixel 5 has an all-zero colour and must still be written,
    // while pixel 3 is white and must not be, so the flag alone decides and not the colour.
    const std::vector<uint32_t> flags = {1, 0, 1, 0, 0, 1, 1, 0};
    const std::vector<float> depths = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    auto colour = texture2D(width, height, rhi::PixelFormat::R32G32B32A32_FLOAT);
    auto flag = texture2D(width, height, rhi::PixelFormat::R32_UINT);
    auto depth = texture2D(width, height, rhi::PixelFormat::R32_FLOAT);
    auto target = texture2D(width, height, rhi::PixelFormat::R8G8B8A8_UNORM, rhi::TextureFlag::RENDER_TARGET);
    auto depthTarget = device().create_texture(
        rhi::TextureDescription::DepthTarget(width, height, rhi::PixelFormat::D32_FLOAT));
    const rhi::RenderTexture* attachments[] = {target.get()};
    rhi::FramebufferDescription colourOnly;
    colourOnly.colorAttachments = attachments;
    colourOnly.colorAttachmentsCount = 1;
    // The copy also takes over the pointer to the local attachments array, so the array must exist
    // until both framebuffers have been created.
    rhi::FramebufferDescription withDepth = colourOnly;
    withDepth.depthAttachment = depthTarget.get();
    auto colourFramebuffer = device().create_framebuffer(colourOnly);
    auto depthFramebuffer = device().create_framebuffer(withDepth);
    begin();
    upload(colour.get(), colours.data(), width, height, rhi::PixelFormat::R32G32B32A32_FLOAT, 16);
    upload(flag.get(), flags.data(), width, height, rhi::PixelFormat::R32_UINT, 4);
    upload(depth.get(), depths.data(), width, height, rhi::PixelFormat::R32_FLOAT, 4);
    auto set = DescriptorSets::framebufferChangesDraw().create(device());
    set->set_texture(0, colour.get(), rhi::TextureLayout::SHADER_READ);
    set->set_texture(1, depth.get(), rhi::TextureLayout::SHADER_READ);
    set->set_texture(2, flag.get(), rhi::TextureLayout::SHADER_READ);
    const rhi::TextureBarrier toTargets[] = {{target.get(), rhi::TextureLayout::COLOR_WRITE},
                                             {depthTarget.get(), rhi::TextureLayout::DEPTH_WRITE}};
    list().barriers(rhi::BarrierStage::GRAPHICS, nullptr, 0, toTargets, 2);
    const rhi::Viewport viewport = {0, 0, float(width), float(height), 0, 1};
    const rhi::Rect scissor = {0, 0, int32_t(width), int32_t(height)};
    const FbChangesDrawCommonCB cb = {{width, height}};
    // The depth pass comes first, with both targets bound. It also writes zero into the colour of
    // flagged pixels, so with the passes exchanged it would wipe out the colours just drawn.
    list().set_framebuffer(depthFramebuffer.get());
    list().clear_color(0, {0.5f, 0.5f, 0.5f, 0.5f});
    // Clears depth but not stencil. The value 1 lies outside the test depths, which end at 0.8, so
    // an untouched pixel can be told from a written one.
    list().clear_depth_stencil(true, false, 1.0f, 0);
    list().set_viewports(&viewport);
    list().set_scissors(&scissor);
    list().set_pipeline(library().fbChangesDrawDepthPipeline.get());
    list().set_graphics_pipeline_layout(library().fbChangesDrawDepthLayout.get());
    list().set_graphics_push_constants(0, &cb);
    list().set_graphics_descriptor_set(set.get(), 0);
    list().draw_instanced(3, 1, 0, 0);
    // The colour pass has no depth attachment, so the depths written above stay as they are.
    // Viewport and scissor are not set again and carry over from the first pass.
    list().set_framebuffer(colourFramebuffer.get());
    list().set_pipeline(library().fbChangesDrawColorPipeline.get());
    list().set_graphics_pipeline_layout(library().fbChangesDrawColorLayout.get());
    list().set_graphics_push_constants(0, &cb);
    list().set_graphics_descriptor_set(set.get(), 0);
    list().draw_instanced(3, 1, 0, 0);
    list().set_framebuffer(nullptr);
    auto colourBack = readBack(target.get(), width, height, rhi::PixelFormat::R8G8B8A8_UNORM, 4);
    auto depthBack = readBack(depthTarget.get(), width, height, rhi::PixelFormat::D32_FLOAT, 4);
    submitAndWait();

    const auto pixels = opal_test::mapped<std::array<uint8_t, 4>>(*colourBack, width * height);
    const auto written = opal_test::mapped<float>(*depthBack, width * height);
    for (uint32_t i = 0; i < width * height; i++) {
        SCOPED_TRACE(i);
        for (int c = 0; c < 4; c++) {
            // Flagged pixels take the change colour (the depth pass wrote zero, the colour pass
            // overwrote it); unflagged ones keep the clear colour of 0.5.
            const float expected = flags[i] ? colours[i][c] * 255.0f : 127.5f;
            // The clear colour of 0.5 falls on 127.5, halfway between two bytes. A tolerance of
            // 0.51 accepts both 127 and 128, yet still catches an error of a whole step in the
            // other values.
            EXPECT_NEAR(pixels[i][c], expected, 0.51f) << "channel " << c;
        }
        // The source image and the depth target are both 32-bit float, so a flagged depth must
        // arrive unrounded; the others keep the 1 from the clear.
        EXPECT_FLOAT_EQ(written[i], flags[i] ? depths[i] : 1.0f);
    }
}
