#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <tuple>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "group_pairing.hpp"
#include "platform/thread_scratch.hpp"

// The indexed pairing (group_pairing.hpp). Both call lists are sorted by key, so that each key's
// current and previous draw calls form one class. Within a class, the draw calls reach world
// transforms, tiles and look-ats; items of equal class, span (or tile count) and offset, and for
// world transforms of equal group id, form one source whose every current item pairs with every
// previous one. World candidates are scored per current transform over the source's previous
// transforms, whose per-transform terms are computed once; the greedy choice takes the smallest
// (score, current, previous) first, as a stable sort of every pair would. Tiles and look-ats are
// taken per current item in ascending order, each from the first free previous item of its
// sources, found through cursors that step over taken items.
//
// Only each current transform's best candidate is needed unless another transform takes it first.
// A source's previous transforms are sorted along the axis where their translations spread most,
// and the search for a best goes outward from the current transform's place on that axis, four
// candidates at a time, until the distance on the axis alone rules out a better score: the
// computed score is at least sqrt(d x d) + kOrientationFloor for the axis difference d, when both
// translations are far from the float range's ends and every 3x3 row has a length that normalises
// within a few units in the last place (the orientation term is then above kOrientationFloor, the
// screen term is never negative). Transforms without these bounds are always scored.
namespace Opal {
namespace {

constexpr float kLargest = std::numeric_limits<float>::max();

// ---- Similarity terms of one world transform, as transformDistances computes them.

enum Feature : std::size_t {
    kTranslation = 0,  // x, y, z: the transform's own (current) or predicted (previous) translation
    kRows = 3,         // nine: each 3x3 row divided by its length
    kScreen = 12,      // x, y, z: the translation row through the group's view-projection
    kDeterminant = 15,
    kFeatureCount = 16,
};

void fillFeatures(float* f, std::size_t stride, const float4x4& m, const float4& translation,
                  const float4x4& viewProj) {
    for (std::size_t c = 0; c < 3; ++c) f[(kTranslation + c) * stride] = translation[c];
    for (std::size_t row = 0; row < 3; ++row) {
        const float length = std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
        for (std::size_t c = 0; c < 3; ++c) f[(kRows + 3 * row + c) * stride] = m[row][c] / length;
    }
    const float4 screen = projectPoint(m[3], viewProj);
    for (std::size_t c = 0; c < 3; ++c) f[(kScreen + c) * stride] = screen[c];
    f[kDeterminant * stride] = determinant3(m);
}

// The score of current features a against previous features b (planes `stride` apart); NaN when
// the pair is no candidate. Every operation in transformDistances' and the score sum's order.
float scoreOne(const float* a, const float* b, std::size_t stride) {
    const auto p = [&](std::size_t k) { return b[k * stride]; };
    if (a[kDeterminant] * p(kDeterminant) < 0.0f) return std::numeric_limits<float>::quiet_NaN();
    const auto distance = [&](std::size_t k) {
        const float x = a[k] - p(k), y = a[k + 1] - p(k + 1), z = a[k + 2] - p(k + 2);
        return std::sqrt(x * x + y * y + z * z);
    };
    const float translation = distance(kTranslation);
    float orientation = 0.0f;
    for (std::size_t row = 0; row < 3; ++row) {
        float dot = 0.0f;
        for (std::size_t c = 0; c < 3; ++c) dot += a[kRows + 3 * row + c] * p(kRows + 3 * row + c);
        orientation += 1.0f - dot;
    }
    const float screen = distance(kScreen);
    float score = 0.0f;
    for (float v : {translation, orientation, screen}) {
        if (v < kLargest) score += v;
    }
    return score;
}

// The best candidate so far: the smallest score, then the smallest previous transform index.
struct Best {
    float score = std::numeric_limits<float>::infinity();
    std::int32_t b = std::numeric_limits<std::int32_t>::max();  // none yet
    bool found() const { return b != std::numeric_limits<std::int32_t>::max(); }
    void offer(float candidateScore, std::int32_t candidate) {  // a NaN score is no candidate
        if (candidateScore < score || (candidateScore == score && candidate < b)) {
            score = candidateScore;
            b = candidate;
        }
    }
};

// Scores previous candidates [first, first + n) of the planes (whose transform indices are
// indices[first..]) against a, into best and, when out is not null, into out.
void scoreRange(const float* a, const float* planes, std::size_t stride, const std::int32_t* indices,
                std::size_t first, std::size_t n, Best& best, float* out) {
    std::size_t j = 0;
#if defined(__SSE2__)
    // Four candidates at a time, lane for lane the scalar arithmetic. The additions of 0 that open
    // its sums are left out and a term left out of the sum is added as +0: neither changes a result
    // (no term is -0, and the sign of a zero dot product is lost in 1 - dot). Each lane keeps its own
    // best; the lanes are merged at the end.
    if (n >= 4) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 one = _mm_set1_ps(1.0f);
        const __m128 largest = _mm_set1_ps(kLargest);
        const __m128 nan = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
        __m128 af[kFeatureCount];
        for (std::size_t k = 0; k < kFeatureCount; ++k) af[k] = _mm_set1_ps(a[k]);
        __m128 laneScore = _mm_set1_ps(best.score);
        __m128i laneB = _mm_set1_epi32(best.b);
        for (; j + 4 <= n; j += 4) {
            const float* p = planes + first + j;
            const auto at = [&](std::size_t k) { return _mm_loadu_ps(p + k * stride); };
            const auto distance = [&](std::size_t k) {
                const __m128 x = _mm_sub_ps(af[k], at(k));
                const __m128 y = _mm_sub_ps(af[k + 1], at(k + 1));
                const __m128 z = _mm_sub_ps(af[k + 2], at(k + 2));
                return _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
            };
            const auto oneMinusDot = [&](std::size_t row) {
                const std::size_t k = kRows + 3 * row;
                const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(af[k], at(k)), _mm_mul_ps(af[k + 1], at(k + 1))),
                                              _mm_mul_ps(af[k + 2], at(k + 2)));
                return _mm_sub_ps(one, dot);
            };
            const auto kept = [&](__m128 v) { return _mm_and_ps(_mm_cmplt_ps(v, largest), v); };
            const __m128 mirrored = _mm_cmplt_ps(_mm_mul_ps(af[kDeterminant], at(kDeterminant)), zero);
            const __m128 translation = distance(kTranslation);
            const __m128 orientation = _mm_add_ps(_mm_add_ps(oneMinusDot(0), oneMinusDot(1)), oneMinusDot(2));
            const __m128 screen = distance(kScreen);
            __m128 score = _mm_add_ps(_mm_add_ps(kept(translation), kept(orientation)), kept(screen));
            score = _mm_or_ps(_mm_and_ps(mirrored, nan), _mm_andnot_ps(mirrored, score));
            if (out != nullptr) _mm_storeu_ps(out + j, score);
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + first + j));
            const __m128i take = _mm_or_si128(
                _mm_castps_si128(_mm_cmplt_ps(score, laneScore)),
                _mm_and_si128(_mm_castps_si128(_mm_cmpeq_ps(score, laneScore)), _mm_cmplt_epi32(b, laneB)));
            laneScore = _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(take), score), _mm_andnot_ps(_mm_castsi128_ps(take), laneScore));
            laneB = _mm_or_si128(_mm_and_si128(take, b), _mm_andnot_si128(take, laneB));
        }
        float scores[4];
        std::int32_t bs[4];
        _mm_storeu_ps(scores, laneScore);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bs), laneB);
        for (int k = 0; k < 4; ++k) best.offer(scores[k], bs[k]);
    }
