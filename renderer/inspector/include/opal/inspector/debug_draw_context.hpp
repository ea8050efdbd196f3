#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

// The immediate-mode collector of 3D debug primitives (triangles, lines, points and texts) in
// layers, reset every frame, optionally sorted back to front, handed out as draw lists.
//
// Threads: one context exists for the process (debugDrawContext(), built during static
// initialisation, destroyed at exit). It is used only on the thread that builds interface frames
// (the Gfx Thread), under the inspector host's frame mutex. The scratch arrays of the sort are
// shared by every context and unguarded: no two contexts are sorted at once.
namespace Opal {

struct DebugDrawVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f, size = 1.0f;
    std::uint32_t color = 0xFFFFFFFFu;  // packed RGBA
};

enum class DebugPrimitive : std::uint32_t { Triangles = 0, Lines = 1, Points = 2, None = 3 };
constexpr std::uint32_t kDebugPrimitiveKinds = 3;
// The vertices of one primitive of each kind.
constexpr std::uint32_t debugPrimitiveVertexCount(DebugPrimitive kind) {
    return kind == DebugPrimitive::Triangles ? 3 : kind == DebugPrimitive::Lines ? 2 : 1;
}

// One run of primitives ready to draw; the vertices stay valid until the next newFrame.
struct DebugDrawList {
    std::uint32_t layerId = 0;
    DebugPrimitive kind = DebugPrimitive::Triangles;
    const DebugDrawVertex* vertices = nullptr;
    std::uint32_t vertexCount = 0;
};

struct DebugDrawText {
    float x = 0.0f, y = 0.0f, z = 0.0f, size = 1.0f;
    std::uint32_t color = 0xFFFFFFFFu;
    std::uint32_t offset = 0, length = 0;  // into the context's text buffer
};

struct DebugTextDrawList {
    std::uint32_t layerId = 0;
    const DebugDrawText* texts = nullptr;
    std::uint32_t textCount = 0;
    const char* buffer = nullptr;
};

// What an application sets (nothing in this program does).
struct DebugDrawInputs {
    static constexpr std::uint32_t kKeyCount = 5;
    std::array<bool, kKeyCount> keys{};
    // A plane is active when its fourth component is finite; all +infinity by default.
    std::array<std::array<float, 4>, 6> cullPlanes;
    std::array<float, 3> viewOrigin{};
    std::array<float, 3> viewDirection{};
    bool orthographic = false;

    DebugDrawInputs() {
        for (auto& plane : cullPlanes) plane.fill(std::numeric_limits<float>::infinity());
    }
};

class DebugDrawContext {
public:
    using Matrix = std::array<float, 16>;  // column-major, column 3 the translation

    DebugDrawContext();
    ~DebugDrawContext() = default;
    DebugDrawContext(const DebugDrawContext&) = delete;
    DebugDrawContext& operator=(const DebugDrawContext&) = delete;

    // The frame cycle: newFrame empties every list and derives this frame's key states, cull
    // planes and interaction mode from the inputs; endFrame builds the draw lists.
    void newFrame();
    void endFrame();

    // Recording, under the state stacks. A primitive's vertices are transformed, sized and
    // coloured as the stacks stand when each is emitted; end drops an unfinished primitive's
    // trailing vertices.
    void begin(DebugPrimitive kind);
    void vertex(float x, float y, float z);
    void end();
    void text(float x, float y, float z, std::string_view text);

    // Adds the layer if it is new and makes it current; popLayer returns to the one before.
    void pushLayer(std::uint32_t layerId);
    void popLayer();
    void pushColor(std::uint32_t rgba) { colorStack.push_back(rgba); }
    void popColor() { popKeepingFirst(colorStack); }
    void pushAlpha(float alpha) { alphaStack.push_back(alpha); }
    void popAlpha() { popKeepingFirst(alphaStack); }
    void pushSize(float size) { sizeStack.push_back(size); }
    void popSize() { popKeepingFirst(sizeStack); }
    void pushSorting(bool enabled) { sortingStack.push_back(enabled); }
    void popSorting() { popKeepingFirst(sortingStack); }
    void pushTransform(const Matrix& m) { transformStack.push_back(m); }
    void popTransform() { popKeepingFirst(transformStack); }
    void pushId(std::uint32_t id) { idStack.push_back(id); }
    void popId() { popKeepingFirst(idStack); }

    DebugDrawInputs inputs;
    // Interaction settings that the frame cycle does not read.
    float handleSizePixels = 64.0f;
    float hoverTolerancePixels = 5.0f;

    // Results of the frame.
    const std::vector<DebugDrawList>& drawLists() const { return frameDrawLists; }
    const std::vector<DebugTextDrawList>& textDrawLists() const { return frameTextLists; }
    bool frameEnded() const { return ended; }
    bool primitivesSorted() const { return sorted; }

    // Interaction state derived from the keys.
    bool localFlag() const { return local; }
    std::uint32_t interactionMode() const { return mode; }
    std::uint32_t hotId() const { return hot; }
    std::uint32_t activeId() const { return active; }
    float interactionDepth() const { return depth; }
    std::uint32_t activeCullPlaneCount() const { return cullPlaneCount; }
    const std::array<float, 3>& viewDirection() const { return inputs.viewDirection; }
    std::uint32_t currentLayerId() const { return layerIds[currentLayer]; }

private:
    struct Layer {
        std::vector<DebugDrawText> texts;
    };
    template <typename T>
    static void popKeepingFirst(std::vector<T>& stack) {
        if (stack.size() > 1) stack.pop_back();
    }
    void clearInteraction();
    void sortPrimitives();
    std::vector<DebugDrawVertex>& recordingList();

    // Interaction state.
    bool local = false;
    std::uint32_t mode = 0;
    std::uint32_t hot = 0, active = 0;
    float depth = FLT_MAX;

    // State stacks, each with its first entry.
    std::vector<std::uint32_t> colorStack{0xFFFFFFFFu};
    std::vector<float> alphaStack{1.0f};
    std::vector<float> sizeStack{1.0f};
    std::vector<bool> sortingStack{false};
    std::vector<Matrix> transformStack{Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    std::vector<std::uint32_t> idStack{0x811c9dc5u};
    std::vector<std::uint32_t> layerIdStack;

    // Layers: the known ids, the current index, three vertex lists per layer in each of the two
    // sets (unsorted, sorted; list 3 x layer + kind) and one text list per layer.
    std::vector<std::uint32_t> layerIds;
    std::uint32_t currentLayer = 0;
    std::array<std::vector<std::vector<DebugDrawVertex>>, 2> vertexLists;
    std::vector<Layer> layers;
    std::vector<char> textBuffer;

    std::vector<DebugDrawList> frameDrawLists;
    std::vector<DebugTextDrawList> frameTextLists;
    bool sorted = false;
    bool ended = false;

    // The primitive being recorded.
    std::uint32_t recording = 0;
    DebugPrimitive recordingKind = DebugPrimitive::None;
    std::uint32_t recordingSet = 0;
    std::size_t recordingStart = 0;

    std::array<bool, DebugDrawInputs::kKeyCount> keysNow{}, keysBefore{};
    std::array<std::array<float, 4>, 6> cullPlanes{};
    std::uint32_t cullPlaneCount = 0;
};

// The process's one context.
DebugDrawContext& debugDrawContext();

}  // namespace Opal
