// The seam's GDI text: fonts found through a private fontconfig
// configuration holding only the pinned IPA Gothic file, hinted monochrome
// glyphs, the extents and metrics the engine's 4x anti-aliasing relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/gdi_objects.h"
#include "gsfake/fake.h"
#include "text/text_font.h"
#include "win32/gdi.h"

namespace {

// Draws text through the seam's GDI calls and checks extents, metrics and single pixels, then
// checks how font families are listed. The ANSI calls take cp932 bytes, so UTF-8 literals pass
// through Sj first. SeamText points fontconfig at one pinned file before each test, which is what
// makes exact widths and ink counts possible; its helpers select fonts and bitmaps into one shared
// device context that TearDown unwinds. Tests outside the fixture set the private configuration
// themselves and reset it at their end.
std::string Sj(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(gs::cp932::FromUtf8(utf8, &out)) << utf8;
    return out;
}

class SeamText : public ::testing::Test {
protected:
    void SetUp() override {
        gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
        dc_ = CreateCompatibleDC(nullptr);
    }
    // The order matters: a selected object cannot be deleted, so the original font and bitmap go
    // back into the context first, then the context goes, then the objects.
    void TearDown() override {
        if (font_) SelectObject(dc_, old_);
        if (bitmap_) SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
        if (font_) DeleteObject(font_);
        if (bitmap_) DeleteObject(bitmap_);
        gsfake::fonts::UsePrivateConfig({});
    }
    // Replaces the font in dc_ and may be called repeatedly: the original font is selected back
    // before the previous one is deleted, so old_ receives that original again each time. A
    // negative height is the character size, a positive one the cell height.
    void UseFont(LONG height, const std::string& faceUtf8 = "IPAゴシック", BYTE italic = 0) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        lf.lfItalic = italic;
        std::string face = Sj(faceUtf8);
        // lf starts zeroed and at most LF_FACESIZE - 1 bytes are copied, so the name stays
        // null-terminated even when it is cut.
        std::memcpy(lf.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
        if (font_) {
            SelectObject(dc_, old_);
            DeleteObject(font_);
        }
        font_ = CreateFontIndirectA(&lf);
        ASSERT_NE(font_, nullptr);
        old_ = SelectObject(dc_, font_);
    }
    // Creates a bitmap, selects it into dc_ and returns its pixel memory, which belongs to the
    // bitmap and is valid until TearDown deletes it. Call it once per test, since bitmap_ and
    // oldBitmap_ hold one pair.
    uint8_t* UseDib(int w, int h, int bpp) {
        // An 8-bit bitmap's header is followed by up to 256 colour entries, so room for them is
        // part of the structure handed over.
        struct {
            BITMAPINFOHEADER h;
            RGBQUAD c[256];
        } info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = w;
        // A negative height puts row 0 at the top, so tests index pixels as y * width + x. The
        // widths used (512 and 200 at 8 bits, 16 at 32 bits) fill whole 4-byte units, so rows have
        // no padding.
        info.h.biHeight = -h;
        info.h.biPlanes = 1;
        info.h.biBitCount = WORD(bpp);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        return static_cast<uint8_t*>(bits);
    }
    SIZE Extent(const std::string& text) {
        // Starts at -1 so that a call which writes nothing cannot pass for the zero width of an
        // empty text.
        SIZE s{-1, -1};
        EXPECT_TRUE(GetTextExtentPoint32A(dc_, text.data(), int(text.size()), &s));
        return s;
    }

    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
};

TEST_F(SeamText, ExtentsAndInkMatchThePinnedFont) {
    struct Case {
        LONG height;
        const char* text;
        LONG cx, cy;
        int ink;
    };
    // A full-width character is as wide as the height asked for and a half-width one half of it:
    // "あ漢字A。" at -92 is 4 * 92 + 46 = 414, and at -44 it is 4 * 44 + 22 = 198. The cell is taller
    // than the character size, 99 for 92.
    const Case cases[] = {
        {-92, "あ", 92, 99, 1872},         {-92, "A", 46, 99, 1014},          {-92, "ソ表", 184, 99, 3174},
        {-92, "あ漢字A。", 414, 99, 7491}, {-84, "あ漢字A。", 378, 90, 6503}, {-44, "あ漢字A。", 198, 48, 1830},
    };
    uint8_t* bits = UseDib(512, 128, 8);
    for (const Case& c : cases) {
        UseFont(c.height);
        std::string text = Sj(c.text);
        SIZE s = Extent(text);
        EXPECT_EQ(s.cx, c.cx) << c.text << " at " << c.height;
        EXPECT_EQ(s.cy, c.cy) << c.text << " at " << c.height;
        // 0x77 is neither ink (15) nor background (0), so it marks pixels the call left alone.
        // Opaque mode must fill the whole cell with 0 around the ink, and everything outside the
        // cell must still read 0x77.
        std::memset(bits, 0x77, 512 * 128);
        SetBkColor(dc_, 0);
        SetBkMode(dc_, OPAQUE);
        SetTextColor(dc_, 0x0F0F0F);
        ASSERT_TRUE(TextOutA(dc_, 0, 0, text.data(), int(text.size())));
        int ink = 0, other = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 512; ++x) {
                uint8_t v = bits[y * 512 + x];
                bool inCell = x < s.cx && y < s.cy;
                if (v == 15)
                    ++ink;
                else if (inCell ? v != 0 : v != 0x77)
                    ++other;
            }
        EXPECT_EQ(ink, c.ink) << c.text << " at " << c.height;
        EXPECT_EQ(other, 0) << "only 0 and 15 in the cell, nothing outside it";
    }
}

