// CSsScreenLayer: the root of the layer tree. A buffer sprite over the
// 1280 x 720 screen buffer that every frame is composed in, with a nesting
// counter that suspends the buffer's background fill and two tracks of its
// own that act on the whole screen: a level fade and a quake that shakes the
// screen by moving the root.
#pragma once

#include <cstdint>
#include <vector>

#include "layers/layer_track.h"
#include "layers/tracking_sprite.h"

struct SsFrameTick;

class CSsBaseLayer;

class CSsScreenLayer : public CGsBufferSprite {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    CSsScreenLayer();
    /* 0 */ ~CSsScreenLayer() override;  // deletes the buffer surface
                                         // Steps the fade, then the quake, while each is active.
    /* 10 */ void Update(SsFrameTick* tick) override;
    // The background fill is left out where a layer covers the area with
    // its picture (CSsBaseLayer::CoversOpaquely): it would be painted over.
    /* 13 */ int Draw(CGsSurface* target, const RECT* rect) override;
    /* 22 */ virtual int LoadFadeTrack(const SsLayerTrack* block, int, int);
    // Types 1 (0 to 255), 2 (255 to 0), 3 (511 to 255), 4 (255 to 511) over
    // ms. -> 1 when started; 0 for any other type or when only prepared.
    /* 23 */ virtual int StartFade(int type, int ms, int ignored, int prepareOnly);
    /* 24 */ virtual int SaveFadeTrack(SsLayerTrack* out);
    /* 25 */ virtual int LoadQuakeTrack(const SsLayerTrack* block, int, int);
    // Types 0 (horizontal), 1 (vertical), 2 (both) with an amplitude in
    // pixels; nothing starts for an amplitude of 0 or less. -> 1
    /* 26 */ virtual int StartQuake(int type, int amplitude, int ignored, int prepareOnly);
    /* 27 */ virtual int SaveQuakeTrack(SsLayerTrack* out);
    /* 28 */ virtual int StepFade(SsFrameTick* tick);
    /* 29 */ virtual int StepQuake(SsFrameTick* tick);

    // Makes the 32-bit buffer on a DIB section and attaches it at 1280 x 720
    // with background clearing on. -> 1, 0 when the buffer cannot be made.
    int AttachWindow(HWND window);

    SsLayerTrack& FadeTrack() { return m_fade; }
    SsLayerTrack& QuakeTrack() { return m_quake; }
    int32_t& SuspendCount() { return m_suspend; }

private:
    // The children that may cover an area opaquely (the visible script
    // layers), each with its place among the children and its size, kept
    // from one rebuild of the children's bounds to the next.
    struct Cover {
        const CSsBaseLayer* layer;
        int64_t x, y, width, height;
    };
    void KeepCovers();
    bool Covered(const RECT& area, POINT origin);

    std::vector<Cover> m_covers;
    uint64_t m_coversBuilds = UINT64_MAX;
    CGsSurface* m_bufferSurface = nullptr;
    SsLayerTrack m_fade;
    SsLayerTrack m_quake;
    int32_t m_suspend = 0;
};
