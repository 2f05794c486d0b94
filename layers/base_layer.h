// CSsBaseLayer: the script layer. A surface sprite that runs effects on
// itself frame by frame: ten effect-track blocks (transition, move, resize,
// scroll, crop, rotation, particle, action, animation and a spare one), each
// with a start operation that fills its block, a step that Update calls
// while the block is active, and load and save operations that copy it.
//
// Every start takes a run flag: 1 completes the effect at once by stepping
// it with the finishing tick until it ends; repeating, endless and
// oscillating tracks are left running for the frames.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/quad_mapper.h"
#include "layers/layer_track.h"
#include "layers/surface_sprite.h"

struct SsFrameTick;
struct SsLayerState;

// State flags: visibility bookkeeping of scene transitions.
enum : uint32_t {
    kSsLayerMarked = 0x1,
    kSsLayerPendingShow = 0x2,
    kSsLayerKeptOut = 0x10000,
    kSsLayerScriptPendingShow = 0x40000,
    kSsLayerHiddenAfterCapture = 0x80000,
    kSsLayerStaysShown = 0x100000,
    kSsLayerPendingHide = 0x200000,
    kSsLayerShownAtEveryEnd = 0x400000,
};

// Draw-flag bit carried into every blit-flags word the layer writes.
constexpr int32_t kSsDrawSourceAlpha = 0x20;

class CSsBaseLayer : public CGsSurfaceSprite {
public:
    CSsBaseLayer(CGsSurface* surface, CGsSprite* parent);
    /* 0 */ ~CSsBaseLayer() override;
    /* 10 */ void Update(SsFrameTick* tick) override;
    // Raster waves of the action track draw line by line; anything else is
    // the surface sprite's drawing. Always 1.
    /* 13 */ int Draw(CGsSurface* target, const RECT* rect) override;
    // As the surface sprite's, with a raster wave's lines shifted as far as
    // its amplitude takes them.
    bool CoversOpaquely(const RECT& area, POINT parentOrigin) const;

    /* 18 */ virtual int LoadTransitionTrack(const SsLayerTrack* block, int ignored, int run);
    // -> 1, or 0 for type 1 and for the rule types 12 and 13 without a rule
    // slot. `image` is the second picture of the cross-fade (type 38).
    /* 19 */ virtual int StartTransition(int type, int ms, uint32_t startFlags, int run, CGsSurface* image);
    /* 20 */ virtual int TransitionReserved(int, int, int, int) { return 0; }
    /* 21 */ virtual int SaveTransitionTrack(SsLayerTrack* out);
    // The geometric starters: the block is copied in; from current takes the
    // value from the layer (Move: position, Resize: size, Scroll: source
    // origin, Crop: source size, Rotation: the quad).
    /* 22 */ virtual int StartMove(const SsLayerTrack* block, int fromCurrent, int run);
    /* 23 */ virtual int SaveMoveTrack(SsLayerTrack* out);
    /* 24 */ virtual int StartResize(const SsLayerTrack* block, int fromCurrent, int run);
    /* 25 */ virtual int SaveResizeTrack(SsLayerTrack* out);
    /* 26 */ virtual int StartRotation(const SsLayerTrack* block, int fromCurrent, int run);
    /* 27 */ virtual int SaveRotationTrack(SsLayerTrack* out);
    /* 28 */ virtual int StartScroll(const SsLayerTrack* block, int fromCurrent, int run);
    /* 29 */ virtual int SaveScrollTrack(SsLayerTrack* out);
    /* 30 */ virtual int StartCrop(const SsLayerTrack* block, int fromCurrent, int run);
    /* 31 */ virtual int SaveCropTrack(SsLayerTrack* out);
    // A non-zero flag clears the retune flag.
    /* 32 */ virtual int LoadParticleTrack(const SsLayerTrack* block, int flag);
    /* 33 */ virtual int StartParticle(int type, int rangeLow, int rangeHigh, int particleFlags, int variants,
                                       const RECT* area, int first);
    /* 34 */ virtual int SaveParticleTrack(SsLayerTrack* out);
    /* 35 */ virtual int RetuneParticle(int mode, int ms, int run);
    // The 60x60 cell of the weather sheet for a direction in degrees (0..360).
    static void ParticleCellForAngle(int degrees, RECT* out);
    /* 36 */ virtual int LoadActionTrack(const SsLayerTrack* block, int ignored, int run);
    /* 37 */ virtual int StartAction(int type, int flags, int relative, const int32_t* params, int run);
    /* 38 */ virtual int SaveActionTrack(SsLayerTrack* out);
    /* 39 */ virtual int LoadAnimationTrack(const SsLayerTrack* block, int, int);
    /* 40 */ virtual int StartAnimation(int type, int flags, int relative, const int32_t* params, int run);
    /* 41 */ virtual int SaveAnimationTrack(SsLayerTrack* out);
    // The layer's saved state: geometry, blit parameters, flags, slots,
    // delays and the ten track blocks. Each -> 1.
    /* 42 */ virtual int SaveState(SsLayerState* out);
    /* 43 */ virtual int LoadState(const SsLayerState* record);
    // Each step -> 1 when its track ended in this step.
    /* 44 */ virtual int StepTransition(SsFrameTick* tick);
    /* 45 */ virtual int StepMove(SsFrameTick* tick);
    /* 46 */ virtual int StepResize(SsFrameTick* tick);
    /* 47 */ virtual int StepRotation(SsFrameTick* tick);
    /* 48 */ virtual int StepScroll(SsFrameTick* tick);
    /* 49 */ virtual int StepCrop(SsFrameTick* tick);
    /* 50 */ virtual int StepParticle(SsFrameTick* tick);
    /* 51 */ virtual int StepAction(SsFrameTick* tick);
    /* 52 */ virtual int StepAnimation(SsFrameTick* tick);