// The fonts of one face and size share the glyphs drawn at it, and keep
// them after they are deleted: a font made again, or a size changed and
// changed back, draws exactly what a font made afresh draws, each size its
// own glyphs.
TEST_F(SeamText, GlyphsKeptForAFaceAndSizeStayThoseOfThatSize) {
    // Each height comes back after another has been drawn, so glyphs kept under the wrong size
    // would change the ink count of a later round.
    const struct {
        LONG height;
        int ink;  // of "あ漢字A。", as the pinned font draws it
    } sizes[] = {{-92, 7491}, {-44, 1830}, {-92, 7491}, {-84, 6503}, {-44, 1830}, {-84, 6503}, {-92, 7491}};
    uint8_t* bits = UseDib(512, 128, 8);
    const std::string text = Sj("あ漢字A。");
    std::vector<std::vector<uint8_t>> first(3);
    for (const auto& c : sizes) {
        UseFont(c.height);
        std::memset(bits, 0, 512 * 128);
        SetBkMode(dc_, TRANSPARENT);
        SetTextColor(dc_, 0x0F0F0F);
        ASSERT_TRUE(TextOutA(dc_, 0, 0, text.data(), int(text.size())));
        int ink = 0;
        for (int i = 0; i < 512 * 128; ++i) ink += bits[i] == 15;
        EXPECT_EQ(ink, c.ink) << "at " << c.height;
        // One slot per height. The first drawing fills it and later ones must match it byte for
        // byte, which also catches ink that moved without changing its count.
        std::vector<uint8_t>& kept = first[c.height == -92 ? 0 : c.height == -84 ? 1 : 2];
        if (kept.empty())
            kept.assign(bits, bits + 512 * 128);
        else
            EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bits)) << "at " << c.height;
    }

    // Two fonts of the face at one size hold the same glyphs; a font one
    // pixel larger has its own.
    auto make = [](LONG height) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfCharSet = SHIFTJIS_CHARSET;
        return CreateFontIndirectA(&lf);
    };
    HFONT a = make(-61), b = make(-61), larger = make(-62);
    // Looks behind the handle and takes the address of the glyph, so equality means one shared
    // glyph and not merely equal pixels. All three fonts stay alive until the comparisons are
    // done.
    auto glyph = [](HFONT f) { return &static_cast<gs::text::Font*>(gsgdi::Lookup(f))->GlyphOf(U'漢'); };
    EXPECT_EQ(glyph(a), glyph(b));
    EXPECT_NE(glyph(a), glyph(larger));
    for (HFONT f : {a, b, larger}) DeleteObject(f);
}

TEST_F(SeamText, MetricsFollowTheFont) {
    // Italic is asked for here, yet the cell height stays the 99 of the upright font.
    UseFont(-92, "IPAゴシック", 1);
    TEXTMETRICA tm;
    ASSERT_TRUE(GetTextMetricsA(dc_, &tm));
    EXPECT_EQ(tm.tmHeight, 99);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, 99);
    EXPECT_EQ(tm.tmItalic, 1);
    EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
    EXPECT_EQ(Extent("").cx, 0);
    // A positive height is the cell height.
    UseFont(99);
    // A cell of 99 belongs to character size 92 in this font, the pair the -92 cases show, so the
    // full-width advance is 92 again.
    EXPECT_EQ(Extent(Sj("あ")).cx, 92);
}

