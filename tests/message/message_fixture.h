// A message window over a game folder in the fake's sandbox: the settings,
// the graphic pack with the window's pictures, and the window under a root
// of the test's own (so the tests step and draw its layers themselves).
// Glyph fonts: a synthetic one whose double-byte glyphs are 20 x 24 and
// single-byte glyphs 10 x 24 at base size 17 (so sizes scale as size x w /
// 17), or one rendered from the pinned IPA Gothic for what is drawn.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "window/app_frame.h"
#include "data/config_manager.h"
#include "base/lead_byte.h"
#include "data/resource_manager.h"
#include "game_folder.h"
#include "graphics/blit_tables.h"
#include "graphics/pixel_env.h"
#include "gs/font_raster.h"
#include "gsfake/fake.h"
#include "layers/base_layer.h"
#include "layers/sprite.h"
#include "message/glyph_font_fixture.h"
#include "message/message.h"
#include "script/host.h"
#include "win32/resource.h"

namespace gstest {

// Glyphs for every double-byte character with a lead byte of 0x81-0x9F and
// every printable single byte.
inline const std::vector<uint8_t>& SyntheticFont() {
    static std::vector<uint8_t> font;
    if (font.empty()) {
        std::map<int, Glyph> glyphs;
        for (int c = 0x20; c < 0x7F; ++c) glyphs[c] = Solid(10, 24);
        for (int lead = 0x81; lead <= 0x9F; ++lead)
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                if (trail != 0x7F) glyphs[lead + 256 * trail] = Solid(20, 24);
        font = BuildFont(65536, 17, glyphs);
    }
    return font;
}

// The code points of a cp932 text's characters with their glyph codes.
inline std::vector<std::pair<int, uint32_t>> CodesOf(const std::string& cp932) {
    std::vector<std::pair<int, uint32_t>> out;
    for (size_t i = 0; i < cp932.size();) {
        const uint8_t b = uint8_t(cp932[i]);
        const size_t n = GsIsLeadByte(b) && i + 1 < cp932.size() ? 2 : 1;
        std::string utf8;
        if (GsCp932ToUtf8(cp932.substr(i, n), &utf8) && !utf8.empty()) {
            const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
            const size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
            uint32_t cp = len == 1 ? p[0] : uint32_t(p[0] & (0xFF >> (len + 1)));
            for (size_t k = 1; k < len && k < utf8.size(); ++k) cp = (cp << 6) | (p[k] & 0x3F);
            const int code = n == 2 ? b + 256 * uint8_t(cp932[i + 1]) : b;
            out.push_back({code, cp});
        }
        i += n;
    }
    return out;
}

// A glyph font of the characters of `texts` rendered from the pinned IPA
// Gothic at base size `base`: cells as wide as the advance, base rows high,
// the baseline on the em box's ascender share (as the game's fonts are made).
inline std::vector<uint8_t> IpaFont(const std::vector<std::string>& texts, int base) {
    std::unique_ptr<GsFontRaster> raster = GsFontRaster::Open(gsfake::fonts::PinnedGothicFile(), base);
    if (!raster) return {};
    const int baseline = raster->CellBaseline();
    std::map<int, Glyph> glyphs;
    for (const std::string& text : texts)
        for (const auto& [code, cp] : CodesOf(text)) {
            GsGlyphRaster g;
            if (glyphs.count(code) || !raster->Render(cp, &g) || g.advance <= 0) continue;
            Glyph cell{g.advance, base, std::vector<uint8_t>(size_t(g.advance) * size_t(base), 0)};
            for (int y = 0; y < base; ++y) {
                const int gy = y - (baseline - g.top);
                if (gy < 0 || gy >= g.rows) continue;
                for (int x = 0; x < cell.w; ++x) {
                    const int gx = x - g.left;
                    if (gx >= 0 && gx < g.width)
                        cell.pixels[size_t(y) * size_t(cell.w) + size_t(x)] =
                            g.coverage[size_t(gy) * size_t(g.width) + size_t(gx)];
                }
            }
            glyphs[code] = cell;
        }
    return BuildFont(65536, base, glyphs);
}

class MessageWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GsBuildTables(); }
    void SetUp() override {
        CGsAppFrame::GetFrame()->SetupInstance(GsModuleHandle(), nullptr, nullptr, SW_SHOWNORMAL);
        CSsConfigManager::GetInstance()->Init();
        ASSERT_TRUE(WriteGraphicPack());
        ASSERT_EQ(CSsResourceManager::GetInstance()->Init(), 1);
        root = std::make_unique<CGsSprite>(nullptr);
        const RECT screen{0, 0, 1280, 720};
        root->SetRect(&screen);
        root->SetVisible(1);
    }
    void TearDown() override {
        message.reset();
        root.reset();
        CSsResourceManager::DeleteInstance();
        CSsConfigManager::DeleteInstance();
        CGsPixelEnv::DeleteInstance();
    }

    SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

    // A window made with the settings as they stand, with the synthetic
    // glyph fonts.
    void Make() {
        message = std::make_unique<CSsMessage>();
        message->parent = root.get();
        message->parentSet = true;
        ASSERT_EQ(message->Init(), 1);
        const std::vector<uint8_t>& font = SyntheticFont();
        ASSERT_EQ(message->mainFont.LoadFromBytes(font.data(), font.size()), 1);
        ASSERT_EQ(message->rubyFont.LoadFromBytes(font.data(), font.size()), 1);
    }

    // One frame of the layers' effects.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            SsFrameTick tick;
            root->UpdateTree(&tick);
        }
    }

    // The whole first page of a text in a style.
    void Lay(int style, const char* text) {
        message->SetStyle(style);
        message->ClearGlyphs();
        message->SetMessage(text, "", 0, 0, 0);
        ASSERT_EQ(message->BeginPage(), 1);
        message->FinishText();
    }

    POINT At(int slot) const {
        const CSsBaseLayer* l = message->slots[slot].layer;
        return POINT{l->GetX(), l->GetY()};
    }
    int UsedSlots() const {
        int n = 0;
        for (const SsGlyphSlot& s : message->slots) n += s.used;
        return n;
    }

    gsfake::Fake fake;
    std::unique_ptr<CGsSprite> root;
    std::unique_ptr<CSsMessage> message;
};

// n copies of a text.
inline std::string Times(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text;
    return out;
}

}  // namespace gstest
