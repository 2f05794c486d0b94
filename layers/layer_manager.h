// CSsLayerManager: the singleton that owns everything on the screen. It holds
// the screen layer (the root of the sprite tree), 85 numbered surface slots
// that hold pictures and 1,456 numbered script layers that show them; all
// other code names surfaces and layers by these numbers only.
//
// Surface slots: 0-47 pictures loaded by name (saved with the game), 48/49
// the old and new scene captures of bank 0, 50/51 those of bank 1, 52 the
// frozen screen, 53-84 work surfaces (53, 55, ..., 83 bound to layers
// 1024-1039). Layers: 0-1023 bank 0 (the story), 1024-1455 bank 1 (overlays
// and interface), created on first use; 1022, 1023, 1454 and 1455 are the
// system layers that show the scene captures.
//
// Every operation that takes a layer number creates the layer on first use
// (GetLayer); a number outside 0..1455 makes it return 0 (or null) and
// change nothing. Slots outside 0..84 never reach the slot table.
//
// The operations are spread over layer_manager.cpp (the manager itself:
// screen, slots, layers, frames, captures, freeze, bank hides),
// layer_properties.cpp (the property setter, small setters, binding,
// anchors, track makers, effect starters) and layer_scenes.cpp (captures of
// marked layers, the end of a scene change, the saved state).
#pragma once

#include <cstdint>
#include <vector>

#include "win32/types.h"

class CGsSurface;
class CGsSprite;
class CSsBaseLayer;
class CSsScreenLayer;
class CSsSurfaceData;
struct SsLayerTrack;

// The weather parameters kept by the manager and saved with the layer
// state: 11 little-endian 32-bit words (word 0 the weather type, 0 none).
struct SsWeatherBlock {
    static constexpr int kWords = 11;
    int32_t words[kWords] = {};

    int32_t& Type() { return words[0]; }
    int32_t Type() const { return words[0]; }
    void Clear() { *this = SsWeatherBlock{}; }
};
static_assert(sizeof(SsWeatherBlock) == 44);

// Codes of CSsLayerManager::SetLayerProperty.
enum SsLayerProperty : int {
    kSsPropVisible = 0,
    kSsPropStateFlags = 1,
    kSsPropDrawFlags = 2,
    kSsPropSurface = 3,
    kSsPropRuleSurface = 4,
    kSsPropSurfaceFit = 5,
    kSsPropRefit = 6,
    kSsPropRuleVague = 7,
    kSsPropX = 8,
    kSsPropY = 9,
    kSsPropPriority = 10,
    kSsPropAnchor = 11,
    kSsPropAddX = 14,
    kSsPropAddY = 15,
    kSsPropAttachToScreen = 16,
    kSsPropFillColor = 17,
    kSsPropDelete = 18,
    kSsPropStartDelay = 19,
    kSsPropCopyFrom = 20,
    kSsPropBlitFlags = 21,
    kSsPropOpacity = 22,
    kSsPropClearOpacityFlag = 24,
    kSsPropHighLevel = 25,
    kSsPropLowLevel = 26,
    kSsPropResetLevels = 27,
    kSsPropStopAllTracks = 28,
    kSsPropResetEffects = 29,
    kSsPropEffectParam = 30,
    kSsPropStopTrack = 31,
    kSsPropTransitionDelay = 32,
    kSsPropShowDelay = 33,
    kSsPropMoveDelay = 34,
    kSsPropResizeDelay = 35,
    kSsPropScrollDelay = 36,
    kSsPropCropDelay = 37,
    kSsPropWashColorA = 38,
    kSsPropWashColorB = 39,
    kSsPropWashAlpha = 40,
    kSsPropSurfaceKeepSource = 41,
    kSsPropRedraw = 42,
    kSsPropCount = 43,
};

// Anchor flags of PlaceLayerByAnchor and GetAnchorPosition.
enum : uint32_t {
    kSsAnchorLeft320 = 0x1,
    kSsAnchorRight320 = 0x2,
    kSsAnchorLeft480 = 0x4,
    kSsAnchorLeft160 = 0x8,
    kSsAnchorRight160 = 0x10,
    kSsAnchorRight480 = 0x20,
    kSsAnchorHalfOffLeft = 0x1000000,
    kSsAnchorHalfOffRight = 0x2000000,
    kSsAnchorHalfOffTop = 0x4000000,
    kSsAnchorHalfOffBottom = 0x8000000,
    kSsAnchorOffLeft = 0x10000000,
    kSsAnchorOffRight = 0x20000000,
    kSsAnchorOffTop = 0x40000000,
    kSsAnchorOffBottom = 0x80000000,
};

