/*
 * Collects coloured, sized vertices and texts during a frame and turns them into draw lists.
 * newFrame takes in the inputs and empties the previous frame's lists; begin, vertex and end fill
 * one list per layer and primitive kind, in an unsorted or a sorted set; endFrame emits the
 * unsorted lists, then the sorted ones merged by distance, then the texts. The draw lists point
 * straight into the vertex lists and the text buffer, so they hold only until something more is
 * recorded or newFrame runs.
 */
#include "opal/inspector/debug_draw_context.hpp"

#include <algorithm>
#include <cmath>

namespace Opal {
namespace {

// Arrays grow, when full, to their capacity plus half of it, and to at least 8 elements.
template <typename T>
void append(std::vector<T>& array, const T& value) {
    if (array.size() == array.capacity()) {
        // From empty, the requested capacities run 8, 12, 18, 27. value must not refer to an
        // element of array, because reserve frees the old storage before push_back reads it.
        array.reserve(std::max<std::size_t>(8, array.capacity() + array.capacity() / 2));
    }
    array.push_back(value);
}

struct SortEntry {
    float key;              // mean squared distance of the primitive's vertices from the view origin
    std::uint32_t primitive;  // index of the primitive in its list
};

// Shared by every context, made on first use.
std::array<std::vector<SortEntry>, kDebugPrimitiveKinds>& sortScratch() {
    // The entries carry no state between sorts, only their storage; since contexts share them, two
    // contexts must not sort at the same time.
    static std::array<std::vector<SortEntry>, kDebugPrimitiveKinds> scratch;
    return scratch;
}

DebugDrawContext gDebugDrawContext;

}  // namespace

DebugDrawContext& debugDrawContext() { return gDebugDrawContext; }

// Layer 0 stays at the bottom of the stack, so there is a current layer from the start.
DebugDrawContext::DebugDrawContext() { pushLayer(0); }

void DebugDrawContext::pushLayer(std::uint32_t layerId) {
    const auto known = std::find(layerIds.begin(), layerIds.end(), layerId);
    if (known != layerIds.end()) {
        currentLayer = static_cast<std::uint32_t>(known - layerIds.begin());
    } else {
        currentLayer = static_cast<std::uint32_t>(layerIds.size());
        append(layerIds, layerId);
        // Both sets gain one list per kind, which keeps slot kDebugPrimitiveKinds * layer + kind
        // valid for every index in layerIds. Layers stay from frame to frame, and a known id
        // reuses its lists.
        for (auto& set : vertexLists) {
            for (std::uint32_t kind = 0; kind < kDebugPrimitiveKinds; ++kind) set.emplace_back();
        }
        layers.emplace_back();
    }
    append(layerIdStack, layerId);
}

void DebugDrawContext::popLayer() {
    // The bottom entry cannot be popped, so back() below has an id to return to.
    if (layerIdStack.size() <= 1) return;
    layerIdStack.pop_back();
    const auto known = std::find(layerIds.begin(), layerIds.end(), layerIdStack.back());
    currentLayer = static_cast<std::uint32_t>(known - layerIds.begin());
}

void DebugDrawContext::clearInteraction() {
    hot = 0;
    active = 0;
    depth = FLT_MAX;
}

// The inputs must be filled in before this call, which normalises the view direction in place and
// copies keys and cull planes. The layer, transform, size and colour stacks are not reset, so
// whatever is still pushed carries over.
void DebugDrawContext::newFrame() {
    recording = 0;
    recordingKind = DebugPrimitive::None;
    for (auto& set : vertexLists) {
        for (auto& list : set) list.clear();
    }
    frameDrawLists.clear();
    for (Layer& layer : layers) layer.texts.clear();
    textBuffer.clear();
    frameTextLists.clear();
    sorted = false;
    ended = false;

    // A zero direction (the default) has no normal form and stays zero.
    auto& d = inputs.viewDirection;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (length > 0.0f) {
        for (float& c : d) c /= length;
    }

    // The old state is saved before the new one is read, so a key held over several frames counts
    // as pressed only in the first.
    keysBefore = keysNow;
    keysNow = inputs.keys;

    cullPlaneCount = 0;
    for (std::size_t i = inputs.orthographic ? 1 : 0; i < inputs.cullPlanes.size(); ++i) {
        // Drops planes whose fourth component is infinite or NaN (the comparison is false for
        // both) and packs the rest at the front.
        if (std::fabs(inputs.cullPlanes[i][3]) < std::numeric_limits<float>::infinity()) {
            cullPlanes[cullPlaneCount++] = inputs.cullPlanes[i];
        }
    }

    auto pressed = [this](std::size_t key) { return keysNow[key] && !keysBefore[key]; };
    // Of the three mode keys one takes effect per frame, 4 before 2 before 3; key 1 is tested
    // separately and can act in the same frame.
    if (pressed(4)) {
        mode = 0;
        clearInteraction();
    } else if (pressed(2)) {
        mode = 1;
        clearInteraction();
    } else if (pressed(3)) {
        mode = 2;
        clearInteraction();
    }
    if (pressed(1)) {
        local = !local;
        clearInteraction();
    }
}

std::vector<DebugDrawVertex>& DebugDrawContext::recordingList() {
    return vertexLists[recordingSet][kDebugPrimitiveKinds * currentLayer + static_cast<std::uint32_t>(recordingKind)];
}

void DebugDrawContext::begin(DebugPrimitive kind) {
    // A primitive left open is closed first, so begin(None) amounts to end().
    if (recording != 0) end();
    if (kind == DebugPrimitive::None) return;
    recording = 1;
    recordingKind = kind;
    recordingSet = sortingStack.back() ? 1 : 0;
    // This offset belongs to the list of the layer current now, so the layer must stay the same
    // until end().
    recordingStart = recordingList().size();
}

void DebugDrawContext::vertex(float x, float y, float z) {
    if (recording == 0) return;
    const Matrix& m = transformStack.back();
    DebugDrawVertex v;
    // Column-major, with the translation in elements 12 to 14 and no divide by w. The stacks are
    // read per vertex, so transform, size and colour may change inside a primitive.
    v.x = m[0] * x + m[4] * y + m[8] * z + m[12];
    v.y = m[1] * x + m[5] * y + m[9] * z + m[13];
    v.z = m[2] * x + m[6] * y + m[10] * z + m[14];
    v.size = sizeStack.back();
    const std::uint32_t color = colorStack.back();
    // Alpha is the low byte: 0xFF at a factor of 0.5 gives 127.5, rounded to 128. Without the
    // clamp, a factor above 1 could spill into the colour bytes.
    const float alpha = std::clamp(static_cast<float>(color & 0xFFu) * alphaStack.back(), 0.0f, 255.0f);
    v.color = (color & 0xFFFFFF00u) | static_cast<std::uint32_t>(std::lround(alpha));
    append(recordingList(), v);
}

void DebugDrawContext::end() {
    if (recording == 0) return;
    std::vector<DebugDrawVertex>& list = recordingList();
    const std::size_t per = debugPrimitiveVertexCount(recordingKind);
    // Cuts off an incomplete last primitive: at three vertices each, seven recorded vertices leave
    // six. sortPrimitives relies on lists of whole primitives.
    list.resize(recordingStart + (list.size() - recordingStart) / per * per);
    recording = 0;
    recordingKind = DebugPrimitive::None;
}

// The position is stored as given, without the transform, and the colour without the alpha stack.
// The text is kept as an offset because textBuffer may move while it grows; length leaves out the
// terminating zero.
void DebugDrawContext::text(float x, float y, float z, std::string_view content) {
    DebugDrawText t;
    t.x = x;
    t.y = y;
    t.z = z;
    t.size = sizeStack.back();
    t.color = colorStack.back();
    t.offset = static_cast<std::uint32_t>(textBuffer.size());
    t.length = static_cast<std::uint32_t>(content.size());
    for (char c : content) append(textBuffer, c);
    append(textBuffer, '\0');
    append(layers[currentLayer].texts, t);
}

void DebugDrawContext::endFrame() {
    ended = true;
    const auto& unsortedSet = vertexLists[0];
    for (std::size_t i = 0; i < unsortedSet.size(); ++i) {
        const auto& list = unsortedSet[i];
        if (list.empty()) continue;
        // The slot number gives back layer and kind: with three kinds, slot 7 is layer index 2,
        // kind 1.
        append(frameDrawLists, DebugDrawList{layerIds[i / kDebugPrimitiveKinds],
                                             static_cast<DebugPrimitive>(i % kDebugPrimitiveKinds), list.data(),
                                             static_cast<std::uint32_t>(list.size())});
    }
    if (!sorted) sortPrimitives();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto& texts = layers[i].texts;
        if (texts.empty()) continue;
        append(frameTextLists, DebugTextDrawList{layerIds[i], texts.data(), static_cast<std::uint32_t>(texts.size()),
                                                 textBuffer.data()});
    }
}

