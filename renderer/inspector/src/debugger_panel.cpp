/*
 * Draws the debugger tab in immediate mode: the widgets are submitted again from the current
 * workload whenever the panel is drawn, and clicks take effect on the way. drawDebuggerPanel runs
 * from top to bottom, changing the debugger state and gathering totals before it hands over to the
 * S2D, RSP and pair-tree drawers; the tree passes an open call on to drawCallBody. They share
 * DebuggerState (selection, view settings, a one-frame focus request) and the highlight colour in
 * the draw calls, which hovering writes. Warnings must come before the tree, so that a click
 * focuses its call in the same frame, and the focus request is cleared last.
 */
#include <imgui.h>

#include <algorithm>

#include "opal/inspector/draw_call_text.hpp"
#include "opal/inspector/game_editor.hpp"

// The "Debugger" tab: pause, debug views, frame statistics, the VI registers, warnings and the
// tree of framebuffer pairs, projections and draw calls of the frame being filled.
namespace Opal {

namespace {

constexpr int kF4Scancode = 61;  // the key index the SDL platform back end gives F4

// The name becomes part of the header label in drawPairTree, and so of the header's ImGui ID.
// Changing a name here therefore drops the open state ImGui remembers for it. A type outside the
// four cases still yields a printable label.
const char* projectionTypeName(std::uint32_t type) {
    switch (type) {
    case kProjectionPerspective: return "Perspective";
    case kProjectionOrthographic: return "Orthographic";
    case kProjectionRectangle: return "Rectangle";
    case kProjectionTriangle: return "Triangle";
    default: return "Unknown";
    }
}

// Returns string literals, so the caller owns nothing and can print the result without a null
// check; a reason outside the five cases gets the default sentence.
const char* flushReasonText(std::uint32_t reason) {
    switch (reason) {
    case kFlushSamplesColor: return "The next framebuffer pair samples from this color image.";
    case kFlushSamplesDepth: return "The next framebuffer pair samples from this depth image.";
    case kFlushColorChanged: return "The color image was changed.";
    case kFlushDepthChanged: return "The depth image was changed.";
    case kFlushEndOfLists: return "All display lists were processed.";
    default: return "No valid reason provided.";
    }
}

// Splits a burst word into its four bit fields, for both the burst and the V burst register. For
// example, 0x03E52239 shows an H sync width of 57 (0x39), a color width of 34 (0x22), a V sync
// width of 5 and a color start of 62 (0x3E).
void burstLines(std::uint32_t burst) {
    ImGui::Indent();
    ImGui::Text("H Sync Width: %u", bitRange(burst, 0, 7));
    ImGui::Text("Color Width: %u", bitRange(burst, 8, 15));
    ImGui::Text("V Sync Width: %u", bitRange(burst, 16, 19));
    ImGui::Text("Color Start: %u", bitRange(burst, 20, 29));
    ImGui::Unindent();
}

// Tints every call of a projection.
void tintProjection(Projection& projection) {
    // The used count and the vector's size are separate values, so the loop stops at the smaller
    // of the two and cannot index past the stored calls.
    for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
        projection.drawCalls[k].highlightColor = highlightColors().hovered;
    }
}

// Tints the calls an S2D command drew.
void tintCommand(Workload& w, const TileOverrideRecord& command) {
    // A command refers to its calls by pair, projection and call index rather than by pointer, so
    // each index is checked against the current workload before it is used. A command whose pair
    // or projection does not exist tints nothing.
    if (command.pairIndex >= w.framebufferPairs.size()) return;
    FramebufferPair& pair = w.framebufferPairs[command.pairIndex];
    if (command.projectionIndex >= pair.projections.size()) return;
    Projection& projection = pair.projections[command.projectionIndex];
    // The end is computed in 64 bits so that index plus count cannot wrap around. A command with
    // callIndex 4 and callCount 3 tints calls 4, 5 and 6; if the projection holds just 6 calls, it
    // tints 4 and 5.
    for (std::uint64_t k = command.callIndex;
         k < std::uint64_t{command.callIndex} + command.callCount && k < projection.drawCalls.size(); ++k) {
        projection.drawCalls[k].highlightColor = highlightColors().hovered;
    }
}

// Prints two label and value pairs, size first and then format, which is the argument order
// callers must keep since both values have the same type. The temporary strings live until the end
// of each Text call, so their c_str() pointers stay valid while ImGui formats them.
void formatLines(const char* sizeLabel, std::uint32_t siz, const char* formatLabel, std::uint32_t fmt) {
    ImGui::Text("%s", sizeLabel);
    ImGui::SameLine();
    ImGui::Text("%s", pixelSizeText(siz).c_str());
    ImGui::Text("%s", formatLabel);
    ImGui::SameLine();
    ImGui::Text("%s", colorFormatText(fmt).c_str());
}

// An index past the end leaves the label with no rows under it. The label is printed either way,
// so the projection's three matrices keep their places when one list is shorter than the others.
void labelledMatrix(const char* label, const std::vector<float4x4>& list, std::uint32_t index) {
    ImGui::Text("%s", label);
    ImGui::Indent();
    if (index < list.size()) {
        for (const float4& row : list[index]) {
            ImGui::Text("%f %f %f %f", static_cast<double>(row[0]), static_cast<double>(row[1]),
                        static_cast<double>(row[2]), static_cast<double>(row[3]));
        }
    }
    ImGui::Unindent();
    ImGui::NewLine();
}

}  // namespace

