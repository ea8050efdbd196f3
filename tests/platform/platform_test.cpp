/*
 * Takes a reservation through commit, write, decommit, recommit and release, expects a store into
 * reserved but uncommitted pages to kill the process, and reads a thread's shortened name back
 * through pthread itself rather than the platform layer.
 */
#include <pthread.h>

#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/thread.hpp"
#include "platform/virtual_memory.hpp"

namespace {

TEST(VirtualMemory, ReserveCommitDecommitRelease) {
    constexpr std::size_t kReserve = std::size_t{1} << 32;
    auto* base = static_cast<unsigned char*>(platform::reserve_memory(kReserve));
    ASSERT_NE(base, nullptr);
    std::size_t page = platform::page_size();
    ASSERT_TRUE(platform::commit_memory(base, 4 * page));
    EXPECT_EQ(base[0], 0);
    // The fill has to be non-zero: fresh pages already read as zero, so without it the check after
    // the second commit would prove nothing.
    std::memset(base, 0xAB, 4 * page);
    EXPECT_EQ(base[4 * page - 1], 0xAB);
    ASSERT_TRUE(platform::decommit_memory(base, 4 * page));
    ASSERT_TRUE(platform::commit_memory(base, page));
    EXPECT_EQ(base[0], 0) << "decommitted memory comes back zeroed";
    EXPECT_TRUE(platform::release_memory(base, kReserve));
}

TEST(VirtualMemoryDeathTest, ReservedButUncommittedMemoryIsInaccessible) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* base = static_cast<volatile unsigned char*>(platform::reserve_memory(std::size_t{1} << 20));
    ASSERT_NE(base, nullptr);
    EXPECT_DEATH(base[100] = 1, "");
}

TEST(ThreadNames, LongNamesAreCutToThePlatformLimit) {
    std::string seen;
    std::thread t([&] {
        platform::set_current_thread_name("Game Thread 1234567890");
        char name[64] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        seen = name;
    });
    t.join();
    // With a limit of 15, for example, the expected name is "Game Thread 123".
    EXPECT_EQ(seen, std::string("Game Thread 1234567890").substr(0, platform::max_thread_name_length()));
}

}  // namespace
