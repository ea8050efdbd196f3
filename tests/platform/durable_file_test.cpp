#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/durable_file.hpp"
#include "support/durable_temporaries.hpp"
#include "support/rom_files.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::set<std::string> names_in(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

unsigned mode_of(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777u : 0u;
}

TEST(DurableFile, WritesNewFilesAndReplacesOldOnesWithoutLeavingTheTemporaryFile) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "settings.json";
    std::string reason = "untouched";
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{1, 2, 3}, &reason));
    EXPECT_EQ(test::read_file(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(reason, "untouched");

    // A streamed writer's temporary file left by an earlier crash is neither used nor removed.
    test::write_file(platform::temporary_path_for(path), Bytes(100, 0xEE));
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{9}));
    EXPECT_EQ(test::read_file(path), (Bytes{9}));
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{}));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"settings.json", "settings.json.temp"}));
    EXPECT_EQ(test::read_file(platform::temporary_path_for(path)), Bytes(100, 0xEE));
    EXPECT_EQ(platform::temporary_path_for(path), folder / "settings.json.temp");
}

// Two writers of one path never share a temporary file: every write succeeds and the path ends
// holding one of them whole.
TEST(DurableFile, WritersOfOnePathAtOnceEachLeaveAWholeFile) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "shared.bin";
    const Bytes first(1 << 16, 0x11), second(1 << 17, 0x22);
    bool all_written[2] = {true, true};
    auto writer = [&](int n, const Bytes& bytes) {
        for (int i = 0; i < 40; i++) all_written[n] = platform::write_file_durably(path, bytes) && all_written[n];
    };
    std::thread a(writer, 0, std::cref(first)), b(writer, 1, std::cref(second));
    a.join();
    b.join();
    EXPECT_TRUE(all_written[0]);
    EXPECT_TRUE(all_written[1]);
    const Bytes result = test::read_file(path);
    EXPECT_TRUE(result == first || result == second) << result.size();
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"shared.bin"});
}

// A link planted where a temporary file goes is never written through.
TEST(DurableFile, APlantedLinkIsNotFollowed) {
    test::TempFolder folder;
    std::filesystem::path victim = folder / "victim.bin";
    test::write_file(victim, Bytes{5, 5});
    std::filesystem::path path = folder / "settings.json";
    std::filesystem::create_symlink(victim, platform::temporary_path_for(path));

    ASSERT_TRUE(platform::write_file_durably(path, Bytes{1}));
    EXPECT_EQ(test::read_file(path), Bytes{1});
    EXPECT_EQ(test::read_file(victim), (Bytes{5, 5}));

    // A streamed temporary file that is a link is refused and removed; the link's target stays.
    std::string reason;
    EXPECT_FALSE(platform::replace_file_durably(platform::temporary_path_for(path), path, &reason));
    EXPECT_EQ(reason.rfind("flush ", 0), 0u) << reason;
    EXPECT_EQ(test::read_file(path), Bytes{1});
    EXPECT_EQ(test::read_file(victim), (Bytes{5, 5}));
    EXPECT_FALSE(std::filesystem::is_symlink(platform::temporary_path_for(path)));
}

// A link (into a synced folder, say) names the file its writer writes: through a relative link,
// an absolute one, a chain of links and a link whose file does not exist yet. A write of that file
// leaves the link as it is, with the temporary file beside the file and its mode kept.
TEST(DurableFile, TheWriteTargetOfALinkIsTheFileItNames) {
    test::TempFolder folder;
    std::filesystem::create_directories(folder / "config");
    std::filesystem::create_directories(folder / "synced");
    const std::filesystem::path link = folder / "config" / "save.bin";
    const std::filesystem::path target = folder / "synced" / "save.bin";
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> chain;  // each link's text, the first one's at link
        bool target_exists;
    };
    const Case cases[] = {
        {"a relative link", {"../synced/save.bin"}, true},
        {"an absolute link", {target}, true},
        {"a link to a link", {"save-link.bin", "../synced/save.bin"}, true},
        {"a link whose file does not exist yet", {"../synced/save.bin"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(link);
        std::filesystem::remove(folder / "config" / "save-link.bin");
        std::filesystem::remove(target);
        std::filesystem::create_symlink(c.chain[0], link);
        if (c.chain.size() > 1) std::filesystem::create_symlink(c.chain[1], folder / "config" / "save-link.bin");
        if (c.target_exists) {
            test::write_file(target, Bytes{1});
            ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
        }
        const std::filesystem::path written = platform::write_target_of(link);
        EXPECT_EQ(written, std::filesystem::weakly_canonical(target));

        std::string reason;
        ASSERT_TRUE(platform::write_file_durably(written, Bytes{2, 2}, &reason)) << reason;
        EXPECT_EQ(std::filesystem::read_symlink(link), c.chain[0]);
        EXPECT_EQ(test::read_file(link), (Bytes{2, 2}));
        if (c.target_exists) {
            EXPECT_EQ(mode_of(target), 0600u);
        }
        EXPECT_TRUE(test::temporaries_of(link).empty());
        EXPECT_TRUE(test::temporaries_of(target).empty());
    }
    EXPECT_EQ(names_in(folder / "synced"), std::set<std::string>{"save.bin"});

    // Anything but a link names itself; a loop of links names no file.
    EXPECT_EQ(platform::write_target_of(target), target);
    EXPECT_EQ(platform::write_target_of(folder / "missing.bin"), folder / "missing.bin");
    EXPECT_EQ(platform::write_target_of(folder / "synced"), folder / "synced");
    std::filesystem::create_symlink("loop-b", folder / "loop-a");
    std::filesystem::create_symlink("loop-a", folder / "loop-b");
    EXPECT_EQ(platform::write_target_of(folder / "loop-a"), folder / "loop-a");
}

// The new file keeps the permission bits of the file it replaces, in both forms.
TEST(DurableFile, TheReplacedFilesModeIsKept) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "private.json";
    test::write_file(path, Bytes{1});
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{2}));
    EXPECT_EQ(mode_of(path), 0600u);

    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    test::write_file(platform::temporary_path_for(path), Bytes{3});
    ASSERT_TRUE(platform::replace_file_durably(platform::temporary_path_for(path), path));
    EXPECT_EQ(mode_of(path), 0640u);
    EXPECT_EQ(test::read_file(path), Bytes{3});

    // A new file gets the usual mode (0666 less the umask).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(platform::write_file_durably(folder / "new.json", Bytes{4}));
    EXPECT_EQ(mode_of(folder / "new.json"), 0666u & ~static_cast<unsigned>(mask));
}

