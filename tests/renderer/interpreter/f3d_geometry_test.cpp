#include <vector>

#include <gtest/gtest.h>

#include "opal/gbi_handlers.hpp"

namespace test {
namespace {

using Opal::TriangleIndices;

// Only a remaining w1 of 0 ends the four-triangle command, so zero indices between two triangles
// still draw.
TEST(F3DTri4, DrawsWhileTheRemainingSecondWordIsSet) {
    struct Case {
        std::uint32_t w0, w1;
        std::vector<TriangleIndices> expected;
    };
    const Case cases[] = {
        {0x3, 0x00000021, {{1, 2, 3}}},
        {0x6543, 0x21000021, {{1, 2, 3}, {0, 0, 4}, {0, 0, 5}, {1, 2, 6}}},
        {0xFFFF, 0, {}},
        {0xB1000000u | 0x4321, 0x00008765, {{5, 6, 1}, {7, 8, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w1);
        const Opal::Tri4Triangles t = Opal::decodeF3DTri4(c.w0, c.w1);
        ASSERT_EQ(t.count, c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(t.triangles[i], c.expected[i]);
        }
    }
}

}  // namespace
}  // namespace test
