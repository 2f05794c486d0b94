// The graphics module: start-up count, processor features, the scratch
// surface and the object factory.
#include <gtest/gtest.h>

#include "graphics/blit_tables.h"
#include "graphics/graphics.h"
#include "graphics/pixel_env.h"
#include "graphics/quad_mapper.h"
#include "graphics/surface.h"
#include "gsfake/fake.h"

namespace {

constexpr uint32_t kMmx = 1u << 23, kSse = 1u << 25, kSse2 = 1u << 26;

TEST(GraphicsModule, InitReadsTheFeaturesAndReleaseCounts) {
    struct Case {
        uint32_t edx;
        int hasMmx, hasSse, hasSse2;
    };
    const Case cases[] = {
        {kMmx | kSse | kSse2, 1, 1, 1},
        {kMmx, 1, 0, 0},
        {0, 0, 0, 0},
        {kSse2, 0, 0, 1},
    };
    for (const Case& c : cases) {
        gsfake::Fake fake;
        gsfake::SetFeatureEdx(c.edx);
        ASSERT_EQ(CGsGraphics::ModuleCount(), 0);
        auto* g = new CGsGraphics;
        EXPECT_EQ(g->Init(), 0);
        CGsPixelEnv* env = CGsPixelEnv::Existing();
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->hasMmx, c.hasMmx);
        EXPECT_EQ(env->useMmx, c.hasMmx);
        EXPECT_EQ(env->hasSse, c.hasSse);
        EXPECT_EQ(env->hasSse2, c.hasSse2);
        EXPECT_EQ(env->useSse, 0);
        EXPECT_EQ(env->useSse2, 0);
        // The setters only grant what the processor has.
        EXPECT_EQ(g->SetUseSse(1), c.hasSse);
        EXPECT_EQ(g->GetUseSse(), c.hasSse);
        EXPECT_EQ(g->SetUseSse2(1), c.hasSse2);
        EXPECT_EQ(g->SetUseMmx(0), 0);
        EXPECT_EQ(g->GetHasSpare(), 0);
        EXPECT_EQ(g->GetUseSpare(), 0);

        auto* second = new CGsGraphics;
        second->Init();  // only counts
        EXPECT_EQ(CGsGraphics::ModuleCount(), 2);
        EXPECT_EQ(CGsPixelEnv::Existing(), env);
        EXPECT_EQ(second->Release(), 0);
        EXPECT_EQ(CGsPixelEnv::Existing(), env);
        EXPECT_EQ(g->Release(), 0);  // the last one deletes the environment
        EXPECT_EQ(CGsPixelEnv::Existing(), nullptr);
        EXPECT_EQ(CGsGraphics::ModuleCount(), 0);
    }
    // The tables were built by the first Init.
    EXPECT_EQ(GsClamp(300), 255);
    EXPECT_EQ(GsClamp(-5), 0);
}

TEST(GraphicsModule, ReleaseMoreOftenThanInitFails) {
    CGsGraphics g;  // not deleted by a failing Release
    EXPECT_EQ(g.Release(), E_FAIL);
    EXPECT_EQ(CGsGraphics::ModuleCount(), 0);
}

TEST(GraphicsModule, CreateInstanceByClassId) {
    gsfake::Fake fake;
    auto* g = new CGsGraphics;
    g->Init();
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(g->CreateInstance(kGsClsidSurface, &out), 0);
    ASSERT_NE(out, nullptr);
    auto* s = static_cast<CGsSurface*>(out);
    EXPECT_EQ(s->GetDC(), nullptr);  // a memory buffer
    EXPECT_EQ(s->GetWidth(), 0);
    s->Release();
    out = nullptr;
    EXPECT_EQ(g->CreateInstance(kGsClsidQuadMapper, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<CGsQuadMapper*>(out)->Spans(), nullptr);  // no spans before the first build
    static_cast<CGsQuadMapper*>(out)->Release();
    out = nullptr;
    EXPECT_EQ(g->CreateInstance(kGsClsidRotator, &out), 0);
    ASSERT_NE(out, nullptr);
    static_cast<CGsRotator*>(out)->Release();
    GUID unknown = kGsClsidSurface;
    unknown.Data4[7] ^= 1;
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(g->CreateInstance(unknown, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    g->Release();
}

TEST(PixelEnv, ScratchSurfaceIsKeptClearedOrRemade) {
    gsfake::Fake fake;
    CGsPixelEnv* env = CGsPixelEnv::GetInstance();
    CGsSurface* s = env->scratch;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWidth(), 64);
    EXPECT_EQ(s->GetBitCount(), 8);
    EXPECT_NE(s->GetDC(), nullptr);  // a DIB section

    CGsSurface* wide = env->GetScratchSurface(200, 40);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->GetWidth(), 200);
    EXPECT_EQ(wide->GetHeight(), 40);
    wide->SetPixel(5, 5, 9);
    EXPECT_EQ(env->GetScratchSurface(100, 20), wide);  // smaller: same surface, cleared
    EXPECT_EQ(wide->GetPixel(5, 5, 0), 0u);
    wide->SetPixel(5, 5, 9);
    EXPECT_EQ(env->GetScratchSurface(100, 20), wide);  // same size again: not cleared
    EXPECT_EQ(wide->GetPixel(5, 5, 0), 9u);

    // Wide and low does not hold narrow and tall (compared each, not as areas).
    CGsSurface* tall = env->GetScratchSurface(50, 60);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->GetWidth(), 50);
    EXPECT_EQ(tall->GetHeight(), 60);

    EXPECT_EQ(env->GetScratchSurface(1 << 20, 1 << 20), nullptr);  // beyond the budget
    EXPECT_EQ(env->scratch, nullptr);
    EXPECT_NE(env->GetScratchSurface(8, 8), nullptr);
    CGsPixelEnv::DeleteInstance();
}

}  // namespace
