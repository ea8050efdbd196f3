#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The cursors of a ring of four slots that one producer fills in place and one consumer thread
// takes in order: the workload queue's and the present queue's.
//
// The producer owns slot write(); publish() moves the write cursor past it, waiting on the
// condition variable while the slot after it is the done cursor (a full ring: three slots ahead of
// the consumer). The consumer takes slots at the read cursor and moves the done cursor on when it
// has finished one, which wakes a waiting producer. The mutex guards the three cursors; the write
// cursor is written only by the producer, which reads it without the mutex.
namespace Opal {

class SlotRing {
public:
    static constexpr std::uint32_t kSlotCount = 4;

    struct Cursors {
        std::uint32_t read;
        std::uint32_t write;
        std::uint32_t done;
    };

    explicit SlotRing(std::uint32_t initialDone) : doneCursor(initialDone) {}

    // Producer only. Waits while the ring is full and running is set; a ring still full once
    // running is cleared (the consumer has stopped) publishes nothing.
    std::uint32_t write() const { return writeCursor; }
    void publish(const std::atomic<bool>& running);
    std::uint32_t lastPublished() const { return (writeCursor + kSlotCount - 1) & 3u; }

    // Any thread: the consumer next takes the most recently published slot.
    void skipToLatest();

    // Consumer: waits for a published slot while running is set; false once it is cleared.
    // morePending tells whether another slot is published after the one taken.
    bool take(const std::atomic<bool>& running, std::uint32_t& slot, bool& morePending);
    void finish();
    bool pending();

    // Wakes the consumer and a waiting producer (after running was cleared).
    void wake();
    Cursors cursors();

private:
    std::uint32_t readCursor = 0;
    std::uint32_t writeCursor = 0;
    std::uint32_t doneCursor;
    std::mutex mutex;
    std::condition_variable condition;
};

}  // namespace Opal
