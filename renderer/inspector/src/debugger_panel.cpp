#include <imgui.h>

#include <algorithm>

#include "opal/inspector/draw_call_text.hpp"
#include "opal/inspector/game_editor.hpp"

// The "Debugger" tab: pause, debug views, frame statistics, the VI registers, warnings and the
// tree of framebuffer pairs, projections and draw calls of the frame being filled.
namespace Opal {

namespace {

constexpr int kF4Scancode = 61;  // the key index the SDL platform back end gives F4

const char* projectionTypeName(std::uint32_t type) {
    switch (type) {
    case kProjectionPerspective: return "Perspective";
    case kProjectionOrthographic: return "Orthographic";
    case kProjectionRectangle: return "Rectangle";
    case kProjectionTriangle: return "Triangle";
    default: return "Unknown";
    }
}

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

std::uint32_t bits(std::uint32_t word, int low, int high) {
    return (word >> low) & ((high - low == 31) ? 0xFFFFFFFFu : ((1u << (high - low + 1)) - 1));
}

const char* drawCallChangeName(std::uint32_t kind) {
    switch (kind) {
    case DrawCallChange::Zero: return "Zero";
    case DrawCallChange::UID: return "UID";
    case DrawCallChange::Tris: return "Tris";
    case DrawCallChange::Scissor: return "Scissor";
    case DrawCallChange::Combine: return "Combine";
    case DrawCallChange::Texture: return "Texture";
    case DrawCallChange::OtherMode: return "OtherMode";
    case DrawCallChange::GeometryMode: return "GeometryMode";
    case DrawCallChange::PrimColor: return "PrimColor";
    case DrawCallChange::EnvColor: return "EnvColor";
    case DrawCallChange::FogColor: return "FogColor";
    case DrawCallChange::FillColor: return "FillColor";
    case DrawCallChange::BlendColor: return "BlendColor";
    case DrawCallChange::Lights: return "Lights";
    case DrawCallChange::Extended: return "Extended";
    default: return "Unknown";
    }
}

void burstLines(std::uint32_t burst) {
    ImGui::Indent();
    ImGui::Text("H Sync Width: %u", bits(burst, 0, 7));
    ImGui::Text("Color Width: %u", bits(burst, 8, 15));
    ImGui::Text("V Sync Width: %u", bits(burst, 16, 19));
    ImGui::Text("Color Start: %u", bits(burst, 20, 29));
    ImGui::Unindent();
}

// Tints every call of a projection.
void tintProjection(Projection& projection) {
    for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
        projection.drawCalls[k].highlightColor = highlightColors().hovered;
    }
}

}  // namespace

