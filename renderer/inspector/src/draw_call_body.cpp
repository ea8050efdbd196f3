/*
 * Draws the details of one draw call: drawCallBody takes the call through geometry, loads, tiles,
 * modes and constants in turn and ends with the shader dump buttons. The bulk data lives in
 * frame-wide lists, and a call holds start indices and counts into them, so the drawers check each
 * index before reading. The focus request and selected indices in DebuggerState decide which load
 * or tile is forced open and scrolled to. Texture replacement, TMEM reading and shader text come
 * from services in the editor's setup, and both dumps go out through one save dialog helper.
 */
#include <imgui.h>

#include <algorithm>
#include <span>

#include "opal/color_conversions.hpp"
#include "opal/inspector/draw_call_text.hpp"
#include "opal/inspector/file_dialog.hpp"
#include "opal/inspector/game_editor.hpp"
#include "platform/durable_file.hpp"

// The body of an open "Call #" header in the debugger tab: the call's state changes, geometry,
// TMEM loads and texture tiles, combiner and mode words in text, its colours, and the TMEM and
// shader dumps. Drawn on the display-list interpreter's thread inside the inspector frame; the
// frame's records are only read.
namespace Opal {

namespace {

// The value is passed as an argument to "%s", not as the format itself, so a percent sign in it is
// printed literally.
void labelLine(const char* label, const std::string& value) {
    ImGui::Text("%s", label);
    ImGui::SameLine();
    ImGui::Text("%s", value.c_str());
}

void matrixRows(const float4x4& m) {
    ImGui::Indent();
    for (const float4& row : m) {
        ImGui::Text("%f %f %f %f", static_cast<double>(row[0]), static_cast<double>(row[1]),
                    static_cast<double>(row[2]), static_cast<double>(row[3]));
    }
    ImGui::Unindent();
}

// Coordinates are stored in quarter texels, so both the raw number and the number divided by four
// are shown: a raw 124 prints as 124 (31.00).
void cornerLines(std::uint32_t uls, std::uint32_t ult, std::uint32_t lrs, std::uint32_t lrt) {
    ImGui::Text("Upper left S %u (%0.2f)", uls, uls / 4.0);
    ImGui::Text("Upper left T %u (%0.2f)", ult, ult / 4.0);
    ImGui::Text("Lower right S %u (%0.2f)", lrs, lrs / 4.0);
    ImGui::Text("Lower right T %u (%0.2f)", lrt, lrt / 4.0);
}

// The addressing, mask and shift lines every tile descriptor shows.
void tileAddressingLines(const TileDescriptor& t) {
    labelLine("Addressing S", addressingText(t.cms));
    labelLine("Addressing T", addressingText(t.cmt));
    ImGui::Text("Mask S %u", unsigned{t.masks});
    ImGui::Text("Mask T %u", unsigned{t.maskt});
    ImGui::Text("Shift S %u", unsigned{t.shifts});
    ImGui::Text("Shift T %u", unsigned{t.shiftt});
}

// Kept apart from tileAddressingLines so that drawCallLoads and drawCallTiles can print the corner
// lines between the two groups.
void tileLayoutLines(const TileDescriptor& t) {
    labelLine("Color format:", colorFormatText(t.fmt));
    labelLine("Pixel size:", pixelSizeText(t.siz));
    ImGui::Text("Line %u", unsigned{t.line});
    ImGui::Text("TMEM %u", unsigned{t.tmem});
    ImGui::Text("Palette %u", unsigned{t.palette});
}

// The format must contain exactly four floating-point conversions. It arrives as a parameter, so
// the compiler may not be able to check it against the arguments.
void colorLine(const char* format, const std::array<float, 4>& c) {
    ImGui::Text(format, static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2]),
                static_cast<double>(c[3]));
}