void GameEditor::drawFramebufferOperations(const FramebufferPair& pair) {
    // Pass 0 shows the operations at the start of the pair and pass 1 those at its end. The pass
    // number is pushed as an ID to give the two lists separate ID scopes, and an empty list is
    // skipped before the push so that PushID and PopID stay balanced.
    for (int k = 0; k < 2; ++k) {
        const std::vector<FramebufferOperation>& operations = k == 0 ? pair.startOperations : pair.endOperations;
        if (operations.empty()) continue;
        ImGui::PushID(k);
        if (ImGui::TreeNode(k == 0 ? "Framebuffer Operations(Start)" : "Framebuffer Operations(End)")) {
            for (std::size_t l = 0; l < operations.size(); ++l) {
                const FramebufferOperation& op = operations[l];
                const std::string label = "Operation #" + std::to_string(l);
                // The node's result is kept because the kind is printed beside the label whether
                // or not the node is open.
                const bool open = ImGui::TreeNode(label.c_str());
                ImGui::SameLine();
                const char* kinds[] = {"Unknown", "WriteChanges", "CreateTileCopy", "ReinterpretTile"};
                // A kind above 3 is mapped to entry 0, which keeps the lookup inside the table.
                // When opened, such an operation shows no fields, since no branch below matches
                // it.
                ImGui::Text("%s", kinds[op.kind <= 3 ? op.kind : 0]);
                // A closed TreeNode pushes nothing, so the Indent, Unindent and TreePop below must
                // be skipped with it; an extra TreePop would unbalance ImGui's stack.
                if (!open) continue;
                ImGui::Indent();
                if (op.kind == 1) {
                    ImGui::Text("Address: 0x%08X", op.address);
                    ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(op.textureId));
                } else if (op.kind == 2) {
                    ImGui::Text("Address (Operation): 0x%08X", op.address);
                    ImGui::Text("Tile ID: %llu", static_cast<unsigned long long>(op.textureId));
                    ImGui::Text("Address (Tile): 0x%08X", op.tile.address);
                    ImGui::Text("Left: %u", op.tile.left);
                    ImGui::Text("Top: %u", op.tile.top);
                    ImGui::Text("Right: %u", op.tile.right);
                    ImGui::Text("Bottom: %u", op.tile.bottom);
                    formatLines("Pixel Size:", op.tile.siz, "Pixel Format:", op.tile.fmt);
                } else if (op.kind == 3) {
                    ImGui::Text("Source Tile ID: %llu", static_cast<unsigned long long>(op.srcTextureId));
                    formatLines("Source Pixel Size:", op.srcSiz, "Source Pixel Format:", op.srcFmt);
                    ImGui::Text("Destination Tile ID: %llu", static_cast<unsigned long long>(op.dstTextureId));
                    formatLines("Destination Pixel Size:", op.dstSiz, "Destination Pixel Format:", op.dstFmt);
                    ImGui::Text("UL Scale S: %d", op.ulScaleS ? 1 : 0);
                    ImGui::Text("UL Scale T: %d", op.ulScaleT ? 1 : 0);
                    ImGui::Text("Texel Shift: %u %u", static_cast<unsigned>(op.texelShift[0]),
                                static_cast<unsigned>(op.texelShift[1]));
                    ImGui::Text("Texel Mask: 0x%X 0x%X", static_cast<unsigned>(op.texelMask[0]),
                                static_cast<unsigned>(op.texelMask[1]));
                    ImGui::Text("TLUT Hash: 0x%016llx", static_cast<unsigned long long>(op.tlutHash));
                }
                ImGui::Unindent();
                ImGui::TreePop();
            }
            ImGui::TreePop();
        }
        ImGui::PopID();
    }
}

