// Stand-in until the blit engine lands: there is no engine object yet.
#include "graphics/surface.h"

CGsBlitEngine* GsGetBlitEngine() { return nullptr; }
