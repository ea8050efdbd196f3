/*
 * Turns a workload into one ordered JSON document by walking it from the top: framebuffer pairs,
 * their projections, the draw calls of each, then the shared draw data and the warnings. Each
 * helper returns the value for one kind of record, and its caller places it under a key or appends
 * it to an array. The JSON type keeps keys in the order of insertion, so the order of the
 * assignments is the order of the output, and moving one changes the text. Related numbers are
 * packed into arrays without names, where position alone tells them apart.
 */
#include "workload_json.hpp"

namespace test {

namespace {

using Json = nlohmann::ordered_json;

// The corners are written as stored, in the units of the record, without conversion to whole
// pixels.
Json rect(const Opal::QuarterPixelRect& r) { return Json::array({r.ulx, r.uly, r.lrx, r.lry}); }

// Four rows of four entries, in the order in which the matrix stores them; nothing is transposed.
Json matrix(const Opal::float4x4& m) {
    Json rows = Json::array();
    for (const auto& row : m) rows.push_back(Json::array({row[0], row[1], row[2], row[3]}));
    return rows;
}

// Members that belong together share one array, such as texture for on, tile and levels, so a
// reader of the JSON must know the order given here. Index and count pairs such as tiles and loads
// are written as they are, without looking up the entries they refer to.
Json drawCall(const Opal::DrawCall& d) {
    Json j;
    j["triangleCount"] = d.triangleCount;
    j["rect"] = rect(d.rect);
    j["rectDsdx"] = d.rectDsdx;
    j["rectDtdy"] = d.rectDtdy;
    j["rectOrigins"] = Json::array({d.rectLeftOrigin, d.rectRightOrigin});
    j["rectMode"] = d.rectMode;
    j["scissorRect"] = rect(d.scissorRect);
    j["scissorOrigins"] = Json::array({d.scissorLeftOrigin, d.scissorRightOrigin});
    j["scissorMode"] = d.scissorMode;
    j["colorCombiner"] = Json::array({d.colorCombiner[0], d.colorCombiner[1]});
    j["otherMode"] = Json::array({d.otherMode[0], d.otherMode[1]});
    j["fillColor"] = d.fillColor;
    j["texture"] = Json::array({d.textureOn, d.textureTile, d.textureLevels});
    j["tiles"] = Json::array({d.tileIndex, d.tileCount});
    j["loads"] = Json::array({d.loadIndex, d.loadCount});
    j["geometryMode"] = d.geometryMode;
    j["objRenderMode"] = d.objRenderMode;
    j["NoN"] = d.NoN;
    j["extendedFlags"] = d.extendedFlags;
    j["worldMatrices"] = Json::array({d.minWorldMatrix, d.maxWorldMatrix});
    j["rawVertexStart"] = d.rawVertexStart;
    j["faceIndicesStart"] = d.faceIndicesStart;
    const Opal::RenderParams& r = d.renderParams;
    j["renderParams"] = Json::array({r.omL, r.omH, r.ccL, r.ccH, r.flags});
    return j;
}

Json projection(const Opal::Projection& p) {
    Json j;
    j["type"] = p.type;
    j["transformsIndex"] = p.transformsIndex;
    j["drawRect"] = rect(p.drawRect);
    j["flags"] = p.flags;
    Json calls = Json::array();
    // The loop stops at the smaller of the count and the vector's size. Entries beyond the count
    // are left out, and a count larger than the vector reads nothing past its end.
    for (std::uint32_t i = 0; i < p.drawCallCount && i < p.drawCalls.size(); ++i) calls.push_back(drawCall(p.drawCalls[i]));
    j["drawCalls"] = calls;
    return j;
}

// The colour image comes out as address, format, size and width in one array. Projections are
// nested inside their pair, so a draw call's place in the document shows which pair and projection
// it belongs to.
Json pair(const Opal::FramebufferPair& p) {
    Json j;
    j["color"] = Json::array({p.colorAddress, p.colorFmt, p.colorSiz, p.colorWidth});
    j["depthAddress"] = p.depthAddress;
    j["flags"] = p.flags;
    j["fillOnly"] = p.fillOnly;
    j["depthRead"] = p.depthRead;
    j["depthWrite"] = p.depthWrite;
    j["drawColorRect"] = rect(p.drawColorRect);
    j["drawDepthRect"] = rect(p.drawDepthRect);
    j["scissorRect"] = rect(p.scissorRect);
    j["flushReason"] = p.flushReason;
    Json projections = Json::array();
    // Same double bound as for the draw calls: with a count of 2 and a vector of 5, two
    // projections are written.
    for (std::uint32_t i = 0; i < p.projectionCount && i < p.projections.size(); ++i) {
        projections.push_back(projection(p.projections[i]));
    }
    j["projections"] = projections;
    return j;
}

// Works for element types that the JSON library converts by itself. Matrices, materials and other
// records need their own helpers. An empty vector gives [] and not null, because j starts as an
// array.
template <typename T>
Json list(const std::vector<T>& values) {
    Json j = Json::array();
    for (const T& v : values) j.push_back(v);
    return j;
}

Json matrices(const std::vector<Opal::float4x4>& values) {
    Json j = Json::array();
    for (const auto& m : values) j.push_back(matrix(m));
    return j;
}

// The members of a draw call's material that differ from the record's defaults.
Json material(const Opal::MaterialAttributes& m) {
    // A default-constructed record is the yardstick, so a changed default in MaterialAttributes
    // also changes which members appear in the output.
    const Opal::MaterialAttributes plain;
    // Starting from an explicit object makes a material with nothing but defaults come out as {};
    // a plain Json that receives no member would stay null.
    Json j = Json::object();
    if (m.depthOrderBias != plain.depthOrderBias) j["depthOrderBias"] = m.depthOrderBias;
    if (m.depthDecalBias != plain.depthDecalBias) j["depthDecalBias"] = m.depthDecalBias;
    if (m.selfLight != plain.selfLight) j["selfLight"] = Json::array({m.selfLight[0], m.selfLight[1], m.selfLight[2]});
    if (m.lightGroupMaskBits != plain.lightGroupMaskBits) j["lightGroupMaskBits"] = m.lightGroupMaskBits;
    if (m.enabledAttributes != plain.enabledAttributes) j["enabledAttributes"] = m.enabledAttributes;
    return j;
}

Json drawData(const Opal::WorkloadDrawData& d) {
    Json j;
    Json materials = Json::array();
    // Materials that are all defaults are still appended, as {}, so the position in this array
    // remains the material's index.
    for (const Opal::MaterialAttributes& m : d.materials) materials.push_back(material(m));
    j["materials"] = materials;
    j["rawPositions"] = list(d.rawPositions);
    j["rawTexcoords"] = list(d.rawTexcoords);
    j["rawColors"] = list(d.rawColors);
    j["viewProjTransforms"] = matrices(d.viewProjTransforms);
    j["worldTransforms"] = matrices(d.worldTransforms);
    j["worldPhysicalAddresses"] = list(d.worldPhysicalAddresses);
    j["viewportClipRatios"] = list(d.viewportClipRatios);
    j["viewportOrigins"] = list(d.viewportOrigins);
    Json viewports = Json::array();
    for (const Opal::RSPViewport& v : d.rspViewports) {
        // Three scale values followed by three translate values, flattened into one array of six.
        viewports.push_back(Json::array({v.scale[0], v.scale[1], v.scale[2], v.translate[0], v.translate[1], v.translate[2]}));
    }
    j["rspViewports"] = viewports;
    Json groups = Json::array();
    for (const Opal::MatrixGroup& g : d.matrixGroups) {
        // Fourteen numbers in a fixed order, beginning with the group's id and mode; a new member
        // is best added at the end, so that the positions of the others hold.
        groups.push_back(Json::array({g.id, g.mode, g.pos, g.rot, g.scale, g.skew, g.persp, g.vert, g.tc, g.tile,
                                      g.lookAt, g.order, g.aspect, g.edit}));
    }
    j["matrixGroups"] = groups;
    Json loads = Json::array();
    // Just the type of a load is written, as its number; a difference in another member of a load
    // does not show in the JSON.
    for (const Opal::LoadOperation& l : d.loadOperations) loads.push_back(static_cast<std::uint32_t>(l.type));
    j["loadOperationTypes"] = loads;
    return j;
}

}  // namespace

nlohmann::ordered_json workloadToJson(const Opal::Workload& workload) {
    Json j;
    j["refreshRate"] = workload.refreshRate;
    j["ditherNoiseStrength"] = workload.ditherNoiseStrength;
    // The values are copied into a vector of 32-bit numbers first, because list accepts nothing
    // but vectors.
    j["extendedPoint"] = list(std::vector<std::uint32_t>(workload.extendedPoint.begin(), workload.extendedPoint.end()));
    Json pairs = Json::array();
    for (std::uint32_t i = 0; i < workload.framebufferPairCount && i < workload.framebufferPairs.size(); ++i) {
        pairs.push_back(pair(workload.framebufferPairs[i]));
    }
    j["framebufferPairs"] = pairs;
    j["drawData"] = drawData(workload.drawData);
    Json warnings = Json::array();
    for (const Opal::WorkloadWarning& w : workload.warnings) {
        // A braced list whose elements are pairs starting with a string becomes an object, so each
        // warning has the keys kind, message and indices, in this order.
        warnings.push_back({{"kind", w.kind}, {"message", w.message}, {"indices", list(std::vector<std::uint32_t>(w.indices.begin(), w.indices.end()))}});
    }
    j["warnings"] = warnings;
    return j;
}

}  // namespace test