void GameEditor::drawProjectionTransforms(const Workload& w, const Projection& projection) {
    const WorkloadDrawData& d = w.drawData;
    // One index addresses several parallel lists: viewports, group indices and the three matrix
    // lists. Each is checked against its own size, so a short list drops its own lines and leaves
    // the rest in place.
    const std::uint32_t t = projection.transformsIndex;
    ImGui::NewLine();
    if (t < d.rspViewports.size()) {
        const RSPViewport& v = d.rspViewports[t];
        std::array<std::int16_t, 4> ratios{};
        // Clip ratios lie in one flat list with four values for each viewport, so t = 2 reads
        // entries 8 to 11. The bound is computed in 64 bits, and if the four values are not all
        // there the ratios stay zero for both the text and the rectangle below.
        if (4ull * t + 4 <= d.viewportClipRatios.size()) std::copy_n(d.viewportClipRatios.begin() + 4 * t, 4, ratios.begin());
        ImGui::Text("Viewport Scale: %f %f %f", static_cast<double>(v.scale[0]), static_cast<double>(v.scale[1]),
                    static_cast<double>(v.scale[2]));
        ImGui::Text("Viewport Translate: %f %f %f", static_cast<double>(v.translate[0]),
                    static_cast<double>(v.translate[1]), static_cast<double>(v.translate[2]));
        ImGui::Text("Viewport Clip Ratios: %d %d %d %d", ratios[0], ratios[1], ratios[2], ratios[3]);
        const std::array<std::int32_t, 4> r = viewportRect(v.scale, v.translate, ratios);
        ImGui::Text("Viewport Rect: %d %d %d %d", r[0], r[1], r[2], r[3]);
    }
    ImGui::NewLine();
    ImGui::Text("Matrix group:");
    // The group is found in two steps, from transform index to group index to group, and both are
    // bounds-checked. The && order matters, because the group index can be read only after the
    // first check has passed.
    if (t < d.viewProjGroupIndices.size() && d.viewProjGroupIndices[t] < d.matrixGroups.size()) {
        ImGui::Indent();
        ImGui::Text("%s", matrixGroupText(d.matrixGroups[d.viewProjGroupIndices[t]]).c_str());
        ImGui::Unindent();
    }
    labelledMatrix("View (estimate):", d.viewTransforms, t);
    labelledMatrix("Projection (estimate):", d.projTransforms, t);
    labelledMatrix("Merged projection (RSP):", d.viewProjTransforms, t);
}

void GameEditor::drawS2DCommands(Workload& w) {
    if (w.tileOverrideRecords.empty()) return;
    const bool open = ImGui::CollapsingHeader("S2D Commands");
    noteControl("S2D Commands");
    // Hovering the outer header tints the calls of all the commands, even while the list is
    // closed. That is why this test stands before the early return.
    if (ImGui::IsItemHovered()) {
        for (const TileOverrideRecord& command : w.tileOverrideRecords) tintCommand(w, command);
    }
    if (!open) return;
    for (std::size_t i = 0; i < w.tileOverrideRecords.size(); ++i) {
        const TileOverrideRecord command = w.tileOverrideRecords[i];
        // The index is pushed as an ID so that the widgets the replacement panel creates for one
        // command do not share IDs with those of another.
        ImGui::PushID(static_cast<int>(i));
        const std::string label = "Command #" + std::to_string(i);
        const bool commandOpen = ImGui::CollapsingHeader(label.c_str());
        noteControl(label);
        if (ImGui::IsItemHovered()) tintCommand(w, command);
        // The tile override of the command serves as the key for the replacement panel. Automatic
        // shift is passed for all commands, while drawCallTiles works its hint out from the call's
        // mode bits.
        if (commandOpen) replacementPanel().draw(command.tileOverride, ReplacementShift::Auto);
        ImGui::PopID();
    }
}