#endif
    for (; j < n; ++j) {
        const float score = scoreOne(a, planes + first + j, stride);
        if (out != nullptr) out[j] = score;
        best.offer(score, indices[first + j]);
    }
}

// The lowest score a pair can have whose translations differ by d on one axis, when both are
// bounded (see the top of this file).
constexpr float kOrientationFloor = -0.0001f;
constexpr float kTranslationBound = 1e18f;
constexpr float kRowLengthLow = 1e-18f, kRowLengthHigh = 1e18f;
float scoreFloor(float d) { return std::sqrt(d * d) + kOrientationFloor; }

// Whether a transform's features allow the floor: bounded translation, well-scaled rows.
bool boundedFeatures(const float4x4& m, const float4& translation) {
    for (int c = 0; c < 3; ++c) {
        if (!(std::fabs(translation[c]) < kTranslationBound)) return false;
    }
    for (int row = 0; row < 3; ++row) {
        const float length = std::sqrt(m[row][0] * m[row][0] + m[row][1] * m[row][1] + m[row][2] * m[row][2]);
        if (!(length > kRowLengthLow && length < kRowLengthHigh)) return false;
    }
    return true;
}

// ---- Classes and sources.

struct KeyClass {
    std::uint32_t currentBegin, currentEnd, previousBegin, previousEnd;
};

