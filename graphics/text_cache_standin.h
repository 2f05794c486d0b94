// Stand-in for the rendered-string cache until the surface text code lands:
// the pixel environment only deletes it.
#pragma once

class CGsTextCache {
public:
    virtual ~CGsTextCache() = default;
};
