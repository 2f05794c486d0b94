// Glyph drawing of the message window: measuring with the installed font or
// the glyph fonts, packing cells into the 800x600 atlas, the shadow, outline
// and glyph passes, the icon glyph, clearing the page, the page-wait icons
// and the font samples and choice strings.
#include <algorithm>

#include "base/lead_byte.h"
#include "graphics/blit_param.h"
#include "graphics/surface.h"
#include "graphics/text_mask.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/message.h"
#include "message/message_buttons.h"
#include "win32/kernel.h"

namespace {

constexpr uint32_t kShadowColour = 0x60000000;
constexpr uint32_t kOutlineColour = 0xFFFAFFFA;

// The glyph code of each character of a cp932 text.
template <typename F>
void ForEachCode(const char* text, F f) {
    // A null text gives no codes. A lead byte takes the next byte with it and stays in the low
    // half of the code: the bytes 0x83 0x66 give 131 + 256 * 102 = 26243. A lead byte at the very
    // end of the text has no partner, so the walk stops there without calling f for it.
    for (size_t i = 0; text && text[i];) {
        const uint8_t c = uint8_t(text[i]);
        if (GsIsLeadByte(c)) {
            if (!text[i + 1]) return;
            f(int(c) + 256 * uint8_t(text[i + 1]), std::string(text + i, 2));
            i += 2;
        } else {
            f(int(c), std::string(1, char(c)));
            ++i;
        }
    }
}

// The three passes of a text drawn with the surface's installed font.
void GdiPasses(CGsSurface* s, int x, int y, const char* text, uint32_t colour, bool shadow, bool outline, int edge,
               int strength, SIZE* out) {
    s->SetTextAntialias(1);
    // The passes go from back to front, because each one paints over the one before it. Edge width
    // and strength are settings of the surface, so the width goes back to 0 after each widened
    // pass; otherwise the text itself would be drawn with an edge too.
    if (shadow) {
        s->SetTextColor(kShadowColour);
        s->SetEdgeWidth(1);
        s->SetEdgeStrength(16);
        s->DrawTextDefault(x + 1, y + 1, text, nullptr);
        s->SetEdgeWidth(0);
    }
    if (outline) {
        s->SetTextColor(kOutlineColour);
        s->SetEdgeWidth(edge);
        s->SetEdgeStrength(strength);
        s->DrawTextDefault(x - edge, y - edge, text, nullptr);
        s->SetEdgeWidth(0);
    }
    // Only this pass hands on `out`, so the caller gets the size of the plain text, without its
    // shadow or outline.
    s->SetTextColor(colour);
    s->DrawTextDefault(x, y, text, out);
}

// The three passes of one glyph-font character at (x, y); -> its width.
int GlyphPasses(CGsGlyphFont& font, int code, int size, int x, int y, uint32_t colour, bool shadow, bool outline,
                int edge, int strength, CGsSurface* target) {
    // outlineWidth belongs to the font and is read by both GetGlyphSize and DrawGlyph. Each
    // widened pass must put it back to 0, or the last pass here and any later measuring would come
    // out too large.
    int w = 0, h = 0;
    // DrawGlyph places the widened picture by its outer corner. With an outline of 1 at x + 1 the
    // body of the shadow begins at x + 2: for a glyph at 10, the border starts at 11 and the body
    // at 12.
    if (shadow) {
        font.outlineWidth = 1;
        font.outlineStrength = 16;
        font.DrawGlyph(x + 1, y + 1, code, size, kShadowColour, target, &w, &h);
        font.outlineWidth = 0;
    }
    // Moving back by the edge makes the body of the outlined picture land exactly under the glyph
    // drawn last: with an edge of 2 and x = 10 the picture starts at 8 and its body at 10.
    if (outline) {
        font.outlineWidth = edge;
        font.outlineStrength = strength;
        font.DrawGlyph(x - edge, y - edge, code, size, kOutlineColour, target, &w, &h);
        font.outlineWidth = 0;
    }
    // The earlier passes leave their widened size in w, 28 for a glyph 24 wide with an edge of 2.
    // The pen has to advance by the plain 24, so w starts again here, and a code without a glyph
    // advances it by 0.
    w = 0;
    if (!font.DrawGlyph(x, y, code, size, colour, target, &w, &h)) return 0;
    return w;
}

// At most this many finished cells are kept per font (about 2.5 KiB each at
// the window's size), at most kMostUnder under one key; a full store starts
// again.
constexpr size_t kMostCells = 256;
constexpr size_t kMostUnder = 8;

// The passes of one character at (x, y) where the area every pass touches
// lies wholly inside the target: a character drawn so before over the same
// pixels (a clear area, or the same edges of neighbours' shadows) comes as
// the finished pixels its passes gave then, which are the pixels they give
// now. False (nothing drawn) where the area is not wholly inside the target.
bool CachedPasses(CGsGlyphFont& font, int code, int size, int x, int y, uint32_t colour, bool shadow, bool outline,
                  int edge, int strength, CGsSurface* target) {
    // The pixels are compared and copied below as 32-bit words, so other depths are left to the
    // caller's plain passes.
    if (!target || target->GetBitCount() != 32 || !target->GetBits()) return false;
    int w = 0, h = 0;
    font.outlineWidth = 0;
    if (!font.GetGlyphSize(code, size, &w, &h)) return false;
    // The area is the union of what the passes cover, relative to (x, y). For a 24 x 24 glyph with
    // shadow and an outline of 2, the shadow reaches 1 + 26 = 27 and the outline runs from -2 to
    // 26, so the area runs from -2 to 27, 29 pixels each way. It must match the offsets in
    // GlyphPasses; a pass that reached further would leave pixels the stored cell doesn't hold.
    int left = 0, top = 0, right = w, bottom = h;
    if (shadow) {
        font.outlineWidth = 1;
        font.GetGlyphSize(code, size, &w, &h);
        right = std::max(right, 1 + w);
        bottom = std::max(bottom, 1 + h);
    }
    if (outline) {
        font.outlineWidth = edge;
        font.GetGlyphSize(code, size, &w, &h);
        left = top = -edge;
        right = std::max(right, w - edge);
        bottom = std::max(bottom, h - edge);
    }
    font.outlineWidth = 0;
    RECT clip{};
    target->GetClipRect(&clip);
    // A character cut off by the clip or the surface edge is refused, since its stored pixels
    // would lack the cut part and later be copied to places where nothing is cut.
    const int X = x + left, Y = y + top, W = right - left, H = bottom - top;
    if (W <= 0 || H <= 0 || X < std::max<LONG>(clip.left, 0) || Y < std::max<LONG>(clip.top, 0) ||
        X + W > std::min<LONG>(clip.right, target->GetWidth()) ||
        Y + H > std::min<LONG>(clip.bottom, target->GetHeight()))
        return false;
    uint8_t* const bits = target->GetBits();
    const int64_t pitch = target->GetPitch();
    const auto row = [&](int r) { return reinterpret_cast<uint32_t*>(bits + int64_t(Y + r) * pitch) + X; };
    const size_t n = size_t(W);
    // Everything that changes the finished pixels, apart from what lies underneath, has to be in
    // this key. ForEachCode gives codes up to 255 + 256 * 255 = 65535, which stay clear of the
    // size starting at bit 20. Shadow and outline take bits 0 and 1, the edge starts at bit 2 and
    // the strength at bit 16.
    const std::array<int64_t, 3> key{
        int64_t(code) | int64_t(size) << 20, int64_t(colour),
        int64_t(shadow) | int64_t(outline) << 1 | int64_t(edge) << 2 | int64_t(strength) << 16};
    auto found = font.cells.find(key);
    if (found != font.cells.end()) {
        std::vector<CGsGlyphFont::Cell>& kept = found->second;
        for (size_t i = 0; i < kept.size(); ++i) {
            const CGsGlyphFont::Cell& cell = kept[i];
            if (cell.width != W || cell.height != H) continue;
            // Row by row: a row as it was before takes its finished pixels;
            // at the first row that differs, the rows taken go back.
            const int* span = cell.spans.data();
            const uint32_t* under = cell.under.data();
            const uint32_t* after = cell.pixels.data();
            int r = 0;
            for (; r < H; ++r, span += 2, after += n) {
                uint32_t* p = row(r);
                const size_t first = size_t(span[0]), end = size_t(span[1]);
                uint32_t differ = 0;
                // Outside the stored span the old row was all zero, so there any set pixel counts
                // as a difference; inside it the pixels must equal the stored ones. The
                // differences are gathered with OR and tested once per row.
                for (size_t c = 0; c < first; ++c) differ |= p[c];
                for (size_t c = first; c < end; ++c) differ |= p[c] ^ under[c - first];
                for (size_t c = end; c < n; ++c) differ |= p[c];
                if (differ) break;
                under += end - first;
                std::copy_n(after, n, p);
            }
            if (r == H) {
                // The cell just used moves to the front and the ones before it move back by one,
                // so the vector stays in order of last use and the pop_back below drops the cell
                // unused for longest.
                if (i > 0) std::rotate(kept.begin(), kept.begin() + ptrdiff_t(i), kept.begin() + ptrdiff_t(i) + 1);
                return true;
            }
            // Rows 0 to r - 1 already hold finished pixels from a cell that turned out not to fit.
            // They matched its old pixels before, so zeros plus the stored span bring them back
            // exactly. The next cell, or the drawing below, depends on finding the target
            // unchanged.
            span = cell.spans.data();
            under = cell.under.data();
            for (int k = 0; k < r; ++k, span += 2) {
                uint32_t* p = row(k);
                std::fill_n(p, n, 0u);
                std::copy(under, under + (span[1] - span[0]), p + span[0]);
                under += span[1] - span[0];
            }
        }
    }
    // Clearing the map makes `found` invalid, so it is set to the end again and the key is entered
    // anew below. cellCount must follow every insertion and removal, as it alone decides when the
    // store is full.
    if (font.cellCount >= kMostCells) {
        font.cells.clear();
        font.cellCount = 0;
        found = font.cells.end();
    }
    if (found == font.cells.end()) found = font.cells.emplace(key, std::vector<CGsGlyphFont::Cell>{}).first;
    std::vector<CGsGlyphFont::Cell>& kept = found->second;
    if (kept.size() >= kMostUnder) {
        kept.pop_back();
        --font.cellCount;
    }
    kept.insert(kept.begin(), CGsGlyphFont::Cell{});
    ++font.cellCount;
    CGsGlyphFont::Cell& cell = kept.front();
    cell.width = W;
    cell.height = H;
    cell.spans.resize(2 * size_t(H));
    cell.under.clear();
    for (int r = 0; r < H; ++r) {
        const uint32_t* p = row(r);
        // Only the stretch from the first to the last set pixel is stored. A row 0 0 A 0 B 0 gives
        // first = 2 and end = 5 and keeps A 0 B.
        int first = 0, end = W;
        while (first < W && !p[first]) ++first;
        while (end > first && !p[end - 1]) --end;
        // An empty row gets the span 0 to 0, so the comparison above then demands that the whole
        // row be zero.
        if (first == W) first = end = 0;
        cell.spans[2 * size_t(r)] = first;
        cell.spans[2 * size_t(r) + 1] = end;
        cell.under.insert(cell.under.end(), p + first, p + end);
    }
    cell.pixels.resize(n * size_t(H));
    // The old pixels had to be taken before this call, which paints over them; the finished ones
    // can be read only after it.
    GlyphPasses(font, code, size, x, y, colour, shadow, outline, edge, strength, target);
    uint32_t* to = cell.pixels.data();
    for (int r = 0; r < H; ++r, to += W) std::copy_n(row(r), n, to);
    return true;
}

}  // namespace

