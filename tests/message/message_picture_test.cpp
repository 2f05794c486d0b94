// The message window drawn over a background in each style, with glyph
// fonts rendered from the pinned IPA Gothic (and once with that font
// itself as the installed text face), compared with stored pictures
// (tests/message/reference/): at most 0.5% of the pixels may differ by more
// than 16 in a colour channel, and none by more than 96. Run with
// ZIZA_WRITE_REFERENCES=1 to write the pictures anew (then look at them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "gsfake/reference_image.h"
#include "stored_picture.h"
#include "demo/graphic/face_pictures.h"
#include "graphics/surface_manager.h"
#include "layers/layer_manager.h"
#include "layers/surface_sprite.h"
#include "message/message_fixture.h"

namespace {

using gstest::MessageWindow;

struct Picture {
    int style;
    const char* face;  // "" = the glyph fonts
    const char* text;
    const char* reference;
};

const Picture kPictures[] = {
    {0, "", "#F【春香】#F\n今日は#CF00F晴れ#C$。春#<はる>の風が#S24気持ちいい#S$ね。#$", "window_style0.png"},
    {1, "", "桜#<さくら>の花が咲いた。\n「また明日ね」と#CF0A0手を振った#C$。", "window_style1.png"},
    {1, "IPAGothic", "桜#<さくら>の花が咲いた。\n「また明日ね」と#CF0A0手を振った#C$。", "window_face.png"},
};

// The part of the screen the references hold: the text and the window's
// left part with the name plate.
constexpr RECT kCrop{300, 500, 960, 720};

class WindowPicture : public MessageWindow {
protected:
    void SetUp() override {
        MessageWindow::SetUp();
        gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
    }
    void TearDown() override {
        background.reset();
        MessageWindow::TearDown();
        gsfake::fonts::UsePrivateConfig({});
    }

    // A sky-to-field background behind everything.
    void Background() {
        ASSERT_EQ(sky.Create(1280, 720, 32), 1);
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x)
                sky.SetPixel(x, y,
                             y < 450 ? ziza_demo::Argb(255, 90 + y / 6, 140 + y / 8, 230)
                                     : ziza_demo::Argb(255, 60 + (x / 40) % 2 * 10, 140, 60));
        background = std::make_unique<CGsSurfaceSprite>(root.get(), &sky);
        background->SetPriority(9000);
        background->SetVisible(1);
    }

    std::vector<uint32_t> Render(const RECT& area = kCrop) {
        CGsSurface screen;
        EXPECT_EQ(screen.Create(1280, 720, 32), 1);
        root->SortChildren(0);
        CGsSprite::RenderTo(nullptr, &screen, root.get(), 0, 0);
        std::vector<uint32_t> crop;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) crop.push_back(screen.GetPixel(x, y, 0) | 0xFF000000u);
        return crop;
    }

    CGsSurface sky;
    std::unique_ptr<CGsSurfaceSprite> background;
};

TEST_F(WindowPicture, BothStylesOverABackgroundMatchTheirPictures) {
    std::vector<std::string> texts, rubies;
    for (const Picture& p : kPictures) texts.push_back(p.text);
    const std::vector<uint8_t> main = gstest::IpaFont(texts, 34);
    const std::vector<uint8_t> ruby = gstest::IpaFont(texts, 16);
    ASSERT_FALSE(main.empty());
    Background();
    Make();
    ASSERT_EQ(message->mainFont.LoadFromBytes(main.data(), main.size()), 1);
    ASSERT_EQ(message->rubyFont.LoadFromBytes(ruby.data(), ruby.size()), 1);

    const std::string folder = std::string(ZIZA_SOURCE_DIR) + "/tests/message/reference/";
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.reference);
        message->Hide(0);
        message->SetFontFace(p.face);
        message->SetStyle(p.style);
        message->Show(0);
        Lay(p.style, p.text);
        ASSERT_EQ(message->GetLayoutState(), kSsTextEnded);
        const std::vector<uint32_t> got = Render();
        const int width = kCrop.right - kCrop.left, height = kCrop.bottom - kCrop.top;

        // The text is there: dark ink where the first two lines run.
        int ink = 0;
        for (int y = 563 - kCrop.top; y < 625 - kCrop.top; ++y)
            for (int x = 360 - kCrop.left; x < 600 - kCrop.left; ++x) {
                const uint32_t c = got[size_t(y) * size_t(width) + size_t(x)];
                ink += ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) < 80 && (c & 0xFF) < 80;
            }
        EXPECT_GT(ink, 300);

        gstest::ExpectStoredPicture(folder + p.reference, got, width, height, {16, 96, 0.005});
    }
}

// The speaker's face (the demo's first face picture, from surface slot 32)
// beside the text of the style-0 window over the background.
TEST_F(WindowPicture, TheFaceBesideTheTextMatchesItsPicture) {
    const char* text = "#F【ミナ】#F「おはよう！　今日はいい天気だね。」";
    const std::vector<uint8_t> main = gstest::IpaFont({text}, 34);
    ASSERT_FALSE(main.empty());
    struct Layers {
        Layers() { CSsLayerManager::GetInstance()->InitScreen(nullptr); }
        ~Layers() { CSsLayerManager::DeleteInstance(); }
    } layers;
    CSsSurfaceManager::GetInstance()->SetLoader([](CGsSurface* s, const char* name, int) {
        return std::string(name) == "FACE001" && ziza_demo::DrawFace(*s, 1) ? 1 : 0;
    });
    Background();
    Make();
    ASSERT_EQ(message->mainFont.LoadFromBytes(main.data(), main.size()), 1);
    ASSERT_EQ(message->SetFaceImage("FACE001"), 1);
    message->ShowFace(1);
    message->Show(0);
    Lay(0, text);
    ASSERT_TRUE(message->faceLayer->IsVisible());
    constexpr RECT kFaceCrop{100, 500, 760, 720};
    const std::vector<uint32_t> got = Render(kFaceCrop);
    const int width = kFaceCrop.right - kFaceCrop.left, height = kFaceCrop.bottom - kFaceCrop.top;
    // The face's skin at the middle of the picture, over the window.
    const POINT mid{ziza_demo::kFacePlace.x + 90 - kFaceCrop.left, ziza_demo::kFacePlace.y + 100 - kFaceCrop.top};
    EXPECT_EQ(got[size_t(mid.y) * size_t(width) + size_t(mid.x)] & 0xFFFFFF, 0xFAD7BEu);
    const std::string folder = std::string(ZIZA_SOURCE_DIR) + "/tests/message/reference/";
    gstest::ExpectStoredPicture(folder + "window_speaker_face.png", got, width, height, {16, 96, 0.005});
}

}  // namespace
