#pragma once

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The native open-file, save-file and pick-folder dialogs of the developer windows.
//
// Threads: every dialog is opened from an inspector frame on the Gfx Thread and blocks it until the
// dialog closes, with the inspector's frame mutex held. `isOpen` is the one state shared with other
// threads: the window event filters test it before they wait for that mutex.
// The dialog itself runs behind a replaceable back end: on Linux the desktop's chooser is started
// as a fixed argument vector (never through a shell); tests install a back end of their own so
// that no modal window appears under a virtual X server.
namespace Opal {

// A display name and its patterns (extensions without dots, separated by commas), UTF-8.
struct FileFilter {
    std::string name;
    std::string pattern;
};
using FileFilterList = std::vector<FileFilter>;

enum class FileDialogKind { PickFolder, OpenFile, SaveFile };

// Shows one modal dialog; an empty result means cancelled or failed (errors are not reported).
class FileDialogBackend {
public:
    virtual ~FileDialogBackend() = default;
    virtual std::filesystem::path run(FileDialogKind kind, const FileFilterList& filters) = 0;
};

class FileDialog {
public:
    // True exactly while a dialog is on screen.
    static std::atomic<bool> isOpen;

    // Starts and ends the dialog library on the calling thread (the Gfx Thread); init's result
    // may be ignored: without a library the dialogs return empty paths.
    static bool init();
    static void quit();

    static std::filesystem::path pickFolder();
    static std::filesystem::path openFile(const FileFilterList& filters);
    static std::filesystem::path saveFile(const FileFilterList& filters);

    // Replaces the platform's dialogs (null restores them); not owned. Set before any dialog.
    static void setBackend(FileDialogBackend* backend);
};

// The desktop chooser's arguments for a dialog (the program name first), as run without a shell.
std::vector<std::string> desktopChooserArguments(FileDialogKind kind, const FileFilterList& filters);
// Runs arguments[0] (looked up in PATH) with the other arguments, no shell, its standard output
// captured into output; waits for it. The exit status, or -1 when it could not be run.
int runDesktopChooser(const std::vector<std::string>& arguments, std::string& output);
// The chosen path from the chooser's standard output (its last line break removed); empty when
// the chooser failed or was cancelled (exitStatus non-zero).
std::filesystem::path desktopChooserResult(const std::string& output, int exitStatus);

}  // namespace Opal