// --- measuring -------------------------------------------------------------------------------

void CSsMessage::MeasureText(int atSize, const char* text, CGsSurface* atlas, int* width, int* height) {
    *width = *height = 0;
    // Without an atlas there is no surface to measure the installed font on, so the glyph fonts
    // give the size even when they aren't the ones selected.
    if (useGlyphFonts || !atlas) {
        MeasureGlyphText(text, atSize, width, height);
        return;
    }
    atlas->SetFontSize(atSize);
    atlas->SetTextAntialias(1);
    RECT r{0, 0, 0, 0};
    if (atlas->MeasureText(text, &r)) {
        *width = r.right;
        *height = r.bottom;
    }
}

// Besides measuring, this chooses the font and size for the drawing that follows: DrawGlyph reads
// glyphFontSize to pick the ruby or main font and takes the size from that font's drawSize. A text
// must therefore be measured at its own size just before it is drawn. Characters without a glyph
// add no width.
void CSsMessage::MeasureGlyphText(const char* text, int atSize, int* width, int* height) {
    glyphFontSize = atSize;
    CGsGlyphFont& font = atSize == kRubySize ? rubyFont : mainFont;
    font.drawSize = atSize > 0 ? atSize : font.BaseSize();
    int w = 0, h = 0;
    ForEachCode(text, [&](int code, const std::string&) {
        int gw = 0, gh = 0;
        if (font.GetGlyphSize(code, font.drawSize, &gw, &gh)) {
            w += gw;
            h = std::max(h, gh);
        }
    });
    *width = w;
    *height = h;
}

