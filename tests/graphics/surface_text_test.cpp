// Text drawn into surfaces through the seam's GDI fonts (a private font
// configuration with only the pinned IPA Gothic file): extents, the 4x
// anti-aliasing reduction, the edge glow, clipping, and the rendered-string
// cache's reuse and eviction.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/blit_param.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "graphics/surface.h"
#include "graphics/text_cache.h"
#include "graphics/text_mask.h"
#include "gsfake/fake.h"

namespace {

class SurfaceText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GsBuildTables(); }
    void SetUp() override {
        gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
        CGsPixelEnv::DeleteInstance();  // a fresh scratch and cache per test
        surface_ = std::make_unique<CGsSurface>(1);
        surface_->SetFontSize(17);
    }
    void TearDown() override {
        surface_.reset();
        CGsPixelEnv::DeleteInstance();
        gsfake::fonts::UsePrivateConfig({});
    }
    RECT Measure(const char* text) {
        RECT r{-1, -1, -1, -1};
        EXPECT_EQ(surface_->MeasureText(text, &r), 1) << text;
        return r;
    }
    // The mask DrawText makes, read back from the surface made 8-bit, drawn
    // with a plain copy (no colour, no blend).
    std::vector<uint8_t> DrawnMask(const char* text, SIZE* size, int x = 0, int y = 0, int w = 160, int h = 48) {
        EXPECT_EQ(surface_->Create(w, h, 8), 1);
        GsBlitParam copy;
        EXPECT_EQ(surface_->DrawText(x, y, text, &copy, size), 1);
        return std::vector<uint8_t>(surface_->GetBits(), surface_->GetBits() + w * h);
    }
    CGsTextCache* Cache() { return CGsPixelEnv::GetInstance()->textCache; }

    std::unique_ptr<CGsSurface> surface_;
};

TEST_F(SurfaceText, ExtentsFollowTheFontsAdvancesAndCellHeight) {
    struct Case {
        const char* text;
        int antialias;
        LONG width, height;
    };
    // Size 17 is 23 pixels per em, 92 in the 4x font (cell 99 high there).
    const Case cases[] = {
        {"A", 1, 12, 25},    {"あ", 1, 23, 25}, {"あ漢字A。", 1, 104, 25}, {"ｱｲｳ", 1, 35, 25}, {"ソ\\", 1, 35, 25},
        {"表示", 1, 46, 25}, {"A", 0, 12, 25},  {"漢字", 0, 46, 25},       {"", 1, 0, 25},
    };
    for (const Case& c : cases) {
        surface_->SetTextAntialias(c.antialias);
        RECT r = Measure(c.text);
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.right, c.width) << c.text << " aa " << c.antialias;
        EXPECT_EQ(r.bottom, c.height) << c.text << " aa " << c.antialias;
    }
}

TEST_F(SurfaceText, ItalicAddsTheOverhang) {
    surface_->SetFontHeight(-16);  // half-width glyphs 8 pixels wide
    surface_->SetFontItalic(1);
    EXPECT_EQ(Measure("A").right, 13);      // 8 + 8 / 2 + 1
    EXPECT_EQ(Measure("AAAAA").right, 50);  // 40 + 40 / 4
    surface_->SetFontItalic(0);
    EXPECT_EQ(Measure("AAAAA").right, 40);
}

