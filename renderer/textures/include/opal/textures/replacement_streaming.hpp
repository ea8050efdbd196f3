#pragma once

// The stream threads of replacement images: a small pool ("Opal Stream") that reads images of
// the loaded packs and decodes them, newest request first, apart from the texture cache's
// upload thread, which receives each decoded image through a ReplacementStreamSink.
//
// Ownership: the texture cache owns the streamer; the constructor starts the threads and the
// destructor drops the queue, waits for the running requests and joins them.
// Threads: queue, waitForStreaming and the statistics may be called from any thread. setPacks
// must only be called while streaming is idle (after waitForStreaming(true)), because the stream
// threads read the packs' file systems without a lock. Locks: the queue mutex and the statistics
// mutex, each taken alone; the sink is called with neither held.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "opal/textures/replacement_image.hpp"

namespace Opal {

class FileSystem;

struct ReplacementStreamRequest {
    std::uint32_t packIndex = 0;
    std::string relativePath;
    bool preload = false;
};

struct ReplacementStreamResult {
    ReplacementImage image;
    std::uint32_t packIndex = 0;
    std::string relativePath;
    bool preload = false;
};

// The receiver of decoded images (the texture cache, which creates the GPU texture and hands it
// to its upload thread). Called on a stream thread.
class ReplacementStreamSink {
public:
    virtual ~ReplacementStreamSink() = default;
    virtual void streamed(ReplacementStreamResult result) = 0;
};

class ReplacementStreamer {
public:
    // The number of stream threads for a machine: 1 below 4 hardware threads (0 counts as 1),
    // else a quarter of them.
    static unsigned threadCountFor(unsigned hardwareThreads);

    ReplacementStreamer(unsigned threadCount, ReplacementStreamSink& sink);
    ReplacementStreamer(const ReplacementStreamer&) = delete;
    ReplacementStreamer& operator=(const ReplacementStreamer&) = delete;
    ~ReplacementStreamer();

    // The file systems that pack indexes name; they must outlive their use by the threads.
    void setPacks(std::vector<FileSystem*> fileSystems);

    // Appends requests at the back of the queue and wakes the threads.
    void queue(std::vector<ReplacementStreamRequest> requests);

    // Drops the queued requests when clearQueue is set, then returns once the queue is empty and
    // every thread is idle.
    void waitForStreaming(bool clearQueue);

    // Requests waiting for a thread.
    std::size_t queuedRequests() const;

    // Microseconds per read (0 before the first), the number of reads, and their reset.
    std::uint64_t averageStreamReadTime() const;
    std::uint64_t streamReadCount() const;
    void resetStatistics();

private:
    void streamThreadLoop();

    ReplacementStreamSink& sink;
    std::vector<FileSystem*> fileSystems;

    mutable std::mutex streamQueueMutex;
    std::condition_variable streamQueueChanged;
    std::condition_variable streamIdle;
    std::deque<ReplacementStreamRequest> streamQueue;
    int activeStreamThreads = 0;  // threads not waiting for a request
    bool running = true;

    mutable std::mutex streamStatsMutex;
    std::uint64_t streamReadTimeTotal = 0;
    std::uint64_t streamReadCountTotal = 0;

    std::vector<std::thread> streamThreads;
};

}  // namespace Opal