// --- the atlas -------------------------------------------------------------------------------

RECT CSsMessage::AllocateAtlasRect(int* width, int* height) {
    // The padding is added to the caller's width and height too. An outline of 2 needs two pixels
    // on either side of the glyph, hence 4; DrawGlyph starts the text 2 pixels into the cell to
    // match.
    const int pad = (shadow || outline) ? 4 : 1;
    *width += pad;
    *height += pad;
    const int w = *width, h = *height;
    // Cells are packed left to right in rows. With 800 pixels of width, a cell 28 wide at 780
    // would end at 808, so it opens a new row below the tallest cell of the current one. A new row
    // is at least atlasBaseRowHeight high.
    if (atlasNextX + w > kAtlasWidth) {
        atlasRowTop += atlasRowHeight;
        atlasNextX = 0;
        atlasRowHeight = h > atlasBaseRowHeight ? h : atlasBaseRowHeight;
    } else if (h > atlasRowHeight) {
        atlasRowHeight = h;
    }
    // DrawGlyph and DrawIcon take their place from lastCell and not from an argument, so each cell
    // must be drawn before the next one is allocated.
    lastCell = RECT{atlasNextX, atlasRowTop, atlasNextX + w, atlasRowTop + h};
    atlasNextX += w;
    return lastCell;
}