// Bank flag bit of the scene operations: set means bank 1.
constexpr uint32_t kSsBank1Flag = 0x10000000;

class CSsLayerManager {
public:
    // The menu bar (message/) hidden (1) and shown again (0) around a
    // capture of the screen, lent by app/ at start-up; none: nothing hidden.
    using MenuBarHider = void (*)(int hide);
    static void SetMenuBarHider(MenuBarHider hider);

    static constexpr int kSlots = 85;
    static constexpr int kLayers = 1456;
    static constexpr int kBank1First = 1024;
    static constexpr int kTableSize = kSlots + kLayers;  // 1,541 entries
    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 720;
    // Capture slots and system layers.
    static constexpr int kSlotOldScene0 = 48;
    static constexpr int kSlotNewScene0 = 49;
    static constexpr int kSlotOldScene1 = 50;
    static constexpr int kSlotNewScene1 = 51;
    static constexpr int kSlotFrozen = 52;
    static constexpr int kSlotFirstWork = 53;
    static constexpr int kSlotsSaved = 48;
    static constexpr int kLayerOldScene0 = 1022;
    static constexpr int kLayerNewScene0 = 1023;
    static constexpr int kLayerOldScene1 = 1454;
    static constexpr int kLayerNewScene1 = 1455;
    // Size of the saved layer state (SaveState, LoadState).
    static constexpr int kStateBlockSize = 2034616;

    // The singleton, created on first use (all slots empty, no screen layer).
    static CSsLayerManager* GetInstance();
    // Deletes the singleton (ReleaseAll runs); the next GetInstance makes a new one.
    static void DeleteInstance();

    CSsLayerManager();
    CSsLayerManager(const CSsLayerManager&) = delete;
    CSsLayerManager& operator=(const CSsLayerManager&) = delete;
    /* 0 */ virtual ~CSsLayerManager();

    // --- the screen, frames and captures -----------------------------------

    // Builds the surface manager, the screen layer on the window, the
    // capture and work slots and the fixed layers. 0 only when the screen
    // buffer cannot be made. The pages of the screen buffer and of the
    // full-screen captures are taken now, or with `pagesLater` left to
    // TakeLaterPages.
    int InitScreen(HWND window, int pagesLater = 0);
    // Takes the pages of one surface that InitScreen left for later (the
    // screen buffer first, then the captures); 1 while more are left.
    int TakeLaterPages();
    // Destroys every layer and the screen layer, drops every slot's
    // reference and deletes the surface manager's singleton.
    void ReleaseAll();
    // The story restarts: thawed, screen layer reset, every layer hidden and
    // reset (HideAllLayers (1)).
    void ResetAll();
    // Redraws the changed cells of the screen buffer (all when `full`) and
    // presents it; nothing while a movie plays or without a screen layer. -> 0
    int RenderFrame(int full);
    // Presents the screen buffer again as the last frame left it, without a
    // redraw of the layers (a repaint while the script builds a new scene);
    // nothing while a movie plays or without a screen layer. -> 0
    int RepaintLastFrame();
    // Draws the whole tree into the target (null: slot 48). 0 without a
    // screen layer.
    int CaptureScreen(CGsSurface* target);
    // The same picture for less: the screen buffer is brought up to date
    // (only the cells changed since its last redraw are drawn again) and
    // copied whole into the target (null: slot 48). A whole redraw while
    // the background fill is suspended, and of the buffer when a late frame
    // or a suspended fill since its last whole redraw left it behind. 0
    // without a screen layer.
    int CaptureScreenChanges(CGsSurface* target);
    // Nesting counter of the screen layer's background clearing: 0 turns
    // clearing off at the outermost call, non-zero undoes one call.
    void SuspendBackgroundClear(int resume);
    // Slot 52 takes the screen with the menu bar hidden. -> 1 While a
    // loaded game fades in over the screen it was loaded from (see
    // SetLoadFadeShown), it takes the restored scene as the fade leaves it
    // instead: without layers 1022 and 1023, the layers waiting to be shown
    // shown, those waiting to be hidden hidden.
    int CaptureScreenWithoutMenuBar();
    // Layer 1022 shows the screen a load was asked from (not the story's
    // scene) until the bank-0 scene change that follows it ends (or another
    // starts).
    void SetLoadFadeShown(int shown) { m_loadFadeShown = shown; }
    int IsLoadFadeShown() const;
    // Copies slot 52 into the target's (0, 0)-(1280, 720). -> 1
    int CopyCapture(CGsSurface* target);
    // Captures the screen, runs the window at 60 frames a second and freezes
    // every bank-0 layer, until ThawScene. A second freeze does nothing.
    void FreezeScene();
    int ThawScene();
    int IsSceneFrozen() const { return m_frozen; }
    int GetSavedFrameRate() const { return m_savedFrameRate; }