void GameEditor::drawRSPLists(const Workload& w) {
    const WorkloadDrawData& d = w.drawData;
    // Widens the floats for the printf-style calls below, which take their arguments as double.
    auto f = [](float v) { return static_cast<double>(v); };
    // The emptiness test comes first, so an empty list creates no header at all. The same pattern
    // is used for the lights and look-at lists.
    if (!d.rspFogs.empty() && ImGui::CollapsingHeader("Fog")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < d.rspFogs.size(); ++i) {
            ImGui::Text("Fog #%zu: Mul %f Offset %f", i, f(d.rspFogs[i].mul), f(d.rspFogs[i].offset));
        }
        ImGui::Unindent();
    }
    if (!d.rspLights.empty() && ImGui::CollapsingHeader("Lights")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < d.rspLights.size(); ++i) {
            const RSPLight& l = d.rspLights[i];
            ImGui::Text("Light #%zu: DirPos %f %f %f COL %f %f %f COLC %f %f %f KC %u KL %u KQ %u", i, f(l.posDir[0]),
                        f(l.posDir[1]), f(l.posDir[2]), f(l.col[0]), f(l.col[1]), f(l.col[2]), f(l.colc[0]),
                        f(l.colc[1]), f(l.colc[2]), l.kc, l.kl, l.kq);
        }
        ImGui::Unindent();
    }
    if (!d.rspLookAts.empty() && ImGui::CollapsingHeader("LookAt")) {
        ImGui::Indent();
        for (std::size_t i = 0; i < d.rspLookAts.size(); ++i) {
            const RSPLookAt& l = d.rspLookAts[i];
            ImGui::Text("LookAt #%zu: X %f %f %f Y %f %f %f", i, f(l.x[0]), f(l.x[1]), f(l.x[2]), f(l.y[0]), f(l.y[1]),
                        f(l.y[2]));
        }
        ImGui::Unindent();
    }
    // Entries come in pairs: a packed word, then the new value. Fewer than two words cannot form
    // an entry, so the header is left out.
    if (d.modifyPos.size() >= 2 && ImGui::CollapsingHeader("Modify")) {
        ImGui::Indent();
        // Testing i + 1 keeps a single word left over at the end from being read as half an entry.
        for (std::size_t i = 0; i + 1 < d.modifyPos.size(); i += 2) {
            const std::uint32_t a = d.modifyPos[i];
            const std::uint32_t b = d.modifyPos[i + 1];
            // Bit 0 of the first word chooses between Z and XY, and the remaining bits are the
            // number shown after the hash sign. A first word of 11 therefore prints "Modify Z" and
            // #5, and a word of 10 prints "Modify XY" and #5. The second word is shown undecoded.
            ImGui::Text("%s", (a & 1u) != 0 ? "Modify Z" : "Modify XY");
            ImGui::SameLine();
            ImGui::Text("#%u: %u (Raw value)", a >> 1, b);
        }
        ImGui::Unindent();
    }
}

