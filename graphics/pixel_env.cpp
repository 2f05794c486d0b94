/*
 * Makes one shared object on demand and hands it to the pixel and text code. GetInstance creates
 * it with a small scratch surface, but its processor flags stay 0 until ReadProcessorFeatures
 * fills them. The text cache comes later, with the first FindText or StoreText. DeleteInstance
 * destroys all of it, and a later GetInstance starts afresh with cleared flags.
 */
#include "graphics/pixel_env.h"

#include <cstring>

#include "base/cpu_info.h"
#include "graphics/surface.h"
#include "graphics/text_cache.h"

namespace {
CGsPixelEnv* g_pixelEnv = nullptr;
}

CGsPixelEnv::~CGsPixelEnv() {
    delete scratch;
    delete textCache;
}

CGsPixelEnv* CGsPixelEnv::GetInstance() {
    if (!g_pixelEnv) {
        g_pixelEnv = new CGsPixelEnv;
        g_pixelEnv->GetScratchSurface(64, 64);
    }
    return g_pixelEnv;
}

CGsPixelEnv* CGsPixelEnv::Existing() { return g_pixelEnv; }

bool GsCanUseAvx2() {
    // An existing instance decides alone, so until ReadProcessorFeatures has run on it the answer
    // is false even on a processor with AVX2.
    if (const CGsPixelEnv* env = CGsPixelEnv::Existing()) return env->hasAvx2 != 0;
    return GsProcessorCanAvx2();
}

void CGsPixelEnv::DeleteInstance() {
    delete g_pixelEnv;
    g_pixelEnv = nullptr;
}

int CGsPixelEnv::ReadProcessorFeatures() {
    CGsCpuInfo cpu;
    CGsCpuInfo::Identify(&cpu);
    hasMmx = useMmx = (cpu.features & kGsCpuMmx) ? 1 : 0;
    hasSse = (cpu.features & kGsCpuSse) ? 1 : 0;
    hasSse2 = (cpu.features & kGsCpuSse2) ? 1 : 0;
    useSse = 0;
    useSse2 = 0;
    hasAvx2 = GsCpuCanAvx2(cpu) ? 1 : 0;
    hasFastStringMove = (cpu.extendedFeatures & kGsCpuErms) ? 1 : 0;
    return 1;
}

// Width and height are compared each: a wide, low scratch does not hold a
// narrow, tall mask.
CGsSurface* CGsPixelEnv::GetScratchSurface(int width, int height) {
    if (scratch && scratch->GetBits() && scratch->GetWidth() >= width && scratch->GetHeight() >= height) {
        // The comparison is with the size last asked for, not the surface's own. On a 64 x 64
        // scratch, a first request for 32 x 16 clears it; a second one finds the earlier pixels
        // still there.
        if (width != scratchWidth || height != scratchHeight) {
            std::memset(scratch->GetBits(), 0, size_t(scratch->GetPitch()) * size_t(scratch->GetHeight()));
        }
    } else {
        // A scratch pointer from an earlier call dies here.
        delete scratch;
        scratch = new CGsSurface(1);
        if (!scratch->Create(width, height, 8)) {
            delete scratch;
            scratch = nullptr;
        }
    }
    scratchWidth = width;
    scratchHeight = height;
    return scratch;
}

int CGsPixelEnv::FindText(int width, int height, int edge, const char* text, const LOGFONTA* logFont,
                          CGsSurface* target) {
    if (!textCache) textCache = new CGsTextCache;
    return textCache->Find(GsTextKey{text, width, height, edge, logFont}, target);
}

void CGsPixelEnv::StoreText(int width, int height, int edge, const char* text, const LOGFONTA* logFont,
                            CGsSurface* source) {
    if (!textCache) textCache = new CGsTextCache;
    textCache->Store(GsTextKey{text, width, height, edge, logFont}, source);
}
