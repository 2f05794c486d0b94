// The host's character slots and animation slots: the records that the
// character commands and the small frame animations keep in the script host
// (saved with the game, field by field).
#pragma once

#include <cstdint>

// One character slot: a pair of layers (a front and a back page) that show a
// character picture, with a cross-fade layer of bank 1 between them.
struct SsCharSlot {
    char name[16];      // picture name, NUL-terminated (at most 15 characters)
    int32_t digit;      // the third character of the name minus '0' (names of 3+ characters)
    int32_t shown;      // 1 while the slot holds a shown character
    int32_t anchor;     // the anchor flags the picture was placed with
    int32_t committed;  // 0 after a show with an effect, 1 after one without
};
static_assert(sizeof(SsCharSlot) == 32);

// One animation slot: frames one below the other in a source surface slot,
// drawn in turn into a target surface slot while a layer shows it.
struct SsAnimSlot {
    char name[16];      // empty: free
    int32_t active;     // 1 while it runs; 0 after it stopped at the end of a cycle
    int32_t pageBound;  // 1: stays at its first frame until the message page finishes
    int32_t unused24;
    int32_t state;       // non-zero enables stepping; cleared by a new story
    int32_t layer;       // the layer that gates the stepping and is redrawn
    int32_t sourceSlot;  // surface slot holding the frames
    int32_t targetSlot;  // surface slot the frame is drawn into
    int32_t lastFrame;   // highest frame index
    int32_t step;        // +1 or -1
    uint32_t flags;      // kSsAnim* bits
    int32_t unused56;
    int32_t frame;      // current frame index
    int32_t period;     // frames per picture
    int32_t countdown;  // frames until the next picture
    int32_t repeat;     // cycles until the next double blink
    int32_t frameWidth;
    int32_t frameHeight;  // frame k occupies rows k*h to (k+1)*h
    int32_t x, y;         // where the frame goes in the target surface
    int32_t redraw[4];    // the rectangle of the layer redrawn after each picture
};
static_assert(sizeof(SsAnimSlot) == 108);

enum : uint32_t {
    kSsAnimNoDoubleBlink = 0x1,
    kSsAnimDoubleDue = 0x10000000,
    kSsAnimSecondBlink = 0x20000000,
    kSsAnimStopAtCycleEnd = 0x80000000,
};

constexpr int kSsCharSlots = 8;
constexpr int kSsCharPairs = 9;  // the priority operations order nine pairs (layers 3-20)
constexpr int kSsAnimSlots = 128;

// The layers of character slot i: front 2i+3, back 2i+4 and the cross-fade
// layer 1024+2i of bank 1.
inline int SsCharLayerA(int i) { return 2 * i + 3; }
inline int SsCharLayerB(int i) { return 2 * i + 4; }
inline int SsCharFadeLayer(int i) { return 1024 + 2 * i; }