void GameEditor::drawDebuggerPanel(GraphicsState& state, DrawCallKey& key, bool& created) {
    // The flag is reset here and set further down by drawCallBody when its button is clicked. The
    // caller should read key only when created comes back true, as nothing else in this panel
    // writes it.
    created = false;
    DebuggerState& debugger = state.debugger;
    Workload& w = state.workload();
    // ImGui requires EndChild after BeginChild whatever BeginChild returns, so the result is
    // ignored and this function has no early return.
    ImGui::BeginChild("##debugger", ImVec2(0, 0));
    // The button and the key share one condition, so a frame toggles at most once even if both
    // fire. Key repeat is enabled, so holding F4 goes on toggling.
    if (ImGui::Button(debugger.paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(kF4Scancode, true)) {
        debugger.paused = !debugger.paused;
    }
    // The control is noted under one fixed name, although the visible label switches between
    // "Resume" and "Pause".
    noteControl("Pause (F4)");
    const auto pairs = static_cast<std::int32_t>(w.framebufferPairCount);
    ImGui::SliderInt("View Framebuffer", &debugger.view.viewFramebuffer, -1, pairs - 1, "%d");
    // The stored index may come from a frame with more pairs, so it is clamped again after the
    // slider. With 3 pairs a stored 5 becomes 2, and with none it becomes -1, the value that
    // selects no framebuffer.
    debugger.view.viewFramebuffer = std::min(debugger.view.viewFramebuffer, pairs - 1);
    ImGui::SameLine();
    ImGui::BeginDisabled(debugger.view.viewFramebuffer < 0);
    ImGui::Checkbox("View Depth Buffer", &debugger.view.viewDepthBuffer);
    ImGui::EndDisabled();

    // One walk over the frame gathers the totals and also resolves the viewed framebuffer. It has
    // to run before the draw call slider, whose upper limit is the total.
    std::uint32_t drawCalls = 0, triangles = 0, syncs = 0;
    for (std::uint32_t p = 0; p < w.framebufferPairCount && p < w.framebufferPairs.size(); ++p) {
        const FramebufferPair& pair = w.framebufferPairs[p];
        // The index chosen above is turned into a memory address here, taken from the depth or the
        // color image as the checkbox says. With -1 no pair matches and the address keeps its
        // earlier value.
        if (static_cast<std::int32_t>(p) == debugger.view.viewFramebuffer) {
            debugger.view.viewFramebufferAddress = debugger.view.viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
        // The last pair counts as a synchronization whether or not it is flagged. Three pairs with
        // just the first flagged give 2, and with just the last flagged they give 1.
        if (pair.syncRequired || p + 1 == w.framebufferPairCount) ++syncs;
        for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
            const Projection& projection = pair.projections[j];
            drawCalls += projection.drawCallCount;
            for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
                triangles += projection.drawCalls[k].triangleCount;
            }
        }
    }
    ImGui::SliderInt("View Draw Call", &debugger.view.viewDrawCall, -1, static_cast<int>(drawCalls), "%d");
    // As with the framebuffer index, the choice may date from a longer frame and is limited to
    // this frame's total.
    debugger.view.viewDrawCall = std::min(debugger.view.viewDrawCall, static_cast<std::int32_t>(drawCalls));
    ImGui::SliderFloat("Interpolation Weight", &debugger.view.interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &debugger.viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &debugger.viewNativeSamplers);
    ImGui::NewLine();
    // Called before the S2D list and the tree, so the hover tints they write later in the frame
    // win over a colour set here.
    debugger.applyHighlightColors(w);

    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", drawCalls);
    ImGui::Text("Triangles: %u", triangles);
    ImGui::Text("Framebuffer Pairs: %u", w.framebufferPairCount);
    ImGui::Text("RDRAM Synchronizations: %u", syncs);
    ImGui::NewLine();

    // The value before the checkbox is kept so that the setup below runs just in the frame where
    // the camera is switched on, not while it stays on.
    const bool cameraWasOn = debugger.camera.freeCameraEnabled;
    ImGui::Checkbox("Free Camera Enabled", &debugger.camera.freeCameraEnabled);
    noteControl("Free Camera Enabled");
    if (!cameraWasOn && debugger.camera.freeCameraEnabled) {
        for (std::uint32_t p = 0; p < w.framebufferPairCount && p < w.framebufferPairs.size(); ++p) {
            const FramebufferPair& pair = w.framebufferPairs[p];
            for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
                // Only perspective projections are offered to the free camera; the pair and
                // projection indices passed along say which one is meant.
                if (pair.projections[j].type == kProjectionPerspective) {
                    debugger.enableFreeCamera(w, p, j);
                    break;
                }
            }
        }
    }

    if (ImGui::CollapsingHeader("VI")) drawVIRegisters(state.lastVI);

    // Without warnings the header is not created, and the noteControl call repeats the test so
    // that it does not name a control that was not drawn.
    const bool warningsOpen = !w.warnings.empty() && ImGui::CollapsingHeader("Warnings");
    if (!w.warnings.empty()) noteControl("Warnings");
    if (warningsOpen) {
        for (std::size_t i = 0; i < w.warnings.size(); ++i) {
            const WorkloadWarning& warning = w.warnings[i];
            // A Selectable takes its ID from its text, so two warnings with the same message would
            // collide without the index pushed here.
            ImGui::PushID(static_cast<int>(i));
            const bool clicked = ImGui::Selectable(warning.message.c_str());
            noteControl(warning.message);
            if (clicked) {
                if (warning.kind == kWarningBlender) {
                    // A blender warning carries the pair, projection and call indices itself, so
                    // the call can be selected without a search.
                    debugger.selectCall({warning.indices[0], warning.indices[1], warning.indices[2]});
                } else if (warning.kind == kWarningLoad || warning.kind == kWarningTextureTile) {
                    const bool load = warning.kind == kWarningLoad;
                    // These warnings carry an index into the frame-wide load or tile list, not a
                    // call. The loops below look for the call whose range contains it.
                    const std::uint32_t index = warning.indices[0];
                    for (std::uint32_t p = 0; p < w.framebufferPairCount && p < w.framebufferPairs.size(); ++p) {
                        const FramebufferPair& pair = w.framebufferPairs[p];
                        for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
                            const Projection& projection = pair.projections[j];
                            for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
                                const DrawCall& call = projection.drawCalls[k];
                                const std::uint64_t first = load ? call.loadIndex : call.tileIndex;
                                const std::uint64_t count = load ? call.loadCount : call.tileCount;
                                // The range is half open: a call with first = 10 and count = 3
                                // matches 10, 11 and 12. A call with count 0 matches nothing. Both
                                // bounds are 64-bit, so the sum does not wrap.
                                if (index < first || index >= first + count) continue;
                                debugger.selected = {p, j, k};
                                (load ? debugger.selectedLoadOperation : debugger.selectedTextureTile) =
                                    static_cast<std::int32_t>(index);
                                // Asks the tree, drawn later in this same frame, to open the path
                                // to the selected call and scroll to it.
                                debugger.focusPending = true;
                            }
                        }
                    }
                }
            }
            ImGui::PopID();
        }
    }
    drawS2DCommands(w);
    drawRSPLists(w);
    ImGui::NewLine();
    drawPairTree(state, w, key, created);
    ImGui::EndChild();
    // Cleared after the tree has used it. If it stayed set, the tree would force its headers and
    // the scroll position in each frame, and the user could no longer open, close or scroll
    // freely.
    debugger.focusPending = false;
}