// Tells whether count entries starting at index lie inside the list. The 64-bit parameters let
// callers pass products such as 3 * v without wrapping: for v = 5 and a count of 3, entries 15 to
// 17 are needed and the list must have at least 18.
template <typename T>
bool holds(const std::vector<T>& list, std::uint64_t index, std::uint64_t count = 1) {
    return index + count <= list.size();
}

// The chosen file gets the bytes whole (through a temporary file, so a failed write leaves an
// existing file as it was); a cancelled dialog or a failed write does nothing else.
void saveThroughDialog(const FileFilterList& filters, std::span<const std::uint8_t> bytes) {
    // An empty path stands for a cancelled dialog. The span does not own its bytes, so the
    // caller's buffer has to live until this function returns.
    const std::filesystem::path path = FileDialog::saveFile(filters);
    if (!path.empty()) platform::write_file_durably(path, bytes);
}

}  // namespace

// Builds a fresh panel by value at each use. Its callback captures this, so the panel must not
// outlive the editor; the callers draw with it at once and let it go.
TextureReplacementPanel GameEditor::replacementPanel() {
    return TextureReplacementPanel(setup_.services.texturePacks, [this](const std::string& label) { noteControl(label); });
}

void GameEditor::drawCallBody(GraphicsState& state, const Workload& w, const FramebufferPair& pair,
                              const Projection& projection, const DrawCall& call, DrawCallKey& key, bool& created) {
    if (ImGui::Button("Create draw call mod")) {
        // The key is built just on a click, from the call and the frame's tile list. In other
        // frames key and created are left alone, so another open call that was clicked keeps its
        // result.
        key = buildDrawCallKey(call, w.drawData.drawCallTiles);
        created = true;
    }
    noteControl("Create draw call mod");
    if (call.changesAtSubmit != 0) {
        ImGui::Text("Draw Attributes Changed");
        ImGui::Indent();
        // Bit n of the mask stands for change number n, and bits 0 to 27 are listed. A mask of 0x5
        // prints the names for bits 0 and 2.
        for (std::uint32_t bit = 0; bit < 28; ++bit) {
            if ((call.changesAtSubmit >> bit) & 1u) ImGui::Text("%s", drawCallChangeName(bit));
        }
        ImGui::Unindent();
    }
    // The rectangle and its texture steps are printed for rectangle projections alone. Its edges
    // are quarter pixels, so 1280 also appears as 320.00 in the brackets.
    if (projection.type == kProjectionRectangle) {
        const QuarterPixelRect& r = call.rect;
        ImGui::NewLine();
        ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.ulx, r.uly, r.lrx, r.lry, r.ulx / 4.0, r.uly / 4.0,
                    r.lrx / 4.0, r.lry / 4.0);
        ImGui::Text("%s", rectangleStepText("Dsdx", call.rectDsdx).c_str());
        ImGui::Text("%s", rectangleStepText("Dtdy", call.rectDtdy).c_str());
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    drawCallGeometry(w, projection, call);
    drawCallLoads(w, call, state.debugger);
    drawCallTiles(state, w, call);
    drawCallModes(call);
    drawCallConstants(pair, call);
    // Both buttons are drawn and their results stored before either is acted on. Testing the two
    // Button calls directly in one || condition would leave out the second button in the frame
    // where the first is clicked.
    const bool pixel = ImGui::Button("Dump Pixel Shader");
    noteControl("Dump Pixel Shader");
    const bool vertex = ImGui::Button("Dump Vertex Shader");
    noteControl("Dump Vertex Shader");
    // The flag chooses the text to save: true means the pixel shader, and otherwise it was the
    // vertex button that was clicked.
    if (pixel || vertex) dumpShader(call, pixel);
}

