/*
 * Passes generated frames between the thread that draws them and the thread that shows them, using
 * two records so that one can still be shown while the other fills. begin selects and resets a
 * record, addProduced and finish advance it, and setPresented reports back how far showing has
 * come. One mutex guards all the state and one condition serves all waits, so changes wake every
 * waiter to test its own predicate. stop releases all of them until restart.
 */
#include "opal/frame_progress.hpp"

namespace Opal {

bool FrameProgressRecords::begin(std::uint64_t presentId, std::uint32_t frameCount, bool generation) {
    std::unique_lock<std::mutex> lock(mutex);
    startedNew = presentId != lastPresentId;
    if (startedNew) {
        // A new present takes the other record and leaves the previous one readable for
        // waitForTarget.
        index = 1 - index;
        lastPresentId = presentId;
    } else if (generation) {
        const Record& reused = records[index];
        condition.wait(lock, [&] {
            // Reusing a record resets its counts, so frames being shown have to finish first. A
            // record of which nothing was presented is not waited for.
            return stopped || reused.presented == 0 || reused.presented >= reused.produced;
        });
    }
    records[index] = Record{0, 0, frameCount, false};
    condition.notify_all();
    return startedNew;
}

// Waits until the previous record no longer needs this target before it is drawn over. presented
// is a count, so target 1 is free once it reaches 2; a target the previous record did not produce
// is free at once.
void FrameProgressRecords::waitForTarget(std::uint32_t target) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!startedNew) return;
    const Record& previous = records[1 - index];
    if (previous.produced == 0 || target >= previous.produced) return;
    condition.wait(lock, [&] { return stopped || previous.presented > target; });
}

void FrameProgressRecords::waitUntilShown() {
    std::unique_lock<std::mutex> lock(mutex);
    const Record& current = records[index];
    condition.wait(lock, [&] { return stopped || current.presented >= current.produced; });
}

void FrameProgressRecords::addProduced(bool done) {
    std::lock_guard<std::mutex> lock(mutex);
    // The flag and the count change under one lock, so a waiter cannot see the last frame without
    // knowing that it is the last.
    records[index].done = done;
    ++records[index].produced;
    condition.notify_all();
}

// Ends the record without adding a frame, which releases a waitForFrame whose frame will not come.
void FrameProgressRecords::finish() {
    std::lock_guard<std::mutex> lock(mutex);
    records[index].done = true;
    condition.notify_all();
}

std::uint32_t FrameProgressRecords::currentIndex() {
    std::lock_guard<std::mutex> lock(mutex);
    return index;
}

FrameProgressRecords::Record FrameProgressRecords::record(std::uint32_t recordIndex) {
    std::lock_guard<std::mutex> lock(mutex);
    return records[recordIndex & 1u];
}

bool FrameProgressRecords::waitForFrame(std::uint32_t recordIndex, std::uint32_t target) {
    std::unique_lock<std::mutex> lock(mutex);
    const Record& shown = records[recordIndex & 1u];
    condition.wait(lock, [&] { return stopped || shown.produced > target || shown.done; });
    // A finished record still yields the frames it produced; false means the frame does not exist
    // or the hand-over stopped.
    return !stopped && shown.produced > target;
}

void FrameProgressRecords::setPresented(std::uint32_t recordIndex, std::uint32_t presented) {
    std::lock_guard<std::mutex> lock(mutex);
    records[recordIndex & 1u].presented = presented;
    condition.notify_all();
}

void FrameProgressRecords::stop() {
    std::lock_guard<std::mutex> lock(mutex);
    stopped = true;
    condition.notify_all();
}

void FrameProgressRecords::restart() {
    std::lock_guard<std::mutex> lock(mutex);
    // Counts and the current index survive a restart; begin resets the record it selects.
    stopped = false;
}

}  // namespace Opal