// --- drawing ---------------------------------------------------------------------------------

namespace {

// Step 3 of drawing a glyph: the slot's layer shows the cell at (x, y).
void ShowCell(SsGlyphSlot& s, const RECT& cell, int x, int y) {
    s.x0 = cell.left;
    s.y0 = cell.top;
    s.x1 = cell.right;
    s.y1 = cell.bottom;
    CSsBaseLayer* l = s.layer;
    l->SetPosition(x, y);
    l->SetSourceRect(&cell, 1);
    // The layer's rectangle keeps its top left corner and takes the size of the cell, so the cell
    // is shown at its own size whatever this slot showed before.
    const RECT& r = l->GetRect();
    const RECT sized{r.left, r.top, r.left + (cell.right - cell.left), r.top + (cell.bottom - cell.top)};
    l->SetRect(&sized);
    // ClearGlyphsFrom passes over slots without this mark, so a cell shown without it would keep
    // its pixels and stay visible.
    s.used = 1;
    l->SetVisible(1);
    l->StopTrack(-1);
}

}  // namespace

void CSsMessage::DrawGlyph(int ruby, const char* text, int slot, int x, int y, uint32_t argb) {
    if (slot < 0 || slot >= kGlyphSlots || !slots[slot].layer) return;
    SsGlyphSlot& s = slots[slot];
    const RECT cell = lastCell;
    const int x0 = cell.left, y0 = cell.top;
    // Ruby text gets a thinner but stronger outline than the main text, and no shadow even when
    // the window has shadows switched on.
    const int edge = ruby ? 1 : 2;
    const int strength = ruby ? 144 : 96;
    const bool withShadow = shadow && !ruby;
    if (s.atlas) {
        if (!useGlyphFonts) {
            GdiPasses(s.atlas, x0 + 2, y0 + 2, text, argb, withShadow, outline != 0, edge, strength, nullptr);
        } else {
            CGsGlyphFont& font = glyphFontSize == kRubySize ? rubyFont : mainFont;
            const int atSize = font.drawSize;
            int pen = x0 + 2;
            int codes = 0, only = 0;
            ForEachCode(text, [&](int code, const std::string&) {
                ++codes;
                only = code;
            });
            // The cell store works on one character, so a text of several codes goes straight to
            // the passes. CachedPasses draws nothing when it returns false, so the fallback paints
            // the character once and not twice.
            if (codes != 1 ||
                !CachedPasses(font, only, atSize, pen, y0 + 2, argb, withShadow, outline != 0, edge, strength, s.atlas))
                ForEachCode(text, [&](int code, const std::string&) {
                    pen += GlyphPasses(font, code, atSize, pen, y0 + 2, argb, withShadow, outline != 0, edge, strength,
                                       s.atlas);
                });
        }
    }
    ShowCell(s, cell, x, y);
}

