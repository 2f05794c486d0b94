// GsFontRaster: FreeType's anti-aliased glyphs of one font file at one size.
#include "gs/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>

#include "text/text_font.h"

namespace {

// Draws single code points of one font file as 8-bit coverage at a fixed pixel size. Open checks
// and sizes the face, then hands it to the object, which frees it on destruction. Each Render
// reuses the face's one glyph slot, so pixels are copied out before it returns.
class FontRaster : public GsFontRaster {
public:
    FontRaster(FT_Face face, int ppem) : face_(face), ppem_(ppem) {}
    ~FontRaster() override { FT_Done_Face(face_); }

    int CellBaseline() const override {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
        double ascender = face_->ascender, descender = face_->descender;
        if (os2 && os2->sTypoAscender - os2->sTypoDescender > 0) {
            ascender = os2->sTypoAscender;
            descender = os2->sTypoDescender;
        }
        if (ascender - descender <= 0) return ppem_;
        // The descender is negative below the baseline: at 20 pixels, 880 and -120 give 20 * 880 /
        // 1000 = 17.6, so 18.
        return int(std::lround(ppem_ * ascender / (ascender - descender)));
    }

    bool Render(uint32_t codePoint, GsGlyphRaster* out) override {
        *out = GsGlyphRaster{};
        FT_UInt index = FT_Get_Char_Index(face_, codePoint);
        // Index 0 means the font lacks the character, reported as failure instead of drawing its
        // placeholder glyph.
        if (index == 0 || FT_Load_Glyph(face_, index, FT_LOAD_TARGET_NORMAL) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
        // Advances are in 1/64 pixel, rounded to nearest: 680 gives 712 >> 6 = 11.
        out->advance = int((slot->advance.x + 32) >> 6);
        const FT_Bitmap& bm = slot->bitmap;
        // A glyph with no pixels, such as a space, still succeeds with its advance set.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer) return true;
        out->left = slot->bitmap_left;
        out->top = slot->bitmap_top;
        out->width = int(bm.width);
        out->rows = int(bm.rows);
        // Coverage rows are packed at the bitmap's width, while source rows are stepped by pitch,
        // which may include padding.
        out->coverage.resize(size_t(bm.width) * bm.rows);
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x)
                out->coverage[size_t(y) * bm.width + x] = bm.buffer[int64_t(y) * bm.pitch + x];
        return true;
    }

private:
    FT_Face face_;
    int ppem_;
};

}  // namespace

std::unique_ptr<GsFontRaster> GsFontRaster::Open(const std::string& linuxPath, int pixelsPerEm) {
    FT_Library lib = gs::text::FreeTypeLibrary();
    FT_Face face = nullptr;
    if (!lib || pixelsPerEm < 1 || pixelsPerEm > 4096 || FT_New_Face(lib, linuxPath.c_str(), 0, &face) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelsPerEm)) != 0) {
        // No FontRaster owns the face yet, so it is released here.
        FT_Done_Face(face);
        return nullptr;
    }
    return std::make_unique<FontRaster>(face, pixelsPerEm);
}