TEST_F(SurfaceText, AntialiasingReducesTheFourTimesDrawing) {
    surface_->SetTextAntialias(1);
    const char* text = "漢あA";
    CGsSurface big(1);
    SIZE size{};
    ASSERT_EQ(surface_->RenderTextMask(text, &big, &size), 1);
    RECT r = Measure(text);
    EXPECT_EQ(size.cx, r.right);
    EXPECT_EQ(size.cy, r.bottom);
    EXPECT_EQ(big.GetBitCount(), 8);
    EXPECT_EQ(big.GetWidth(), (4 * size.cx + 3) / 4 * 4);
    EXPECT_EQ(big.GetHeight(), 4 * size.cy);

    // The reference: the same string drawn by GDI at four times the size,
    // each 4 x 4 block's count of set pixels times 15, with the reduction's
    // rounding s | ((s >> 3) & 7).
    CGsSurface ref(1);
    ASSERT_TRUE(ref.Create(big.GetWidth(), big.GetHeight(), 8));
    HDC dc = ref.GetDC();
    HGDIOBJ old = SelectObject(dc, surface_->Font()->GetFont(1));
    SetTextColor(dc, 0xFFFFFF);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, 0);
    ASSERT_TRUE(TextOutA(dc, 0, 0, text, int(std::strlen(text))));
    SelectObject(dc, old);
    int full = 0, partial = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
            int count = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) count += ref.GetPixel(4 * x + i, 4 * y + j, 0) == 255;
            const int s = count * 15;
            const int expected = s == 240 ? 246 : (s | ((s >> 3) & 7));
            ASSERT_EQ(int(big.GetPixel(x, y, 0)), expected) << x << "," << y;
            full += expected == 246;
            partial += expected > 0 && expected < 246;
        }
    EXPECT_GT(full, 20);     // a fully covered pixel is 246, not 255
    EXPECT_GT(partial, 20);  // edges are grey

    // DrawText blits the same coverage.
    SIZE drawn{};
    std::vector<uint8_t> mask = DrawnMask(text, &drawn);
    EXPECT_EQ(drawn.cx, size.cx);
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) ASSERT_EQ(mask[y * 160 + x], big.GetPixel(x, y, 0));
}

TEST_F(SurfaceText, PlainTextIsFullCoverageWhereGdiSetsPixels) {
    SIZE size{};
    std::vector<uint8_t> mask = DrawnMask("字", &size);
    EXPECT_EQ(size.cx, 23);
    EXPECT_EQ(size.cy, 25);
    int set = 0;
    for (uint8_t v : mask) {
        ASSERT_TRUE(v == 0 || v == 255);
        set += v == 255;
    }
    EXPECT_GT(set, 50);
}

TEST(TextMask, SpreadWeightsAndSaturation) {
    // One covered pixel spread with radius 2: the weights sum to 35 (unit
    // 1,872); at strength 256 the centre gets 349, saturated to 255, and the
    // next pixel 233.
    uint8_t source[1] = {255};
    std::vector<uint8_t> out(5 * 5, 0xEE);
    GsSpreadMask(out.data(), 5, 5, source, 1, 1, 1, 2, 256);
    EXPECT_EQ(out[2 * 5 + 2], 255);
    EXPECT_EQ(out[2 * 5 + 3], 233);
    EXPECT_EQ(out[2 * 5 + 1], 233);
    EXPECT_EQ(out[1 * 5 + 2], 233);
    EXPECT_EQ(out[0], 116);  // (-2, -2) rounds to distance 2: weight 1
    // Half the strength halves the factor: (1, 0) gets 255 x 1,872 x 2 x 128 >> 8 >> 12.
    GsSpreadMask(out.data(), 5, 5, source, 1, 1, 1, 2, 128);
    EXPECT_EQ(out[2 * 5 + 3], 116);
    EXPECT_EQ(out[2 * 5 + 2], 174);
    // Radius 0 at strength 16 copies the mask (the unit is 65,536).
    uint8_t two[2] = {10, 200};
    uint8_t copy[2] = {1, 1};
    GsSpreadMask(copy, 2, 1, two, 2, 2, 1, 0, 16);
    EXPECT_EQ(copy[0], 10);
    EXPECT_EQ(copy[1], 200);
}