// One transform of a draw call's range: draw calls of one class and one span reach `transform`
// at `offset`; only items of equal class, span, offset and group id pair.
struct WorldItem {
    std::uint64_t place;  // class << 32 | span << 16 | offset
    std::uint32_t id;
    std::uint32_t transform;
    auto source() const { return std::tie(place, id); }
    auto order() const { return std::tie(place, id, transform); }
};

// A source's items: current [currentBegin, currentEnd), previous [previousBegin, previousEnd), the
// previous ones with the floor first, sorted along `axis`, up to boundedEnd.
struct WorldSource {
    std::uint32_t currentBegin, currentEnd, previousBegin, previousEnd;
    std::uint32_t boundedEnd = 0;
    std::uint32_t axis = 0;
};

// A current world transform in one of its sources.
struct WorldEntry {
    std::uint32_t transform;
    std::uint32_t source;
};

struct WorldChoice {
    float score;
    std::uint32_t a;
    std::uint32_t b;
    std::uint32_t run;  // the current transform's entries
};
// Heap order: the smallest (score, a, b) on top.
bool laterChoice(const WorldChoice& x, const WorldChoice& y) {
    return std::tie(x.score, x.a, x.b) > std::tie(y.score, y.a, y.b);
}

struct Candidate {
    float score;
    std::uint32_t b;
};
bool laterCandidate(const Candidate& x, const Candidate& y) { return std::tie(x.score, x.b) > std::tie(y.score, y.b); }

// One current transform's entries [begin, end); all its candidates are scored and put in a heap of
// their own (candidates[heapBegin, heapEnd)) only when its best was taken by another transform.
struct WorldRun {
    std::uint32_t begin, end;
    std::uint32_t heapBegin = 0, heapEnd = 0;
    bool heaped = false;
};

struct TileItem {
    std::uint64_t place;  // class << 32 | tile count
    std::uint64_t kind;   // offset << 2 | auto tile << 1 | hashed
    std::uint64_t hash;
    std::uint32_t tile;
    // Tile mode 2 on both sides asks for equal texture hashes; auto tiles may have one.
    bool autoTile() const { return (kind & 2) != 0; }
    bool hashed() const { return (kind & 1) != 0; }
    auto source() const { return std::make_tuple(place, kind >> 2); }
    auto slice() const { return std::tie(place, kind, hash); }
    auto order() const { return std::tie(place, kind, hash, tile); }
};

// A run of previous items sorted by index; `cursor` is past every taken item at its front.
struct Slice {
    std::uint32_t begin, end, cursor;
};

struct LookAtItem {
    std::uint32_t keyClass;
    std::uint32_t lookAt;
    auto order() const { return std::tie(keyClass, lookAt); }
};

// The per-thread scratch of the indexed pairing; cleared per group, capacity kept.
struct IndexScratch {
    std::vector<KeyClass> classes;
    std::vector<WorldItem> currentWorlds, previousWorlds;
    std::vector<WorldSource> worldSources;
    std::vector<float> itemFeatures;      // kFeatureCount per previous item, item after item
    std::vector<std::uint8_t> itemBounded;
    std::vector<std::uint32_t> permutation;
    std::vector<float> previousFeatures;  // kFeatureCount planes of previousWorlds.size(), in source order
    std::vector<std::int32_t> previousIndices;  // the transform of each plane position
    std::vector<WorldEntry> worldEntries;
    std::vector<WorldRun> worldRuns;
    std::vector<float> scores;
    std::vector<WorldChoice> choices;
    std::vector<Candidate> candidates;
    std::vector<TileItem> currentTiles, previousTiles;
    std::vector<TileItem> tileSliceKeys;
    std::vector<Slice> tileSlices;
    std::vector<LookAtItem> currentLookAts, previousLookAts;
    std::vector<Slice> lookAtSlices;  // one per class with look-ats, in class order
};
thread_local platform::ThreadScratch<IndexScratch> indexScratch;

template <typename Item>
void sortUnique(std::vector<Item>& items) {
    std::sort(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.order() < y.order(); });
    items.erase(std::unique(items.begin(), items.end(), [](const Item& x, const Item& y) { return x.order() == y.order(); }),
                items.end());
}

