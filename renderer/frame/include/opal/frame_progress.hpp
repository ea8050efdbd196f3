#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// The hand-over of a workload's generated frames from the "Opal Workload" thread to the "Opal
// Present" thread. Two records alternate with each new present id; several workloads of one
// present id share a record. The workload thread plans a record (its frame count), counts the
// frames it drew into interpolation targets (produced) and marks the record done when no more
// will come; the present thread shows frame i of the record (i >= 1: interpolation target i - 1
// with single-sampled targets, i with multisampled ones) once it was produced and counts the
// frames it showed (presented). A target is drawn again only after the present thread showed the
// frame it held.
//
// Threads and locks: every operation takes the one mutex and wakes the one condition on change;
// the waits end early once stop() was called (either queue stopping), until restart().
namespace Opal {

class FrameProgressRecords {
public:
    struct Record {
        std::uint32_t presented = 0;
        std::uint32_t produced = 0;
        std::uint32_t count = 0;  // frames planned for the workload, its own frame included
        bool done = false;
    };

    // Workload thread: the record of a workload of frameCount frames that follows present
    // presentId. A new present id starts the other record; the same id reuses the current one once
    // the present thread has shown what was produced for it (only when generating). True when a
    // new record was started.
    bool begin(std::uint64_t presentId, std::uint32_t frameCount, bool generation);
    // Workload thread, before drawing into interpolation target index: after begin started a new
    // record, waits until the present thread has shown the frame the previous record left there.
    void waitForTarget(std::uint32_t index);
    // Workload thread: one more frame in an interpolation target; done when no more follow.
    void addProduced(bool done);
    void finish();
    // Workload thread: waits until the present thread has shown every frame produced for the
    // current record (at once when stopped), so that no interpolation target is still to be shown.
    void waitUntilShown();

    // Present thread: which record is current, taken once the workload of a present record has
    // had its first frame submitted and before that record counts as presented (the workload
    // thread starts the next record only after that); and a copy of a record.
    std::uint32_t currentIndex();
    Record record(std::uint32_t recordIndex);
    // Present thread: waits until interpolation target index of the record holds a frame (true) or
    // the record is done without it (false; also once stopped).
    bool waitForFrame(std::uint32_t recordIndex, std::uint32_t index);
    void setPresented(std::uint32_t recordIndex, std::uint32_t presented);

    void stop();
    void restart();

private:
    std::mutex mutex;
    std::condition_variable condition;
    std::array<Record, 2> records{};
    std::uint32_t index = 0;
    std::uint64_t lastPresentId = 0;
    bool startedNew = false;  // the last begin started a new record
    bool stopped = false;
};

}  // namespace Opal
