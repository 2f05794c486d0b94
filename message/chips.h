// Chips: the clickable picture buttons of script-built screens (title
// menus, maps, option pages). CSsChipManager holds the chips of one
// execution context; CSsChipData is one chip, with up to six layers of the
// layer manager (main layer, idle overlay, hover overlay, animated overlay,
// two captions), eight geometry and animation records, keyboard
// neighbours, a linked chip, a jump label and a hover sound. The wait poll
// feeds the pointer to the manager every frame (UpdateHover), steps it on
// arrow keys (NavigateChips) and picks or cancels.
//
// Layer properties are given in chip codes: SsLayerProperty codes + 1 (11
// the priority, 3 the draw flags); codes outside 1..43 are ignored.
// Chip numbers outside 0..count - 1 or naming an empty entry make every
// per-chip operation return 0 and change nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

class CSsBaseLayer;
class CSsChipManager;
class CSsScript;

// One geometry and animation record of a chip (eight per chip).
struct SsChipState {
    int32_t x = 0, y = 0;   // position of the layer
    RECT source{};          // in the surface
    RECT dest{};            // the layer rectangle
    RECT animBase{};        // frame 0 of a source-rectangle animation
    int32_t direction = 0;  // 1 down, 2 left, 4 up, else right
    int32_t frameCount = 0;
    int32_t frame = 0;
    int32_t backwards = 0;
    int32_t animFlags = 0;  // kSsChipAnim* below
    int32_t period = 0;     // frames between steps
    int32_t countdown = 0;
    // State 0: the hover-effect word, a stored value and the three
    // hover-action parameters.
    int32_t extra[5] = {};
};

// Animation flags of a state.
enum : uint32_t {
    kSsChipAnimIdle = 0x1,     // run while not hovered
    kSsChipAnimHovered = 0x2,  // run while hovered
    kSsChipAnimAlways = 0x4,
    kSsChipAnimFlicker = 0x8,  // state 1: random opacity of the main layer
    kSsChipAnimRandomPause = 0x10,
    kSsChipAnimState2 = 0x20,  // a hovered chip animates state 2
    kSsChipAnimPingPong = 0x10000000,
};

// Hover-effect bits (state 0's first extra word).
enum : uint32_t {
    kSsChipHoverActionMain = 0x2,
    kSsChipHoverActionOverlay = 0x20000,
};

// One layer slot of a chip: 0 main, 1 idle overlay, 2 hover overlay, 3
// animated overlay, 4 and 5 the captions.
struct SsChipLayerSlot {
    CSsBaseLayer* layer = nullptr;  // made on first need
    int32_t number = -1;            // layer number, -1 none
    int32_t startLevel = 0;
    int32_t endLevel = 256;  // slot 3: the last frame number
    int32_t work[2] = {};    // slot 3: current frame, countdown
    int32_t duration = 600;  // fade ms; slot 3: the period in frames
    int32_t altFade = 0;     // transitions 52 / 53 in place of 8 / 9
    int32_t active = 0;
};

class CSsChipData {
public:
    static constexpr int kSlots = 6;
    static constexpr int kStates = 8;

    explicit CSsChipData(CSsChipManager* owner);
    virtual ~CSsChipData();  // deletes its layers
    CSsChipData(const CSsChipData&) = delete;
    CSsChipData& operator=(const CSsChipData&) = delete;

    // The slot's layer when it exists (null otherwise or outside 0..5).
    CSsBaseLayer* Layer(int slot);
    // The slot's layer, made when needed; null past the last chip layer.
    CSsBaseLayer* NeedLayer(int slot);

    // One frame of the hover pass -> 1 while hovered. `above`: a chip
    // earlier in the priority order already took the point.
    int UpdateHover(int x, int y, int above);
    int HitTest(int x, int y);

    void SetEnabled(int enabled);
    void SetVisible(int visible);
    void SetVisibleFade(int visible, int ms);
    int Place(uint32_t stateFlags, int show, int fadeMs);
    void StartIdleEffects();
    void StopIdleEffects();
    void HideOverlays(int fade);
    int HideExtraSlotFade(int slot);
    int ResetGeometry(int slot);
    void SwapSourceRects();
    int ReapplySource(int slot);
    void HideCaptions();
    void ShowLinkedChip(int visible);
    int SetupExtraLayer(int slot, int x, int y, int w, int h, int sx, int sy, int priority, int drawFlags);
    int SetExtraFade(int slot, int a, int b, int duration);
    int SetSurfaceSlot(int slot, int keepSource);
    // -> 1 with a point within 0..1280 x 0..720.
    int GetCursorPoint(POINT* out);
    void ApplyLinkRequest();
    // A show request (1) replaces what is there; a hide request (-1) is
    // posted only on a chip without one.
    void PostLinkRequest(int request, int flags, int ms);

    CSsChipManager* manager;
    SsChipLayerSlot slots[kSlots];
    SsChipState states[kStates];
    int32_t enabled = 0;
    int32_t visible = 0;
    int32_t linkRequest = 0;  // 1 show, -1 hide, 0 none
    int32_t linkRequestFlags = 0;
    int32_t linkRequestTime = 0;
    int32_t hitShape = 0;  // 0 rectangle, -1 middle rows, -2 middle columns, -3 both, else per pixel
    int32_t neighbours[4] = {-1, -1, -1, -1};  // up, down, left, right
    int32_t hovered = 0;
    int32_t hoverLock = -1;
    int32_t linkedChip = -1;
    int32_t linkFlags = 0;
    int32_t linkTime = 0;   // ms, 0 means 500
    int32_t idleFlags = 0;  // stored with bit 28 set
    int32_t idleParams[3] = {};
    std::string label;
    std::string hoverSound;
    int32_t hoverChannel = -1;
    int32_t surfaceSlot = -1;  // -1 the manager's default

private:
    CSsChipData* Linked();
    // A transition of 8 / 9 becomes 52 / 53 with the slot's alternate flag.
    int FadeType(int slot, int type) const;
    // The layer fades out from its present opacity (or at once without
    // screen effects).
    void FadeOut(int slot, int type, int ms);
    void HideSlot(int slot);
    void FadeOutCaptions();
    void HideHoverOverlay();
    void Leave();
    void Enter();
    void StepSourceAnimation();
    void StepFlicker();
    void StepAnimatedOverlay();
    void ApplyGeometry(CSsBaseLayer* layer, const SsChipState& at, const RECT* source);
};