// Calls emit(currentBegin, currentEnd, previousBegin, previousEnd) for every key that both sorted
// lists hold, over the runs of that key.
template <typename CurrentKey, typename PreviousKey, typename Emit>
void joinRuns(std::uint32_t nc, std::uint32_t np, CurrentKey currentKey, PreviousKey previousKey, Emit emit) {
    std::uint32_t i = 0, j = 0;
    while (i < nc && j < np) {
        const auto key = currentKey(i);
        if (key < previousKey(j)) {
            ++i;
        } else if (previousKey(j) < key) {
            ++j;
        } else {
            std::uint32_t i2 = i, j2 = j;
            while (i2 < nc && currentKey(i2) == key) ++i2;
            while (j2 < np && previousKey(j2) == key) ++j2;
            emit(i, i2, j, j2);
            i = i2;
            j = j2;
        }
    }
}

void findClasses(GroupPairing& g, IndexScratch& s) {
    const auto byKey = [](const KeyedCall& x, const KeyedCall& y) { return x.key < y.key; };
    std::sort(g.currentCalls.begin(), g.currentCalls.end(), byKey);
    std::sort(g.previousCalls.begin(), g.previousCalls.end(), byKey);
    s.classes.clear();
    joinRuns(
        std::uint32_t(g.currentCalls.size()), std::uint32_t(g.previousCalls.size()),
        [&](std::uint32_t i) { return g.currentCalls[i].key; }, [&](std::uint32_t j) { return g.previousCalls[j].key; },
        [&](std::uint32_t i, std::uint32_t i2, std::uint32_t j, std::uint32_t j2) { s.classes.push_back({i, i2, j, j2}); });
}

// ---- World transforms.

std::uint64_t place(std::uint32_t keyClass, std::uint32_t span, std::uint32_t offset) {
    return (std::uint64_t(keyClass) << 32) | (span << 16) | offset;
}

// visit(span, offset, transform) for every transform that the world-flagged calls [begin, end)
// reach through their ranges.
template <typename CallOf, typename Visit>
void forEachRangeTransform(const std::vector<KeyedCall>& calls, std::uint32_t begin, std::uint32_t end, CallOf callOf,
                           Visit visit) {
    for (std::uint32_t i = begin; i < end; ++i) {
        if ((calls[i].value & kWorldFlag) == 0) continue;
        const DrawCall& call = callOf(calls[i].value);
        if (call.maxWorldMatrix < call.minWorldMatrix) continue;
        const std::uint32_t span = std::uint32_t(call.maxWorldMatrix - call.minWorldMatrix);
        for (std::uint32_t d = 0; d <= span; ++d) visit(span, d, call.minWorldMatrix + d);
    }
}

void collectWorldItems(GroupPairing& g, IndexScratch& s) {
    s.currentWorlds.clear();
    s.previousWorlds.clear();
    for (std::uint32_t k = 0; k < s.classes.size(); ++k) {
        const KeyClass& c = s.classes[k];
        forEachRangeTransform(
            g.currentCalls, c.currentBegin, c.currentEnd, [&](std::uint32_t v) -> const DrawCall& { return g.currentCall(v); },
            [&](std::uint32_t span, std::uint32_t d, std::uint32_t a) {
                if (a >= g.cur.worldTransforms.size() || g.m.worldTransforms[a].matched) return;
                const MatrixGroup& group = worldGroup(g.cur, a);
                if (group.id != GameFrame::kDefaultGroupId && (group.id == 0 || group.order != 1)) return;
                s.currentWorlds.push_back({place(k, span, d), group.id, a});
            });
        forEachRangeTransform(
            g.previousCalls, c.previousBegin, c.previousEnd,
            [&](std::uint32_t v) -> const DrawCall& { return g.previousCall(v); },
            [&](std::uint32_t span, std::uint32_t d, std::uint32_t b) {
                if (b >= g.prev.worldTransforms.size() || b >= g.m.prevWorldUsed.size() || g.m.prevWorldUsed[b]) return;
                s.previousWorlds.push_back({place(k, span, d), worldGroup(g.prev, b).id, b});
            });
    }
    sortUnique(s.currentWorlds);
    sortUnique(s.previousWorlds);
}

void findWorldSources(IndexScratch& s) {
    s.worldSources.clear();
    joinRuns(
        std::uint32_t(s.currentWorlds.size()), std::uint32_t(s.previousWorlds.size()),
        [&](std::uint32_t i) { return s.currentWorlds[i].source(); }, [&](std::uint32_t j) { return s.previousWorlds[j].source(); },
        [&](std::uint32_t i, std::uint32_t i2, std::uint32_t j, std::uint32_t j2) {
            s.worldSources.push_back({i, i2, j, j2});
        });
}