    int GetOpacity() const { return m_param.opacity; }
    void SetOpacity(int value) { m_param.opacity = value; }
    // Stores the draw flags and makes blit-flags bit 0x20 follow them.
    void SetDrawFlags(int32_t flags);
    int32_t GetDrawFlags() const { return m_drawFlags; }
    // Stores the draw flags alone; the blit flags stay as they are.
    void StoreDrawFlags(int32_t flags) { m_drawFlags = flags; }
    // The rectangle becomes (0, 0, w, h); flags 0x2 / 0x4 keep the right
    // edge / the centre in place, 0x20 / 0x40 the bottom / the middle. -> 1
    int ResizeAnchored(int w, int h, int flags);
    // The blit flags become `flags` (plus the draw flags' 0x20), redrawn. -> 1
    int SetBlitFlags(int32_t flags);
    // A hidden layer shows itself after this many milliseconds (as frames).
    void SetShowDelay(int ms);
    // Clears delays, flags, every track block, the wash and the link.
    void ResetEffects();
    // Clears the active word of track 0..9, or of all tracks for -1 and -2,
    // and both delays; the drawing stays as it is. Other numbers do nothing.
    void StopTrack(int track);
    // Whether a track runs (0 for a hidden layer and for numbers outside 0..9).
    int IsAnyTrackActive() const;
    int IsTrackActive(int track) const;
    // Runs every track but the particle's to its end (a frozen layer is left
    // alone). -> 1
    int FinishAllTracks();

    int HitTestRect(int x, int y) const;
    // Inside the rectangle and on a pixel of the surface whose alpha is not 0.
    int HitTestAlpha(int x, int y) const;
    // The same pixel test against `rect`, whose right and bottom edges count
    // as inside; the pixel is origin + (x, y) - rect's top-left.
    static int HitTestAlphaInRect(const RECT& rect, POINT origin, int x, int y, const CSsBaseLayer* layer);

    SsLayerTrack& Track(int track) { return m_tracks[track]; }
    const SsLayerTrack& Track(int track) const { return m_tracks[track]; }
    CGsQuadMapper& Mapper() { return m_mapper; }

    int GetFrozen() const { return m_frozen; }
    void SetFrozen(int flag) { m_frozen = flag; }
    uint32_t GetStateFlags() const { return m_stateFlags; }
    void SetStateFlags(uint32_t flags) { m_stateFlags = flags; }
    int GetSurfaceSlot() const { return m_surfaceSlot; }
    void SetSurfaceSlot(int slot) { m_surfaceSlot = slot; }
    int GetRuleSlot() const { return m_ruleSlot; }
    void SetRuleSlot(int slot) { m_ruleSlot = slot; }
    int GetRuleVague() const { return m_ruleVague; }
    void SetRuleVague(int vague) { m_ruleVague = vague; }
    int GetStartDelay() const { return m_startDelay; }
    void SetStartDelay(int frames) { m_startDelay = frames; }
    int GetShowDelay() const { return m_showDelay; }
    uint32_t GetFillColour() const { return m_fillColour; }
    void SetFillColour(uint32_t rgb) { m_fillColour = rgb; }
    CSsBaseLayer* GetLinkLayer() const { return m_link; }
    void SetLinkLayer(CSsBaseLayer* layer) { m_link = layer; }

    // The tick of the run-to-end loops: finishing, odd and third frame set,
    // not on time.
    static SsFrameTick FinishingTick();

protected:
    // Steps track `track` once.
    int StepTrack(int track, SsFrameTick* tick);
    // With the start delay dropped, steps the track with the finishing tick
    // until it is idle, repeats, may not be finished, is endless, or can
    // never end as it stands.
    void RunToEnd(int track);
    // Whether an action (track_action.cpp) or animation (track_animation.cpp)
    // block as it stands can never end by its own rule.
    static bool ActionNeverEnds(const SsLayerTrack& t);
    static bool AnimationNeverEnds(const SsLayerTrack& t);
    int32_t DrawSourceAlpha() const { return m_drawFlags & kSsDrawSourceAlpha; }
    // Copies a block into a track; run 1 runs it to its end. -> 1
    int LoadTrack(int track, const SsLayerTrack* block, int run);
    int SaveTrack(int track, SsLayerTrack* out) const;
    // Ends a track at once: its type and its active flag cleared.
    int EndTrack(int track);
    // Maps the rotation block's quad by the drawn angle (the progress word)
    // into the mapper's spans again. -> 0 (nothing built) for an empty block.
    int RebuildRotationSpans();
    void DrawRasterWave(CGsSurface* target, const RECT* clip);

    CGsQuadMapper m_mapper;
    SsLayerTrack m_tracks[kSsTrackCount];
    int32_t m_frozen = 0;
    int32_t m_drawFlags = 0;
    uint32_t m_stateFlags = 0;
    int32_t m_surfaceSlot = -1;
    int32_t m_ruleSlot = -1;
    int32_t m_ruleVague = 96;
    int32_t m_startDelay = 0;
    int32_t m_showDelay = 0;
    uint32_t m_fillColour = 0;
    CSsBaseLayer* m_link = nullptr;
    // Where each line of a raster wave's drawing starts (kept for its room).
    std::vector<int32_t> m_waveLineX;
};
