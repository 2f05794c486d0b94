// The choice of the loops' form on each call, from the pixel environment.
#include "graphics/blit_vector.h"
#include "graphics/pixel_env.h"

namespace gsblit {

const VectorForm* ChosenForm() {
    const CGsPixelEnv* e = CGsPixelEnv::Existing();
    if (!e || !e->useMmx) return nullptr;
    return e->hasAvx2 ? &kAvx2Form : &kSse2Form;
}

bool UseSse() {
    const CGsPixelEnv* e = CGsPixelEnv::Existing();
    return e && e->useSse;
}

bool FastStringMove() {
    const CGsPixelEnv* e = CGsPixelEnv::Existing();
    return e && e->hasFastStringMove;
}

}  // namespace gsblit
