/*
 * Exercises Opal::ReplacementStreamer with real threads reading from an in-memory pack whose reads
 * can be made to block. Holding a thread inside a read gives a test a known moment at which
 * further requests must pile up in the queue, so order and clearing can be checked without sleeps.
 * The sequence is to close the gate, queue one request, wait until its read blocks, queue more,
 * open the gate and wait for streaming to finish. Decoded images arrive in a recording sink.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

#include "opal/textures/file_system.hpp"
#include "opal/textures/replacement_streaming.hpp"
#include "pack_fixtures.hpp"

namespace {

using namespace pack_fixtures;

// A pack in memory whose reads can be held at a gate, so that a test knows a thread is busy.
class GatedPack final : public Opal::FileSystem {
public:
    // getSize() and exists() read this map without the lock, so it has to be filled before any
    // request is queued and left alone afterwards.
    std::map<std::string, Bytes> files;

    void closeGate() {
        std::lock_guard lock(mutex);
        gateOpen = false;
    }
    void openGate() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        // Notifies after the inner scope has released the mutex, so that woken threads do not run
        // straight into a held lock.
        changed.notify_all();
    }
    // Returns once at least this many threads are inside load(). From then on those threads cannot
    // take another request until the gate opens.
    void waitForBlockedReads(int count) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return blocked >= count; });
    }
    std::vector<std::string> reads() {
        std::lock_guard lock(mutex);
        return readOrder;
    }

    // Streaming is expected to reach files by path only, so listing the pack ends the test run at
    // once.
    Opal::FileSystemIterator begin() override { std::abort(); }
    Opal::FileSystemIterator end() override { std::abort(); }
    // The path is recorded before the gate, so readOrder shows the order in which requests were
    // taken, even for reads still held. Waiting releases the mutex, which lets other threads enter
    // and be counted.
    bool load(const std::string& path, std::uint8_t* destination, std::uint64_t size) override {
        std::unique_lock lock(mutex);
        readOrder.push_back(path);
        blocked++;
        // The gate and waitForBlockedReads() share one condition variable, so all waiters are
        // woken and each checks its own condition.
        changed.notify_all();
        changed.wait(lock, [&] { return gateOpen; });
        blocked--;
        // at() throws for an unknown path, so a caller has to ask getSize() or exists() first.
        const Bytes& bytes = files.at(path);
        if (size < bytes.size()) return false;
        std::copy(bytes.begin(), bytes.end(), destination);
        return true;
    }
    std::uint64_t getSize(const std::string& path) override {
        auto found = files.find(path);
        return found == files.end() ? 0 : found->second.size();
    }
    bool exists(const std::string& path) override { return files.count(path) != 0; }
    std::string makeCanonical(const std::string& path) override { return path; }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool gateOpen = true;
    int blocked = 0;
    std::vector<std::string> readOrder;
};

class RecordingSink final : public Opal::ReplacementStreamSink {
public:
    // Called from the stream threads, possibly several at once, hence the lock.
    void streamed(Opal::ReplacementStreamResult result) override {
        std::lock_guard lock(mutex);
        results.push_back(std::move(result));
    }
    std::vector<std::string> paths() {
        std::lock_guard lock(mutex);
        std::vector<std::string> paths;
        for (const auto& result : results) paths.push_back(result.relativePath);
        return paths;
    }
    std::mutex mutex;
    std::vector<Opal::ReplacementStreamResult> results;
};

class ReplacementStreamingTest : public ::testing::Test {
protected:
    // broken.png can be read but not decoded, which separates a failed decode from a missing file.
    ReplacementStreamingTest() {
        for (const char* name : {"busy.png", "first.png", "second.png", "third.png"}) pack.files[name] = makePng(2, 2);
        pack.files["broken.png"] = bytesOf("not an image");
    }
    Opal::ReplacementStreamRequest request(const char* path, bool preload = false) { return {0, path, preload}; }

    // The pack and the sink belong to the fixture, while each test creates its streamer locally,
    // so the streamer is gone before either of them.
    GatedPack pack;
    RecordingSink sink;
};

TEST(ReplacementStreamThreadCountTest, AQuarterOfTheHardwareThreadsAndAtLeastOne) {
    struct Case {
        unsigned hardware, threads;
    } cases[] = {{0, 1}, {2, 1}, {4, 1}, {7, 1}, {8, 2}, {16, 4}};
    // Integer division rounds down, so 7 hardware threads give 1 and 8 give 2. A count of 0, which
    // the standard library reports when the number is unknown, is raised to 1.
    for (const Case& c : cases) EXPECT_EQ(Opal::ReplacementStreamer::threadCountFor(c.hardware), c.threads) << c.hardware;
}

TEST_F(ReplacementStreamingTest, RequestsQueuedWhileTheThreadIsBusyAreTakenNewestFirst) {
    // A single thread makes the order of reads deterministic.
    Opal::ReplacementStreamer streamer(1, sink);
    streamer.setPacks({&pack});
    pack.closeGate();
    streamer.queue({request("busy.png")});
    // Without this wait, the later requests could be queued before the thread took busy.png, and
    // newest first would then move busy.png to the end.
    pack.waitForBlockedReads(1);
    streamer.queue({request("first.png")});
    streamer.queue({request("second.png"), request("third.png", true)});
    pack.openGate();
    streamer.waitForStreaming(false);
    // The queue holds first, second and third when the gate opens and is emptied from its newest
    // end. The same rule applies within one queue() call: third.png was passed after second.png
    // and is read before it.
    EXPECT_THAT(pack.reads(), ::testing::ElementsAre("busy.png", "third.png", "second.png", "first.png"));
    EXPECT_THAT(sink.paths(), ::testing::ElementsAre("busy.png", "third.png", "second.png", "first.png"));
    EXPECT_TRUE(sink.results[1].preload);
    EXPECT_EQ(sink.results[1].image.width, 2u);
    EXPECT_EQ(streamer.streamReadCount(), 4u);
}

TEST_F(ReplacementStreamingTest, ClearingTheQueueDropsWhatNoThreadTookYet) {
    Opal::ReplacementStreamer streamer(1, sink);
    streamer.setPacks({&pack});
    pack.closeGate();
    streamer.queue({request("busy.png")});
    pack.waitForBlockedReads(1);
    streamer.queue({request("first.png"), request("second.png")});
    // The gate opens only once the wait below has dropped the queue.
    std::thread opener([&] {
        while (streamer.queuedRequests() != 0) std::this_thread::yield();
        pack.openGate();
    });
    streamer.waitForStreaming(true);
    opener.join();
    EXPECT_THAT(sink.paths(), ::testing::ElementsAre("busy.png"));
}

TEST_F(ReplacementStreamingTest, MissingAndUndecodableFilesCountAsReadsWithoutResults) {
    Opal::ReplacementStreamer streamer(2, sink);
    streamer.setPacks({&pack});
    testing::internal::CaptureStderr();
    // Pack index 7 is beyond the one pack that was set, so first.png yields nothing even though
    // pack 0 has it. Three of the four requests are counted as reads.
    streamer.queue({request("missing.png"), request("broken.png"), {7, "first.png", false}, request("")});
    streamer.waitForStreaming(false);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), ::testing::HasSubstr("broken.png is not loaded"));
    EXPECT_TRUE(sink.paths().empty());
    EXPECT_EQ(streamer.streamReadCount(), 3u);
    streamer.resetStatistics();
    EXPECT_EQ(streamer.streamReadCount(), 0u);
    // With no reads recorded, the average is 0 instead of a division by zero.
    EXPECT_EQ(streamer.averageStreamReadTime(), 0u);
}

}  // namespace
