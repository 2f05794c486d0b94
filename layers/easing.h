// The fourteen easing curves of the eased layer motions: a value moved from
// a start to an end over a number of frames, read at one frame.
#pragma once

#include <cstdint>

// Curves 0-13, by index: 0-2 ease in (square, fourth, eighth power), 3-5
// ease out, 6-8 in then out, 9-11 out then in (each about the midpoint),
// 12 half a sine (out to the end and back to the start), 13 linear.
constexpr int kSsEaseCurves = 14;
constexpr int kSsEaseLinear = 13;

// The curve index a motion uses: outside 0..13 it is clamped.
inline int SsEaseCurve(int curve) { return curve < 0 ? 0 : curve >= kSsEaseCurves ? kSsEaseCurves - 1 : curve; }

// The value of `curve` at `frame` of `frames` from `start` to `end`, in single
// precision with every power rounded as it is squared, truncated toward zero.
// Frames below 1 count as 1; the curve index is clamped.
int32_t SsEase(int curve, int32_t start, int32_t end, int frames, int frame);