// The previous side: each item's features once, then each source's items reordered (bounded ones
// first, along the axis of their widest spread) and written as planes.
void preparePreviousSide(GroupPairing& g, IndexScratch& s) {
    const std::size_t np = s.previousWorlds.size();
    s.itemFeatures.resize(kFeatureCount * np);
    s.itemBounded.resize(np);
    for (std::size_t j = 0; j < np; ++j) {
        const std::uint32_t b = s.previousWorlds[j].transform;
        const float4x4& world = g.prev.worldTransforms[b];
        float4 predicted = world[3];
        if (g.pm != nullptr && b < g.pm->worldTransforms.size()) {
            for (int i = 0; i < 3; ++i) predicted[i] += g.pm->worldTransforms[b].translationDelta[i];
        }
        fillFeatures(s.itemFeatures.data() + kFeatureCount * j, 1, world, predicted, g.prevViewProj);
        s.itemBounded[j] = boundedFeatures(world, predicted);
    }
    s.permutation.resize(np);
    for (std::uint32_t j = 0; j < np; ++j) s.permutation[j] = j;
    const auto coordinate = [&](std::uint32_t j, std::uint32_t axis) {
        return s.itemFeatures[kFeatureCount * j + kTranslation + axis];
    };
    for (WorldSource& source : s.worldSources) {
        const auto first = s.permutation.begin() + source.previousBegin;
        const auto last = s.permutation.begin() + source.previousEnd;
        const auto boundedEnd = std::stable_partition(first, last, [&](std::uint32_t j) { return s.itemBounded[j] != 0; });
        source.boundedEnd = std::uint32_t(boundedEnd - s.permutation.begin());
        float spread = -1.0f;
        for (std::uint32_t axis = 0; axis < 3 && first != boundedEnd; ++axis) {
            const auto [low, high] = std::minmax_element(
                first, boundedEnd, [&](std::uint32_t x, std::uint32_t y) { return coordinate(x, axis) < coordinate(y, axis); });
            if (coordinate(*high, axis) - coordinate(*low, axis) > spread) {
                spread = coordinate(*high, axis) - coordinate(*low, axis);
                source.axis = axis;
            }
        }
        std::sort(first, boundedEnd, [&](std::uint32_t x, std::uint32_t y) {
            return coordinate(x, source.axis) < coordinate(y, source.axis);
        });
    }
    s.previousFeatures.resize(kFeatureCount * np);
    s.previousIndices.resize(np);
    for (std::size_t j = 0; j < np; ++j) {
        const std::uint32_t from = s.permutation[j];
        for (std::size_t k = 0; k < kFeatureCount; ++k) {
            s.previousFeatures[k * np + j] = s.itemFeatures[kFeatureCount * from + k];
        }
        s.previousIndices[j] = std::int32_t(s.previousWorlds[from].transform);
    }
}

// The best candidate of current features a (bounded or not) in one source.
void searchSource(const IndexScratch& s, const WorldSource& source, const float* a, bool bounded, Best& best) {
    const std::size_t np = s.previousWorlds.size();
    const float* planes = s.previousFeatures.data();
    const std::int32_t* indices = s.previousIndices.data();
    if (!bounded || source.boundedEnd == source.previousBegin) {
        scoreRange(a, planes, np, indices, source.previousBegin, source.previousEnd - source.previousBegin, best, nullptr);
        return;
    }
    scoreRange(a, planes, np, indices, source.boundedEnd, source.previousEnd - source.boundedEnd, best, nullptr);
    // Outward from a's place on the axis, a block at a time, the nearer side first, until the
    // nearest remaining candidate on both sides is ruled out.
    const float* axis = planes + (kTranslation + source.axis) * np;
    const float here = a[kTranslation + source.axis];
    constexpr std::size_t kBlock = 4;
    std::size_t right = std::size_t(std::lower_bound(axis + source.previousBegin, axis + source.boundedEnd, here) - axis);
    std::size_t left = right;
    for (;;) {
        const bool canRight = right < source.boundedEnd;
        const bool canLeft = left > source.previousBegin;
        const float rightFloor = canRight ? scoreFloor(here - axis[right]) : kLargest;
        const float leftFloor = canLeft ? scoreFloor(here - axis[left - 1]) : kLargest;
        const bool goRight = canRight && (!canLeft || rightFloor <= leftFloor);
        if (!canRight && !canLeft) return;
        if (best.found() && (goRight ? rightFloor : leftFloor) > best.score) return;
        if (goRight) {
            const std::size_t n = std::min(kBlock, std::size_t(source.boundedEnd) - right);
            scoreRange(a, planes, np, indices, right, n, best, nullptr);
            right += n;
        } else {
            const std::size_t n = std::min(kBlock, left - source.previousBegin);
            left -= n;
            scoreRange(a, planes, np, indices, left, n, best, nullptr);
        }
    }
}