    // --- layers -------------------------------------------------------------

    // Layer i, created on first use; null for i outside 0..1455.
    CSsBaseLayer* GetLayer(int i);
    // Layer i when it exists; never creates one.
    CSsBaseLayer* FindLayer(int i) const;
    // Deletes layer i (not the four system layers); links to it are cleared.
    void DeleteLayer(int i);
    // A new layer without surface under the screen layer, appended to its
    // list; the caller fills the table entry.
    CSsBaseLayer* CreateBank0Layer();
    CSsBaseLayer* CreateBank1Layer();
    CSsBaseLayer* CreateSystemLayer();
    void DestroyBank0Layer(CSsBaseLayer* layer);
    void DestroyBank1Layer(CSsBaseLayer* layer);
    // Deletes every layer of the three lists and empties the table.
    void DeleteAllLayers();
    // The destination takes the source's picture, rectangles, position, draw
    // flags, rule slot, rule vague and fill colour. 0 for a bad number.
    int CopyLayer(int source, int destination);

    // Whether track `track` (-1: any) of layer `layer` (-1: any existing
    // layer) runs; hidden layers are idle.
    int IsTrackActive(int track, int layer);
    // Runs every track of every layer not pending show to its end. -> 1
    int FinishAllEffects();
    // Queries of the wait poll and the host.
    int IsLayerVisible(int layer) const;
    int IsFadeActive() const;
    int IsQuakeActive() const;
    CSsScreenLayer* GetScreenLayer() const { return m_screen; }

    const std::vector<CSsBaseLayer*>& Bank0Layers() const { return m_bank0; }
    const std::vector<CSsBaseLayer*>& Bank1Layers() const { return m_bank1; }
    const std::vector<CSsBaseLayer*>& SystemLayers() const { return m_system; }
    // The list of the bank a bank flag word selects.
    const std::vector<CSsBaseLayer*>& BankLayers(uint32_t bankFlags) const;

    // --- surface slots ------------------------------------------------------

    // The slot's surface; an empty slot takes a scratch entry first. Null for
    // a slot outside 0..84.
    CGsSurface* GetSlotSurface(int slot);
    // The slot's entry as it stands (null when empty or out of range).
    CSsSurfaceData* GetSlotEntry(int slot) const;
    // Drops the slot's reference and takes a fresh scratch entry.
    CGsSurface* RenewSlotSurface(int slot);
    // The slot holds the named picture; 0 (slot empty) when it cannot be
    // loaded, or for a slot outside 0..84.
    int LoadSlotSurface(const char* name, int slot, uint32_t loadFlags);
    // Drops the slot's reference and empties it (0..84 only).
    void ReleaseSlot(int slot);
    // The slot takes the entry with the reference its holder got for it; the
    // entry it held loses one (0..84 only).
    void SetSlotEntry(int slot, CSsSurfaceData* entry);

    // --- layer properties (layer_properties.cpp) -----------------------------

    // Sets one property (SsLayerProperty code 0..42) of a layer: `result`
    // for most codes, the operation's own 1/0 for some; 0 (nothing made or
    // changed) for a layer outside 0..1455 or a code outside 0..42.
    int SetLayerProperty(int layer, int code, int value, int result);
    int SetLayerStateFlags(int layer, uint32_t value);
    int SetLayerDrawFlags(int layer, int32_t value);
    int SetLayerPosition(int layer, int x, int y);
    int SetLayerSize(int layer, int w, int h);
    // source 0: the rectangle; otherwise the source rectangle.
    int SetLayerRect(const RECT* rect, int layer, int source);
    // rule non-zero: the rule slot only. Otherwise the surface slot, and for
    // a slot 0..84 its picture with the whole surface as source.
    int BindLayerSurface(int layer, int slot, int rule);
    // As BindLayerSurface with rule 0, keeping the source rectangle.
    int BindLayerSurfaceKeepSource(int layer, int slot);
    // The slot (-1: the layer's own) with its whole picture, the rectangle
    // resized to it; 0 for a slot outside 0..84.
    int BindLayerSurfaceFit(int slot, int layer);
    // Places the layer at its picture's anchor point shifted by the flags.
    int PlaceLayerByAnchor(int layer, uint32_t flags);
    int GetAnchorPosition(int layer, uint32_t flags, POINT* out);
    int ResizeLayerAnchored(int layer, int w, int h, int flags);
    int ResizeLayerSourceAnchored(int layer, int w, int h, int flags);
    // Track blocks that end at their target after the duration. -> 1
    int MakeMoveTrack(int toX, int toY, SsLayerTrack* block, int fromX, int fromY, int ms);
    int MakeSizeTrack(int ms, SsLayerTrack* block, int fromW, int fromH, int toW, int toH);