void CSsMessage::DrawIcon(int slot, int x, int y, uint32_t argb) {
    if (slot < 0 || slot >= kGlyphSlots || !slots[slot].layer) return;
    SsGlyphSlot& s = slots[slot];
    const RECT cell = lastCell;
    const int x0 = cell.left, y0 = cell.top;
    if (iconImage && s.atlas) {
        const RECT source{0, 0, 24, 24};
        GsBlitParam p{};
        p.flags = 0xF1;
        // The same parameter block serves the shadow and the icon, with only the colour changed in
        // between. The icon comes last so that it covers its shadow and outline.
        if (shadow) {
            p.colour = kShadowColour;
            s.atlas->BltAt(x0 + 2, y0 + 2, iconImage, &source, &p);
        }
        if (outline) GsDrawIconOutline(iconImage, s.atlas, x0 - 2, y0 - 2);
        p.colour = argb;
        s.atlas->BltAt(x0, y0, iconImage, &source, &p);
    }
    ShowCell(s, cell, x, y);
}

// --- clearing --------------------------------------------------------------------------------

void CSsMessage::ClearGlyphsFrom(int first) {
    for (CSsBaseLayer* icon : waitIcons)
        if (icon) icon->SetVisible(0);
    // The cells are cleared in runs: cells side by side in one row of an
    // atlas (as they were packed) make one rectangle.
    CGsSurface* runAtlas = nullptr;
    RECT run{};
    const auto clearRun = [&]() {
        if (runAtlas) runAtlas->Fill(run.left, run.top, run.right - run.left, run.bottom - run.top, 0);
        runAtlas = nullptr;
    };
    for (int i = first < 0 ? 0 : first; i < kGlyphSlots; ++i) {
        SsGlyphSlot& s = slots[i];
        if (!s.used || !s.layer) continue;
        // A cell whose corners are reversed cannot extend a run. It is filled on its own, after
        // the pending run has been written out.
        if (s.atlas && (s.x1 < s.x0 || s.y1 < s.y0)) {
            clearRun();
            s.atlas->Fill(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0, 0);
        } else if (s.atlas) {
            // A run grows only if the cell starts where the run ends and has the same top and
            // bottom. Cells from 0 to 28 and from 28 to 52 in one row become a single fill 52
            // wide; a cell of another height starts a new run.
            if (s.atlas == runAtlas && s.x0 == run.right && s.y0 == run.top && s.y1 == run.bottom) {
                run.right = s.x1;
            } else {
                clearRun();
                runAtlas = s.atlas;
                run = RECT{s.x0, s.y0, s.x1, s.y1};
            }
        }
        s.layer->SetVisible(0);
        s.layer->SetBlitFlags(0);
        s.layer->Invalidate(nullptr);
        s.used = 0;
    }
    // The last run has no following cell to flush it; without this call its pixels would stay in
    // the atlas.
    clearRun();
}