// The next candidate of run r whose previous transform is still free, onto the choice heap.
void offerNextCandidate(GroupPairing& g, IndexScratch& s, std::uint32_t r, std::uint32_t a) {
    WorldRun& run = s.worldRuns[r];
    if (!run.heaped) {
        float features[kFeatureCount];
        const float4x4& world = g.cur.worldTransforms[a];
        fillFeatures(features, 1, world, world[3], g.viewProj);
        run.heapBegin = std::uint32_t(s.candidates.size());
        const std::size_t np = s.previousWorlds.size();
        for (std::uint32_t e = run.begin; e < run.end; ++e) {
            const WorldSource& source = s.worldSources[s.worldEntries[e].source];
            const std::size_t n = source.previousEnd - source.previousBegin;
            s.scores.resize(n);
            Best unused;
            scoreRange(features, s.previousFeatures.data(), np, s.previousIndices.data(), source.previousBegin, n, unused,
                       s.scores.data());
            for (std::size_t j = 0; j < n; ++j) {
                if (!std::isnan(s.scores[j])) {
                    s.candidates.push_back({s.scores[j], std::uint32_t(s.previousIndices[source.previousBegin + j])});
                }
            }
        }
        run.heapEnd = std::uint32_t(s.candidates.size());
        std::make_heap(s.candidates.begin() + run.heapBegin, s.candidates.begin() + run.heapEnd, laterCandidate);
        run.heaped = true;
    }
    while (run.heapEnd > run.heapBegin) {
        std::pop_heap(s.candidates.begin() + run.heapBegin, s.candidates.begin() + run.heapEnd, laterCandidate);
        const Candidate next = s.candidates[--run.heapEnd];
        if (!g.m.prevWorldUsed[next.b]) {
            s.choices.push_back({next.score, a, next.b, r});
            std::push_heap(s.choices.begin(), s.choices.end(), laterChoice);
            return;
        }
    }
}

void pairWorldTransforms(GroupPairing& g, IndexScratch& s) {
    collectWorldItems(g, s);
    findWorldSources(s);
    if (s.worldSources.empty()) return;
    preparePreviousSide(g, s);

    s.worldEntries.clear();
    for (std::uint32_t k = 0; k < s.worldSources.size(); ++k) {
        for (std::uint32_t i = s.worldSources[k].currentBegin; i < s.worldSources[k].currentEnd; ++i) {
            s.worldEntries.push_back({s.currentWorlds[i].transform, k});
        }
    }
    std::sort(s.worldEntries.begin(), s.worldEntries.end(), [](const WorldEntry& x, const WorldEntry& y) {
        return std::tie(x.transform, x.source) < std::tie(y.transform, y.source);
    });

    // Each current transform's best candidate.
    s.worldRuns.clear();
    s.choices.clear();
    s.candidates.clear();
    float features[kFeatureCount];
    for (std::uint32_t begin = 0; begin < s.worldEntries.size();) {
        const std::uint32_t a = s.worldEntries[begin].transform;
        std::uint32_t end = begin;
        while (end < s.worldEntries.size() && s.worldEntries[end].transform == a) ++end;
        const float4x4& world = g.cur.worldTransforms[a];
        fillFeatures(features, 1, world, world[3], g.viewProj);
        const bool bounded = boundedFeatures(world, world[3]);
        Best best;
        for (std::uint32_t e = begin; e < end; ++e) {
            searchSource(s, s.worldSources[s.worldEntries[e].source], features, bounded, best);
        }
        const std::uint32_t r = std::uint32_t(s.worldRuns.size());
        s.worldRuns.push_back({begin, end});
        if (best.found()) s.choices.push_back({best.score, a, std::uint32_t(best.b), r});
        begin = end;
    }

    // The greedy choice: the smallest (score, a, b) of all pairs whose two sides are free.
    std::make_heap(s.choices.begin(), s.choices.end(), laterChoice);
    while (!s.choices.empty()) {
        std::pop_heap(s.choices.begin(), s.choices.end(), laterChoice);
        const WorldChoice choice = s.choices.back();
        s.choices.pop_back();
        if (!g.m.prevWorldUsed[choice.b]) {
            g.matchWorld(choice.a, choice.b);
        } else {
            offerNextCandidate(g, s, choice.run, choice.a);
        }
    }
}

// ---- Tiles.

