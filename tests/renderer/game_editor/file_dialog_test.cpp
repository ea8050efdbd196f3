// The file dialogs: the open flag around a dialog, cancelled dialogs, and the desktop chooser's
// argument vector and output.
#include <gtest/gtest.h>

#include "opal/inspector/file_dialog.hpp"
#include "scripted_file_dialog.hpp"

namespace test {
namespace {

using namespace Opal;

TEST(FileDialog, TheOpenFlagIsSetOnlyWhileADialogIsUpAndCancelReturnsEmpty) {
    // One answer is scripted for three dialogs, so the second and third come back as cancelled.
    ScriptedFileDialog dialog({"/tmp/pack.rtz"});
    EXPECT_EQ(FileDialog::openFile({{"RTZ Files", "rtz"}}), std::filesystem::path("/tmp/pack.rtz"));
    EXPECT_TRUE(FileDialog::saveFile({}).empty());  // cancelled
    EXPECT_TRUE(FileDialog::pickFolder().empty());
    EXPECT_FALSE(FileDialog::isOpen.load());
    ASSERT_EQ(dialog.requests.size(), 3u);
    // The flag is sampled while each request is being answered; the check above shows it is
    // lowered again even after a cancel.
    for (const auto& request : dialog.requests) EXPECT_TRUE(request.flagWhileOpen);
    EXPECT_EQ(dialog.requests[0].kind, FileDialogKind::OpenFile);
    EXPECT_EQ(dialog.requests[1].kind, FileDialogKind::SaveFile);
    EXPECT_EQ(dialog.requests[2].kind, FileDialogKind::PickFolder);
}

TEST(FileDialog, WithoutTheLibraryStartedEveryDialogIsEmpty) {
    // No scripted dialog is set up here, and the early return must not leave the flag raised.
    FileDialog::quit();
    EXPECT_TRUE(FileDialog::openFile({{"Image Files", "dds,png"}}).empty());
    EXPECT_FALSE(FileDialog::isOpen.load());
}

TEST(FileDialog, DesktopChooserArgumentsAreOneFixedVector) {
    using Args = std::vector<std::string>;
    // Choosing a folder drops the filters.
    EXPECT_EQ(desktopChooserArguments(FileDialogKind::PickFolder, {{"x", "y"}}),
              (Args{"zenity", "--file-selection", "--directory"}));
    // Each filter is one argument: "dds,png" becomes "*.dds *.png", a name with shell characters
    // stays literal text, and an empty pattern list ends at the bar.
    EXPECT_EQ(desktopChooserArguments(FileDialogKind::OpenFile, {{"Image Files", "dds,png"}, {"A; rm -rf ~", ""}}),
              (Args{"zenity", "--file-selection", "--file-filter=Image Files | *.dds *.png", "--file-filter=A; rm -rf ~ |"}));
    EXPECT_EQ(desktopChooserArguments(FileDialogKind::SaveFile, {{"BIN Files", "bin"}}),
              (Args{"zenity", "--file-selection", "--save", "--file-filter=BIN Files | *.bin"}));
}

TEST(FileDialog, TheChooserRunsWithoutAShellAndItsOutputIsCaptured) {
    std::string output;
    // The program receives a backslash and an n, which printf itself turns into the newline. A
    // shell would have expanded the $(...) and split the path at the semicolon.
    EXPECT_EQ(runDesktopChooser({"printf", "%s\\n", "/a b/$(touch x);c.png"}, output), 0);
    EXPECT_EQ(desktopChooserResult(output, 0), std::filesystem::path("/a b/$(touch x);c.png"));
    output.clear();
    // An exit status is passed through unchanged, while -1 means that nothing ran: an unknown
    // program or an empty vector.
    EXPECT_EQ(runDesktopChooser({"false"}, output), 1);
    EXPECT_EQ(runDesktopChooser({"zento64-no-such-chooser"}, output), -1);
    EXPECT_EQ(runDesktopChooser({}, output), -1);
}

TEST(FileDialog, DesktopChooserOutputGivesOnePathOrNothing) {
    // Only the line end is removed; the space inside the path stays.
    EXPECT_EQ(desktopChooserResult("/home/u/a b.png\n", 0), std::filesystem::path("/home/u/a b.png"));
    // A non-zero status wins even when the output holds a usable path.
    EXPECT_TRUE(desktopChooserResult("/home/u/a.png\n", 1).empty());   // cancelled
    EXPECT_TRUE(desktopChooserResult("", -1).empty());                 // not started
    EXPECT_TRUE(desktopChooserResult("/a\n/b\n", 0).empty());          // more than one path
}

}  // namespace
}  // namespace test