void GameEditor::drawDebuggerPanel(GraphicsState& state, DrawCallKey& key, bool& created) {
    created = false;
    DebuggerState& debugger = state.debugger;
    Workload& w = state.workload();
    ImGui::BeginChild("##debugger", ImVec2(0, 0));
    if (ImGui::Button(debugger.paused ? "Resume (F4)" : "Pause (F4)") || ImGui::IsKeyPressed(kF4Scancode, true)) {
        debugger.paused = !debugger.paused;
    }
    noteControl("Pause (F4)");
    const auto pairs = static_cast<std::int32_t>(w.framebufferPairCount);
    ImGui::SliderInt("View Framebuffer", &debugger.view.viewFramebuffer, -1, pairs - 1, "%d");
    debugger.view.viewFramebuffer = std::min(debugger.view.viewFramebuffer, pairs - 1);
    ImGui::SameLine();
    ImGui::BeginDisabled(debugger.view.viewFramebuffer < 0);
    ImGui::Checkbox("View Depth Buffer", &debugger.view.viewDepthBuffer);
    ImGui::EndDisabled();

    std::uint32_t drawCalls = 0, triangles = 0, syncs = 0;
    for (std::uint32_t p = 0; p < w.framebufferPairCount && p < w.framebufferPairs.size(); ++p) {
        const FramebufferPair& pair = w.framebufferPairs[p];
        if (static_cast<std::int32_t>(p) == debugger.view.viewFramebuffer) {
            debugger.view.viewFramebufferAddress = debugger.view.viewDepthBuffer ? pair.depthAddress : pair.colorAddress;
        }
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
    debugger.view.viewDrawCall = std::min(debugger.view.viewDrawCall, static_cast<std::int32_t>(drawCalls));
    ImGui::SliderFloat("Interpolation Weight", &debugger.view.interpolationWeight, 0.0f, 1.0f, "%.3f");
    ImGui::Checkbox("View Transform Groups", &debugger.viewTransformGroups);
    ImGui::Checkbox("View Native Samplers", &debugger.viewNativeSamplers);
    ImGui::NewLine();
    debugger.applyHighlightColors(w);

    ImGui::Text("Frame stats");
    ImGui::Text("Draw calls: %u", drawCalls);
    ImGui::Text("Triangles: %u", triangles);
    ImGui::Text("Framebuffer Pairs: %u", w.framebufferPairCount);
    ImGui::Text("RDRAM Synchronizations: %u", syncs);
    ImGui::NewLine();

    const bool cameraWasOn = debugger.camera.freeCameraEnabled;
    ImGui::Checkbox("Free Camera Enabled", &debugger.camera.freeCameraEnabled);
    noteControl("Free Camera Enabled");
    if (!cameraWasOn && debugger.camera.freeCameraEnabled) {
        for (std::uint32_t p = 0; p < w.framebufferPairCount && p < w.framebufferPairs.size(); ++p) {
            const FramebufferPair& pair = w.framebufferPairs[p];
            for (std::uint32_t j = 0; j < pair.projectionCount && j < pair.projections.size(); ++j) {
                if (pair.projections[j].type == kProjectionPerspective) {
                    debugger.enableFreeCamera(w, p, j);
                    break;
                }
            }
        }
    }

    if (ImGui::CollapsingHeader("VI")) drawVIRegisters(state.lastVI);

    if (!w.warnings.empty() && ImGui::CollapsingHeader("Warnings")) {
        for (std::size_t i = 0; i < w.warnings.size(); ++i) {
            const WorkloadWarning& warning = w.warnings[i];
            ImGui::PushID(static_cast<int>(i));
            if (ImGui::Selectable(warning.message.c_str())) {
                if (warning.kind == kWarningBlender) {
                    debugger.selectCall({warning.indices[0], warning.indices[1], warning.indices[2]});
                } else if (warning.kind == kWarningLoad || warning.kind == kWarningTextureTile) {
                    const bool load = warning.kind == kWarningLoad;
                    const std::uint32_t index = warning.indices[0];
                    for (std::uint32_t p = 0; p < w.framebufferPairs.size(); ++p) {
                        for (std::uint32_t j = 0; j < w.framebufferPairs[p].projections.size(); ++j) {
                            const Projection& projection = w.framebufferPairs[p].projections[j];
                            for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
                                const DrawCall& call = projection.drawCalls[k];
                                const std::uint64_t first = load ? call.loadIndex : call.tileIndex;
                                const std::uint64_t count = load ? call.loadCount : call.tileCount;
                                if (index < first || index >= first + count) continue;
                                debugger.selected = {p, j, k};
                                (load ? debugger.selectedLoadOperation : debugger.selectedTextureTile) =
                                    static_cast<std::int32_t>(index);
                                debugger.focusPending = true;
                            }
                        }
                    }
                }
            }
            ImGui::PopID();
        }
    }
    ImGui::NewLine();
    drawPairTree(state, w, key, created);
    ImGui::EndChild();
    debugger.focusPending = false;
}