// visit(item) for every tile that the tile-flagged calls [begin, end) of class k name.
template <typename CallOf, typename Visit>
void forEachCallTile(const std::vector<KeyedCall>& calls, std::uint32_t begin, std::uint32_t end, CallOf callOf,
                     const std::vector<DrawCallTile>& hashes, std::uint32_t k, Visit visit) {
    for (std::uint32_t i = begin; i < end; ++i) {
        if ((calls[i].value & kTileFlag) == 0) continue;
        const DrawCall& call = callOf(calls[i].value);
        const bool autoTile = calls[i].autoTile;
        for (std::uint32_t d = 0; d < call.tileCount; ++d) {
            const std::uint32_t tile = call.tileIndex + d;
            const bool hashed = autoTile && tile < hashes.size();
            visit(TileItem{(std::uint64_t(k) << 32) | call.tileCount,
                           (std::uint64_t(d) << 2) | (autoTile ? 2u : 0u) | (hashed ? 1u : 0u),
                           hashed ? hashes[tile].tmemHash : 0, tile});
        }
    }
}

void collectTileItems(GroupPairing& g, IndexScratch& s) {
    s.currentTiles.clear();
    s.previousTiles.clear();
    for (std::uint32_t k = 0; k < s.classes.size(); ++k) {
        const KeyClass& c = s.classes[k];
        forEachCallTile(
            g.currentCalls, c.currentBegin, c.currentEnd, [&](std::uint32_t v) -> const DrawCall& { return g.currentCall(v); },
            g.cur.drawCallTiles, k, [&](const TileItem& t) {
                if (t.tile < g.m.tiles.size() && !g.m.tiles[t.tile].matched) s.currentTiles.push_back(t);
            });
        forEachCallTile(
            g.previousCalls, c.previousBegin, c.previousEnd,
            [&](std::uint32_t v) -> const DrawCall& { return g.previousCall(v); }, g.prev.drawCallTiles, k,
            [&](const TileItem& t) {
                if (t.tile < g.m.prevTileUsed.size() && t.tile < g.prev.rdpTiles.size() && !g.m.prevTileUsed[t.tile]) {
                    s.previousTiles.push_back(t);
                }
            });
    }
    sortUnique(s.previousTiles);
    std::sort(s.currentTiles.begin(), s.currentTiles.end(), [](const TileItem& x, const TileItem& y) {
        return std::tie(x.tile, x.place, x.kind) < std::tie(y.tile, y.place, y.kind);
    });
    // The previous items' slices: runs of one source and one (auto, hashed, hash).
    s.tileSlices.clear();
    s.tileSliceKeys.clear();
    for (std::uint32_t j = 0; j < s.previousTiles.size();) {
        std::uint32_t end = j;
        while (end < s.previousTiles.size() && s.previousTiles[end].slice() == s.previousTiles[j].slice()) ++end;
        s.tileSlices.push_back({j, end, j});
        s.tileSliceKeys.push_back(s.previousTiles[j]);
        j = end;
    }
}

// The first free previous tile of slice k whose layout equals tile a's; none: UINT32_MAX.
std::uint32_t firstFreeTile(GroupPairing& g, IndexScratch& s, std::uint32_t k, std::uint32_t a) {
    Slice& slice = s.tileSlices[k];
    while (slice.cursor < slice.end && g.m.prevTileUsed[s.previousTiles[slice.cursor].tile]) ++slice.cursor;
    for (std::uint32_t j = slice.cursor; j < slice.end; ++j) {
        const std::uint32_t b = s.previousTiles[j].tile;
        if (!g.m.prevTileUsed[b] && sameTileLayout(g.cur.rdpTiles[a], g.prev.rdpTiles[b])) return b;
    }
    return std::numeric_limits<std::uint32_t>::max();
}