void CSsMessage::ClearGlyphs() {
    ClearGlyphsFrom(0);
    // Opacity is reset on every slot that has a layer, used or not, so that a later page doesn't
    // start with a value left from an earlier one. The page text and counts are dropped only here;
    // ClearGlyphsFrom leaves them alone.
    for (SsGlyphSlot& s : slots) {
        if (!s.layer) continue;
        SsSetOpacity(s.layer, 256);
    }
    pageTextFlag = 0;
    pageCount = 0;
    pageText.clear();
    layout.glyphCount = 0;
}

// --- the page-wait icons ---------------------------------------------------------------------

namespace {

const POINT kIconAt[3] = {{987, 656}, {1010, 660}, {1030, 662}};
const SIZE kIconSize[3] = {{22, 25}, {19, 20}, {17, 18}};

void StartIcon(CSsBaseLayer* icon, int i) {
    if (!icon) return;
    // Tracks still running from the previous round are stopped first, so they cannot act on the
    // rectangle and position set next.
    icon->StopTrack(-1);
    const RECT r{0, 0, kIconSize[i].cx, kIconSize[i].cy};
    icon->SetRect(&r);
    icon->SetPosition(kIconAt[i].x, kIconAt[i].y);
    icon->SetVisible(1);
    icon->StartTransition(6, 250, 0x100, 0, nullptr);
    const int32_t pulse[5] = {-4, -4, 4, 4, 16};
    icon->StartAction(12, 0, 0, pulse, 0);
}

// A missing or hidden icon counts as finished. Otherwise the states that wait for it would never
// move on.
bool Ended(CSsBaseLayer* icon, int track) { return !icon || !icon->IsVisible() || !icon->IsTrackActive(track); }

}  // namespace

// Each call does at most one step, so the counters measure calls and not milliseconds. The icons
// appear one after another (states 0 to 2), the last one finishes (3), 60 calls pass (4), all
// three leave (5), 30 calls pass (6) and the round starts again.
void CSsMessage::AnimateWaitIcon() {
    switch (waitIconState) {
        case 0:
            StartIcon(waitIcons[0], 0);
            waitIconState = 1;
            break;
        case 1:
        case 2:
            // The state number is one ahead of the icon being waited for: state 1 waits for icon 0
            // and starts icon 1, state 2 waits for icon 1 and starts icon 2.
            if (Ended(waitIcons[waitIconState - 1], kSsTrackAction)) {
                StartIcon(waitIcons[waitIconState], waitIconState);
                ++waitIconState;
            }
            break;
        case 3:
            if (Ended(waitIcons[2], kSsTrackAction)) {
                waitIconCounter = 60;
                waitIconState = 4;
            }
            break;
        case 4:
            if (--waitIconCounter <= 0) {
                for (int i = 0; i < kWaitIcons; ++i) {
                    CSsBaseLayer* icon = waitIcons[i];
                    if (!icon) continue;
                    SsLayerTrack block;
                    const RECT& r = icon->GetRect();
                    CSsLayerManager::GetInstance()->MakeSizeTrack(600, &block, r.right - r.left, r.bottom - r.top, 0,
                                                                  0);
                    block.Flags() = int32_t(uint32_t(block.Flags()) | 0x44);
                    icon->StartResize(&block, 1, 0);
                    icon->StartTransition(7, 300, 0x100, 0, nullptr);
                    // The icons leave staggered, with delays of 0, 12 and 24. Icon 2 has the
                    // longest delay, which is why state 5 waits for that one alone.
                    icon->SetStartDelay(i * 12);
                }
                waitIconState = 5;
            }
            break;
        case 5:
            if (Ended(waitIcons[2], kSsTrackTransition)) {
                waitIconCounter = 30;
                waitIconState = 6;
            }
            break;
        case 6:
            if (--waitIconCounter <= 0) waitIconState = 0;
            break;
        default:
            waitIconState = 0;
            break;
    }
}

