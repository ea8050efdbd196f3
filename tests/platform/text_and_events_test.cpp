// Platform calls with one contract on every host (built natively and, in the Windows build,
// run under wine against the Win32 implementation).
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dynamic_library.hpp"
#include "platform/event.hpp"
#include "platform/semaphore.hpp"
#include "platform/text_conversion.hpp"
#include "platform/thread.hpp"
#include "platform/virtual_memory.hpp"

namespace {

TEST(TextConversion, RoundTripsEveryPlane) {
    const std::string text = "GeForce \xC3\xA9\xE2\x82\xAC \xF0\x9F\x8E\xAE";  // é € and a plane-1 character
    const std::u16string wide = platform::utf8_to_utf16(text);
    EXPECT_EQ(wide, u"GeForce \u00E9\u20AC \U0001F3AE");
    EXPECT_EQ(platform::utf16_to_utf8(wide), text);
    EXPECT_EQ(platform::utf8_to_utf16(""), u"");
    EXPECT_EQ(platform::utf16_to_utf8(u""), "");
}

TEST(TextConversion, IllFormedInputBecomesReplacementCharacters) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"a\xFF" "b", u"a\uFFFD" u"b"},        // a byte that starts nothing
        {"\xE2\x82", u"\uFFFD"},               // cut short at the end
#ifndef _WIN32
        // Cut short by a byte that does not continue it: that byte is kept. (Wine's converter
        // swallows it, so the Windows build does not pin it.)
        {"\xE2" "A", u"\uFFFD" u"A"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(platform::utf8_to_utf16(c.utf8), c.utf16) << c.utf8.size();
    // Overlong forms and encoded surrogates give replacement characters only (how many is the
    // host's choice) and never the character they spell.
    for (const std::string bad : {"\xC0\xAF", "\xED\xA0\x80"}) {
        const std::u16string wide = platform::utf8_to_utf16(bad);
        EXPECT_FALSE(wide.empty());
        EXPECT_EQ(wide.find_first_not_of(u'\uFFFD'), std::u16string::npos);
    }
    const char16_t lone[] = {u'x', 0xD800, u'y'};
    EXPECT_EQ(platform::utf16_to_utf8(std::u16string_view(lone, 3)), "x\xEF\xBF\xBDy");
}

TEST(Events, AutoResetAcrossThreads) {
    platform::Event event;
    ASSERT_TRUE(event.valid());
    event.signal();
    event.wait();  // a signal before the wait lets it through
    std::thread signaller([&event] { event.signal(); });
    event.wait();
    signaller.join();
}

// Two threads hand the turn to each other through a pair of semaphores, as the runtime's threads
// hand over the game. A lost release leaves both waiting for good (the test's time limit ends it):
// libstdc++'s own semaphores lost one within 17,000 hand-overs under wine.
TEST(Semaphores, EveryReleaseWakesItsWaiter) {
    constexpr int kHandOvers = 50000;
    platform::Semaphore ping, pong;
    std::thread partner([&] {
        for (int i = 0; i < kHandOvers; i++) {
            ping.acquire();
            pong.release();
        }
    });
    for (int i = 0; i < kHandOvers; i++) {
        ping.release();
        pong.acquire();
    }
    partner.join();
    EXPECT_FALSE(ping.try_acquire());
    EXPECT_FALSE(pong.try_acquire());
}

TEST(Semaphores, CountsAndTimedWaits) {
    platform::Semaphore semaphore(1);
    EXPECT_TRUE(semaphore.try_acquire());
    EXPECT_FALSE(semaphore.try_acquire_for(std::chrono::milliseconds(1)));
    semaphore.release(3);
    for (int i = 0; i < 3; i++) EXPECT_TRUE(semaphore.try_acquire_for(std::chrono::seconds(0))) << i;
    EXPECT_FALSE(semaphore.try_acquire());
    std::thread releaser([&semaphore] { semaphore.release(); });
    EXPECT_TRUE(semaphore.try_acquire_for(std::chrono::minutes(5)));
    releaser.join();
}

TEST(ThreadPriority, LoweringTheCallerIsAccepted) {
    bool lowered = false;
    std::thread worker([&lowered] { lowered = platform::set_current_thread_priority(platform::ThreadPriority::low); });
    worker.join();
    EXPECT_TRUE(lowered);
}

TEST(VirtualMemoryPortable, CommitIsZeroedAndWritable) {
    const std::size_t page = platform::page_size();
    auto* base = static_cast<unsigned char*>(platform::reserve_memory(16 * page));
    ASSERT_NE(base, nullptr);
    ASSERT_TRUE(platform::commit_memory(base + page, page));
    EXPECT_EQ(base[page], 0);
    std::memset(base + page, 7, page);
    EXPECT_TRUE(platform::decommit_memory(base + page, page));
    EXPECT_TRUE(platform::release_memory(base, 16 * page));
}

TEST(SystemLibraries, OnlyTheSystemsOwnAreOpened) {
#ifdef _WIN32
    void* kernel = platform::open_system_library("kernel32.dll");
    ASSERT_NE(kernel, nullptr);
    EXPECT_NE(platform::find_dynamic_symbol(kernel, "GetTickCount64"), nullptr);
    platform::close_dynamic_library(kernel);
#else
    void* libc = platform::open_system_library("libc.so.6");
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(platform::find_dynamic_symbol(libc, "strlen"), nullptr);
    platform::close_dynamic_library(libc);
#endif
    EXPECT_EQ(platform::open_system_library("zento64-no-such-library"), nullptr);
    EXPECT_EQ(platform::open_system_library(nullptr), nullptr);
}

}  // namespace