void GameEditor::drawVIRegisters(const VideoInterfaceRegisters& vi) {
    ImGui::Indent();
    ImGui::Text("Status:");
    ImGui::Indent();
    // The field is two bits wide, so four entries cover every value it can hold and no range check
    // is needed. The anti-aliasing table below relies on the same fact.
    static const char* const kTypes[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    ImGui::Text("Type:");
    ImGui::SameLine();
    ImGui::Text("%s", kTypes[bitRange(vi.status, 0, 1)]);
    ImGui::Text("Gamma Dither Enable: %u", bitRange(vi.status, 2, 2));
    ImGui::Text("Gamma Correction Enable: %u", bitRange(vi.status, 3, 3));
    ImGui::Text("Divot Enable: %u", bitRange(vi.status, 4, 4));
    ImGui::Text("V Bus Clock Enable: %u", bitRange(vi.status, 5, 5));
    ImGui::Text("Serrate: %u", bitRange(vi.status, 6, 6));
    ImGui::Text("Test Mode: %u", bitRange(vi.status, 7, 7));
    static const char* const kModes[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    ImGui::Text("%s", kModes[bitRange(vi.status, 8, 9)]);
    ImGui::Text("Reserved: %u", bitRange(vi.status, 10, 10));
    ImGui::Text("Diagnostics: %u", bitRange(vi.status, 11, 11));
    ImGui::Text("Pixel Advance: %u", bitRange(vi.status, 12, 15));
    ImGui::Text("Dither Filter: %u", bitRange(vi.status, 16, 16));
    ImGui::Unindent();
    ImGui::Text("Origin: %u / 0x%X", vi.origin, vi.origin);
    ImGui::Text("Width: %u", vi.width);
    ImGui::Text("Intr: %u", vi.intr);
    ImGui::Text("V Current Line: %u", vi.current);
    ImGui::Text("Burst:");
    burstLines(vi.burst);
    ImGui::Text("V Sync: %u", vi.vSync);
    ImGui::Text("H Sync:");
    ImGui::Indent();
    ImGui::Text("H Sync: %u", bitRange(vi.hSync, 0, 11));
    ImGui::Text("Leap: %u", bitRange(vi.hSync, 16, 20));
    ImGui::Unindent();
    ImGui::Text("Leap:");
    ImGui::Indent();
    // Two values share this register: A in the upper half and B in the lower. For 0x0C150C15 both
    // lines show 3093 (0xC15).
    ImGui::Text("Leap A: %u", bitRange(vi.leap, 16, 27));
    ImGui::Text("Leap B: %u", bitRange(vi.leap, 0, 11));
    ImGui::Unindent();
    ImGui::Text("H Region:");
    ImGui::Indent();
    // The start sits in the upper half of the word and the end in the lower, and the V region is
    // packed the same way. For example, 0x006C02EC gives a start of 108 and an end of 748.
    ImGui::Text("H Start: %u", bitRange(vi.hStart, 16, 25));
    ImGui::Text("H End: %u", bitRange(vi.hStart, 0, 9));
    ImGui::Unindent();
    ImGui::Text("V Region:");
    ImGui::Indent();
    ImGui::Text("V Start: %u", bitRange(vi.vStart, 16, 25));
    ImGui::Text("V End: %u", bitRange(vi.vStart, 0, 9));
    ImGui::Unindent();
    ImGui::Text("V Burst:");
    burstLines(vi.vBurst);
    // A zero scale field shows an infinite scale, as the division gives.
    auto scale = [](std::uint32_t word) { return 1024.0f / static_cast<float>(bitRange(word, 0, 11)); };
    ImGui::Text("X Transform:");
    ImGui::Indent();
    ImGui::Text("X Scale: %f", static_cast<double>(scale(vi.xScale)));
    // The offset is a fraction in 1024ths and is not inverted like the scale; a field of 512 shows
    // 0.5.
    ImGui::Text("X Offset: %f", static_cast<double>(bitRange(vi.xScale, 16, 27)) / 1024.0);
    ImGui::Unindent();
    ImGui::Text("Y Transform:");
    ImGui::Indent();
    ImGui::Text("Y Scale: %f", static_cast<double>(scale(vi.yScale)));
    ImGui::Text("Y Offset: %f", static_cast<double>(bitRange(vi.yScale, 16, 27)) / 1024.0);
    ImGui::Unindent();
    ImGui::Unindent();
}

void GameEditor::drawPairTree(GraphicsState& state, Workload& w, DrawCallKey& key, bool& created) {
    DebuggerState& debugger = state.debugger;
    for (std::uint32_t i = 0; i < w.framebufferPairCount && i < w.framebufferPairs.size(); ++i) {
        FramebufferPair& pair = w.framebufferPairs[i];
        ImGui::PushID(static_cast<int>(i));
        // While a focus request is pending, the open state of each header is forced: the selected
        // pair opens and the others close. The call applies to the next item, so it must stand
        // directly before the header.
        if (debugger.focusPending) ImGui::SetNextItemOpen(i == debugger.selected.pair);
        const std::string pairLabel = "Framebuffers #" + std::to_string(i);
        const bool pairOpen = ImGui::CollapsingHeader(pairLabel.c_str());
        // Read right after the header, because IsItemHovered refers to the last submitted item.
        // The result is carried down so that hovering an open pair tints the calls drawn beneath
        // it too.
        const bool pairHovered = ImGui::IsItemHovered();
        const std::uint32_t projections = std::min<std::uint32_t>(pair.projectionCount,
                                                                  static_cast<std::uint32_t>(pair.projections.size()));
        if (!pairOpen) {
            // A closed pair does not reach the per-call code that applies tints, so its calls are
            // tinted here before the loop moves on.
            if (pairHovered) {
                for (std::uint32_t j = 0; j < projections; ++j) tintProjection(pair.projections[j]);
            }
            ImGui::PopID();
            continue;
        }
        ImGui::Indent();
        ImGui::Text("Display List Address: 0x%08X", pair.displayListAddress);
        ImGui::Text("Display List Counter: %llu", static_cast<unsigned long long>(pair.displayListCounter));
        ImGui::Text("Flush Reason:");
        ImGui::SameLine();
        ImGui::Text("%s", flushReasonText(pair.flushReason));
        ImGui::NewLine();
        ImGui::Text("Color:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.colorAddress, pair.colorAddress);
        ImGui::Text("Color format:");
        ImGui::SameLine();
        ImGui::Text("%s", colorFormatText(pair.colorFmt).c_str());
        ImGui::Text("Pixel size:");
        ImGui::SameLine();
        ImGui::Text("%s", pixelSizeText(pair.colorSiz).c_str());
        ImGui::Text("Width: %u", pair.colorWidth);
        ImGui::Unindent();
        ImGui::Text("Depth:");
        ImGui::Indent();
        ImGui::Text("Address: %u / 0x%X", pair.depthAddress, pair.depthAddress);
        ImGui::Text("Read: %d", pair.depthRead ? 1 : 0);
        ImGui::Text("Write: %d", pair.depthWrite ? 1 : 0);
        ImGui::Unindent();
        const QuarterPixelRect& c = pair.drawColorRect;
        const QuarterPixelRect& d = pair.drawDepthRect;
        // Both areas are printed as raw quarter-pixel integers, so a right edge of 1280 stands for
        // pixel 320.
        ImGui::Text("Draw Color Area: %d %d %d %d", c.ulx, c.uly, c.lrx, c.lry);
        ImGui::Text("Draw Depth Area: %d %d %d %d", d.ulx, d.uly, d.lrx, d.lry);
        ImGui::NewLine();
        drawFramebufferOperations(pair);
        for (std::uint32_t j = 0; j < projections; ++j) {
            Projection& projection = pair.projections[j];
            ImGui::PushID(static_cast<int>(j));
            if (debugger.focusPending) ImGui::SetNextItemOpen(i == debugger.selected.pair && j == debugger.selected.projection);
            // The number is the projection's position in the pair, not a count per type:
            // "Rectangle #2" is the third projection, whatever the first two are.
            const std::string label = std::string(projectionTypeName(projection.type)) + " #" + std::to_string(j);
            const bool open = ImGui::CollapsingHeader(label.c_str());
            const bool hovered = pairHovered || ImGui::IsItemHovered();
            if (!open) {
                if (hovered) tintProjection(projection);
                // The early exit has to undo the PushID itself, as the PopID at the end of the
                // loop body is skipped.
                ImGui::PopID();
                continue;
            }
            ImGui::Indent();
            const QuarterPixelRect& s = projection.drawRect;
            ImGui::Text("Scissor: %d %d %d %d", s.ulx, s.uly, s.lrx, s.lry);
            ImGui::NewLine();
            if (projection.is3D()) drawProjectionTransforms(w, projection);
            for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
                DrawCall& call = projection.drawCalls[k];
                ImGui::PushID(static_cast<int>(k));
                const bool selected =
                    i == debugger.selected.pair && j == debugger.selected.projection && k == debugger.selected.call;
                if (debugger.focusPending) ImGui::SetNextItemOpen(selected);
                const std::string callLabel = "Call #" + std::to_string(k);
                const bool callOpen = ImGui::CollapsingHeader(callLabel.c_str());
                // Placed directly after the header, so that the ratio 0.0 brings the header line
                // to the top of the view, with the call's body below it.
                if (debugger.focusPending && selected) ImGui::SetScrollHereY(0.0f);
                // The tint applies whether the call is open or closed, and hovering the enclosing
                // pair or projection header counts as well.
                if (hovered || ImGui::IsItemHovered()) call.highlightColor = highlightColors().hovered;
                if (callOpen) {
                    ImGui::Indent();
                    drawCallBody(state, w, pair, projection, call, key, created);
                    ImGui::Unindent();
                }
                ImGui::PopID();
            }
            ImGui::Unindent();
            ImGui::PopID();
        }
        ImGui::Unindent();
        ImGui::PopID();
    }
}

}  // namespace Opal