// Cancel modes.
enum : int {
    kSsChipCancelLabel = 1,
    kSsChipCancelToDefault = 2,
};

// Mode-word bits of a selection.
enum : uint32_t {
    kSsChipModeDelete = 0x1,    // delete every chip after a pick or cancel
    kSsChipModeGlide = 0x2,     // glide the pointer to chip 0 at the start
    kSsChipModeSaveSlot = 0x4,  // save slot 103 in play when the selection ends
    kSsChipModeConfirmCancels = 0x8,
};

class CSsChipManager {
public:
    // One chip per layer at most.
    static constexpr int kMaxChips = 1456;
    static constexpr int kLastLayer = 1455;

    // The host gives the hover sound and the skip state (none: silent),
    // through the calls app/ lends at start-up (none: silent).
    explicit CSsChipManager(CSsScript* host = nullptr);
    struct HostCalls {
        int (*isSkipping)(CSsScript* host) = nullptr;
        void (*playSe)(CSsScript* host, const char* name, int channel) = nullptr;
    };
    static void SetHostCalls(HostCalls calls);
    virtual ~CSsChipManager();
    CSsChipManager(const CSsChipManager&) = delete;
    CSsChipManager& operator=(const CSsChipManager&) = delete;

    int Reset(int firstLayer, int defaultSlot);
    void DeleteAllChips();
    int CreateChip(int n, int flags, const char* label);
    CSsBaseLayer* CreateChipLayer(SsChipLayerSlot* slot, int surfaceSlot);
    // The chip n, or null for a number outside the array or an empty entry.
    CSsChipData* Chip(int n) const;
    int ChipCount() const { return count; }

    int SetChipRects(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy);
    int SetChipRectsEx(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int hw, int hh, int hsx,
                       int hsy);
    int SetChipAnimFlags(int n, int p1, int p2, int p3, int hoverEffect, int stored);
    int SetChipStateAnim(int n, int state, const RECT& base, int direction, int frameCount, int period, int flags);
    int SetChipLink(int n, int linked, int flags, int ms);
    int SetChipIdleAction(int n, int flags, int p1, int p2, int p3);
    int SetChipCaption(int n, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int priority, int drawFlags);
    int SetChipCaptionEx(int n, int second, int x, int y, int w, int h, int sx, int sy, int hx, int hy, int priority,
                         int drawFlags);
    int SetChipExtraLayer(int n, int slot, int x, int y, int w, int h, int sx, int sy, int priority, int drawFlags);
    int SetChipExtraFade(int n, int slot, int a, int b, int duration);
    int SetChipLayerProperty(int n, int slot, int code, int value);
    int SetAllChipsLayerProperty(int code, int slot, int value);
    int SetChipNeighbours(int n, int up, int down, int left, int right);
    int LinkChipsInOrder();
    int SetChipHoverSound(int n, const char* name, int channel);

    int ShowChips(int fadeMs, uint32_t stateFlags, int show);
    int BeginSelect(int mode, int keep);
    // The hover pass at a game point -> the hovered chip or -1.
    int UpdateHover(int x, int y);
    // Moves the pointer to a neighbour (0 up, 1 down, 2 left, 3 right) -> 1
    // when it was moved; `moved` receives the point the pointer was sent to.
    int NavigateChips(int direction, POINT* moved = nullptr);
    int SelectChip(int n, std::string* label);
    // Mode 1 -> 1 with the cancel label; mode 2 moves the pointer to the
    // default chip (`moved` receives the point) -> 0.
    int Cancel(std::string* label, POINT* moved = nullptr);

    int GetChipLabel(int n, std::string* out);
    int GetChipCursorPoint(int n, POINT* out);
    int GetChipLayerIndex(int n, int* out);
    int QueryChip(int n, int kind, int* out);
    int ChipCommand(int n, int command, int value);
    // `command` is the command + 1 (1..22), applied to every chip.
    int ChipCommandAll(int command, int value);

    // Fields written by the script commands.
    int32_t firstLayer = 0;
    int32_t defaultSlot = 0;
    int32_t defaultPriority = -1;
    int32_t modeWord = 0;  // kSsChipMode* bits
    int32_t keepOnCancel = 0;
    std::vector<CSsChipData*> chips;
    std::vector<CSsChipData*> order;  // by main-layer priority, lowest first
    std::vector<int32_t> orderChip;   // the chip number of each entry
    int32_t count = 0;
    int32_t layersUsed = 0;
    int32_t hovered = -1;
    int32_t cancelMode = 0;
    int32_t defaultChip = -1;
    int32_t defaultHoverChannel = -1;
    std::string cancelLabel;
    std::string defaultHoverName;

private:
    void DeleteChip(int n);
    void PlayHoverSound(const CSsChipData& chip);
    // Sets the pointer at once to a game point.
    static void MovePointer(POINT at);

    CSsScript* m_host;
};
