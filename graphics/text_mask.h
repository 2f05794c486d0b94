// Coverage-mask helpers of the text code: the edge glow that spreads a mask
// around its pixels, and the outline of the message window's icon.
#pragma once

#include <cstdint>

class CGsSurface;

// Sets each of the width destination bytes to
// min(255, destination + (source x factor >> 12)).
void GsAddScaledRow(uint8_t* destination, const uint8_t* source, int width, int factor);

// Clears destinationRows x destinationPitch bytes, then adds the width x height
// source mask at every offset (dx, dy), |dx|, |dy| <= radius, whose rounded
// distance d is at most radius, weighted radius - d + 1, the weights scaled
// to 65,536 and by intensity / 256. Source row k lands in destination row
// k + dy + radius at column dx + radius; rows and columns outside the
// destination are left out.
void GsSpreadMask(uint8_t* destination, int destinationPitch, int destinationRows, const uint8_t* source,
                  int sourcePitch, int width, int height, int radius, int intensity);

// The outline of a 24 x 24 icon mask: spread (radius 2, intensity 96) into
// 28 x 28 and drawn at (x, y) on the target in 0xFFFAFFFA.
void GsDrawIconOutline(CGsSurface* icon, CGsSurface* target, int x, int y);
