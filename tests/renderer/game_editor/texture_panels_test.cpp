// The "Textures" tab and the per-texture replacement block on a headless ImGui context, over a
// fake texture cache and scripted file dialogs: what each button loads, adds or sets.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <map>
#include <optional>

#include "fake_texture_packs.hpp"
#include "opal/inspector/texture_panels.hpp"
#include "scripted_file_dialog.hpp"

namespace test {
namespace {

using namespace Opal;

// Each frame draws either the tab or the replacement block, and the note callback records where
// every reported control landed. click() turns such a rectangle into mouse input, and the tests
// then check the fake packs, the scripted dialog's requests and dumpCalls.
class TexturePanels : public ::testing::Test {
protected:
    TexturePanels() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(900, 900);
        io.DeltaTime = 1.0f / 60.0f;
        // Without an ini file ImGui neither reads nor saves window settings, so no layout carries
        // over from one test run to another.
        io.IniFilename = nullptr;
        // Gives every ImGui key an index of its own from 400 up, within the 512 entries of
        // KeysDown.
        for (int key = 0; key < ImGuiKey_COUNT; key++) io.KeyMap[key] = 400 + key;
        // NewFrame asserts that the font atlas is built; a renderer back end usually sees to that,
        // and there is none here.
        io.Fonts->Build();
    }
    ~TexturePanels() override { ImGui::DestroyContext(context); }

