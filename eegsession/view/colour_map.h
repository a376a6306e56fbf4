// The spectrogram's colour map: viridis (perceptually uniform, readable in
// grey and by most colour-blind readers), as 255 colours from dark to light.
#pragma once

#include <cstdint>

const int COLOUR_MAP_SIZE = 255;
extern const std::uint32_t VIRIDIS[COLOUR_MAP_SIZE];  // 0xRRGGBB