// With the state back at 0, the next AnimateWaitIcon call begins with the first icon, wherever the
// round had got to.
void CSsMessage::ResetWaitIcons() {
    for (CSsBaseLayer* icon : waitIcons) {
        if (!icon) continue;
        icon->SetVisible(0);
        icon->StopTrack(-1);
    }
    waitIconState = 0;
    waitIconCounter = 30;
}

// --- samples and strings ---------------------------------------------------------------------

void CSsMessage::DrawTextSample(int x, int y, CGsSurface* surface, const char* text, int withShadow, int withOutline) {
    if (!surface) return;
    surface->SetFontSize(kDefaultSize);
    surface->SetTextAntialias(1);
    // The text is drawn one character at a time and x moves on by the measured width. GdiPasses
    // leaves the edge width at 0, so the measured width is that of the plain character.
    ForEachCode(text, [&](int, const std::string& ch) {
        GdiPasses(surface, x, y, ch.c_str(), kDefaultColour, withShadow != 0, withOutline != 0, 2, 96, nullptr);
        RECT r{0, 0, 0, 0};
        surface->MeasureText(ch.c_str(), &r);
        x += r.right;
    });
}

void CSsMessage::DrawDefaultFontSample(int x, int y, CGsSurface* surface, int withShadow, int withOutline) {
    if (!surface) return;
    // This stays in force after the sample: DrawStringGlyph draws at mainFont.drawSize until
    // something sets it again. The sample itself uses the size computed below.
    mainFont.drawSize = kDefaultSize;
    mainFont.outlineWidth = 0;
    // The faces' samples are drawn at kDefaultSize points, which are more
    // pixels than the glyph font's kDefaultSize: the built-in sample takes
    // their height in pixels, so that every name of the list shows at one
    // size.
    const int size = MulDiv(kDefaultSize, 96, 72);
    // ForEachCode splits by cp932 lead bytes, so the literal has to be compiled to cp932 bytes; in
    // another encoding the codes would pick the wrong glyphs.
    ForEachCode("デフォルト", [&](int code, const std::string&) {
        x += GlyphPasses(mainFont, code, size, x, y, kDefaultColour, withShadow != 0, withOutline != 0, 2, 96, surface);
    });
}

// The font size isn't set here, so the string comes out at whatever size the surface has at the
// time. With no surface, `out` is left as it was.
void CSsMessage::DrawStringGdi(int y, CGsSurface* surface, const char* text, int x, uint32_t argb, SIZE* out) {
    if (!surface) return;
    SIZE size{0, 0};
    GdiPasses(surface, x, y, text, argb, true, true, 2, 96, &size);
    if (out) *out = size;
}

void CSsMessage::DrawStringGlyph(const char* text, SIZE* out, int x, int y, uint32_t argb, CGsSurface* surface) {
    const int startX = x;
    int height = 0;
    ForEachCode(text, [&](int code, const std::string&) {
        int gw = 0, gh = 0;
        mainFont.GetGlyphSize(code, mainFont.drawSize, &gw, &gh);
        height = std::max(height, gh);
        // Shadow and outline are always drawn here, but x moves on by the plain glyph width, so
        // the borders of neighbouring characters overlap.
        if (surface) x += GlyphPasses(mainFont, code, mainFont.drawSize, x, y, argb, true, true, 2, 96, surface);
    });
    if (out) *out = SIZE{x - startX, height};
}