    void frame() {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(900, 900));
        ImGui::Begin("Panels");
        // Reads the rectangle of the last submitted item, so a panel has to call it right after
        // the control it names, before submitting another.
        ControlNote note = [this](const std::string& label) {
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            controls[label] = {min.x, min.y, max.x, max.y};
        };
        // Emptied before drawing, so a label found afterwards was drawn in this very frame.
        controls.clear();
        if (drawTab) {
            drawTexturesTab(&packs, dumpFolder, [this](const std::filesystem::path& f, bool forget) {
                dumpCalls.push_back({f, forget});
            }, note);
        } else {
            // The panel object lives for one frame only; whatever must last until the next, such
            // as an open popup, has to be kept outside it.
            TextureReplacementPanel(&packs, note).draw(0x0123456789ABCDEFull, ReplacementShift::Auto);
        }
        ImGui::End();
        ImGui::Render();
    }
    bool drawn(const std::string& label) {
        frame();
        return controls.count(label) != 0;
    }
    // Takes four frames: one to find the control, one to hover it, one with the button down and
    // one with it up, as an ImGui button fires on release by default. A rectangle of {10, 20, 110,
    // 40} is clicked at (60, 30). The ASSERT leaves only this helper, so the calling test goes on
    // after a missing control.
    void click(const std::string& label) {
        frame();
        ASSERT_TRUE(controls.count(label)) << label << " was not drawn";
        const auto r = controls[label];
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    ImGuiContext* context = nullptr;
    FakeTexturePacks packs;
    // Starts with no answers, so a dialog the test has not scripted counts as cancelled.
    ScriptedFileDialog dialog;
    std::filesystem::path dumpFolder;
    std::vector<std::pair<std::filesystem::path, bool>> dumpCalls;
    bool drawTab = true;
    // Screen corners as min x, min y, max x, max y.
    std::map<std::string, std::array<float, 4>> controls;
};

TEST_F(TexturePanels, WithNoPackLoadedOnlyTheLoadAndSaveButtonsAreOffered) {
    EXPECT_TRUE(drawn("Save directory"));
    EXPECT_FALSE(drawn("Unload textures"));
    EXPECT_FALSE(drawn("Default Shift"));
    EXPECT_FALSE(drawn("Remove unused entries"));
    click("Save directory");
    EXPECT_EQ(packs.saves, 1);
}

TEST_F(TexturePanels, LoadPackLoadsTheChosenArchiveAloneAndACancelLoadsNothing) {
    dialog.answers = {"/packs/a.rtz"};
    click("Load pack");
    ASSERT_EQ(packs.loads.size(), 1u);
    EXPECT_EQ(packs.loads[0][0].path, std::filesystem::path("/packs/a.rtz"));
    EXPECT_TRUE(packs.loads[0][0].basePath.empty());
    EXPECT_EQ(dialog.requests[0].filters[0].name, "RTZ Files");
    // The only scripted answer went to "Load pack", so this dialog returns an empty path.
    click("Load directory");  // cancelled
    EXPECT_EQ(packs.loads.size(), 1u);
    click("Unload textures");
    EXPECT_EQ(packs.clears, 1);
}

TEST_F(TexturePanels, LoadPacksAsksUntilCancelledAndLoadsTheListInOneCall) {
    packs.packState.sources = {"/packs/old"};
    click("Load packs");  // the first dialog cancelled: the current packs stay
    EXPECT_TRUE(packs.loads.empty());
    EXPECT_EQ(packs.clears, 0);
    // Two answers, then the empty one that ends the asking: both folders must arrive in a single
    // load call, in the order chosen.
    dialog.answers = {"/d/one", "/d/two"};
    click("Load directories");
    ASSERT_EQ(packs.loads.size(), 1u);
    ASSERT_EQ(packs.loads[0].size(), 2u);
    EXPECT_EQ(packs.loads[0][1].path, std::filesystem::path("/d/two"));
    EXPECT_EQ(dialog.requests.back().kind, FileDialogKind::PickFolder);
}

TEST_F(TexturePanels, StartingADumpForgetsKnownTexturesEvenWhenCancelledAndStoppingClearsTheFolder) {
    click("Dump textures");  // cancelled
    dialog.answers = {"/dumps"};
    click("Dump textures");
    EXPECT_EQ(dumpFolder, std::filesystem::path("/dumps"));
    // The control is still noted as "Dump textures" although its visible text has changed.
    click("Dump textures");  // now "Stop dumping textures"
    EXPECT_TRUE(dumpFolder.empty());
    const std::vector<std::pair<std::filesystem::path, bool>> expected{{"", true}, {"/dumps", true}, {"", false}};
    EXPECT_EQ(dumpCalls, expected);
}

TEST_F(TexturePanels, DefaultsAreEditableOnlyForASingleDirectory) {
    packs.packState.sources = {"/a.rtz", "/b.rtz"};
    EXPECT_TRUE(drawn("Default Shift"));
    EXPECT_FALSE(drawn("Remove unused entries"));
    packs.packState.sources = {"/pack"};
    packs.packState.editable = true;
    click("Remove unused entries");
    EXPECT_EQ(packs.prunes, 1);
}

TEST(PackPaths, AnImageHasAPathInsideThePackOnlyBelowItsFolder) {
    EXPECT_EQ(pathInsidePack("/p/pack/sub/a.png", "/p/pack"), std::filesystem::path("sub/a.png"));
    EXPECT_TRUE(pathInsidePack("/p/other/a.png", "/p/pack").empty());
    // The pack folder itself is not an image inside it, so it gives an empty path just as an
    // outside or relative one does.
    EXPECT_TRUE(pathInsidePack("/p/pack", "/p/pack").empty());
    EXPECT_TRUE(pathInsidePack("relative/a.png", "/p/pack").empty());
    // The text uses forward slashes even where the platform joins paths with a backslash.
    EXPECT_EQ(packPathText(std::filesystem::path("sub") / "a.png"), "sub/a.png");
}

TEST_F(TexturePanels, ReplaceAddsTheImageByItsPathInsideTheDirectoryPack) {
    drawTab = false;
    packs.packState.sources = {"/p/pack"};
    packs.packState.editable = true;
    dialog.answers = {"/p/pack/tex/a.png", "/elsewhere/b.png"};
    click("Replace");
    click("Replace");  // outside the pack: the error popup, nothing added
    EXPECT_EQ(packs.added, (std::vector<FakeTexturePacks::Added>{{0x0123456789ABCDEFull, "tex/a.png", ReplacementShift::Auto}}));
    EXPECT_EQ(dialog.requests[0].filters[0].pattern, "dds,png");
    // With AnyPopupId the name is ignored, so this asks whether any popup is open at all.
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(TexturePanels, ReplaceAsksNoImageOfAnArchivePack) {
    drawTab = false;
    packs.packState.sources = {"/p/pack.rtz"};
    click("Replace");
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    // No request was recorded, so the refusal comes before a dialog is opened.
    EXPECT_TRUE(dialog.requests.empty());
}

TEST_F(TexturePanels, ReplaceAsksNoImageOfAnOutdatedDatabase) {
    drawTab = false;
    packs.packState.sources = {"/p/pack"};
    packs.packState.editable = true;
    // The source and the editable flag match the test where Replace succeeds, which leaves the
    // hash version as the reason for the refusal.
    packs.packState.hashVersion = 4;
    click("Replace");
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    EXPECT_TRUE(dialog.requests.empty());
    EXPECT_TRUE(packs.added.empty());
}

TEST_F(TexturePanels, CopyHashPutsTheDigitsWithoutPrefixOnTheClipboard) {
    drawTab = false;
    click("Copy hash");
    // The leading zero must survive: the text is padded to 16 lower-case digits.
    EXPECT_STREQ(ImGui::GetClipboardText(), "0123456789abcdef");
    EXPECT_FALSE(drawn("Shift"));  // no entry for the hash
    packs.entries[0x0123456789ABCDEFull] = {"tex/a.png", ReplacementOperation::Stream, ReplacementShift::None};
    EXPECT_TRUE(drawn("Shift"));
}

}  // namespace
}  // namespace test
