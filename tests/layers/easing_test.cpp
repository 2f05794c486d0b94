// The easing curves at the quarters of their time, worked out by hand.
#include <gtest/gtest.h>

#include "graphics/blit_tables.h"
#include "layers/easing.h"

namespace {

TEST(Easing, FourteenCurvesAtTheQuartersOfTheirTime) {
    GsBuildTables();
    // From 0 to 1000 over 8 frames, at n = 0, 2, 4, 6, 8.
    const struct {
        int curve;
        int values[5];
    } cases[] = {
        {0, {0, 62, 250, 562, 1000}},   // p^2: 62.5 and 562.5 truncated
        {1, {0, 3, 62, 316, 1000}},     // p^4
        {2, {0, 0, 3, 100, 1000}},      // p^8
        {3, {0, 437, 750, 937, 1000}},  // 1 - (1 - p)^2
        {4, {0, 683, 937, 996, 1000}},  // 1 - (1 - p)^4
        {5, {0, 899, 996, 999, 1000}},  // 1 - (1 - p)^8
        {6, {0, 125, 500, 875, 1000}},  // in, then out about 500
        {7, {0, 31, 500, 968, 1000}},   {8, {0, 1, 500, 998, 1000}},
        {9, {0, 375, 500, 625, 1000}},  // out, then in about 500
        {10, {0, 468, 500, 531, 1000}}, {11, {0, 498, 500, 501, 1000}},
        {12, {0, 707, 1000, 707, 0}},    // half a sine: out and back
        {13, {0, 250, 500, 750, 1000}},  // linear
    };
    for (const auto& c : cases)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(SsEase(c.curve, 0, 1000, 8, 2 * i), c.values[i]) << c.curve << " n=" << 2 * i;
}

TEST(Easing, TruncatesTowardZeroAndGuardsItsInputs) {
    const struct {
        int curve, start, end, frames, frame, value;
    } cases[] = {
        {0, 0, -1000, 8, 2, -62},                             // -62.5 toward zero
        {13, 100, -100, 3, 1, 33},                            // 100 - 66.67
        {13, 0, 100, 60, 60, 100},                            // ends exactly on the end
        {13, 0, 100, 0, 0, 0},                                // no frames count as one
        {13, 0, 100, -5, 1, 100},  {6, 0, 100, 1, 0, 50},     // one frame: no first half, the midpoint
        {9, 0, 100, 1, 1, 100},    {99, 0, 1000, 8, 4, 500},  // above 13: linear
        {-3, 0, 1000, 8, 4, 250},                             // below 0: the square
    };
    for (const auto& c : cases)
        EXPECT_EQ(SsEase(c.curve, c.start, c.end, c.frames, c.frame), c.value)
            << c.curve << " " << c.frames << " " << c.frame;
}

}  // namespace
