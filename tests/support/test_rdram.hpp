#pragma once

#include <cstdint>

#include <gtest/gtest.h>

// The emulated RDRAM as the start routine makes it: 4 GiB of address space reserved, the first
// 512 MiB readable and writable, zero-filled.
class TestRdram {
public:
    TestRdram();
    ~TestRdram();
    TestRdram(const TestRdram&) = delete;
    TestRdram& operator=(const TestRdram&) = delete;

    std::uint8_t* base() const { return base_; }

private:
    std::uint8_t* base_;
};

// A test with its own RDRAM and a register context whose sp points at a stack near the top of
// the console's 8 MiB.
class RdramTest : public ::testing::Test {
protected:
    static constexpr std::uint32_t kTestStackTop = 0x80700000u;

    RdramTest();

    TestRdram memory;
    std::uint8_t* rdram;
};
