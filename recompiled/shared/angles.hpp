#pragma once

// Angles in degrees as the world code keeps them.
namespace game::angles {

inline constexpr float kFullTurn = 360.0f;

// The angle brought into [0, 360): 360 subtracted while it is at least 360, else 360 added while
// it is below 0. A value that a step of 360 no longer changes (beyond float precision) stays as
// it is, where the game would loop for ever.
inline float wrap_degrees(float angle) {
    if (angle >= kFullTurn) {
        while (angle >= kFullTurn && angle - kFullTurn != angle) {
            angle -= kFullTurn;
        }
    } else {
        while (angle < 0.0f && angle + kFullTurn != angle) {
            angle += kFullTurn;
        }
    }
    return angle;
}

}  // namespace game::angles