void pairTiles(GroupPairing& g, IndexScratch& s) {
    collectTileItems(g, s);
    if (s.tileSlices.empty()) return;
    const auto sliceAt = [&](const TileItem& key) {
        return std::lower_bound(s.tileSliceKeys.begin(), s.tileSliceKeys.end(), key,
                                [](const TileItem& x, const TileItem& y) { return x.slice() < y.slice(); }) -
               s.tileSliceKeys.begin();
    };
    for (std::uint32_t begin = 0; begin < s.currentTiles.size();) {
        const std::uint32_t a = s.currentTiles[begin].tile;
        std::uint32_t end = begin;
        while (end < s.currentTiles.size() && s.currentTiles[end].tile == a) ++end;
        std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
        const auto consider = [&](std::size_t k) { best = std::min(best, firstFreeTile(g, s, std::uint32_t(k), a)); };
        for (std::uint32_t i = begin; i < end; ++i) {
            const TileItem& item = s.currentTiles[i];
            // The source's slices: without auto tile every one; with it the non-auto previous items
            // and, with a hash, the auto ones of the same hash.
            TileItem key = item;
            key.kind = item.kind & ~std::uint64_t{3};
            key.hash = 0;
            std::size_t k = std::size_t(sliceAt(key));
            if (!item.autoTile()) {
                for (; k < s.tileSliceKeys.size() && s.tileSliceKeys[k].source() == item.source(); ++k) consider(k);
                continue;
            }
            if (k < s.tileSliceKeys.size() && s.tileSliceKeys[k].slice() == key.slice()) consider(k);
            if (item.hashed()) {
                key.kind = item.kind;
                key.hash = item.hash;
                k = std::size_t(sliceAt(key));
                if (k < s.tileSliceKeys.size() && s.tileSliceKeys[k].slice() == key.slice()) consider(k);
            }
        }
        if (best != std::numeric_limits<std::uint32_t>::max()) g.matchTile(a, best);
        begin = end;
    }
}

// ---- Look-ats.

void pairLookAts(GroupPairing& g, IndexScratch& s) {
    s.currentLookAts.clear();
    s.previousLookAts.clear();
    for (std::uint32_t k = 0; k < s.classes.size(); ++k) {
        const KeyClass& c = s.classes[k];
        for (std::uint32_t i = c.currentBegin; i < c.currentEnd; ++i) {
            const DrawCall& dc = g.currentCall(g.currentCalls[i].value);
            if ((dc.geometryMode & kLightingTexgen) != kLightingTexgen) continue;
            const std::uint32_t a = g.currentLookAt(dc);
            if (a < g.m.lookAts.size() && !g.m.lookAts[a].matched) s.currentLookAts.push_back({k, a});
        }
        for (std::uint32_t j = c.previousBegin; j < c.previousEnd; ++j) {
            const DrawCall& pdc = g.previousCall(g.previousCalls[j].value);
            if ((pdc.geometryMode & kLightingTexgen) != kLightingTexgen) continue;
            const std::uint32_t b = g.previousLookAt(pdc);
            if (b < g.m.prevLookAtUsed.size() && b < g.prev.rspLookAts.size() && !g.m.prevLookAtUsed[b]) {
                s.previousLookAts.push_back({k, b});
            }
        }
    }
    if (s.currentLookAts.empty() || s.previousLookAts.empty()) return;
    sortUnique(s.previousLookAts);
    s.lookAtSlices.assign(s.classes.size(), Slice{0, 0, 0});
    for (std::uint32_t j = 0; j < s.previousLookAts.size();) {
        std::uint32_t end = j;
        while (end < s.previousLookAts.size() && s.previousLookAts[end].keyClass == s.previousLookAts[j].keyClass) ++end;
        s.lookAtSlices[s.previousLookAts[j].keyClass] = {j, end, j};
        j = end;
    }
    std::sort(s.currentLookAts.begin(), s.currentLookAts.end(), [](const LookAtItem& x, const LookAtItem& y) {
        return std::tie(x.lookAt, x.keyClass) < std::tie(y.lookAt, y.keyClass);
    });
    for (std::uint32_t begin = 0; begin < s.currentLookAts.size();) {
        const std::uint32_t a = s.currentLookAts[begin].lookAt;
        std::uint32_t end = begin;
        while (end < s.currentLookAts.size() && s.currentLookAts[end].lookAt == a) ++end;
        std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
        for (std::uint32_t i = begin; i < end; ++i) {
            Slice& slice = s.lookAtSlices[s.currentLookAts[i].keyClass];
            while (slice.cursor < slice.end && g.m.prevLookAtUsed[s.previousLookAts[slice.cursor].lookAt]) ++slice.cursor;
            if (slice.cursor < slice.end) best = std::min(best, s.previousLookAts[slice.cursor].lookAt);
        }
        if (best != std::numeric_limits<std::uint32_t>::max()) g.matchLookAt(a, best);
        begin = end;
    }
}

}  // namespace

void pairIndexed(GroupPairing& g) {
    IndexScratch& s = indexScratch.get();
    findClasses(g, s);
    if (s.classes.empty()) return;
    pairWorldTransforms(g, s);
    pairTiles(g, s);
    pairLookAts(g, s);
}

}  // namespace Opal