TEST(DurableFile, AStreamedTemporaryFileReplacesThePath) {
    test::TempFolder folder;
    std::filesystem::path path = folder / "mods.json";
    test::write_file(path, Bytes{'o', 'l', 'd'});
    test::write_file(platform::temporary_path_for(path), Bytes{'n', 'e', 'w'});
    ASSERT_TRUE(platform::replace_file_durably(platform::temporary_path_for(path), path));
    EXPECT_EQ(test::read_file(path), (Bytes{'n', 'e', 'w'}));
    EXPECT_FALSE(std::filesystem::exists(platform::temporary_path_for(path)));
}

// Every failure names the step and the file, keeps the old file and leaves no temporary file.
TEST(DurableFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    test::TempFolder folder;
    std::filesystem::path kept = folder / "kept.bin";
    test::write_file(kept, Bytes{7, 7});

    struct Case {
        const char* name;
        std::filesystem::path path;
        const char* reason_starts;
    };
    std::filesystem::create_directories(folder / "a-folder" / "inside");
    const Case cases[] = {
        {"missing folder", folder / "no-such-folder" / "save.bin", "create "},
        {"path is a non-empty folder", folder / "a-folder", "replace "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(platform::write_file_durably(c.path, Bytes{1}, &reason));
        EXPECT_EQ(reason.rfind(c.reason_starts, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.path.filename().string()), std::string::npos) << reason;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a-folder" / "inside"));
    EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"a-folder", "kept.bin"}));

    // Nothing to move over the path.
    std::string reason;
    EXPECT_FALSE(platform::replace_file_durably(folder / "missing.temp", kept, &reason));
    EXPECT_EQ(reason.rfind("flush ", 0), 0u) << reason;
    EXPECT_EQ(test::read_file(kept), (Bytes{7, 7}));
}

static_assert(platform::kStaleTemporaryAge < std::chrono::hours(1), "test::make_stale ages files by an hour");

// Runs a write of path in a child process that is killed (SIGKILL) once its temporary file is
// written, before the rename: what a crash or a kill of the program leaves.
void kill_a_write_of(const std::filesystem::path& path, const Bytes& bytes) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::set_durable_write_observer([](const std::filesystem::path&) { ::raise(SIGKILL); });
        platform::write_file_durably(path, bytes);
        std::_Exit(3);  // the kill did not come
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
}

// A killed write leaves its temporary file; once it is stale, the next write of the path, or the
// owner's clean-up at start, removes it. A fresh one (a write that may still be under way in
// another process) stays until it is stale.
TEST(DurableFile, TemporaryFilesOfKilledWritesAreRemovedOnceStale) {
    test::TempFolder folder;
    const std::filesystem::path path = folder / "save.bin";
    test::write_file(path, Bytes{1});
    kill_a_write_of(path, Bytes(1000, 2));
    const std::set<std::string> left = test::temporaries_of(path);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.begin()->size(), std::string("save.bin.temp-").size() + 16) << *left.begin();
    EXPECT_EQ(test::read_file(path), Bytes{1});

    EXPECT_EQ(platform::remove_stale_temporaries(path), 0u) << "a fresh temporary file stays";
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{3}));
    EXPECT_EQ(test::temporaries_of(path), left);

    test::make_stale(folder / *left.begin());
    EXPECT_EQ(platform::remove_stale_temporaries(path), 1u);  // at start
    EXPECT_TRUE(test::temporaries_of(path).empty());

    kill_a_write_of(path, Bytes(1000, 4));
    kill_a_write_of(path, Bytes(1000, 5));
    for (const std::string& name : test::temporaries_of(path)) test::make_stale(folder / name);
    EXPECT_EQ(test::temporaries_of(path).size(), 2u);
    ASSERT_TRUE(platform::write_file_durably(path, Bytes{6}));  // the next write
    EXPECT_TRUE(test::temporaries_of(path).empty());
    EXPECT_EQ(test::read_file(path), Bytes{6});

    // The backup copy's writer cleans up its own path.
    const std::filesystem::path backup = folder / "save.bin.bak";
    kill_a_write_of(backup, Bytes{7});
    for (const std::string& name : test::temporaries_of(backup)) test::make_stale(folder / name);
    ASSERT_TRUE(platform::copy_file_durably(path, backup));
    EXPECT_TRUE(test::temporaries_of(backup).empty());
}

