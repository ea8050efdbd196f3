// The memory-fault handler and what a handler may use: the fault's address and kind reach it on the
// faulting thread, and its signals, thread name and output work there.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/memory_faults.hpp"
#include "platform/thread.hpp"
#include "platform/virtual_memory.hpp"

namespace {

unsigned char* g_reserved = nullptr;
std::size_t g_reserved_size = 0;

// Ends the process with status 3 and a line naming the offset into the reservation, the kind and
// the thread; returns for any other fault.
void report_reserved(const platform::MemoryFault& fault) {
    const auto* at = static_cast<const unsigned char*>(fault.address);
    if (at < g_reserved || at >= g_reserved + g_reserved_size) {
        return;
    }
    char thread[32];
    platform::current_thread_name(thread, sizeof thread);
    const char* kind = fault.access == platform::FaultAccess::write  ? "write"
                       : fault.access == platform::FaultAccess::read ? "read"
                                                                     : "unknown";
    char line[96];
    std::snprintf(line, sizeof line, "fault at +%u (%s) on %s\n", static_cast<unsigned>(at - g_reserved), kind, thread);
    platform::write_to_standard_error(line, std::strlen(line));
    platform::end_process_now(3);
}

// A write into reserved pages from a named thread.
void write_into_reserved_memory() {
    g_reserved_size = platform::page_size();
    g_reserved = static_cast<unsigned char*>(platform::reserve_memory(g_reserved_size));
    if (g_reserved == nullptr || !platform::install_memory_fault_handler(report_reserved)) {
        std::_Exit(1);
    }
    std::thread faulting([] {
        platform::set_current_thread_name("Faulting");
        static_cast<volatile unsigned char*>(g_reserved)[40] = 1;
    });
    faulting.join();
    std::_Exit(0);
}

TEST(MemoryFaults, AFaultReachesTheHandlerOnTheFaultingThreadWithItsAddress) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(write_into_reserved_memory(), ::testing::ExitedWithCode(3), "^fault at \\+40 \\(write\\) on Faulting\n$");
}

TEST(FaultSignal, StaysSignalledOnceSignalledAndAWaitWithALimitEnds) {
    platform::FaultSignal signal;
    ASSERT_TRUE(signal.valid());
    EXPECT_FALSE(signal.wait(0));
    std::thread other([&] { signal.signal(); });
    EXPECT_TRUE(signal.wait());
    other.join();
    EXPECT_TRUE(signal.wait(0));
}

TEST(ThreadNames, TheCurrentNameReadsBackCutToTheBuffer) {
    std::string whole, cut;
    std::thread named([&] {
        platform::set_current_thread_name("Save Writer");
        char name[32];
        platform::current_thread_name(name, sizeof name);
        whole = name;
        char small[5];
        platform::current_thread_name(small, sizeof small);
        cut = small;
    });
    named.join();
    EXPECT_EQ(whole, "Save Writer");
    EXPECT_EQ(cut, "Save");
}

}  // namespace
