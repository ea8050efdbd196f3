// The light blocks (see the header).
#include "world/light_blocks.hpp"

#include "recomp/game_code.hpp"
#include "recompiled/game_functions.hpp"
#include "shared/routines.hpp"

namespace game::light_blocks {

namespace {

// With a direction normalised to length 120, a component stays within -120 to 120 and so fits a
// signed byte.
constexpr float kDirectionScale = 64.0f, kPointScale = 120.0f, kFullStrength = 255.0f;
constexpr double kStrengthScale = 256.0, kFallOffScale = 65536.0;

// Both callers divide by the result, so a zero length becomes 1: a zero vector then yields
// direction 0, 0, 0 instead of a division by zero.
float length_or_one(std::uint8_t* rdram, RegisterContext* ctx, float squared) {
    const float length = game::square_root(rdram, ctx, squared);
    return length == 0.0f ? 1.0f : length;
}

}  // namespace

float strength(const GameLight& light) {
    return game::divided_by(light.brightness(), kStrengthScale);
}

std::uint32_t fill_colour(const GameLight& light, const LightData& block, float f) {
    std::uint32_t sum = 0;
    for (std::uint32_t c = 0; c < 3; c++) {
        const std::uint8_t byte = recomp::float_to_byte(f * light.colour(c));
        block.set_colour(c, byte);
        block.set_colour_copy(c, byte);
        // Sums the stored bytes, not the float products, so a product that converts to 0 counts as
        // no light.
        sum += byte;
    }
    return sum;
}

std::int8_t direction_byte(float v) {
    // Out-of-range values wrap rather than saturate.
    return static_cast<std::int8_t>(recomp::low_byte(static_cast<std::uint32_t>(recomp::trunc_to_s32(v))));
}

void prepare_directional(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const LightData& block,
                         std::uint32_t angle_scale, std::uint32_t angle_divisor) {
    if (light.kind() == GameLight::kByHeading) {
        fill_colour(light, block, strength(light));
        const float angle = game::times_over(light.heading(), recomp::load_f64(rdram, angle_scale), recomp::load_f64(rdram, angle_divisor));
        block.set_direction(0, direction_byte(kDirectionScale * game::sine(rdram, ctx, angle)));
        // The vertical part is already in byte units, so it skips the factor of 64 that sine and
        // cosine need: heading 0 gives x 0 and z 64.
        block.set_direction(1, direction_byte(light.vertical()));
        block.set_direction(2, direction_byte(kDirectionScale * game::cosine(rdram, ctx, angle)));
    } else if (light.kind() == GameLight::kByVector) {
        fill_colour(light, block, strength(light));
        const float x = light.pos(0), y = light.pos(1), z = light.pos(2);
        // For (0, 30, 40) the length is 50 and q is 2.4, which stores 0, 72, 96.
        const float q = kPointScale / length_or_one(rdram, ctx, (x * x + y * y) + z * z);
        for (std::uint32_t c = 0; c < 3; c++) {
            // The component as a signed byte first: 200.0 gives -56.
            block.set_direction(c, direction_byte(q * recomp::s32_to_f32(direction_byte(light.pos(c)))));
        }
    }
}

bool prepare_point(std::uint8_t* rdram, RegisterContext* ctx, const GameLight& light, const float point[3],
                   const LightData& block) {
    // The vector runs from the lit point towards the light.
    const float d[3] = {light.pos(0) - point[0], light.pos(1) - point[1], light.pos(2) - point[2]};
    const float distance = length_or_one(rdram, ctx, (d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
    float f = strength(light);
    if (light.kind() == GameLight::kPointWithFallOff) {
        float reach = kFullStrength;
        const float beyond = distance - light.range();
        if (beyond > 0.0f) {
            // With range 300, loss 1.5 and distance 400, reach is 255 - 100 * 1.5 = 105; at
            // brightness 255, f becomes about 0.41.
            reach = kFullStrength - beyond * light.loss();
            // Without this floor a distant light would pass a negative strength on to the colour
            // bytes.
            if (reach < 0.0f) {
                reach = 0.0f;
            }
        }
        f = game::divided_by(reach * light.brightness(), kFallOffScale);
    }
    const std::uint32_t sum = fill_colour(light, block, f);
    const float q = kPointScale / distance;
    for (std::uint32_t c = 0; c < 3; c++) {
        block.set_direction(c, direction_byte(q * d[c]));
    }
    // Colour and direction have been written even when this is false.
    return sum > 0;
}

}  // namespace game::light_blocks