TEST_F(SeamText, FaceNamesOpenTheSameFaceAndUnknownOnesFallBack) {
    std::vector<SIZE> sizes;
    // The configuration holds a single font, so the Japanese name, the English name in two
    // spellings and the names that match nothing must all lead to it and measure alike.
    for (const char* name : {"IPAゴシック", "IPAGothic", "ipagothic", "No Such Face", ""}) {
        UseFont(-23, name);
        sizes.push_back(Extent(Sj("あ漢字A。ｱ")));
    }
    for (const SIZE& s : sizes) {
        EXPECT_EQ(s.cx, sizes[0].cx);
        EXPECT_EQ(s.cy, sizes[0].cy);
    }
}

TEST_F(SeamText, WhiteInkDrawsTheSameMaskAt255AndRepeats) {
    uint8_t* bits = UseDib(200, 40, 8);
    UseFont(-23);
    const std::string text = Sj("漢字かなｶﾅ\\");
    // The bitmap is not cleared between the three drawings. White must replace grey at exactly the
    // same pixels, and drawing white once more must change nothing.
    SetTextColor(dc_, 0x0F0F0F);
    TextOutA(dc_, 0, 0, text.data(), int(text.size()));
    std::vector<uint8_t> grey(bits, bits + 200 * 40);
    SetTextColor(dc_, 0xFFFFFF);
    TextOutA(dc_, 0, 0, text.data(), int(text.size()));
    std::vector<uint8_t> white(bits, bits + 200 * 40);
    TextOutA(dc_, 0, 0, text.data(), int(text.size()));
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 200 * 40), white);
    // Counted because two blank pictures would pass the comparison in the loop as well.
    int inked = 0;
    for (size_t i = 0; i < grey.size(); ++i) {
        ASSERT_EQ(white[i], grey[i] ? 255 : 0);
        inked += grey[i] != 0;
    }
    EXPECT_GT(inked, 100);
}

TEST_F(SeamText, LeadByteSplitKeepsTrailBackslashesInsideCharacters) {
    UseFont(-20);
    // 0x83 0x5C is one full-width character; a lone 0x5C is one half-width.
    EXPECT_EQ(Extent(Sj("ソ")).cx, 20);
    EXPECT_EQ(Extent("\\").cx, 10);
    // Two 5C bytes in a row: the first is the trail byte of ソ (20 wide), the second a real
    // backslash (10 wide), 30 together.
    EXPECT_EQ(Extent(Sj("ソ") + "\\").cx, 30);
    // Half-width kana, ASCII and undecodable bytes.
    EXPECT_EQ(Extent(Sj("ｱｲ")).cx, 20);
    EXPECT_EQ(Extent("\x85\x40").cx, Extent(Sj("・")).cx);    // undecodable: U+30FB
    EXPECT_EQ(Extent("A\x81").cx, 10 + Extent(Sj("・")).cx);  // lone lead byte at the end
}

TEST_F(SeamText, DrawsClippedInto32BitBitmaps) {
    uint8_t* bits = UseDib(16, 12, 32);
    UseFont(-20);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, 0x00332211);  // COLORREF: red 0x11, green 0x22, blue 0x33
    const std::string text = Sj("漢");
    // The negative origin puts the character's left and top edges outside the bitmap, so the
    // drawing has to start partway into the glyph.
    ASSERT_TRUE(TextOutA(dc_, -5, -6, text.data(), int(text.size())));
    int inked = 0;
    for (int i = 0; i < 16 * 12; ++i) {
        uint32_t p;
        std::memcpy(&p, bits + 4 * i, 4);
        if (p) {
            // A COLORREF keeps red in its low byte while the 32-bit pixel keeps blue there, so
            // 0x00332211 is stored as 0x00112233. Three different channel values make a swap
            // visible.
            EXPECT_EQ(p, 0x00112233u);
            ++inked;
        }
    }
    EXPECT_GT(inked, 0);
    // Text wholly outside the bitmap still counts as success; a null device context does not.
    EXPECT_TRUE(TextOutA(dc_, 1000, 1000, text.data(), int(text.size())));
    EXPECT_FALSE(TextOutA(nullptr, 0, 0, text.data(), int(text.size())));
}