// Only stale regular files named exactly path + ".temp-" and 16 lower-case hex digits go: not
// names that only look alike, not other files' temporaries, not links (nor what they name) and
// not folders.
TEST(DurableFile, TheCleanUpRemovesNothingButThePathsOwnTemporaryFiles) {
    test::TempFolder folder;
    const std::filesystem::path path = folder / "save.bin";
    const std::set<std::string> stale = {"save.bin.temp-0123456789abcdef", "save.bin.temp-fedcba9876543210"};
    const std::set<std::string> alike = {"save.bin.temp-xyz",
                                         "save.bin.temp-0123456789ABCDEF",
                                         "save.bin.temp-0123456789abcdef0",
                                         "save.bin.temp-0123456789abcde",
                                         "save.bin.temporary",
                                         "save.bin.temp",
                                         "xsave.bin.temp-0123456789abcdef",
                                         "other.bin.temp-0123456789abcdef",
                                         "save.bin"};
    for (const std::set<std::string>* names : {&stale, &alike}) {
        for (const std::string& name : *names) {
            test::write_file(folder / name, Bytes{9});
            test::make_stale(folder / name);
        }
    }
    const std::filesystem::path victim = folder / "victim.bin";
    test::write_file(victim, Bytes{5, 5});
    std::filesystem::create_symlink(victim, folder / "save.bin.temp-aaaaaaaaaaaaaaaa");
    std::filesystem::create_directory(folder / "save.bin.temp-bbbbbbbbbbbbbbbb");
    test::make_stale(victim);
    test::make_stale(folder / "save.bin.temp-bbbbbbbbbbbbbbbb");

    EXPECT_EQ(platform::remove_stale_temporaries(path), 2u);
    std::set<std::string> expected = alike;
    expected.insert({"victim.bin", "save.bin.temp-aaaaaaaaaaaaaaaa", "save.bin.temp-bbbbbbbbbbbbbbbb"});
    EXPECT_EQ(names_in(folder.path()), expected);
    EXPECT_EQ(test::read_file(victim), (Bytes{5, 5}));
    EXPECT_EQ(platform::remove_stale_temporaries(folder / "missing-folder" / "save.bin"), 0u);
}

// A write under way in this process keeps its temporary file, however old it looks, while another
// clean-up of its path runs.
TEST(DurableFile, TheCleanUpNeverRemovesTheTemporaryFileOfAWriteUnderWay) {
    test::TempFolder folder;
    static std::filesystem::path path;
    static std::size_t removed_meanwhile = 0;
    path = folder / "settings.json";
    platform::set_durable_write_observer([](const std::filesystem::path& temporary) {
        test::make_stale(temporary);
        removed_meanwhile = platform::remove_stale_temporaries(path);
    });
    const bool written = platform::write_file_durably(path, Bytes{1, 2});
    platform::set_durable_write_observer(nullptr);
    EXPECT_TRUE(written);
    EXPECT_EQ(removed_meanwhile, 0u);
    EXPECT_EQ(test::read_file(path), (Bytes{1, 2}));
    EXPECT_EQ(names_in(folder.path()), std::set<std::string>{"settings.json"});
}

// A damaged file goes aside under the first free ".damaged" name; a taken name, a dangling link
// in its place included, is never replaced; a missing file sets nothing aside.
TEST(DamagedFile, IsSetAsideUnderTheFirstFreeNameWithoutReplacingAnEarlierOne) {
    test::TempFolder folder;
    const std::filesystem::path path = folder / "save.bin";
    test::write_file(path, Bytes{1});
    EXPECT_EQ(platform::set_damaged_file_aside(path), folder / "save.bin.damaged");
    test::write_file(path, Bytes{2});
    std::filesystem::create_symlink(folder / "nowhere", folder / "save.bin.damaged-2");
    EXPECT_EQ(platform::set_damaged_file_aside(path), folder / "save.bin.damaged-3");
    EXPECT_EQ(platform::set_damaged_file_aside(path), std::filesystem::path());
    EXPECT_EQ(test::read_file(folder / "save.bin.damaged"), (Bytes{1}));
    EXPECT_EQ(test::read_file(folder / "save.bin.damaged-3"), (Bytes{2}));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "save.bin.damaged-2"));
    EXPECT_EQ(names_in(folder.path()),
              (std::set<std::string>{"save.bin.damaged", "save.bin.damaged-2", "save.bin.damaged-3"}));
}

}  // namespace
