// Stand-in for the sprite tree's root until the sprites are built: the tick
// hands it the frame record once per frame.
#pragma once

struct SsFrameTick;

class CGsSprite {
public:
    virtual ~CGsSprite() = default;
    int UpdateTree(SsFrameTick*) { return 0; }
};
