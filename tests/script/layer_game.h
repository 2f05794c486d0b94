// A small game for the layer and character command tests, without a window:
// a host with a variable store and contexts, the layer manager's screen,
// pictures made here or PNG files, handed to the surface cache by name,
// scripts in the assembler's text form, and frames that run the context and
// step the layer tree as the game's tick does. The composed screen is read
// back by capturing it; the pixel loops are the plain ones.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "asm_fixture.h"
#include "data/config_manager.h"
#include "data/memory_stream.h"
#include "exec_fixture.h"
#include "graphics/blit_tables.h"
#include "graphics/image_io.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_fixture.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "script/host.h"

namespace layergame {

// A picture whose every pixel differs (so a wrong offset shows), opaque.
inline uint32_t PatternPixel(int x, int y, uint32_t seed) {
    const uint32_t v = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ (seed * 0xC2B2AE3Du);
    return 0xFF000000u | ((v ^ (v >> 13)) & 0x00FFFFFF);
}

// `over` blended onto `under` at an opacity word, by the plain rule.
using layertest::Blend;

// The integer level of a fade after `steps` frames of a fade over `ms`
// (effect speed 2): 16.16 steps of MulDiv(65536, 4266, ms), at most 256.
inline int FadeLevel(int steps, int ms) {
    const int64_t step = (int64_t(65536) * 4266 + ms / 2) / ms;
    const int64_t level = step * steps >> 16;
    return level > 256 ? 256 : int(level);
}

struct Picture {
    int width = 0, height = 0;
    uint32_t seed = 0;  // pattern seed; 0: the solid colour
    uint32_t colour = 0;
    bool hasAnchor = false;
    POINT anchor{0, 0};
    uint32_t Pixel(int x, int y) const { return seed ? PatternPixel(x, y, seed) : colour; }
};

class Game {
public:
    Game() {
        GsBuildTables();
        CGsPixelEnv::GetInstance()->useMmx = 0;
        SsSettings& settings = CSsConfigManager::GetInstance()->GetSettings();
        settings.EffectSpeed = 2;
        settings.ScreenEffect = 1;
        settings.MotionEffect = 1;
        layers = CSsLayerManager::GetInstance();
        EXPECT_EQ(layers->InitScreen(nullptr), 1);
        CSsSurfaceManager::GetInstance()->SetLoader([this](CGsSurface* s, const char* name, int) {
            auto file = files.find(name);
            if (file != files.end()) {
                CGsMemoryStream bytes;
                bytes.SetData(file->second.data(), int(file->second.size()));
                const int ok = GsLoadPng(s->Buffer(), &bytes, 32);
                if (ok)
                    s->SetClipRect(nullptr);
                else
                    s->FitClipToBuffer();
                return ok;
            }
            auto it = pictures.find(name);
            if (it == pictures.end()) return 0;
            const Picture& p = it->second;
            if (!s->Create(p.width, p.height, 32)) return 0;
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x) s->SetPixel(x, y, p.Pixel(x, y));
            if (p.hasAnchor) s->SetAnchor1(3, &p.anchor);
            return 1;
        });
        EXPECT_EQ(shot.Create(1280, 720, 32), 1);
    }

    ~Game() {
        CSsLayerManager::DeleteInstance();
        SsSettings& settings = CSsConfigManager::GetInstance()->GetSettings();
        settings.EffectSpeed = 2;
        settings.ScreenEffect = 1;
    }

    void Solid(const std::string& name, int w, int h, uint32_t colour) {
        Picture p;
        p.width = w;
        p.height = h;
        p.colour = colour;
        pictures[name] = p;
    }
    void Pattern(const std::string& name, int w, int h, uint32_t seed, POINT anchor = {-1, -1}) {
        Picture p;
        p.width = w;
        p.height = h;
        p.seed = seed;
        if (anchor.x != -1) {
            p.hasAnchor = true;
            p.anchor = anchor;
        }
        pictures[name] = p;
    }

    // Loads the script into context 0; the script starts at the next frame.
    void Script(const std::string& text) {
        ASSERT_TRUE(m.AddPack(0, {{"Test", asmtest::Assemble(text)}}));
        ASSERT_EQ(m.Ctx().Load("Test"), 1);
    }

    // One frame as the game's tick runs it: the context, then the tree.
    void Frame() {
        ++frame;
        SsFrameTick tick;
        tick.oddFrame = frame & 1;
        tick.thirdFrame = frame % 3 == 0;
        tick.confirm = confirmNext ? 1 : 0;
        tick.skip = m.host.IsSkipping();
        confirmNext = false;
        m.Ctx().RunFrame(&m.host, &tick);
        if (CGsSprite* screen = layers->GetScreenLayer()) screen->UpdateTree(&tick);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }

    // The composed screen at (x, y).
    uint32_t Screen(int x, int y) {
        if (shotFrame != frame) {
            layers->CaptureScreen(&shot);
            shotFrame = frame;
        }
        return shot.GetPixel(x, y, 1);
    }
    // The picture's pixel at a screen point of a layer placed at (lx, ly).
    uint32_t At(const std::string& name, int lx, int ly, int x, int y) { return pictures[name].Pixel(x - lx, y - ly); }

    CSsBaseLayer* Layer(int n) { return layers->GetLayer(n); }
    int Var(int n) { return m.Int(n); }

    fx::Machine m;
    CSsLayerManager* layers = nullptr;
    std::map<std::string, Picture> pictures;
    std::map<std::string, std::vector<uint8_t>> files;  // PNG files, read by the PNG reader
    CGsSurface shot;
    int shotFrame = -1;
    int frame = 0;
    bool confirmNext = false;
};

class LayerGame : public ::testing::Test, public Game {};

}  // namespace layergame