TEST(SeamTextFonts, FontsAreGdiObjects) {
    gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
    // Taken before the font and the context exist, so the equal count at the end shows that both
    // were given up.
    size_t live = gsgdi::LiveCount();
    LOGFONTA lf{};
    lf.lfHeight = -17;
    HFONT f = CreateFontIndirectA(&lf);
    ASSERT_NE(f, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, f);
    EXPECT_FALSE(DeleteObject(f));  // still selected
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(f));
    DeleteDC(dc);
    EXPECT_EQ(gsgdi::LiveCount(), live);
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    // A font file that cannot be loaded raises an exception here, and the reset after it leaves no
    // private font behind for later tests.
    EXPECT_THROW(gsfake::fonts::UsePrivateConfig({"/no/such/font.ttf"}), std::runtime_error);
    gsfake::fonts::UsePrivateConfig({});
}

}  // namespace

namespace {

// Passed by address through the LPARAM of the enumeration, so it must outlive that call. A
// negative stopAfter means no limit, and recordsAsExpected can only go from true to false.
struct Listed {
    std::vector<std::string> names;  // UTF-8
    int stopAfter = -1;
    bool recordsAsExpected = true;
};

// Returns 1 to go on and 0 to stop. With stopAfter 1 the first record makes one name, 1 < 1 fails,
// and the 0 returned here becomes the result of the whole enumeration.
int Collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM lParam) {
    auto* out = reinterpret_cast<Listed*>(lParam);
    std::string utf8;
    gs::cp932::ToUtf8(lf->lfFaceName, &utf8);
    out->names.push_back(utf8);
    // The low two bits of lfPitchAndFamily hold the pitch and the others the family, hence the
    // mask. The old value is and-ed in, so one wrong record is not covered up by later good ones.
    out->recordsAsExpected = out->recordsAsExpected && type == TRUETYPE_FONTTYPE && lf->lfCharSet == SHIFTJIS_CHARSET &&
                             tm->tmCharSet == SHIFTJIS_CHARSET && (lf->lfPitchAndFamily & 3) == FIXED_PITCH;
    return out->stopAfter < 0 || int(out->names.size()) < out->stopAfter ? 1 : 0;
}

TEST(SeamFontList, ListsTheJapaneseFixedPitchFamiliesByTheirJapaneseNames) {
    gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile(),
                                     "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
                                     "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"});
    LOGFONTA all{};
    all.lfCharSet = SHIFTJIS_CHARSET;
    Listed listed;
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, Collect, reinterpret_cast<LPARAM>(&listed), 0), 1);
    // Sorted by cp932 bytes: ゴ (83 53) before 明 (96 BE); the proportional
    // "IPA Pゴシック" is not listed.
    EXPECT_EQ(listed.names, (std::vector<std::string>{"IPAゴシック", "IPA明朝"}));
    EXPECT_TRUE(listed.recordsAsExpected);

    Listed first;
    first.stopAfter = 1;
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, Collect, reinterpret_cast<LPARAM>(&first), 0), 0);
    EXPECT_EQ(first.names.size(), 1u);

    LOGFONTA one = all;
    std::string mincho = Sj("IPA明朝");
    // A face name in the request narrows the list to that family. The rest of the field is zero,
    // copied from all, and ends the name.
    std::memcpy(one.lfFaceName, mincho.data(), mincho.size());
    Listed named;
    EnumFontFamiliesExA(nullptr, &one, Collect, reinterpret_cast<LPARAM>(&named), 0);
    EXPECT_EQ(named.names, (std::vector<std::string>{"IPA明朝"}));

    // The fake's catalog stands in for the installed list.
    LOGFONTA a = all;
    a.lfPitchAndFamily = FIXED_PITCH;
    // Six bytes are the five letters and their null.
    std::memcpy(a.lfFaceName, "Fixed", 6);
    gsfake::fonts::SetCatalog({a});
    Listed fake;
    EnumFontFamiliesExA(nullptr, &all, Collect, reinterpret_cast<LPARAM>(&fake), 0);
    EXPECT_EQ(fake.names, (std::vector<std::string>{"Fixed"}));
    gsfake::fonts::SetCatalog({});
    Listed none;
    // No callback runs for an empty catalog, so nothing asks to stop and the result is 1.
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, Collect, reinterpret_cast<LPARAM>(&none), 0), 1);
    EXPECT_TRUE(none.names.empty());
    // An empty catalog is still in force and lists nothing, so the installed list has to be
    // switched back on explicitly for later tests.
    gsfake::fonts::UseInstalledFontList();
    gsfake::fonts::UsePrivateConfig({});
}

}  // namespace