TEST(TextMask, IconOutlineSurroundsTheIconInItsColour) {
    GsBuildTables();
    CGsSurface icon;
    icon.Create(24, 24, 8);
    icon.SetPixel(12, 12, 255);
    CGsSurface target;
    target.Create(40, 40, 32);
    GsDrawIconOutline(&icon, &target, 5, 5);
    // The 28 x 28 outline puts the icon's pixel at (14, 14): covered two
    // pixels around it (the composite's alpha), in 0xFAFFFA, nothing
    // outside the 28 x 28 cell.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int dx = x - 19, dy = y - 19;
            const bool near = dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
            const bool cell = x >= 5 && x < 33 && y >= 5 && y < 33;
            const uint32_t p = target.GetPixel(x, y, 1);
            EXPECT_EQ((p >> 24) != 0, near) << x << "," << y;
            EXPECT_EQ(p & 0xFFFFFF, cell ? 0xFAFFFAu : 0u) << x << "," << y;
        }
}

TEST_F(SurfaceText, EdgeDrawsTheGlowAroundTheText) {
    surface_->SetTextAntialias(1);
    const char* text = "あ";
    CGsSurface plain(1);
    SIZE size{};
    ASSERT_EQ(surface_->RenderTextMask(text, &plain, &size), 1);
    surface_->SetEdgeWidth(2);
    surface_->SetEdgeStrength(96);
    SIZE drawn{};
    std::vector<uint8_t> mask = DrawnMask(text, &drawn);
    EXPECT_EQ(drawn.cx, size.cx + 4);
    EXPECT_EQ(drawn.cy, size.cy + 4);
    std::vector<uint8_t> expected(size_t(drawn.cx) * drawn.cy);
    GsSpreadMask(expected.data(), drawn.cx, drawn.cy, plain.GetBits(), plain.GetPitch(), size.cx, size.cy, 2, 96);
    for (int y = 0; y < drawn.cy; ++y)
        for (int x = 0; x < drawn.cx; ++x)
            ASSERT_EQ(mask[y * 160 + x], expected[size_t(y) * drawn.cx + x]) << x << "," << y;
}