void GameEditor::drawVIRegisters(const VideoInterfaceRegisters& vi) {
    ImGui::Indent();
    ImGui::Text("Status:");
    ImGui::Indent();
    static const char* const kTypes[] = {"BLANK", "RESERVED", "16_BIT", "TYPE_32_BIT"};
    ImGui::Text("Type:");
    ImGui::SameLine();
    ImGui::Text("%s", kTypes[bits(vi.status, 0, 1)]);
    ImGui::Text("Gamma Dither Enable: %u", bits(vi.status, 2, 2));
    ImGui::Text("Gamma Correction Enable: %u", bits(vi.status, 3, 3));
    ImGui::Text("Divot Enable: %u", bits(vi.status, 4, 4));
    ImGui::Text("V Bus Clock Enable: %u", bits(vi.status, 5, 5));
    ImGui::Text("Serrate: %u", bits(vi.status, 6, 6));
    ImGui::Text("Test Mode: %u", bits(vi.status, 7, 7));
    static const char* const kModes[] = {"RESAMP_ALWAYS_FETCH", "RESAMP_FETCH_IF_NEEDED", "RESAMP_ONLY", "Unknown"};
    ImGui::Text("Anti-Aliasing Mode:");
    ImGui::SameLine();
    ImGui::Text("%s", kModes[bits(vi.status, 8, 9)]);
    ImGui::Text("Reserved: %u", bits(vi.status, 10, 10));
    ImGui::Text("Diagnostics: %u", bits(vi.status, 11, 11));
    ImGui::Text("Pixel Advance: %u", bits(vi.status, 12, 15));
    ImGui::Text("Dither Filter: %u", bits(vi.status, 16, 16));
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
    ImGui::Text("H Sync: %u", bits(vi.hSync, 0, 11));
    ImGui::Text("Leap: %u", bits(vi.hSync, 16, 20));
    ImGui::Unindent();
    ImGui::Text("Leap:");
    ImGui::Indent();
    ImGui::Text("Leap A: %u", bits(vi.leap, 16, 27));
    ImGui::Text("Leap B: %u", bits(vi.leap, 0, 11));
    ImGui::Unindent();
    ImGui::Text("H Region:");
    ImGui::Indent();
    ImGui::Text("H Start: %u", bits(vi.hStart, 16, 25));
    ImGui::Text("H End: %u", bits(vi.hStart, 0, 9));
    ImGui::Unindent();
    ImGui::Text("V Region:");
    ImGui::Indent();
    ImGui::Text("V Start: %u", bits(vi.vStart, 16, 25));
    ImGui::Text("V End: %u", bits(vi.vStart, 0, 9));
    ImGui::Unindent();
    ImGui::Text("V Burst:");
    burstLines(vi.vBurst);
    // A zero scale field shows an infinite scale, as the division gives.
    auto scale = [](std::uint32_t word) { return 1024.0f / static_cast<float>(bits(word, 0, 11)); };
    ImGui::Text("X Transform:");
    ImGui::Indent();
    ImGui::Text("X Scale: %f", static_cast<double>(scale(vi.xScale)));
    ImGui::Text("X Offset: %f", static_cast<double>(bits(vi.xScale, 16, 27)) / 1024.0);
    ImGui::Unindent();
    ImGui::Text("Y Transform:");
    ImGui::Indent();
    ImGui::Text("Y Scale: %f", static_cast<double>(scale(vi.yScale)));
    ImGui::Text("Y Offset: %f", static_cast<double>(bits(vi.yScale, 16, 27)) / 1024.0);
    ImGui::Unindent();
    ImGui::Unindent();
}