void DebugDrawContext::sortPrimitives() {
    auto& scratch = sortScratch();
    const auto& origin = inputs.viewOrigin;
    auto& sortedSet = vertexLists[1];
    for (std::uint32_t layer = 0; layer < layers.size(); ++layer) {
        for (std::uint32_t kind = 0; kind < kDebugPrimitiveKinds; ++kind) {
            std::vector<SortEntry>& entries = scratch[kind];
            // Cleared even when the list is empty, or the merge below would take the previous
            // layer's entries.
            entries.clear();
            std::vector<DebugDrawVertex>& list = sortedSet[kDebugPrimitiveKinds * layer + kind];
            if (list.empty()) continue;
            const std::uint32_t per = debugPrimitiveVertexCount(static_cast<DebugPrimitive>(kind));
            const auto count = static_cast<std::uint32_t>(list.size() / per);
            for (std::uint32_t p = 0; p < count; ++p) {
                float sum = 0.0f;
                for (std::uint32_t v = 0; v < per; ++v) {
                    const DebugDrawVertex& vertex = list[p * per + v];
                    const float dx = vertex.x - origin[0], dy = vertex.y - origin[1], dz = vertex.z - origin[2];
                    sum += dx * dx + dy * dy + dz * dz;
                }
                // The mean makes kinds comparable: a triangle with squared distances 4, 9 and 11
                // gets 8 and sorts behind a point at 10, though its sum is 24.
                append(entries, SortEntry{sum / static_cast<float>(per), p});
            }
            std::sort(entries.begin(), entries.end(), [](const SortEntry& a, const SortEntry& b) { return a.key > b.key; });
            std::vector<DebugDrawVertex> ordered;
            // Reserving the old capacity keeps it through the swap, so later frames need not grow
            // the list again. The swap also moves the vertices, so pointers to them are taken only
            // afterwards.
            ordered.reserve(list.capacity());
            for (const SortEntry& e : entries) {
                ordered.insert(ordered.end(), list.begin() + e.primitive * per, list.begin() + (e.primitive + 1) * per);
            }
            list.swap(ordered);
        }

        // Farthest first across the three kinds; ties stay with the kind taken last.
        std::array<std::size_t, kDebugPrimitiveKinds> next{};
        std::uint32_t lastKind = 0;
        bool first = true;
        // Merges the sorted kinds: points with keys 9 and 4 and a line with key 6 give three draw
        // lists, point, line, point.
        for (;;) {
            int taken = -1;
            for (std::uint32_t step = 0; step < kDebugPrimitiveKinds; ++step) {
                const std::uint32_t kind = (lastKind + step) % kDebugPrimitiveKinds;
                if (next[kind] >= scratch[kind].size()) continue;
                if (taken < 0 || scratch[kind][next[kind]].key > scratch[static_cast<std::uint32_t>(taken)][next[taken]].key) {
                    taken = static_cast<int>(kind);
                }
            }
            if (taken < 0) break;
            const auto kind = static_cast<std::uint32_t>(taken);
            const std::uint32_t per = debugPrimitiveVertexCount(static_cast<DebugPrimitive>(kind));
            const DebugDrawVertex* start = sortedSet[kDebugPrimitiveKinds * layer + kind].data() + next[kind] * per;
            DebugDrawList* last = frameDrawLists.empty() ? nullptr : &frameDrawLists.back();
            // A run of one kind is contiguous and extends the last list. The layer's first
            // primitive must start a new one, since the last list may be an unsorted one of the
            // same layer and kind, whose vertices lie in another array.
            if (!first && last != nullptr && last->layerId == layerIds[layer] &&
                last->kind == static_cast<DebugPrimitive>(kind)) {
                last->vertexCount += per;
            } else {
                append(frameDrawLists, DebugDrawList{layerIds[layer], static_cast<DebugPrimitive>(kind), start, per});
            }
            first = false;
            lastKind = kind;
            ++next[kind];
        }
    }
    sorted = true;
}

}  // namespace Opal