void GameEditor::drawCallGeometry(const Workload& w, const Projection& projection, const DrawCall& call) {
    const WorkloadDrawData& d = w.drawData;
    const std::uint64_t first = call.faceIndicesStart;
    // Three indices belong to each triangle, and the product is taken in 64 bits to avoid
    // overflow. A start of 30 with 2 triangles covers entries 30 to 35.
    const std::uint64_t end = first + 3ull * call.triangleCount;
    // Projections that are not 3D use the raw vertex lists directly, three consecutive vertices to
    // a triangle with no index list. They have no model matrices to show, so the function returns
    // after this branch.
    if (!projection.is3D()) {
        const bool open = ImGui::TreeNode("Triangle contents");
        noteControl("Triangle contents");
        if (open) {
            for (std::uint64_t v = call.rawVertexStart; v < call.rawVertexStart + 3ull * call.triangleCount; ++v) {
                // Once a vertex lies past the end of a list, all later ones do too, since v only
                // grows; the loop can stop here.
                if (!holds(d.rawPositions, 4 * v, 4) || !holds(d.rawTexcoords, 2 * v, 2) || !holds(d.rawColors, 4 * v, 4)) break;
                const float* p = &d.rawPositions[4 * v];
                const float* t = &d.rawTexcoords[2 * v];
                const float* c = &d.rawColors[4 * v];
                ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f",
                            static_cast<unsigned>(v), p[0], p[1], p[2], p[3], t[0], t[1], c[0], c[1], c[2], c[3]);
            }
            ImGui::TreePop();
        }
        return;
    }
    ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
    const bool open = ImGui::TreeNode("Vertex contents");
    noteControl("Vertex contents");
    if (open) {
        for (std::uint64_t f = first; f < end && f < d.faceIndices.size(); ++f) {
            // The position in the index list and the vertex it names are different numbers, and
            // both are printed: the first after the hash sign, the second as INDEX.
            const std::uint64_t v = d.faceIndices[f];
            // All the parallel vertex lists must cover v before any is read. A failing vertex is
            // skipped rather than ending the loop, because the next index may name a lower vertex
            // that is present.
            if (!holds(d.positions, 3 * v, 3) || !holds(d.texcoords, 2 * v, 2) || !holds(d.normColBytes, 4 * v, 4) ||
                !holds(d.viewProjIndices, v) || !holds(d.worldIndices, v) || !holds(d.fogIndices, v) ||
                !holds(d.lightIndices, v) || !holds(d.lightCounts, v) || !holds(d.lookAtIndices, v) ||
                !holds(d.transformedPositions, v) || !holds(d.screenPositions, v)) {
                continue;
            }
            const float* p = &d.positions[3 * v];
            const float* t = &d.texcoords[2 * v];
            const std::uint8_t* n = &d.normColBytes[4 * v];
            const float4& tf = d.transformedPositions[v];
            const float4& sc = d.screenPositions[v];
            ImGui::Text("#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u "
                        "FOG %u LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
                        static_cast<unsigned>(f), static_cast<unsigned>(v), p[0], p[1], p[2], t[0], t[1], unsigned{n[0]},
                        unsigned{n[1]}, unsigned{n[2]}, unsigned{n[3]}, unsigned{d.viewProjIndices[v]},
                        unsigned{d.worldIndices[v]}, unsigned{d.fogIndices[v]}, unsigned{d.lightIndices[v]},
                        unsigned{d.lightCounts[v]}, unsigned{d.lookAtIndices[v]}, tf[0], tf[1], tf[2], tf[3], sc[0],
                        sc[1], sc[2]);
        }
        ImGui::TreePop();
    }
    // The first string is the fixed ID and the second the visible text, so the node stays open
    // when the matrix numbers change from frame to frame.
    const bool matricesOpen = ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u",
                                              unsigned{call.minWorldMatrix}, unsigned{call.maxWorldMatrix});
    noteControl("Min/Max model matrix");
    if (matricesOpen) {
        for (int which = 0; which < 2; ++which) {
            const std::uint32_t m = which == 0 ? call.minWorldMatrix : call.maxWorldMatrix;
            const char* name = which == 0 ? "Min" : "Max";
            // Addresses, groups and transforms are separate lists indexed by the same matrix
            // number. Each is checked by itself, so what is available still gets printed.
            if (holds(d.worldSegmentedAddresses, m)) ImGui::Text("%s matrix segmented address: 0x%08X", name, d.worldSegmentedAddresses[m]);
            if (holds(d.worldPhysicalAddresses, m)) ImGui::Text("%s matrix physical address: 0x%08X", name, d.worldPhysicalAddresses[m]);
            if (which == 0) ImGui::Text("Min matrix group:");
            // The second check reads the group index that the first one has just shown to be in
            // range, so their order must not be swapped.
            if (holds(d.worldGroupIndices, m) && holds(d.matrixGroups, d.worldGroupIndices[m])) {
                ImGui::Indent();
                ImGui::Text("%s", matrixGroupText(d.matrixGroups[d.worldGroupIndices[m]]).c_str());
                ImGui::Unindent();
            }
            ImGui::Text("%s matrix:", name);
            if (holds(d.worldTransforms, m)) matrixRows(d.worldTransforms[m]);
        }
        ImGui::TreePop();
    }
    ImGui::NewLine();
}

