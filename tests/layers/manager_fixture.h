// The layer manager under test: the real screen on no window, pictures
// loaded by name from a loader, effects on at the normal speed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "data/config_manager.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "script/host.h"

namespace managertest {

inline SsFrameTick OnTime() {
    SsFrameTick tick;
    tick.onTime = 1;
    return tick;
}

// Pictures by name: "P<w>_<h>" or "P<w>_<h>_<anchor x>_<anchor y>", one
// colour each; any other name cannot be loaded.
inline int LoadPicture(CGsSurface* s, const char* name, int) {
    int w = 0, h = 0, x = 0, y = 0;
    const int n = std::sscanf(name, "P%d_%d_%d_%d", &w, &h, &x, &y);
    if (n < 2 || !s->Create(w, h, 32)) return 0;
    const POINT anchor{x, y};
    s->FillRect(nullptr, 0xFF000000u | uint32_t(w * 0x10101 + h * 0x203));
    s->SetAnchor1(0, &anchor);
    return 1;
}

class LayerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GsBuildTables();
        CGsPixelEnv::GetInstance()->useMmx = 0;
        Settings().EffectSpeed = 2;
        Settings().ScreenEffect = 1;
        m = CSsLayerManager::GetInstance();
        ASSERT_EQ(m->InitScreen(nullptr), 1);
        CSsSurfaceManager::GetInstance()->SetLoader(LoadPicture);
    }
    void TearDown() override {
        CSsLayerManager::DeleteInstance();
        Settings().ScreenEffect = 1;
    }
    static SsSettings& Settings() { return CSsConfigManager::GetInstance()->GetSettings(); }

    // Layer i showing the named picture from `slot`, sized to it, at (x, y), shown.
    CSsBaseLayer* Shown(int i, int slot, const char* name, int x = 0, int y = 0) {
        EXPECT_EQ(m->LoadSlotSurface(name, slot, 0), 1);
        EXPECT_EQ(m->BindLayerSurfaceFit(slot, i), 1);
        m->SetLayerPosition(i, x, y);
        m->SetLayerProperty(i, kSsPropVisible, 1, 1);
        return m->GetLayer(i);
    }
    uint32_t ScreenPixel(int x, int y) { return m->GetScreenLayer()->GetBufferSurface()->GetPixel(x, y, 1); }
    int64_t Rects() { return m->GetScreenLayer()->RectsDrawn(); }

    CSsLayerManager* m = nullptr;
};

inline bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace managertest
