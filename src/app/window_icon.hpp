#pragma once

#include <span>

namespace zentorik::app {

// The window icon as a PNG file (256 x 256, 8-bit RGBA), kept in the program.
std::span<const unsigned char> window_icon_png();

}  // namespace zentorik::app