void GameEditor::drawCallLoads(const Workload& w, const DrawCall& call, const DebuggerState& debugger) {
    const std::vector<LoadOperation>& loads = w.drawData.loadOperations;
    // A call owns the entries from loadIndex up to loadIndex + loadCount. The sum is widened
    // before the addition, and the loop ends early if the frame's list is shorter.
    for (std::uint32_t m = 0; m < call.loadCount && holds(loads, std::uint64_t{call.loadIndex} + m); ++m) {
        const LoadOperation& load = loads[call.loadIndex + m];
        ImGui::PushID(static_cast<int>(m));
        // The selection is an index into the frame-wide list, while m counts within the call, so
        // the start is added first. With loadIndex 10 and a selection of 12, the node for m = 2 is
        // focused. A negative selection matches no load.
        const bool focused = static_cast<std::int64_t>(call.loadIndex) + m == debugger.selectedLoadOperation;
        // During a focus request the other load nodes are closed as well. Outside one, the open
        // state is left to the user.
        if (debugger.focusPending) ImGui::SetNextItemOpen(focused);
        if (ImGui::TreeNode("Load operation", "Load operation #%d:", static_cast<int>(m))) {
            if (debugger.focusPending && focused) ImGui::SetScrollHereY(0.0f);
            ImGui::Indent();
            ImGui::Text("Texture");
            ImGui::Indent();
            ImGui::Text("Address: 0x%08X", load.textureImage.address);
            labelLine("Color format:", colorFormatText(load.textureImage.fmt));
            labelLine("Pixel size:", pixelSizeText(load.textureImage.siz));
            ImGui::Text("Width: %u", unsigned{load.textureImage.width});
            ImGui::Unindent();
            ImGui::Text("Tile");
            ImGui::Indent();
            // This is the tile descriptor as stored with the load. The coordinates of the load
            // command itself come from other fields and are printed further down under
            // "Operation".
            tileAddressingLines(load.tile);
            cornerLines(load.tile.uls, load.tile.ult, load.tile.lrs, load.tile.lrt);
            tileLayoutLines(load.tile);
            ImGui::Unindent();
            ImGui::Text("Operation");
            ImGui::Indent();
            ImGui::Text("Type:");
            ImGui::SameLine();
            // Tile and TLUT loads use all four coordinates as corners, so they can share this
            // branch and cornerLines.
            if (load.type == LoadOperation::Tile || load.type == LoadOperation::TLUT) {
                ImGui::Text("%s", load.type == LoadOperation::Tile ? "Tile" : "TLUT");
                ImGui::Text("Tile #%u", unsigned{load.tileIndex});
                cornerLines(load.uls, load.ult, load.lrs, load.lrt);
            } else if (load.type == LoadOperation::Block) {
                ImGui::Text("Block");
                ImGui::Text("Tile #%u", unsigned{load.tileIndex});
                ImGui::Text("Upper left S %u (%0.2f)", unsigned{load.uls}, load.uls / 4.0);
                ImGui::Text("Upper left T %u (%0.2f)", unsigned{load.ult}, load.ult / 4.0);
                ImGui::Text("Lower right S %u (%0.2f)", unsigned{load.lrs}, load.lrs / 4.0);
                // In a block load the lrt field holds the DXT value instead of a lower T
                // coordinate. It is therefore printed as a plain number, not divided by four, and
                // cornerLines cannot be used here.
                ImGui::Text("DXT %u", unsigned{load.lrt});
            } else {
                // No type name follows in this case, so the line that SameLine left open is ended
                // here.
                ImGui::NewLine();
            }
            ImGui::Unindent();
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void GameEditor::drawCallTiles(GraphicsState& state, const Workload& w, const DrawCall& call) {
    const std::vector<DrawCallTile>& tiles = w.drawData.drawCallTiles;
    const DebuggerState& debugger = state.debugger;
    const std::uint32_t high = call.otherMode[1];
    // Automatic shift is hinted for calls that are not in copy mode (cycle type 2) and whose
    // filter field is not 0, which is point sampling; drawCallModes lists both fields by name. A
    // one-cycle call with filter 2, bilinear, gets Auto, while the same call with filter 0 gets
    // None.
    const ReplacementShift shiftHint =
        bitRange(high, 20, 21) != 2 && bitRange(high, 12, 13) != 0 ? ReplacementShift::Auto : ReplacementShift::None;
    for (std::uint32_t m = 0; m < call.tileCount && holds(tiles, std::uint64_t{call.tileIndex} + m); ++m) {
        const DrawCallTile& tile = tiles[call.tileIndex + m];
        const TileDescriptor& t = tile.tile;
        ImGui::PushID(static_cast<int>(m));
        // As for loads, the call-relative number is turned into a frame-wide index before it is
        // compared with the selection.
        const bool focused = static_cast<std::int64_t>(call.tileIndex) + m == debugger.selectedTextureTile;
        if (debugger.focusPending) ImGui::SetNextItemOpen(focused);
        if (ImGui::TreeNode("Texture tile", "Texture tile #%d:", static_cast<int>(m))) {
            if (debugger.focusPending && focused) ImGui::SetScrollHereY(0.0f);
            ImGui::Indent();
            tileAddressingLines(t);
            cornerLines(t.uls, t.ult, t.lrs, t.lrt);
            tileLayoutLines(t);
            ImGui::Text("Sample Width %u", unsigned{tile.sampleWidth});
            ImGui::Text("Sample Height %u", unsigned{tile.sampleHeight});
            // Coordinates are shown if the minimum does not exceed the maximum on both axes; an
            // inverted range has no meaningful bounds to print.
            if (tile.minTexcoord[0] <= tile.maxTexcoord[0] && tile.minTexcoord[1] <= tile.maxTexcoord[1]) {
                ImGui::Text("Min Texcoord: %d %d", tile.minTexcoord[0], tile.minTexcoord[1]);
                ImGui::Text("Max Texcoord: %d %d", tile.maxTexcoord[0], tile.maxTexcoord[1]);
            }
            // Tiles that read a framebuffer are looked up among the framebuffer copies by their
            // TMEM hash, and the replacement controls are offered for the other tiles. If no copy
            // has that hash, neither part is drawn.
            if (tile.readsFramebuffer) {
                const auto& copies = state.framebufferManager.textures;
                // find is used because operator[] on a map would insert an entry for a missing
                // hash, and drawing the panel must not change the manager's table.
                const auto found = copies.find(tile.tmemHash);
                if (found != copies.end()) {
                    const FramebufferTexture& copy = found->second;
                    if (ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", static_cast<unsigned long long>(copy.id))) {
                        ImGui::Indent();
                        ImGui::Text("Address %u / 0x%X", copy.address, copy.address);
                        ImGui::Text("Left %u", copy.x);
                        ImGui::Text("Top %u", copy.y);
                        ImGui::Text("Width %u", copy.width);
                        ImGui::Text("Height %u", copy.height);
                        ImGui::Unindent();
                        ImGui::TreePop();
                    }
                }
            } else {
                replacementPanel().draw(tile.tmemHash, shiftHint);
            }
            const bool dump = ImGui::Button("Dump TMEM");
            noteControl("Dump TMEM");
            std::vector<std::uint8_t> bytes;
            TexturePackControl* packs = setup_.services.texturePacks;
            // The tests run from cheapest to dearest: the button, the service pointer, then the
            // read. The dialog opens only after the bytes have been read, so without a texture
            // pack service, or when the read fails, a click does nothing.
            if (dump && packs != nullptr && packs->readTMEM(tile.tmemHash, w.id, bytes)) {
                saveThroughDialog({{"BIN Files", "bin"}}, bytes);
            }
            ImGui::Unindent();
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void GameEditor::drawCallModes(const DrawCall& call) {
    // The two combiner words are shown raw in the label, while the ID "Combine" stays fixed. Both
    // cycles are decoded from the same pair of words, with the cycle number telling
    // combinerEquations which one to extract.
    if (ImGui::TreeNode("Combine", "Combine: %u %u", call.colorCombiner[0], call.colorCombiner[1])) {
        for (std::uint32_t cycle = 0; cycle < 2; ++cycle) {
            const CombinerEquations e = combinerEquations(call.colorCombiner[0], call.colorCombiner[1], cycle);
            ImGui::Text("Cycle #%u:", cycle);
            ImGui::Indent();
            ImGui::Text("Color: %s", e.color.c_str());
            ImGui::Text("Alpha: %s", e.alpha.c_str());
            ImGui::Unindent();
        }
        ImGui::TreePop();
    }
    const std::uint32_t low = call.otherMode[0];
    if (ImGui::TreeNode("Other mode low", "Other mode low: %u", low)) {
        // The lookup tables in this function have four entries for fields two bits wide, so every
        // value has a text, and encodings without a name carry a placeholder.
        static const char* const kCompare[] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
        static const char* const kCoverage[] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
        static const char* const kZModes[] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
        ImGui::Text("Alpha compare: %s", kCompare[bitRange(low, 0, 1)]);
        ImGui::Text("Coverage destination: %s", kCoverage[bitRange(low, 8, 9)]);
        ImGui::Text("Coverage multiply alpha: %d", static_cast<int>(bitRange(low, 12, 12)));
        ImGui::Text("Alpha coverage select: %d", static_cast<int>(bitRange(low, 13, 13)));
        ImGui::Text("Color on coverage: %d", static_cast<int>(bitRange(low, 7, 7)));
        ImGui::Text("Anti-aliasing enabled: %d", static_cast<int>(bitRange(low, 3, 3)));
        ImGui::Text("%s", bitRange(low, 2, 2) != 0 ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
        ImGui::Text("Z compare: %d", static_cast<int>(bitRange(low, 4, 4)));
        ImGui::Text("Z update: %d", static_cast<int>(bitRange(low, 5, 5)));
        ImGui::Text("Z mode: %s", kZModes[bitRange(low, 10, 11)]);
        ImGui::Text("Force blender: %d", static_cast<int>(bitRange(low, 14, 14)));
        // The blender analysis takes both mode words as one 64-bit value, with the high word in
        // bits 32 to 63. Widening before the shift is required, since shifting a 32-bit value by
        // 32 is undefined.
        const BlenderAnalysis b = analyzeBlender((std::uint64_t{call.otherMode[1]} << 32) | low);
        ImGui::Text("Blender cycles used: %d", static_cast<int>(b.cyclesUsed));
        ImGui::Text("Blender cycles computed: %d", static_cast<int>(b.cyclesComputed));
        ImGui::Text("Blender simple emulation: %d", b.simpleEmulation ? 1 : 0);
        // The approximation and the three flags at the end of each cycle are printed when simple
        // emulation does not apply.
        if (!b.simpleEmulation) ImGui::Text("Blender approximation: %d", static_cast<int>(b.approximation));
        // Both cycles are printed whatever the counts above say, so compare the cycle number with
        // "Blender cycles computed" before relying on its equation.
        for (std::uint32_t i = 0; i < 2; ++i) {
            const BlenderCycle& c = b.cycles[i];
            ImGui::Text("Cycle #%d:", static_cast<int>(i));
            ImGui::Indent();
            ImGui::Text("P: %s", blenderColorName(c.p));
            ImGui::Text("M: %s", blenderColorName(c.m));
            ImGui::Text("A: %s", blenderAlphaName(c.a));
            ImGui::Text("B: %s", blenderFactorName(c.b));
            std::string color = std::string("Color = (") + blenderColorName(c.p) + " * " + blenderAlphaName(c.a) +
                                " + " + blenderColorName(c.m) + " * " + blenderFactorName(c.b) + ")";
            // The division by A + B is appended to the last computed cycle alone: with two
            // computed cycles that is #1, with one it is #0. The test against zero comes first so
            // that the subtraction is not made from 0.
            if (b.cyclesComputed > 0 && i == b.cyclesComputed - 1) {
                color += std::string(" / (") + blenderAlphaName(c.a) + " + " + blenderFactorName(c.b) + ")";
            }
            ImGui::Text("%s", color.c_str());
            if (!b.simpleEmulation) {
                ImGui::Text("Passthrough: %d", c.passthrough ? 1 : 0);
                ImGui::Text("Numerator can overflow: %d", c.numeratorCanOverflow ? 1 : 0);
                ImGui::Text("Uses framebuffer color: %d", c.usesFramebufferColor ? 1 : 0);
            }
            ImGui::Unindent();
        }
        ImGui::TreePop();
    }
    const std::uint32_t high = call.otherMode[1];
    if (ImGui::TreeNode("Other mode high", "Other mode high: %u", high)) {
        static const char* const kCycles[] = {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"};
        static const char* const kFilters[] = {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"};
        static const char* const kDetail[] = {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"};
        static const char* const kLut[] = {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"};
        static const char* const kAlphaDither[] = {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"};
        static const char* const kRGBDither[] = {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"};
        // Gathers the two-bit fields as label and text pairs, so one loop prints them alike. The
        // one-bit fields follow separately, as each needs just a choice between two names.
        const std::pair<const char*, const char*> lines[] = {
            {"Cycle type:", kCycles[bitRange(high, 20, 21)]},      {"Texture filtering:", kFilters[bitRange(high, 12, 13)]},
            {"Texture detail:", kDetail[bitRange(high, 17, 18)]},  {"Texture LUT:", kLut[bitRange(high, 14, 15)]},
            {"Alpha Dither:", kAlphaDither[bitRange(high, 4, 5)]}, {"RGB Dither:", kRGBDither[bitRange(high, 6, 7)]},
        };
        for (const auto& [label, value] : lines) labelLine(label, value);
        ImGui::Text("Combiner key: %s", bitRange(high, 8, 8) != 0 ? "G_CK_KEY" : "G_CK_NONE");
        ImGui::Text("Texture LOD: %s", bitRange(high, 16, 16) != 0 ? "G_TL_LOD" : "G_TL_TILE");
        ImGui::Text("Texture perspective: %s", bitRange(high, 19, 19) != 0 ? "G_TP_PERSP" : "G_TP_NONE");
        ImGui::TreePop();
    }
    const std::uint32_t g = call.geometryMode;
    if (ImGui::TreeNode("Geometry mode", "Geometry mode: %u", g)) {
        ImGui::Text("Lighting: %d", static_cast<int>(bitRange(g, 17, 17)));
        ImGui::Text("Point lighting: %d", static_cast<int>(bitRange(g, 22, 22)));
        ImGui::Text("Texture gen: %d", static_cast<int>(bitRange(g, 18, 18)));
        ImGui::Text("Texture gen linear: %d", static_cast<int>(bitRange(g, 19, 19)));
        ImGui::Text("Fog: %d", static_cast<int>(bitRange(g, 16, 16)));
        // The cull and smooth shading bits are found through masks stored with the call, unlike
        // the fixed positions used for the other flags. The cull value is the masked word without
        // a shift: mode 0x20400 with mask 0x600 prints 1024, and its bit 17 shows Lighting as 1.
        ImGui::Text("Cull flags: %u", g & call.cullMask);
        ImGui::Text("Shading: %u", bitRange(g, 2, 2));
        ImGui::Text("Shading smooth: %u", (g & call.smoothShadingMask) != 0 ? 1u : 0u);
        ImGui::TreePop();
    }
}

void GameEditor::drawCallConstants(const FramebufferPair& pair, const DrawCall& call) {
    const RDPParams& p = call.rdpParams;
    colorLine("Prim color: %f %f %f %f", p.primColor);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", static_cast<double>(p.primLOD[0]), static_cast<double>(p.primLOD[1]));
    ImGui::Text("Prim depth (Z/DZ): %f %f", static_cast<double>(p.primDepth[0]), static_cast<double>(p.primDepth[1]));
    colorLine("Env color: %f %f %f %f", p.envColor);
    colorLine("Fog color: %f %f %f %f", p.fogColor);
    // The fill register is read by the pixel size of the pair's color image, which is why the pair
    // is passed in. Size 3 takes all 32 bits as one color; other sizes take the low 16 bits as
    // RGBA5551, so 0xF801F801 is read as 0xF801, an opaque red.
    const Color4 fill = pair.colorSiz == 3 ? unpackRGBA32(call.fillColor)
                                           : unpackRGBA5551(static_cast<std::uint16_t>(call.fillColor & 0xFFFFu));
    colorLine("Fill color: %f %f %f %f", fill);
    colorLine("Blend color: %f %f %f %f", p.blendColor);
    const std::array<std::int32_t, 6>& k = p.convertK;
    ImGui::Text("Convert K: %d %d %d %d %d %d", k[0], k[1], k[2], k[3], k[4], k[5]);
    ImGui::Text("Key center: %f %f %f", static_cast<double>(p.keyCenter[0]), static_cast<double>(p.keyCenter[1]),
                static_cast<double>(p.keyCenter[2]));
    ImGui::Text("Key scale: %f %f %f", static_cast<double>(p.keyScale[0]), static_cast<double>(p.keyScale[1]),
                static_cast<double>(p.keyScale[2]));
    const QuarterPixelRect& s = call.scissorRect;
    // This is the call's own scissor, in raw quarter pixels: 960 stands for 240. The projection's
    // rectangle is printed separately by drawPairTree.
    ImGui::Text("Scissor: %d %d %d %d", s.ulx, s.uly, s.lrx, s.lry);
    ImGui::Text("Scissor Mode: %u", static_cast<unsigned>(call.scissorMode));
}

void GameEditor::dumpShader(const DrawCall& call, bool pixel) {
    // The service is optional. Without it the dump buttons are still drawn, but clicking them has
    // no effect.
    if (!setup_.services.shaderText) return;
    // Both texts are produced by one call and held in this binding, which keeps them alive while
    // the reference and the span below point into the chosen one.
    const auto [vertexText, pixelText] = setup_.services.shaderText(call.renderParams);
    const std::string& text = pixel ? pixelText : vertexText;
    // The string is viewed as bytes without copying. size() leaves out the terminating null, so
    // the file contains the shader text alone.
    saveThroughDialog({{"HLSL", "hlsl"}},
                      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace Opal
