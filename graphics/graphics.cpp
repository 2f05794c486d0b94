/*
 * Counts the users of the graphics module, prepares the pixel code for the first of them and hands
 * out library objects by class id. Init builds the tables and reads the processor's features into
 * the shared CGsPixelEnv, and the Release that ends the last use deletes that environment. The
 * processor switches act on the same environment, so a change made through one CGsGraphics holds
 * for the others too.
 */
#include "graphics/graphics.h"

#include "graphics/blit_tables.h"
#include "graphics/dirty_grid.h"
#include "graphics/display_mode.h"
#include "graphics/pixel_env.h"
#include "graphics/quad_mapper.h"
#include "graphics/surface.h"
#include "graphics/window_surface.h"

namespace {
int g_moduleCount = 0;
}

int CGsGraphics::ModuleCount() { return g_moduleCount; }

void GsStartPixelEngine() {
    GsBuildTables();
    CGsPixelEnv::GetInstance()->ReadProcessorFeatures();
}

int CGsGraphics::Init() {
    // Once the count has fallen back to 0, a later Init sets everything up again.
    if (g_moduleCount == 0) GsStartPixelEngine();
    ++g_moduleCount;
    return 0;
}

HRESULT CGsGraphics::Release() {
    if (g_moduleCount == 1) CGsPixelEnv::DeleteInstance();
    --g_moduleCount;
    // A surplus Release resets the count to 0 and returns before the delete, so this object stays
    // alive.
    if (g_moduleCount < 0) {
        g_moduleCount = 0;
        return E_FAIL;
    }
    delete this;
    return 0;
}

HRESULT CGsGraphics::CreateInstance(const GUID& classId, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A new object gets its AddRef here, so the caller owns one reference and must release it. An
    // unknown id leaves the output null.
    if (classId == kGsClsidSurface) {
        auto* s = new CGsSurface(0);
        s->AddRef();
        *out = s;
        return 0;
    }
    if (classId == kGsClsidRotator) {
        auto* r = new CGsRotator;
        r->AddRef();
        *out = r;
        return 0;
    }
    if (classId == kGsClsidQuadMapper) {
        auto* m = new CGsQuadMapper;
        m->AddRef();
        *out = m;
        return 0;
    }
    if (classId == kGsClsidWindowSurface) {
        auto* s = new CGsWindowSurface;
        s->AddRef();
        *out = s;
        return 0;
    }
    if (classId == kGsClsidDirtyGrid) {
        auto* g = new CGsDirtyGrid;
        g->Setup(640, 480, 32, 20);
        g->AddRef();
        *out = g;
        return 0;
    }
    if (classId == kGsClsidDisplayMode) {
        // This one is shared: callers get the same pointer, and each request adds a reference.
        CGsDisplayMode* m = CGsDisplayMode::GetInstance();
        m->AddRef();
        *out = m;
        return 0;
    }
    return E_FAIL;
}

int CGsGraphics::GetUseMmx() { return CGsPixelEnv::GetInstance()->useMmx; }

int CGsGraphics::SetUseMmx(int wanted) {
    CGsPixelEnv* e = CGsPixelEnv::GetInstance();
    // Asking for a feature the processor lacks stores 0, so callers should check the returned
    // value.
    e->useMmx = (wanted && e->hasMmx) ? 1 : 0;
    return e->useMmx;
}

int CGsGraphics::GetHasMmx() { return CGsPixelEnv::GetInstance()->hasMmx; }
int CGsGraphics::GetUseSse() { return CGsPixelEnv::GetInstance()->useSse; }

int CGsGraphics::SetUseSse(int wanted) {
    CGsPixelEnv* e = CGsPixelEnv::GetInstance();
    e->useSse = (wanted && e->hasSse) ? 1 : 0;
    return e->useSse;
}

int CGsGraphics::GetHasSse() { return CGsPixelEnv::GetInstance()->hasSse; }
int CGsGraphics::GetUseSse2() { return CGsPixelEnv::GetInstance()->useSse2; }

int CGsGraphics::SetUseSse2(int wanted) {
    CGsPixelEnv* e = CGsPixelEnv::GetInstance();
    e->useSse2 = (wanted && e->hasSse2) ? 1 : 0;
    return e->useSse2;
}

int CGsGraphics::GetHasSse2() { return CGsPixelEnv::GetInstance()->hasSse2; }
int CGsGraphics::GetUseSpare() { return CGsPixelEnv::GetInstance()->useSpare; }

int CGsGraphics::ClearUseSpare() {
    CGsPixelEnv::GetInstance()->useSpare = 0;
    return 0;
}

int CGsGraphics::GetHasSpare() { return CGsPixelEnv::GetInstance()->hasSpare; }