TEST_F(SurfaceText, DrawingIsClippedAtTheSurfaceEdges) {
    surface_->SetTextAntialias(1);
    const char* text = "漢字";
    SIZE size{};
    std::vector<uint8_t> whole = DrawnMask(text, &size);
    struct Case {
        int x, y;
    };
    for (Case c : {Case{-7, -5}, Case{150, 40}, Case{-100, 0}, Case{3, -30}}) {
        SIZE s{};
        std::vector<uint8_t> part = DrawnMask(text, &s, c.x, c.y);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 160; ++x) {
                const int sx = x - c.x, sy = y - c.y;
                const uint8_t want = sx >= 0 && sy >= 0 && sx < size.cx && sy < size.cy ? whole[sy * 160 + sx] : 0;
                ASSERT_EQ(part[y * 160 + x], want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

TEST_F(SurfaceText, DefaultDrawingTintsThroughTheMask) {
    CGsSurface& target = *surface_;
    target.Create(40, 30, 32);
    target.SetTextColor(0xFF102030);
    SIZE size{};
    ASSERT_EQ(target.DrawTextDefault(2, 2, "口", &size), 1);
    EXPECT_EQ(size.cx, 23);
    EXPECT_EQ(size.cy, 25);
    int inked = 0, clear = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = target.GetPixel(x, y, 1);
            const bool inMask = x >= 2 && x < 2 + 23 && y >= 2 && y < 2 + 25;
            EXPECT_EQ(p & 0xFFFFFF, inMask ? 0x102030u : 0u) << x << "," << y;
            if (!inMask) {
                EXPECT_EQ(p, 0u) << x << "," << y;
            }
            inked += (p >> 24) != 0;
            clear += inMask && (p >> 24) == 0;
        }
    EXPECT_GT(inked, 20);  // the glyph's coverage becomes the alpha
    EXPECT_GT(clear, 20);
}

TEST_F(SurfaceText, EmptyTextDrawsNothingAndLeavesTheSize) {
    SIZE size{7, 9};
    GsBlitParam p;
    EXPECT_EQ(surface_->DrawText(0, 0, "", &p, &size), 1);
    EXPECT_EQ(size.cx, 7);
    EXPECT_EQ(size.cy, 9);
    CGsSurface mask(1);
    EXPECT_EQ(surface_->RenderTextMask("", &mask, &size), 1);
    EXPECT_EQ(mask.GetBits(), nullptr);
}

TEST_F(SurfaceText, CacheReusesMasksAndKeysByEdgeAndFont) {
    surface_->SetTextAntialias(1);
    SIZE size{};
    std::vector<uint8_t> first = DrawnMask("キャッシュ", &size);
    CGsTextCache* cache = Cache();
    ASSERT_NE(cache, nullptr);
    const CGsTextCache::Node* head = cache->Head();
    EXPECT_EQ(head->text, "キャッシュ");
    EXPECT_EQ(head->width, size.cx);
    // The second draw takes the cached mask, not GDI: a byte changed in the
    // cache shows in the output.
    const_cast<CGsTextCache::Node*>(head)->mask[0] = 77;
    std::vector<uint8_t> second = DrawnMask("キャッシュ", &size);
    EXPECT_EQ(second[0], 77);
    second[0] = first[0];
    EXPECT_EQ(second, first);
    EXPECT_EQ(cache->Head(), head);

    // A different edge width, or one different LOGFONT byte, is another entry.
    surface_->SetEdgeWidth(1);
    DrawnMask("キャッシュ", &size);
    EXPECT_NE(cache->Head(), head);
    EXPECT_EQ(cache->Head()->edge, 1);
    surface_->SetEdgeWidth(0);
    surface_->SetFontBold(1);
    DrawnMask("キャッシュ", &size);
    EXPECT_EQ(cache->Head()->logFont.lfWeight, FW_BOLD);
    int entries = 0;
    for (const CGsTextCache::Node* n = cache->Head(); n; n = n->next) entries += n->text == "キャッシュ";
    EXPECT_EQ(entries, 3);
}

TEST_F(SurfaceText, CacheEvictsTheLeastRecentlyUsed) {
    surface_->Create(8, 8, 8);
    GsBlitParam copy;
    auto draw = [&](const std::string& s) { EXPECT_EQ(surface_->DrawText(0, 0, s.c_str(), &copy, nullptr), 1); };
    auto cached = [&](const std::string& s) {
        for (const CGsTextCache::Node* n = Cache()->Head(); n; n = n->next)
            if (n->text == s && n->width > 0) return true;
        return false;
    };
    for (int i = 0; i < 256; ++i) draw("s" + std::to_string(i));
    EXPECT_TRUE(cached("s0"));
    draw("s0");  // used again: now the most recent
    draw("s256");
    EXPECT_TRUE(cached("s0"));
    EXPECT_FALSE(cached("s1"));  // the least recently used went
    EXPECT_TRUE(cached("s2"));
    int count = 0;
    for (const CGsTextCache::Node* n = Cache()->Head(); n; n = n->next) ++count;
    EXPECT_EQ(count, 256);
}

TEST_F(SurfaceText, OversizedTextIsRefused) {
    surface_->SetTextAntialias(1);
    surface_->SetFontSize(2000);
    surface_->Create(8, 8, 32);
    GsBlitParam p;
    EXPECT_EQ(surface_->DrawText(0, 0, "漢字漢字漢字", &p, nullptr), 0);
}

TEST_F(SurfaceText, FontsAreMadeAgainAfterAChange) {
    CGsFont* font = surface_->Font();
    HFONT normal = font->GetFont(0);
    HFONT big = font->GetFont(1);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(font->GetFont(0), normal);
    EXPECT_EQ(font->changed, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, big);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    EXPECT_EQ(tm.tmHeight, 99);  // 4 x 23 pixels per em
    SelectObject(dc, old);
    DeleteDC(dc);
    surface_->SetFontSize(8);
    EXPECT_EQ(font->changed, 1);
    font->GetFont(0);
    EXPECT_EQ(font->changed, 0);
    EXPECT_EQ(font->bigFont, nullptr);
}

}  // namespace
