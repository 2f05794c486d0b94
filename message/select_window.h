// CSsSelectWindow: one item of a choice screen. Three layers of the layer
// tree show it: the frame (a borrowed picture), the item's row of the shared
// choice text surface, and a highlight that pulses while the pointer rests
// on the item. The item zooms in when the screen appears and zooms or
// stretches away when one item is chosen.
#pragma once

#include <cstdint>
#include <string>

#include "win32/types.h"

class CGsSprite;
class CGsSurface;
class CSsBaseLayer;

class CSsSelectWindow {
public:
    CSsSelectWindow() = default;
    virtual ~CSsSelectWindow();
    CSsSelectWindow(const CSsSelectWindow&) = delete;
    CSsSelectWindow& operator=(const CSsSelectWindow&) = delete;

    // The three layers under `parent`, each sized to its source, hidden:
    // frame at priority 2048 (blit flags 0x120, `opacity` as its opacity and
    // high level), text at 2020 and highlight at 2042 (blit flags 0x20). -> 1
    int Create(CGsSurface* frameSurface, const RECT& frameSource, CGsSurface* textSurface, const RECT& textSource,
               CGsSurface* highlightSurface, const RECT& highlightSource, const char* value, int opacity,
               CGsSprite* parent);
    // 2: zoom in over 500 ms; 3: the same over 20 ms; 1: fade in over
    // 250 ms; 0: shown at once.
    void PlayShowEffect(int type);
    // 2: the chosen item grows to 5/3 and fades, the others stretch wide and
    // flat; 1: fades; 0: hidden at once.
    void PlayHideEffect(int type, int chosen);
    // 1 while (x, y) lies strictly inside the frame; entering starts the
    // highlight's pulse, leaving fades it.
    int HitTest(int x, int y);
    // The frame's opacity and high level; -> alpha, or -1 when unchanged or
    // without a frame layer.
    int SetAlpha(int alpha);
    // A track of the frame or text layer, or of the visible highlight, runs.
    int IsAnimating() const;
    // Every track of the three layers to its end.
    void FinishEffects();
    void PlaceAt(int x, int y);

    CGsSurface* frameSurface = nullptr;      // borrowed
    CGsSurface* textSurface = nullptr;       // borrowed
    CGsSurface* highlightSurface = nullptr;  // borrowed
    CSsBaseLayer* frame = nullptr;
    CSsBaseLayer* text = nullptr;
    CSsBaseLayer* highlight = nullptr;
    std::string value;  // the label jumped to when the item is chosen
    int32_t hovered = 0;

private:
    // Makes a visible highlight drop its hover: its opacity becomes its high
    // level, so a fade starts where the pulse stood.
    bool DropHover();
};
