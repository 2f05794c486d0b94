// CGsSurfaceSprite: the sprite that shows a picture. It draws a source
// rectangle of a surface into its own rectangle with its own blit
// parameters, so every operation of the blit engine is open to any node of
// the tree, and after its children it can wash its drawn area with a colour.
#pragma once

#include "graphics/blit_param.h"
#include "layers/sprite.h"

class CGsSurfaceSprite : public CGsSprite {
public:
    // Starts with the surface's whole rectangle as both source and size.
    CGsSurfaceSprite(CGsSprite* parent, CGsSurface* surface);
    /* 0 */ ~CGsSurfaceSprite() override;  // the surface is not deleted
                                           // Null (with a surface) takes the surface's whole rectangle.
    /* 6 */ int SetRect(const RECT* rect) override;
    /* 13 */ int Draw(CGsSurface* target, const RECT* rect) override;
    /* 14 */ void DrawOverlay(CGsSurface* target, const RECT* rect) override;
    // Null: the surface's whole rectangle (empty without a surface).
    /* 15 */ virtual void SetSourceRect(const RECT* rect, int redraw);
    /* 16 */ virtual void GetSourceRect(RECT* out);
    // Keeps the sprite's own rectangle; -> the previous surface.
    /* 17 */ virtual CGsSurface* SetSurface(CGsSurface* surface, const RECT* sourceRect);

    // Null zeroes the parameters.
    void SetBlitParam(const GsBlitParam* param, int redraw);
    const GsBlitParam& GetBlitParam() const { return m_param; }
    CGsSurface* GetSurface() const { return m_surface; }

    // The wash: 0 none; above 0 colour A at this alpha; below 0 colour B at
    // the negated alpha. The colours are RGB ORed under the alpha byte.
    void SetWash(int alpha, uint32_t colourA, uint32_t colourB) {
        m_washAlpha = alpha;
        m_colourA = colourA;
        m_colourB = colourB;
    }
    int GetWashAlpha() const { return m_washAlpha; }
    uint32_t GetWashColourA() const { return m_colourA; }
    uint32_t GetWashColourB() const { return m_colourB; }
    // The ARGB colour the wash draws with (meaningless at alpha 0).
    uint32_t WashColour() const;

    // Whether this sprite's own drawing writes every pixel of `area` (screen)
    // with its picture's, whatever lay beneath: visible, a plain copy at its
    // own size of a source inside its surface, its rectangle placed at its
    // origin (`parentOrigin`, its parent's origin for its children, plus
    // its offset and position) and `margin` columns in from each side
    // covering the area.
    bool CoversOpaquely(const RECT& area, POINT parentOrigin, int64_t margin) const;

protected:
    CGsSurface* m_surface = nullptr;
    RECT m_source{0, 0, 0, 0};
    int32_t m_washAlpha = 0;
    uint32_t m_colourA = 0xFFFFFFFF;
    uint32_t m_colourB = 0;
    GsBlitParam m_param{};
};
