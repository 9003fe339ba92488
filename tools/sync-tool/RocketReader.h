// GNU Rocket's XML save file (.rocket): its tracks and their keys, rows of
// Rocket's grid with a value and an interpolation (0 step, 1 linear, 2
// smooth, 3 ramp).
//
//   <tracks rows="10000" ...>
//     <track name="camera:rot.y" ...>
//       <key row="0" value="0.000000" interpolation="1"/>
//     </track>
//   </tracks>
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RocketKey {
    uint32_t row = 0;
    float value = 0.0f;
    uint32_t interpolation = 0;
};

struct RocketTrack {
    std::string name;
    std::vector<RocketKey> keys; // in the file's order
};

// Reads the file's text; false with "name:line: what is wrong" in error.
// Elements other than track and key, and attributes other than those above,
// are passed over.
bool ReadRocketText(std::string_view text, const std::string &name, std::vector<RocketTrack> &tracks,
                    std::string &error);
