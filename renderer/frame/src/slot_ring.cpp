/*
 * Hands slots from a producer to a consumer through three cursors modulo 4 under one mutex:
 * publish() advances the write cursor, take() the read cursor and finish() the done cursor.
 */
#include "opal/slot_ring.hpp"

namespace Opal {

void SlotRing::publish(const std::atomic<bool>& running) {
    const std::uint32_t next = (writeCursor + 1) & 3u;
    std::unique_lock<std::mutex> lock(mutex);
    // One slot stays unused so that a full ring differs from an empty one: at most three published
    // slots await finish().
    condition.wait(lock, [&] { return next != doneCursor || !running; });
    if (next == doneCursor) return;
    writeCursor = next;
    condition.notify_all();
}

void SlotRing::skipToLatest() {
    std::lock_guard<std::mutex> lock(mutex);
    // Steps back one from the write cursor, to the slot published last.
    readCursor = (writeCursor + kSlotCount - 1) & 3u;
    condition.notify_all();
}

bool SlotRing::take(const std::atomic<bool>& running, std::uint32_t& slot, bool& morePending) {
    std::unique_lock<std::mutex> lock(mutex);
    condition.wait(lock, [&] { return readCursor != writeCursor || !running; });
    // Stopping wins over slots still pending.
    if (!running) return false;
    slot = readCursor;
    readCursor = (readCursor + 1) & 3u;
    morePending = readCursor != writeCursor;
    return true;
}

void SlotRing::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    doneCursor = (doneCursor + 1) & 3u;
    condition.notify_all();
}

bool SlotRing::pending() {
    std::lock_guard<std::mutex> lock(mutex);
    return readCursor != writeCursor;
}

void SlotRing::wake() {
    std::lock_guard<std::mutex> lock(mutex);
    condition.notify_all();
}

SlotRing::Cursors SlotRing::cursors() {
    std::lock_guard<std::mutex> lock(mutex);
    return {readCursor, writeCursor, doneCursor};
}

}  // namespace Opal
