// SsFrameTick: the frame record every tick of the script host builds and
// hands to the running context and to the sprite tree.
#pragma once

#include <cstdint>

struct SsFrameTick {
    int32_t onTime = 1;      // 0 when the frame pacer flagged the frame late
    int32_t oddFrame = 0;    // the frame counter is odd
    int32_t thirdFrame = 0;  // the frame counter is a multiple of 3
    int32_t confirm = 0;     // the player confirmed this frame (0 while input is suspended)
    int32_t finishing = 0;   // set by loops that run effects to their end
    int32_t changed = 0;     // written by sprites that changed
    int32_t skip = 0;        // any of skip bits 0-3
};
