#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "opal/inspector/texture_pack_control.hpp"

// The texture-pack pieces of the developer windows, drawn inside an ImGui frame on the
// display-list interpreter's thread: the per-texture replacement block shown under texture tiles
// and S2D commands, and the "Textures" tab of the game editor.
namespace Opal {

// Called with each control's label right after the control is drawn (tests click through it).
using ControlNote = std::function<void(const std::string& label)>;

class TextureReplacementPanel {
public:
    // packs may be null: then only the hash line and its buttons are drawn and do nothing.
    TextureReplacementPanel(TexturePackControl* packs, ControlNote note) : packs(packs), note(std::move(note)) {}

    // The block for one texture hash; shiftHint is the configured shift a replacement added from
    // here gets (auto for filtered tiles and S2D commands, none for point sampling or copies).
    void draw(std::uint64_t hash, ReplacementShift shiftHint);

private:
    TexturePackControl* packs;
    ControlNote note;
};

// Sets the texture manager's dump folder (empty: no dumping); forgetKnownTextures empties its set
// of known texture hashes, so that every texture met from then on is dumped.
using DumpFolderSetter = std::function<void(const std::filesystem::path& folder, bool forgetKnownTextures)>;

// The "Textures" tab: loaded packs, the editable database's defaults, loading and saving packs,
// and the texture dump folder.
void drawTexturesTab(TexturePackControl* packs, std::filesystem::path& dumpFolder, const DumpFolderSetter& setDumpFolder,
                     const ControlNote& note);

// A path as the pack databases store it (UTF-8, "/" separators).
std::string packPathText(const std::filesystem::path& path);
// The chosen image's path inside the pack folder, purely lexically; empty when it has no form
// inside that folder (another drive, or a path that leaves the folder).
std::filesystem::path pathInsidePack(const std::filesystem::path& image, const std::filesystem::path& packFolder);

}  // namespace Opal
