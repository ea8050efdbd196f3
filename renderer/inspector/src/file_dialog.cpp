/*
 * Shows a file or folder chooser and returns the picked path, or an empty path when nothing usable
 * was chosen. A request goes to the installed back end if there is one; otherwise, once init has
 * run, zenity is started as a child process, its standard output is collected, and the exit status
 * and text are turned into a path. The call blocks until the dialog ends, with isOpen set
 * meanwhile.
 */
#include "opal/inspector/file_dialog.hpp"

#include <cerrno>
#include <cstdio>

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace Opal {

namespace {

// Borrowed and not deleted here, so the owner must keep the back end alive until setBackend
// replaces it. It is used even before init.
FileDialogBackend* installedBackend = nullptr;
bool started = false;

// The desktop's chooser; without one (or on a host without this back end) every dialog is empty.
class DesktopChooser final : public FileDialogBackend {
public:
    std::filesystem::path run(FileDialogKind kind, const FileFilterList& filters) override {
        std::string output;
        const int status = runDesktopChooser(desktopChooserArguments(kind, filters), output);
        return desktopChooserResult(output, status);
    }
};

std::filesystem::path show(FileDialogKind kind, const FileFilterList& filters) {
    FileDialog::isOpen.exchange(true);
    std::filesystem::path result;
    if (installedBackend != nullptr) {
        result = installedBackend->run(kind, filters);
    } else if (started) {
        DesktopChooser chooser;
        result = chooser.run(kind, filters);
    }
    FileDialog::isOpen.exchange(false);
    return result;
}

}  // namespace

// Returns the child's exit code, or -1 if it couldn't be started or didn't exit normally. Text is
// appended to output, so the caller should pass an empty string.
int runDesktopChooser(const std::vector<std::string>& arguments, std::string& output) {
#if defined(_WIN32)
    (void)arguments;
    (void)output;
    return -1;
#else
    if (arguments.empty()) return -1;
    // These pointers borrow the strings in arguments, and the closing null is how posix_spawnp
    // finds the end of the list.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Close-on-exec, so that no other child of this process inherits the pipe; the child's
    // duplicate on its standard output stays open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    char buffer[4096];
    // Reads to end of file before waiting, so a child that fills the pipe can't hang against a
    // parent stuck in waitpid.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::atomic<bool> FileDialog::isOpen{false};

bool FileDialog::init() {
    started = true;
    return true;
}

void FileDialog::quit() { started = false; }

std::filesystem::path FileDialog::pickFolder() { return show(FileDialogKind::PickFolder, {}); }
std::filesystem::path FileDialog::openFile(const FileFilterList& filters) { return show(FileDialogKind::OpenFile, filters); }
std::filesystem::path FileDialog::saveFile(const FileFilterList& filters) { return show(FileDialogKind::SaveFile, filters); }

void FileDialog::setBackend(FileDialogBackend* backend) { installedBackend = backend; }

// A filter named Images with the pattern "png,jpg" becomes "--file-filter=Images | *.png *.jpg".
// Picking a folder ignores the filters.
std::vector<std::string> desktopChooserArguments(FileDialogKind kind, const FileFilterList& filters) {
    std::vector<std::string> arguments{"zenity", "--file-selection"};
    if (kind == FileDialogKind::PickFolder) {
        arguments.emplace_back("--directory");
        return arguments;
    }
    if (kind == FileDialogKind::SaveFile) arguments.emplace_back("--save");
    for (const FileFilter& filter : filters) {
        // "Name | *.a *.b": each pattern of the comma list becomes one glob.
        std::string text = filter.name + " |";
        std::size_t start = 0;
        while (start <= filter.pattern.size()) {
            const std::size_t comma = filter.pattern.find(',', start);
            const std::size_t end = comma == std::string::npos ? filter.pattern.size() : comma;
            // Empty pieces, as from "png,,jpg" or a trailing comma, add no glob.
            if (end > start) text += " *." + filter.pattern.substr(start, end - start);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        arguments.push_back("--file-filter=" + text);
    }
    return arguments;
}

// A nonzero status, such as that of a cancelled dialog, gives an empty path. One trailing newline
// is removed, so "/a/b\n" becomes "/a/b"; a newline left after that means several lines, which are
// refused.
std::filesystem::path desktopChooserResult(const std::string& output, int exitStatus) {
    if (exitStatus != 0) return {};
    std::string path = output;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (path.find('\n') != std::string::npos) return {};  // one file was asked for
    return std::filesystem::path(path);
}

}  // namespace Opal
