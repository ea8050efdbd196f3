/*
 * Draws the texture replacement controls: a panel for one texture hash and a tab for whole packs.
 * Both take a TexturePackState snapshot when they start, draw their controls from it and send
 * changes through TexturePackControl; without such a control they still draw but change no pack.
 * ImGui draws everything anew each frame, so a click is acted on in the frame that reports it, and
 * a pop-up it opens must be drawn again in each following frame.
 */
#include "opal/inspector/texture_panels.hpp"

#include <imgui.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "opal/inspector/file_dialog.hpp"

namespace Opal {

namespace {

constexpr const char* kReplaceDirectoryOnly = "Replace directory only";
constexpr const char* kReplaceOutdated = "Replace outdated";
constexpr const char* kReplaceError = "Replace error";
// Compared with the pack's hashVersion: a database at 4 gets the outdated pop-up, one at 5 or
// above goes on to the file dialog.
constexpr std::uint32_t kManualReplacementHashVersion = 5;

const FileFilterList& packFilters() {
    static const FileFilterList filters{{"RTZ Files", "rtz"}};
    return filters;
}

bool button(const char* label, const ControlNote& note) {
    const bool clicked = ImGui::Button(label);
    if (note) note(label);
    return clicked;
}

// A combo over the first count values of an enumeration; true when a choice was made.
template <typename Enum>
bool enumCombo(const char* label, Enum current, const char* const* items, int count, Enum& chosen, const ControlNote& note) {
    // The enumeration's value is used as the index, so items must list the names in value order
    // starting from 0. chosen is written even without a change; callers go by the result.
    int index = static_cast<int>(current);
    const bool changed = ImGui::Combo(label, &index, items, count);
    if (note) note(label);
    chosen = static_cast<Enum>(index);
    return changed;
}

void modal(const char* id, const char* text, const char* close) {
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        ImGui::Text("%s", text);
        if (ImGui::Button(close)) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
}

// Dialogs shown again and again until one is cancelled; the chosen paths in order.
std::vector<ReplacementSource> chooseSources(bool folders) {
    std::vector<ReplacementSource> sources;
    for (;;) {
        std::filesystem::path path = folders ? FileDialog::pickFolder() : FileDialog::openFile(packFilters());
        // Cancelling the first dialog gives an empty list, which the caller takes as nothing to
        // load.
        if (path.empty()) break;
        sources.push_back({std::move(path), {}});
    }
    return sources;
}

}  // namespace

std::string packPathText(const std::filesystem::path& path) {
    // The generic form uses forward slashes, so textures\a.dds on Windows becomes textures/a.dds.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path pathInsidePack(const std::filesystem::path& image, const std::filesystem::path& packFolder) {
    // Works on the path text without touching the disk. For the folder /pack, /pack/sub/a.png
    // gives sub/a.png, /other/a.png gives ../other/a.png and is refused, and the folder itself
    // gives a single dot and is refused too.
    const std::filesystem::path relative = image.lexically_relative(packFolder);
    if (relative.empty() || relative.is_absolute()) return {};
    const std::filesystem::path first = *relative.begin();
    if (first == ".." || first == ".") return {};
    return relative;
}

void TextureReplacementPanel::draw(std::uint64_t hash, ReplacementShift shiftHint) {
    // Room for sixteen hex digits and the terminator; a hash of 0x1f is padded to
    // 000000000000001f, and the same text goes to the clipboard.
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%016" PRIx64, hash);
    ImGui::Text("Hash: 0x%s", digits);
    ImGui::SameLine();
    const TexturePackState state = packs != nullptr ? packs->state() : TexturePackState{};
    // button comes first in the condition so that it is drawn even without a pack control.
    if (button("Replace", note) && packs != nullptr) {
        if (!state.editable) {
            ImGui::OpenPopup(kReplaceDirectoryOnly);
        } else if (state.hashVersion < kManualReplacementHashVersion) {
            ImGui::OpenPopup(kReplaceOutdated);
        } else {
            const std::filesystem::path image = FileDialog::openFile({{"Image Files", "dds,png"}});
            if (!image.empty()) {
                const std::filesystem::path relative =
                    state.sources.empty() ? std::filesystem::path{} : pathInsidePack(image, state.sources.front());
                if (relative.empty()) {
                    ImGui::OpenPopup(kReplaceError);
                } else {
                    packs->addReplacement(hash, packPathText(relative), shiftHint);
                }
            }
        }
    }
    ImGui::SameLine();
    if (button("Copy hash", note)) ImGui::SetClipboardText(digits);
    // The pop-ups are drawn before the returns below, or they would not appear for a texture that
    // has no replacement entry yet.
    modal(kReplaceError, "The texture must be relative to the current texture pack's directory.", "Close##replaceError");
    modal(kReplaceOutdated,
          "The texture database must be upgraded before being able to do manual replacements (use the texture "
          "hasher tool).",
          "Close##replaceOutdated");
    modal(kReplaceDirectoryOnly, "Textures can only be replaced when loading a texture pack as a single directory.",
          "Close##replaceDirectoryOnly");
    if (packs == nullptr) return;
    // Asked after the Replace step, so a replacement added in this frame can already show here.
    const std::optional<TexturePackEntry> entry = packs->findEntry(hash);
    if (!entry) return;
    ImGui::BeginDisabled(!state.editable);
    ImGui::Text("Replacement: %s", entry->relativePath.c_str());
    static const char* const kShifts[] = {"None", "Half", "Auto"};
    static const char* const kOperations[] = {"Preload", "Stream", "Stall", "Auto"};
    ReplacementShift shift{};
    if (enumCombo("Shift", entry->shift, kShifts, 3, shift, note)) packs->setShift(hash, shift);
    ReplacementOperation operation{};
    if (enumCombo("Operation", entry->operation, kOperations, 4, operation, note)) packs->setOperation(hash, operation);
    ImGui::EndDisabled();
    if (!state.editable) ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
}

void drawTexturesTab(TexturePackControl* packs, std::filesystem::path& dumpFolder, const DumpFolderSetter& setDumpFolder,
                     const ControlNote& note) {
    TexturePackState state = packs != nullptr ? packs->state() : TexturePackState{};
    for (const std::filesystem::path& source : state.sources) {
        ImGui::Text("Texture replacement path: %s", packPathText(source).c_str());
    }
    const bool loaded = !state.sources.empty();
    if (loaded) {
        ImGui::BeginDisabled(!state.editable);
        static const char* const kShifts[] = {"None", "Half"};
        static const char* const kOperations[] = {"Preload", "Stream", "Stall"};
        ReplacementShift shift{};
        // loaded implies that packs is set, since the state is empty without it. The shorter lists
        // leave out Auto, and the remaining names keep the same index as in the per-texture lists.
        if (enumCombo("Default Shift", state.defaultShift, kShifts, 2, shift, note)) packs->setDefaultShift(shift);
        ReplacementOperation operation{};
        if (enumCombo("Default Operation", state.defaultOperation, kOperations, 3, operation, note)) {
            packs->setDefaultOperation(operation);
            // Read again so that the hint below follows the choice just made.
            state = packs->state();
        }
        if (state.defaultOperation != ReplacementOperation::Stream) {
            ImGui::Text("Operation modes other than 'Stream' are not good for performance.");
            ImGui::Text("Only set this if you know what you're doing!");
        }
        ImGui::EndDisabled();
        if (!state.editable) ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
    }
    // A negative height leaves that many pixels free at the bottom, here for the rows of buttons
    // below.
    ImGui::BeginChild("##textureReplacements", ImVec2(0, -64));
    ImGui::EndChild();

    const bool loadPack = button("Load pack", note);
    ImGui::SameLine();
    const bool loadDirectory = button("Load directory", note);
    ImGui::SameLine();
    const bool saveDirectory = button("Save directory", note);
    ImGui::SameLine();
    const bool dumping = !dumpFolder.empty();
    const bool dumpButton = ImGui::Button(dumping ? "Stop dumping textures" : "Start dumping textures");
    // The label changes with the state, so the control is noted under a fixed name.
    if (note) note("Dump textures");
    if (loadPack) {
        std::filesystem::path path = FileDialog::openFile(packFilters());
        if (!path.empty() && packs != nullptr) packs->load({{std::move(path), {}}});
    } else if (loadDirectory) {
        std::filesystem::path path = FileDialog::pickFolder();
        if (!path.empty() && packs != nullptr) packs->load({{std::move(path), {}}});
    } else if (saveDirectory) {
        if (packs != nullptr) packs->saveDatabase();
    } else if (dumpButton) {
        // Starting forgets every texture met so far, even when the dialog was cancelled.
        dumpFolder = dumping ? std::filesystem::path{} : FileDialog::pickFolder();
        // The second argument is true when starting; after a cancelled dialog it comes with an
        // empty folder.
        if (setDumpFolder) setDumpFolder(dumpFolder, !dumping);
    }
    // Still goes by the state read above, so a pack loaded by this frame's click brings up its
    // buttons on the next.
    if (state.editable) {
        ImGui::SameLine();
        if (button("Remove unused entries", note) && packs != nullptr) packs->pruneDatabase();
    }
    if (loaded) {
        ImGui::SameLine();
        if (button("Unload textures", note) && packs != nullptr) packs->clear();
    }
    const bool loadPacks = button("Load packs", note);
    ImGui::SameLine();
    const bool loadDirectories = button("Load directories", note);
    if (loadPacks || loadDirectories) {
        const std::vector<ReplacementSource> sources = chooseSources(loadDirectories && !loadPacks);
        if (!sources.empty() && packs != nullptr) packs->load(sources);
    }
}

}  // namespace Opal
