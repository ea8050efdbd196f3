// The hand-over of generated frames between the workload thread and the present thread.
#include <gtest/gtest.h>

#include <future>

#include "opal/frame_progress.hpp"

using namespace Opal;

TEST(FrameProgressRecords, RecordsAlternateWithEachNewPresentId) {
    FrameProgressRecords progress;
    EXPECT_FALSE(progress.begin(0, 2, true)) << "the first workload follows no present";
    const std::uint32_t first = progress.currentIndex();
    progress.addProduced(false);
    progress.setPresented(first, 2);
    EXPECT_FALSE(progress.begin(0, 3, true)) << "same present id: the record is reused";
    EXPECT_EQ(progress.currentIndex(), first);
    EXPECT_EQ(progress.record(first).count, 3u);
    EXPECT_EQ(progress.record(first).produced, 0u);

    EXPECT_TRUE(progress.begin(1, 2, true));
    EXPECT_NE(progress.currentIndex(), first);
    EXPECT_EQ(progress.record(progress.currentIndex()).presented, 0u);
}

// Target j is drawn again only once the present thread showed what the previous record left in
// it (frame j of that record); the present thread learns of a frame once it is produced, or that
// none will come. Each wait checked as pending is one nothing has released yet, so the checks hold
// however the threads are scheduled.
TEST(FrameProgressRecords, TargetsAreReusedOnlyAfterTheirFrameWasShown) {
    FrameProgressRecords progress;
    progress.begin(1, 2, true);
    const std::uint32_t shown = progress.currentIndex();
    progress.addProduced(false);  // target 0 holds the record's first frame
    progress.addProduced(false);  // target 1 its second
    EXPECT_TRUE(progress.waitForFrame(shown, 1));

    progress.begin(2, 2, true);
    auto first = std::async(std::launch::async, [&] { progress.waitForTarget(0); });
    auto second = std::async(std::launch::async, [&] { progress.waitForTarget(1); });
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout) << "nothing shown yet";
    progress.setPresented(shown, 1);  // the first frame shown: target 0 is free, target 1 still waits
    first.get();
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    progress.setPresented(shown, 2);
    second.get();

    progress.addProduced(false);  // this record leaves a frame in target 0 only
    progress.begin(3, 2, true);
    progress.waitForTarget(1);  // the previous record left nothing in target 1: at once
    progress.finish();
    EXPECT_FALSE(progress.waitForFrame(progress.currentIndex(), 0)) << "done without the frame";
}

TEST(FrameProgressRecords, StoppingReleasesBothSides) {
    FrameProgressRecords progress;
    progress.begin(1, 3, true);
    const std::uint32_t index = progress.currentIndex();
    auto present = std::async(std::launch::async, [&] { return progress.waitForFrame(index, 0); });
    progress.stop();
    EXPECT_FALSE(present.get());
    progress.addProduced(false);
    progress.begin(2, 2, true);
    progress.waitForTarget(0);  // returns at once while stopped
    progress.restart();
    EXPECT_TRUE(progress.waitForFrame(1 - progress.currentIndex(), 0));
}