void GameEditor::drawPairTree(GraphicsState& state, Workload& w, DrawCallKey& key, bool& created) {
    DebuggerState& debugger = state.debugger;
    for (std::uint32_t i = 0; i < w.framebufferPairCount && i < w.framebufferPairs.size(); ++i) {
        FramebufferPair& pair = w.framebufferPairs[i];
        ImGui::PushID(static_cast<int>(i));
        if (debugger.focusPending) ImGui::SetNextItemOpen(i == debugger.selected.pair);
        const std::string pairLabel = "Framebuffers #" + std::to_string(i);
        const bool pairOpen = ImGui::CollapsingHeader(pairLabel.c_str());
        const bool pairHovered = ImGui::IsItemHovered();
        const std::uint32_t projections = std::min<std::uint32_t>(pair.projectionCount,
                                                                  static_cast<std::uint32_t>(pair.projections.size()));
        if (!pairOpen) {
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
        ImGui::Text("Draw Color Area: %d %d %d %d", c.ulx, c.uly, c.lrx, c.lry);
        ImGui::Text("Draw Depth Area: %d %d %d %d", d.ulx, d.uly, d.lrx, d.lry);
        ImGui::NewLine();
        for (std::uint32_t j = 0; j < projections; ++j) {
            Projection& projection = pair.projections[j];
            ImGui::PushID(static_cast<int>(j));
            if (debugger.focusPending) ImGui::SetNextItemOpen(i == debugger.selected.pair && j == debugger.selected.projection);
            const std::string label = std::string(projectionTypeName(projection.type)) + " #" + std::to_string(j);
            const bool open = ImGui::CollapsingHeader(label.c_str());
            const bool hovered = pairHovered || ImGui::IsItemHovered();
            if (!open) {
                if (hovered) tintProjection(projection);
                ImGui::PopID();
                continue;
            }
            ImGui::Indent();
            const QuarterPixelRect& s = projection.drawRect;
            ImGui::Text("Scissor: %d %d %d %d", s.ulx, s.uly, s.lrx, s.lry);
            ImGui::NewLine();
            for (std::uint32_t k = 0; k < projection.drawCallCount && k < projection.drawCalls.size(); ++k) {
                DrawCall& call = projection.drawCalls[k];
                ImGui::PushID(static_cast<int>(k));
                const bool selected =
                    i == debugger.selected.pair && j == debugger.selected.projection && k == debugger.selected.call;
                if (debugger.focusPending) ImGui::SetNextItemOpen(selected);
                const std::string callLabel = "Call #" + std::to_string(k);
                const bool callOpen = ImGui::CollapsingHeader(callLabel.c_str());
                if (debugger.focusPending && selected) ImGui::SetScrollHereY(0.0f);
                if (hovered || ImGui::IsItemHovered()) call.highlightColor = highlightColors().hovered;
                if (callOpen) {
                    ImGui::Indent();
                    drawCallBody(w, call, key, created);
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

void GameEditor::drawCallBody(const Workload& w, const DrawCall& call, DrawCallKey& key, bool& created) {
    if (ImGui::Button("Create draw call mod")) {
        key = buildDrawCallKey(call, w.drawData.drawCallTiles);
        created = true;
    }
    noteControl("Create draw call mod");
    if (call.changesAtSubmit != 0) {
        ImGui::Text("Draw Attributes Changed");
        ImGui::Indent();
        for (std::uint32_t bit = 0; bit < 28; ++bit) {
            if ((call.changesAtSubmit >> bit) & 1u) ImGui::Text("%s", drawCallChangeName(bit));
        }
        ImGui::Unindent();
    }
    ImGui::NewLine();
    ImGui::Text("Triangle count: %u", call.triangleCount);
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
        static const char* const kCompare[] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
        static const char* const kCoverage[] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
        static const char* const kZModes[] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
        ImGui::Text("Alpha compare: %s", kCompare[bits(low, 0, 1)]);
        ImGui::Text("Coverage destination: %s", kCoverage[bits(low, 8, 9)]);
        ImGui::Text("Coverage multiply alpha: %d", static_cast<int>(bits(low, 12, 12)));
        ImGui::Text("Alpha coverage select: %d", static_cast<int>(bits(low, 13, 13)));
        ImGui::Text("Color on coverage: %d", static_cast<int>(bits(low, 7, 7)));
        ImGui::Text("Anti-aliasing enabled: %d", static_cast<int>(bits(low, 3, 3)));
        ImGui::Text("%s", bits(low, 2, 2) != 0 ? "Z source: G_ZS_PRIM" : "Z source: G_ZS_PIXEL");
        ImGui::Text("Z compare: %d", static_cast<int>(bits(low, 4, 4)));
        ImGui::Text("Z update: %d", static_cast<int>(bits(low, 5, 5)));
        ImGui::Text("Z mode: %s", kZModes[bits(low, 10, 11)]);
        ImGui::Text("Force blender: %d", static_cast<int>(bits(low, 14, 14)));
        const BlenderAnalysis b = analyzeBlender((std::uint64_t{call.otherMode[1]} << 32) | low);
        ImGui::Text("Blender cycles used: %d", static_cast<int>(b.cyclesUsed));
        ImGui::Text("Blender cycles computed: %d", static_cast<int>(b.cyclesComputed));
        ImGui::Text("Blender simple emulation: %d", b.simpleEmulation ? 1 : 0);
        if (!b.simpleEmulation) ImGui::Text("Blender approximation: %d", static_cast<int>(b.approximation));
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
        const std::pair<const char*, const char*> lines[] = {
            {"Cycle type:", kCycles[bits(high, 20, 21)]},      {"Texture filtering:", kFilters[bits(high, 12, 13)]},
            {"Texture detail:", kDetail[bits(high, 17, 18)]},  {"Texture LUT:", kLut[bits(high, 14, 15)]},
            {"Alpha Dither:", kAlphaDither[bits(high, 4, 5)]}, {"RGB Dither:", kRGBDither[bits(high, 6, 7)]},
        };
        for (const auto& [label, value] : lines) {
            ImGui::Text("%s", label);
            ImGui::SameLine();
            ImGui::Text("%s", value);
        }
        ImGui::Text("Combiner key: %s", bits(high, 8, 8) != 0 ? "G_CK_KEY" : "G_CK_NONE");
        ImGui::Text("Texture LOD: %s", bits(high, 16, 16) != 0 ? "G_TL_LOD" : "G_TL_TILE");
        ImGui::Text("Texture perspective: %s", bits(high, 19, 19) != 0 ? "G_TP_PERSP" : "G_TP_NONE");
        ImGui::TreePop();
    }
    ImGui::Text("Geometry mode: %u", call.geometryMode);
    const RDPParams& p = call.rdpParams;
    ImGui::Text("Prim color: %f %f %f %f", p.primColor[0], p.primColor[1], p.primColor[2], p.primColor[3]);
    ImGui::Text("Env color: %f %f %f %f", p.envColor[0], p.envColor[1], p.envColor[2], p.envColor[3]);
    ImGui::Text("Scissor Mode: %u", static_cast<unsigned>(call.scissorMode));
}

}  // namespace Opal
