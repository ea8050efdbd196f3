/*
 * Draws the preset window inside an interface frame and applies its edits at once to the graphics
 * state it is given. The checkboxes, Create and Delete change the library in place and share one
 * changed flag, which invalidates the library once after them. Load and Save then exchange the
 * preset libraries with the file named in the text field and leave their outcome in
 * presetMessage_, which stays on show until another replaces it.
 */
#include <imgui.h>

#include <cstring>

#include "opal/inspector/game_editor.hpp"
#include "opal/preset_files.hpp"

// The "Draw call library" window: the draw-call presets with their switches and material names, a
// new preset made from the editor's template (filled by "Create draw call mod"), deletion by name,
// and the preset file the libraries are loaded from and saved to.
namespace Opal {

namespace {

void copyInto(std::array<char, 256>& buffer, const std::string& text) {
    // Keeps one byte for the terminator: a text of 300 characters is cut to 255, and the zero goes
    // to index 255.
    const std::size_t n = std::min(text.size(), buffer.size() - 1);
    std::memcpy(buffer.data(), text.data(), n);
    buffer[n] = '\0';
}

}  // namespace

void GameEditor::drawPresetLibraryWindow(GraphicsState& state) {
    DrawCallPresetEditor& editor = state.drawCallPresetEditor;
    if (editor.focusRequested) {
        // These calls apply to the next Begin, so they must come before it.
        ImGui::SetNextWindowCollapsed(false);
        ImGui::SetNextWindowFocus();
        editor.focusRequested = false;
    }
    placeOnFirstUse(FirstPlace::presetLibrary);
    // ImGui wants End even when Begin returns false for a collapsed window.
    if (!ImGui::Begin(editor.title.data())) {
        ImGui::End();
        return;
    }
    PresetDrawCallLibrary& library = state.drawCallPresets;
    bool changed = false;
    for (auto& [name, preset] : library.presets) {
        ImGui::PushID(name.c_str());
        changed |= ImGui::Checkbox(name.c_str(), &preset.enabled);
        ImGui::SameLine();
        ImGui::TextDisabled("%s", preset.materialPresetName.c_str());
        ImGui::PopID();
    }
    ImGui::Separator();
    if (editor.pending) ImGui::Text("Template taken from the selected draw call.");
    auto& name = newPresetBuffer_;
    auto& material = materialBuffer_;
    ImGui::InputText(editor.newPresetLabel.data(), name.data(), name.size());
    ImGui::InputText("Material preset", material.data(), material.size());
    if (ImGui::Button("Create") && name[0] != '\0') {
        PresetDrawCall preset = editor.templatePreset;
        preset.materialPresetName = material.data();
        // Assigning through the index replaces a preset that already has this name. The template
        // is copied, so it can serve for further presets.
        library.presets[name.data()] = preset;
        editor.newPresetName = name.data();
        editor.pending = false;
        changed = true;
    }
    noteControl("Create");
    auto& doomed = deletePresetBuffer_;
    ImGui::InputText(editor.deletePresetLabel.data(), doomed.data(), doomed.size());
    // erase returns 0 for an unknown name, which then changes nothing.
    if (ImGui::Button("Delete") && library.presets.erase(doomed.data()) != 0) {
        editor.deletePresetName = doomed.data();
        changed = true;
    }
    if (changed) library.invalidate();

    ImGui::Separator();
    if (editor.text[0] == '\0' && !editor.path.empty()) copyInto(editor.text, editor.path);
    ImGui::InputText("Preset file", editor.text.data(), editor.text.size());
    if (ImGui::Button("Load") && editor.text[0] != '\0') {
        // The path is taken before the attempt, while the libraries are installed only if the load
        // succeeds.
        editor.path = editor.text.data();
        PresetLibraries libraries = presetLibrariesOf(state);
        std::string error;
        if (loadPresetFile(editor.path, libraries, error)) {
            installPresetLibraries(state, std::move(libraries));
            presetMessage_ = "Loaded " + editor.path;
        } else {
            presetMessage_ = "Could not load " + editor.path + ": " + error;
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Save") && editor.text[0] != '\0') {
        editor.path = editor.text.data();
        std::string error;
        presetMessage_ = savePresetFile(editor.path, presetLibrariesOf(state), error)
                             ? "Saved " + editor.path
                             : "Could not save " + editor.path + ": " + error;
    }
    if (!presetMessage_.empty()) ImGui::TextWrapped("%s", presetMessage_.c_str());
    ImGui::End();
}

}  // namespace Opal