    // Effect starters: run-to-end is run OR screen effects off in the
    // settings. 0 only for a bad layer number.
    int StartLayerTransition(int layer, int type, int ms, uint32_t startFlags, int run, CGsSurface* image);
    int StartLayerMove(int layer, const SsLayerTrack* block, int run);
    int StartLayerResize(int layer, const SsLayerTrack* block, int run);
    int StartLayerCrop(int layer, const SsLayerTrack* block, int run);
    int StartLayerScroll(int layer, const SsLayerTrack* block, int run);
    int StartLayerRotation(int layer, const SsLayerTrack* block, int run);
    int StartLayerAction(int layer, int type, int flags, int relative, const int32_t* params, int run);
    int StartLayerAnimation(int layer, int type, int flags, int relative, const int32_t* params, int run);

    // --- bank hides ------------------------------------------------------------

    // Hides every layer of the three lists; with reset each is put back
    // under the screen layer with its effects reset.
    void HideAllLayers(int reset);
    void HideBank0Layers(int reset);
    void HideBank1Layers(int reset);
    void HideSystemLayers(int reset);

    // --- scene transitions and the saved state (layer_scenes.cpp) --------------

    // Marks the visible bank-0 layers, captures the screen into slot 49 and
    // leaves them hidden pending show. 1 when any was visible.
    int PrepareTransition();
    // The bank's marked layers alone into its new-scene slot (49, 51), then
    // pending show and hidden. 1 when any was marked.
    int CaptureMarkedLayers(uint32_t bankFlags);
    // Layers 1056-1453 without the story layers into the old-scene slot. -> 1
    int CaptureOverlayLayers(uint32_t bankFlags);
    // The marked ones of layers 1056-1453 into the new-scene slot (the
    // old-scene one with flag 0x40000000), then pending show. -> 1
    int CaptureMarkedOverlayLayers(uint32_t bankFlags);
    int StopBankTracks(uint32_t bankFlags);
    // Hides the bank's two capture layers and applies the pending bits.
    void EndSceneTransition(uint32_t bankFlags);
    void ApplyPendingVisibility(uint32_t bankFlags);
    // The layer state of a saved game (kStateBlockSize bytes, every one of
    // them written, whatever the block held). 0 for any other size, with
    // nothing changed.
    int SaveState(void* block, int size);
    int LoadState(const void* block, int size);

    SsWeatherBlock& Weather() { return m_weather; }
    // Weather (weather.cpp): 1-448 particles on layers 320... over an area,
    // showing the sheet "SYSWEATHER" from slot 30. 0 for a count of 0 or
    // less or a missing sheet (no weather stored); 1 with screen or motion
    // effects off, when nothing starts.
    int StartWeather(int count, int type, int rangeLow, int rangeHigh, int flags, int variants, const RECT* area);
    // Retunes every particle: -1 stops and hides, -2 freezes, any other mode
    // fades out over ms. 0 without weather.
    int UpdateWeather(int run, int mode, int ms);

private:
    void ResetScreenLayer();
    static bool LayerInRange(int i) { return unsigned(i) < unsigned(kLayers); }
    static bool SlotInRange(int slot) { return unsigned(slot) < unsigned(kSlots); }
    CSsSurfaceData*& Slot(int slot) { return m_slotEntries[slot]; }
    // Shows slot `slot`'s picture on the layer (whole surface as source
    // unless keepSource).
    void ShowSlot(CSsBaseLayer* layer, int slot, int keepSource);
    CSsBaseLayer*& Entry(int i) { return m_layers[i]; }
    void HideList(const std::vector<CSsBaseLayer*>& list, int reset);
    // Makes system layer i (slot's surface, priority) and fills its entry.
    void MakeSystemLayer(int i, int slot, int priority, uint32_t bankFlag, int structLayer);

    CSsScreenLayer* m_screen = nullptr;
    CSsSurfaceData* m_slotEntries[kSlots] = {};
    CSsBaseLayer* m_layers[kLayers] = {};
    int32_t m_frozen = 0;
    int32_t m_loadFadeShown = 0;
    int32_t m_savedFrameRate = 60;
    std::vector<CSsBaseLayer*> m_bank0;
    std::vector<CSsBaseLayer*> m_bank1;
    std::vector<CSsBaseLayer*> m_system;
    SsWeatherBlock m_weather;
    // The surfaces whose pages InitScreen left for later: the screen buffer
    // (-1) and capture slots, taken in this order.
    std::vector<int> m_laterPages;
};
