#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "opal/n64_memory.hpp"

namespace {

// Words stored as the host holds RDRAM: the console's bytes 0x00 0x01 0x02 0x03 make one word.
std::array<std::uint8_t, 32> consoleCountingBytes() {
    std::array<std::uint8_t, 32> host{};
    for (std::uint32_t w = 0; w < host.size(); w += 4) {
        Opal::n64::writeU32(host.data(), w, (w << 24) | ((w + 1) << 16) | ((w + 2) << 8) | (w + 3));
    }
    return host;
}

TEST(ConsoleByteOrder, SingleAccessesFollowTheWordLayout) {
    const std::array<std::uint8_t, 32> host = consoleCountingBytes();
    for (std::uint32_t a = 0; a < host.size(); a++) EXPECT_EQ(Opal::n64::readU8(host.data(), a), a);
    EXPECT_EQ(Opal::n64::readU16(host.data(), 2), 0x0203u);
    EXPECT_EQ(Opal::n64::readS8(host.data(), 5), 5);
    std::array<std::uint8_t, 8> record{};
    Opal::n64::writeU16(record.data(), 6, 0xABCD);
    Opal::n64::writeU8(record.data(), 1, 0x7F);
    EXPECT_EQ(Opal::n64::readU32(record.data(), 0), 0x007F0000u);
    EXPECT_EQ(Opal::n64::readU32(record.data(), 4), 0x0000ABCDu);
}

// Every start within a word and every length up to a few words: the span copies give the bytes
// one byte at a time would, and write nothing outside the span.
TEST(ConsoleByteOrder, SpanCopiesMatchByteAccessesAtEveryAlignment) {
    const std::array<std::uint8_t, 32> host = consoleCountingBytes();
    for (std::uint32_t offset = 0; offset < 8; offset++) {
        for (std::uint32_t length = 0; offset + length <= 24; length++) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
            std::array<std::uint8_t, 32> out{};
            out.fill(0xEE);
            Opal::n64::readBytes(host.data(), offset, out.data(), length);
            for (std::uint32_t i = 0; i < out.size(); i++) EXPECT_EQ(out[i], i < length ? offset + i : 0xEE) << i;

            std::array<std::uint8_t, 32> written{};
            written.fill(0xEE);
            Opal::n64::writeBytes(written.data(), offset, out.data(), length);
            for (std::uint32_t a = 0; a < written.size(); a++) {
                const bool inside = a >= offset && a < offset + length;
                EXPECT_EQ(Opal::n64::readU8(written.data(), a), inside ? a : 0xEE) << a;
            }
        }
    }
}

}  // namespace
