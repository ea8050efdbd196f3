// The folder lock: one holder at a time, the holder's process id for whoever finds it held, and a
// lock that the system releases with its holder however the holder ends, and that no program the
// holder starts keeps.
#if !defined(_WIN32)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_lock.hpp"
#include "support/scratch_folder.hpp"

namespace {

using LockOutcome = platform::FileLock::Outcome;

// A folder of the test's own.
struct LockFolder : test::ScratchFolder {
    // The process id and test name keep runs and tests at the same time out of each other's
    // folders. The name comes from the running test, so this must be constructed inside a test
    // body.
    LockFolder()
        : ScratchFolder("zento64-file-lock-" + std::to_string(platform::current_process_id()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
};

// Takes the lock and checks on every call that a reason is given exactly when the outcome is
// failed; finding the lock held is not a failure and leaves the reason empty.
LockOutcome take_lock(platform::FileLock& lock, const std::filesystem::path& path, std::uint64_t& holder) {
    std::string reason;
    const LockOutcome outcome = lock.take(path, holder, reason);
    EXPECT_EQ(outcome == LockOutcome::failed, !reason.empty()) << reason;
    return outcome;
}

TEST(FileLock, OneHolderAtATimeAndWhoFindsItHeldLearnsTheHoldersProcess) {
    LockFolder folder;
    const std::filesystem::path path = folder / "zento64.lock";
    std::uint64_t holder = 7;
    {
        platform::FileLock first;
        ASSERT_EQ(take_lock(first, path, holder), LockOutcome::taken);
        EXPECT_TRUE(first.held());
        // A second lock object in the same process is turned away too, so the lock excludes
        // objects and not just other processes.
        platform::FileLock second;
        EXPECT_EQ(take_lock(second, path, holder), LockOutcome::held_elsewhere);
        EXPECT_EQ(holder, platform::current_process_id());
        EXPECT_FALSE(second.held());
    }
    platform::FileLock third;
    EXPECT_EQ(take_lock(third, path, holder), LockOutcome::taken) << "released with its holder";
}

#if !defined(_WIN32)
}  // namespace
// This must be declared at global scope to name the C library's variable, so the unnamed namespace
// is closed before it and reopened after.
extern char** environ;
namespace {

std::string lock_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A holder killed with SIGKILL leaves its file, and the next one takes the lock all the same; a
// program the holder started (as the report box is) does not keep it.
TEST(FileLock, AKilledHolderNeverBlocksTheNextAndAProgramItStartedDoesNotKeepIt) {
    LockFolder folder;
    const std::filesystem::path path = folder / "zento64.lock";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        platform::FileLock lock;
        std::uint64_t holder = 0;
        std::string reason;
        // The child calls take() directly and reports through the pipe, since a failed expectation
        // here would be recorded only in the child's copy of the test.
        const char taken = lock.take(path, holder, reason) == LockOutcome::taken ? 1 : 0;
        [[maybe_unused]] const ssize_t written = write(ready[1], &taken, 1);
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    char taken = 0;
    // The read blocks until the child has tried the lock, so the parent's own attempt cannot come
    // first.
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    ASSERT_EQ(taken, 1);
    std::uint64_t holder = 0;
    platform::FileLock waiting;
    EXPECT_EQ(take_lock(waiting, path, holder), LockOutcome::held_elsewhere);
    EXPECT_EQ(holder, static_cast<std::uint64_t>(child));
    kill(child, SIGKILL);
    // Waiting for the child's end makes sure the system has closed its files before the lock is
    // tried again.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(std::filesystem::exists(path));

    pid_t started = 0;
    {
        platform::FileLock next;
        ASSERT_EQ(take_lock(next, path, holder), LockOutcome::taken);
        // The new holder's id replaces the killed child's, with nothing of the old text left
        // behind.
        EXPECT_EQ(lock_file_text(path), std::to_string(platform::current_process_id()) + "\n");
        char sleep_path[] = "/bin/sleep";
        char seconds[] = "60";
        char* arguments[] = {sleep_path, seconds, nullptr};
        // Started while the lock is held, so a lock handle passed on to it would keep the lock
        // after the block ends. Its 60 seconds outlast the next attempt.
        ASSERT_EQ(posix_spawn(&started, sleep_path, nullptr, nullptr, arguments, environ), 0);
    }
    platform::FileLock after;
    EXPECT_EQ(take_lock(after, path, holder), LockOutcome::taken) << "the started program kept the lock";
    kill(started, SIGKILL);
    waitpid(started, nullptr, 0);
}
#endif

TEST(FileLock, AFileThatCannotBeOpenedFailsWithTheStepTheFileAndTheReason) {
    LockFolder folder;
    // The temporary stream closes at the end of this statement, leaving a regular file where the
    // lock's path needs a folder, so the open must fail.
    std::ofstream(folder / "not-a-folder") << "a file";
    const std::filesystem::path path = folder / "not-a-folder" / "zento64.lock";
    platform::FileLock lock;
    std::uint64_t holder = 7;
    std::string reason;
    EXPECT_EQ(lock.take(path, holder, reason), LockOutcome::failed);
    EXPECT_EQ(reason.rfind("open " + path.string() + ": ", 0), 0u) << reason;
    EXPECT_GT(reason.size(), ("open " + path.string() + ": ").size()) << "the system's reason";
    // The 7 set beforehand shows that a failed take() clears the holder instead of leaving an old
    // id there.
    EXPECT_EQ(holder, 0u);
    EXPECT_FALSE(lock.held());
}

}  // namespace
