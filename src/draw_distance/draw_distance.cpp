/*
 * Holds two independent atomic factors; both setters go through clamp_factor, so the getters
 * return a finite value within the bounds.
 */
#include "draw_distance/draw_distance.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace zentorik::draw_distance {
namespace {
std::atomic<float> g_object{kMinFactor};
std::atomic<float> g_character{kMaxFactor};

// Infinity gives 1, not 5, while 7 gives 5 and 0.5 gives 1.
float clamp_factor(float factor) { return !std::isfinite(factor) ? kMinFactor : std::clamp(factor, kMinFactor, kMaxFactor); }
}  // namespace

float object_distance_factor(float factor) {
    float stored = clamp_factor(factor);
    g_object.store(stored);
    return stored;
}

float character_lod_factor(float factor) {
    float stored = clamp_factor(factor);
    g_character.store(stored);
    return stored;
}

float object_distance() { return g_object.load(); }
float character_lod() { return g_character.load(); }

}  // namespace zentorik::draw_distance
