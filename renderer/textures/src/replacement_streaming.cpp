/*
 * Reads and decodes replacement images on background threads and hands them to a sink. Requests go
 * into one queue under streamQueueMutex; a thread takes the newest, reads and decodes it without
 * holding that lock, and calls the sink from its own thread. activeStreamThreads counts the
 * threads that are not waiting for work, which is how waitForStreaming knows that nothing is still
 * in flight.
 */
#include "opal/textures/replacement_streaming.hpp"

#include <chrono>
#include <cstdio>
#include <new>

#include "opal/textures/file_system.hpp"
#include "platform/thread.hpp"

namespace Opal {

// A quarter of the hardware threads, but at least one: 16 gives 4, 6 gives 1, and 0 gives 1.
unsigned ReplacementStreamer::threadCountFor(unsigned hardwareThreads) {
    return hardwareThreads < 4 ? 1 : hardwareThreads / 4;
}

ReplacementStreamer::ReplacementStreamer(unsigned threadCount, ReplacementStreamSink& sink) : sink(sink) {
    // All threads count as active before they start, since each subtracts itself on the way into
    // its first wait.
    activeStreamThreads = static_cast<int>(threadCount);
    for (unsigned i = 0; i < threadCount; i++) streamThreads.emplace_back([this] { streamThreadLoop(); });
}

ReplacementStreamer::~ReplacementStreamer() {
    waitForStreaming(true);
    {
        // Changed under the lock, so that no thread can test running, miss the notification and
        // sleep on while join waits for it.
        std::lock_guard lock(streamQueueMutex);
        running = false;
    }
    streamQueueChanged.notify_all();
    for (std::thread& thread : streamThreads) thread.join();
}

void ReplacementStreamer::setPacks(std::vector<FileSystem*> packs) {
    std::lock_guard lock(streamQueueMutex);
    fileSystems = std::move(packs);
}

void ReplacementStreamer::queue(std::vector<ReplacementStreamRequest> requests) {
    if (requests.empty()) return;
    {
        std::lock_guard lock(streamQueueMutex);
        for (ReplacementStreamRequest& request : requests) streamQueue.push_back(std::move(request));
    }
    streamQueueChanged.notify_all();
}

// A thread counts as active until its result has gone to the sink, so on return each request taken
// has been delivered or has failed. With clearQueue, requests not yet taken are discarded.
void ReplacementStreamer::waitForStreaming(bool clearQueue) {
    std::unique_lock lock(streamQueueMutex);
    if (clearQueue) streamQueue.clear();
    streamIdle.wait(lock, [this] { return streamQueue.empty() && activeStreamThreads == 0; });
}

std::size_t ReplacementStreamer::queuedRequests() const {
    std::lock_guard lock(streamQueueMutex);
    return streamQueue.size();
}

// In microseconds, rounded down: 3 reads taking 1000 in total average 333.
std::uint64_t ReplacementStreamer::averageStreamReadTime() const {
    std::lock_guard lock(streamStatsMutex);
    return streamReadCountTotal == 0 ? 0 : streamReadTimeTotal / streamReadCountTotal;
}

std::uint64_t ReplacementStreamer::streamReadCount() const {
    std::lock_guard lock(streamStatsMutex);
    return streamReadCountTotal;
}

void ReplacementStreamer::resetStatistics() {
    std::lock_guard lock(streamStatsMutex);
    streamReadTimeTotal = 0;
    streamReadCountTotal = 0;
}

void ReplacementStreamer::streamThreadLoop() {
    platform::set_current_thread_name("Opal Stream");
    std::vector<std::uint8_t> readBuffer;  // reused for every file this thread reads
    for (;;) {
        ReplacementStreamRequest request;
        FileSystem* fileSystem = nullptr;
        {
            std::unique_lock lock(streamQueueMutex);
            activeStreamThreads--;
            if (streamQueue.empty()) streamIdle.notify_all();
            streamQueueChanged.wait(lock, [this] { return !running || !streamQueue.empty(); });
            activeStreamThreads++;
            if (!running) return;
            request = std::move(streamQueue.back());  // newest first
            streamQueue.pop_back();
            // An index out of range leaves the pointer null, and the request ends as a failed
            // read. The pointer is used after the lock is released, so a pack may only be
            // destroyed once waitForStreaming has returned.
            if (request.packIndex < fileSystems.size()) fileSystem = fileSystems[request.packIndex];
        }
        if (request.relativePath.empty()) continue;

        auto start = std::chrono::steady_clock::now();
        const bool read = fileSystem != nullptr && readWholeFile(*fileSystem, request.relativePath, readBuffer);
        auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        {
            // Failed reads are counted too; decoding is not part of the time.
            std::lock_guard lock(streamStatsMutex);
            streamReadTimeTotal += static_cast<std::uint64_t>(elapsed.count());
            streamReadCountTotal++;
        }
        if (!read) continue;
        std::optional<ReplacementImage> image;
        // Running out of memory costs only this image. An exception that left the thread function
        // would end the program.
        try {
            image = decodeReplacementImage(readBuffer, request.relativePath);
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "Replacement image %s is not loaded: it does not fit in memory.\n",
                         request.relativePath.c_str());
        }
        if (image) {
            sink.streamed({std::move(*image), request.packIndex, std::move(request.relativePath), request.preload});
        }
    }
}

}  // namespace Opal
