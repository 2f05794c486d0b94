// The choice items of the message window: where AddChoice draws a text and
// LayoutChoices puts the items, the hit test with its hover pulse, stepping
// by keys, the effects of a choice, the frames' opacity, three items
// composed over a background, and the window's block of a saved game.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "layers/surface_sprite.h"
#include "message/message_fixture.h"
#include "message/select_window.h"
#include "stored_picture.h"

namespace {

using gstest::MessageWindow;

// The layout tables by count (index 1..10).
const int kFirst[11] = {0, 260, 200, 180, 150, 130, 110, 100, 90, 85, 80};
// With n items, item i stands at y = kFirst[n] + i * kStep[n]. Three items stand at 180, 180 + 85
// = 265 and 180 + 170 = 350. The step for one item is 0, as nothing follows it.
const int kStep[11] = {0, 0, 100, 85, 80, 70, 70, 70, 65, 60, 60};

// Fixture for the choice items. A test calls Make first, may then resize the pictures with
// FrameOf, adds items, lays them out, and either steps frames or calls FinishChoiceEffects to
// reach the resting positions.
class Choices : public MessageWindow {
protected:
    // The choice pictures become w x h (the text surface w x 10h).
    void FrameOf(int w, int h) {
        // The text surface is ten rows of the frame's height, one row per item, so its size has to
        // follow the frame's. The items are cleared last, because those added earlier were made
        // for the old sizes. A failed ASSERT here leaves only this helper, not the calling test.
        ASSERT_EQ(message->choiceFrameImage->Create(w, h, 32), 1);
        message->choiceFrameImage->Fill(0, 0, w, h, 0xFFE0E0F0);
        ASSERT_EQ(message->choiceHighlightImage->Create(w, h, 32), 1);
        message->choiceHighlightImage->Fill(0, 0, w, h, 0xFFFFC040);
        ASSERT_EQ(message->choiceText->Create(w, 10 * h, 32), 1);
        message->ClearChoices();
    }
    void Add(int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(message->AddChoice("選択", ("v" + std::to_string(i)).c_str(), 0xFF000000), 1);
    }
    // The index follows the order of the AddChoice calls, so the item added with the value "v9" is
    // Item(9).
    CSsSelectWindow* Item(int i) { return message->GetChoice(i); }
    static int W(const CSsBaseLayer* l) { return l->GetRect().right - l->GetRect().left; }
    static int H(const CSsBaseLayer* l) { return l->GetRect().bottom - l->GetRect().top; }
    // Frames of a size track from its current size to its target.
    static int Frames(const SsLayerTrack& t, int fromW) {
        // Sizes in the track are 16.16 fixed point: At(104) is the target width and At(120) the
        // change per frame. From 400 to 1200 in 30 frames the step is 800 * 65536 / 30, cut to a
        // whole number; rounding the quotient brings back 30.
        return int(std::lround((double(t.At(104)) - double(fromW) * 65536.0) / double(t.At(120))));
    }
};

// A double-byte character counts as one font height, 23 pixels, so x = (400 - 23 * characters) /
// 2. Ten give (400 - 230) / 2 = 85, one gives 188 after the cut, and none gives 200. Forty would
// give -260, which becomes 0.
TEST_F(Choices, TextsAreCentredInTheirRowsByByteLength) {
    Make();
    message->useGlyphFonts = 1;
    FrameOf(400, 50);
    struct Case {
        int chars;  // double-byte characters
        int x;
    };
    const Case cases[] = {{40, 0}, {10, 85}, {1, 188}, {0, 200}};
    for (const Case& c : cases) ASSERT_EQ(message->AddChoice(gstest::Times(c.chars, "あ").c_str(), "v", 0xFF000000), 1);
    const int f = message->choiceText->GetFontHeight();
    // The expected x values hold only for this height, so another font size fails here first.
    EXPECT_EQ(f, 23);
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].chars);
        // The same characters drawn one by one at the expected place.
        CGsSurface want;
        // One row of the text surface, drawn by hand. The text starts at y = (50 - 23) / 2 = 13,
        // and each glyph moves x on by the width that DrawStringGlyph reports in s.
        ASSERT_EQ(want.Create(400, 50, 32), 1);
        want.Fill(0, 0, 400, 50, 0);
        int x = cases[i].x;
        for (int k = 0; k < cases[i].chars; ++k) {
            SIZE s{0, 0};
            message->DrawStringGlyph("あ", &s, x, (50 - f) / 2, 0xFF000000, &want);
            x += s.cx;
        }
        int ink = 0, differ = 0;
        for (int y = 0; y < 50; ++y)
            for (int px = 0; px < 400; ++px) {
                // Row i of the text surface begins at y = i * 50, so the same pixel is compared in
                // both surfaces.
                const uint32_t got = message->choiceText->GetPixel(px, i * 50 + y, 0);
                ink += got != 0;
                differ += got != want.GetPixel(px, y, 0);
            }
        EXPECT_EQ(differ, 0);
        // Guards against a match of two blank rows: a text with characters must leave ink, and the
        // empty one must leave none.
        EXPECT_EQ(ink > 0, cases[i].chars > 0);
        // The text layer shows the item's row.
        RECT source{};
        // The text layer doesn't own a picture of its own size; it shows a 50-pixel band of the
        // shared surface, chosen by the item's index.
        Item(i)->text->GetSourceRect(&source);
        EXPECT_EQ(source.top, i * 50);
        EXPECT_EQ(source.bottom, (i + 1) * 50);
    }
    // Nothing drawn past the 40-character row.
    for (int px = 0; px < 400; ++px) EXPECT_EQ(message->choiceText->GetPixel(px, 4 * 50 + 10, 0), 0u);
}

TEST_F(Choices, TheEleventhItemIsRefusedAndClearingEmptiesTheRows) {
    Make();
    Add(10);
    // The text surface has ten rows, so there is no place for an eleventh text. The refusal
    // returns 0 and leaves the ten items as they were.
    EXPECT_EQ(message->AddChoice("十一", "v", 0xFF000000), 0);
    EXPECT_EQ(message->GetChoiceCount(), 10);
    EXPECT_EQ(Item(9)->value, "v9");
    message->ClearChoices();
    EXPECT_EQ(message->GetChoiceCount(), 0);
    EXPECT_EQ(message->choiceHovered, -1);
    int ink = 0;
    // The whole surface is scanned because rows are used again from the top after a clear, and ink
    // left behind would show under the next item's text.
    for (int y = 0; y < message->choiceText->GetHeight(); ++y)
        for (int x = 0; x < message->choiceText->GetWidth(); ++x) ink += message->choiceText->GetPixel(x, y, 0) != 0;
    EXPECT_EQ(ink, 0);
}

// Runs two frame sizes through each count from 1 to 10. The x of an item centres its frame on the
// 1280-pixel screen: (1280 - 400) / 2 = 440 and (1280 - 600) / 2 = 340.
TEST_F(Choices, ItemsStackMidScreenByTheLayoutTables) {
    Make();
    struct Frame {
        int w, h, x;
    };
    for (const Frame& frame : {Frame{400, 50, 440}, Frame{600, 44, 340}})
        for (int count = 1; count <= 10; ++count) {
            SCOPED_TRACE(std::to_string(frame.w) + " x " + std::to_string(count));
            FrameOf(frame.w, frame.h);
            Add(count);
            POINT out{0, 0};
            ASSERT_EQ(message->LayoutChoices(0, &out), 1);
            // The point handed back lies 8 pixels in from the lower right corner of the first
            // item. With three items of 400 by 50 it is 440 + 400 - 8 = 832 and 180 + 50 - 8 =
            // 222.
            EXPECT_EQ(out.x, frame.x + frame.w - 8);
            EXPECT_EQ(out.y, kFirst[count] + frame.h - 8);
            EXPECT_TRUE(message->ChoicesAnimating());
            EXPECT_LT(W(Item(0)->frame), frame.w / 10);  // the zoom starts small
            // Takes the zoom to its end without any frame passing; after it, position and size
            // must be the resting ones for frame and text alike.
            message->FinishChoiceEffects();
            EXPECT_FALSE(message->ChoicesAnimating());
            for (int i = 0; i < count; ++i)
                for (CSsBaseLayer* l : {Item(i)->frame, Item(i)->text}) {
                    EXPECT_TRUE(l->IsVisible());
                    EXPECT_EQ(l->GetX(), frame.x);
                    EXPECT_EQ(l->GetY(), kFirst[count] + i * kStep[count]);
                    EXPECT_EQ(W(l), frame.w);
                    EXPECT_EQ(H(l), frame.h);
                }
        }
    message->ClearChoices();
    // With no items the layout returns 0. The point is optional, as the calls that pass null with
    // items present show.
    EXPECT_EQ(message->LayoutChoices(0, nullptr), 0);
}

TEST_F(Choices, TheQuickZoomEndsWithinAFewFrames) {
    Make();
    for (int quick : {0, 1}) {
        message->ClearChoices();
        Add(2);
        message->LayoutChoices(quick, nullptr);
        Step(3);
        // After three frames only the normal zoom may still run. After 40 more both have ended at
        // the full width, 600, the size of the fixture's pictures here, since FrameOf isn't
        // called.
        EXPECT_EQ(message->ChoicesAnimating() != 0, quick == 0) << quick;
        Step(40);
        EXPECT_FALSE(message->ChoicesAnimating());
        EXPECT_EQ(W(Item(1)->frame), 600);
    }
}

TEST_F(Choices, ThePointerHoversStrictlyInsideAFrame) {
    Make();
    FrameOf(400, 50);
    Add(3);
    message->LayoutChoices(0, nullptr);
    message->FinishChoiceEffects();
    // Entering: the highlight pulses between 0 and 128; leaving: it fades
    // out from where the pulse stood.
    CSsBaseLayer* light = Item(1)->highlight;
    EXPECT_FALSE(light->IsVisible());
    EXPECT_EQ(message->HitTestChoices(POINT{600, 280}), 1);
    EXPECT_EQ(Item(1)->hovered, 1);
    EXPECT_TRUE(light->IsVisible());
    // A reference to the live track, so the later checks see what each hit test did to it without
    // fetching it again.
    SsLayerTrack& t = light->Track(kSsTrackTransition);
    EXPECT_EQ(t.Type(), 8);
    EXPECT_EQ(uint32_t(t.StartFlags()), 0x3000110u);
    EXPECT_EQ(t.At(52), 128);
    EXPECT_EQ(t.At(56), 0);
    Step(20);
    // A second point inside the same item must not start the pulse over, or the highlight would
    // jump back with each pointer movement.
    EXPECT_EQ(message->HitTestChoices(POINT{600, 281}), 1);  // still hovered: the pulse goes on
    EXPECT_EQ(t.Type(), 8);
    // Read just before the pointer leaves. The fade-out has to begin at this very opacity, or the
    // highlight would visibly jump.
    const int opacity = light->GetOpacity();
    EXPECT_GT(opacity, 0);
    EXPECT_EQ(message->HitTestChoices(POINT{10, 10}), -1);
    EXPECT_EQ(Item(1)->hovered, 0);
    EXPECT_EQ(t.Type(), 9);
    EXPECT_EQ(uint32_t(t.StartFlags()), 0x1000100u);
    EXPECT_EQ(t.At(52), opacity);

    struct Case {
        int x, y, hit;
    };
    // Item 0 spans x 440-840, y 180-230.
    const Case cases[] = {{440, 200, -1}, {441, 200, 0},  {839, 200, 0}, {840, 200, -1}, {600, 180, -1}, {600, 181, 0},
                          {600, 229, 0},  {600, 230, -1}, {600, 300, 1}, {600, 360, 2},  {600, 250, -1}};
    // The edges themselves don't count: x 440 and 840 miss while 441 and 839 hit, and the same
    // holds for y 180 and 230. The point at y 250 falls in the gap between item 0, which ends at
    // 230, and item 1, which starts at 265.
    for (const Case& c : cases) {
        EXPECT_EQ(message->HitTestChoices(POINT{c.x, c.y}), c.hit) << c.x << ", " << c.y;
        EXPECT_EQ(message->choiceHovered, c.hit);
    }

    // Overlapping items: the last one inside wins.
    Item(2)->PlaceAt(440, 180);
    EXPECT_EQ(message->HitTestChoices(POINT{600, 200}), 2);
}

TEST_F(Choices, KeysStepThroughTheItemsAndWrap) {
    Make();
    POINT p{0, 0};
    // Without items both steps return 0, so a caller must not use the point then.
    EXPECT_EQ(message->NextChoice(&p), 0);
    EXPECT_EQ(message->PrevChoice(&p), 0);
    FrameOf(400, 50);
    Add(3);
    message->LayoutChoices(0, nullptr);
    message->FinishChoiceEffects();
    struct Case {
        bool next;
        int hovered;
    };
    // Starts with nothing hovered, so the first step forward gives item 0. Forward from item 2
    // wraps to 0, and back from 0 wraps to 2.
    const Case steps[] = {{true, 0}, {true, 1}, {true, 2}, {true, 0}, {false, 2}, {false, 1}, {false, 0}, {false, 2}};
    for (const Case& c : steps) {
        ASSERT_EQ(c.next ? message->NextChoice(&p) : message->PrevChoice(&p), 1);
        EXPECT_EQ(message->choiceHovered, c.hovered);
        // The point lies strictly inside the item stepped to, so moving the pointer there lets the
        // hit test find the same item. For item 2 it is 832 and 180 + 170 + 50 - 8 = 392.
        EXPECT_EQ(p.x, 440 + 400 - 8);
        EXPECT_EQ(p.y, 180 + c.hovered * 85 + 50 - 8);
    }
    // Stepping back with nothing hovered goes to the first item, not to the last as a wrap would.
    message->choiceHovered = -1;
    message->PrevChoice(&p);
    EXPECT_EQ(message->choiceHovered, 0);
}

TEST_F(Choices, TheChosenItemGrowsAndTheOthersStretchAway) {
    Make();
    FrameOf(400, 50);
    Add(3);
    message->LayoutChoices(0, nullptr);
    message->FinishChoiceEffects();
    message->HitTestChoices(POINT{600, 280});  // item 1 hovered
    Step(10);

    std::string label;
    // An index outside 0 to 2 returns 0, writes no label and starts no resize.
    EXPECT_EQ(message->ChooseChoice(3, 0, &label), 0);  // no fourth item
    EXPECT_EQ(message->ChooseChoice(-1, 0, &label), 0);
    EXPECT_TRUE(label.empty());
    EXPECT_FALSE(message->ChoicesAnimating() && !Item(1)->highlight->IsVisible());
    EXPECT_EQ(Item(0)->frame->Track(kSsTrackResize).Active(), 0);

    ASSERT_EQ(message->ChooseChoice(1, 0, &label), 1);
    // The label is the value given to AddChoice, not the text the player sees.
    EXPECT_EQ(label, "v1");
    struct Want {
        int toW, toH, frames, delay;
    };
    // Target size, frames and delay for each item. The two not chosen go to three times the width
    // and no height in 30 frames. The chosen one waits 36 frames, then grows in 36 more to five
    // thirds of 400 by 50, cut to 666 by 83.
    const Want want[] = {{1200, 0, 30, 0}, {666, 83, 36, 36}, {1200, 0, 30, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CSsSelectWindow* item = Item(i);
        std::vector<CSsBaseLayer*> layers = {item->frame, item->text};
        if (i == 1) layers.push_back(item->highlight);  // the hovered one's highlight goes with it
        for (CSsBaseLayer* l : layers) {
            const SsLayerTrack& t = l->Track(kSsTrackResize);
            EXPECT_EQ(t.At(104) >> 16, want[i].toW);
            EXPECT_EQ(t.At(108) >> 16, want[i].toH);
            // The count starts from 400 because FinishChoiceEffects had brought the layers to the
            // full frame width before the choice.
            EXPECT_EQ(Frames(t, 400), want[i].frames);
            EXPECT_EQ(t.Flags() & 0x44, 0x44);
            EXPECT_EQ(l->GetStartDelay(), want[i].delay);
        }
        EXPECT_EQ(item->frame->Track(kSsTrackTransition).Type(), 11);
        EXPECT_EQ(item->text->Track(kSsTrackTransition).Type(), 7);
        EXPECT_EQ(item->hovered, 0);
    }
    // The highlight of the chosen item fades by the same transition type as when the pointer
    // leaves; those of the other items were never shown.
    EXPECT_EQ(Item(1)->highlight->Track(kSsTrackTransition).Type(), 9);
    EXPECT_FALSE(Item(0)->highlight->IsVisible());
    EXPECT_TRUE(message->ChoicesAnimating());
    // The chosen item needs 36 frames of delay and 36 of growth, 72 in all, so 100 steps go past
    // the end of its resize.
    Step(100);  // the fades hide the items as they end
    EXPECT_FALSE(message->ChoicesAnimating());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(Item(i)->frame->IsVisible());

    // The fading hide: a chosen item waits 60 frames; at once: hidden now.
    message->ClearChoices();
    Add(2);
    message->LayoutChoices(1, nullptr);
    message->FinishChoiceEffects();
    // The second argument marks the chosen item, which is held back 60 frames in this fading hide,
    // while the other begins without delay.
    Item(0)->PlayHideEffect(1, 1);
    Item(1)->PlayHideEffect(1, 0);
    EXPECT_EQ(Item(0)->frame->GetStartDelay(), 60);
    EXPECT_EQ(Item(1)->frame->GetStartDelay(), 0);
    EXPECT_EQ(Item(1)->frame->Track(kSsTrackTransition).Type(), 11);
    message->ClearChoices();
    Add(2);
    message->LayoutChoices(1, nullptr);
    message->FinishChoiceEffects();
    // With 1 as the second argument the items are hidden inside the call; no frame is stepped
    // before the checks.
    ASSERT_EQ(message->ChooseChoice(0, 1, &label), 1);
    EXPECT_FALSE(Item(0)->frame->IsVisible());
    EXPECT_FALSE(Item(1)->text->IsVisible());
}

TEST_F(Choices, TheWindowsOpacityGoesToEveryFrame) {
    Make();
    Add(2);
    ASSERT_EQ(message->SetWindowAlpha(100, 1), 100);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Item(i)->frame->GetOpacity(), 100);
        // The transition track has to hold the new opacity too, as its word at 52 is where the
        // fade-out in the hover test starts from.
        EXPECT_EQ(Item(i)->frame->Track(kSsTrackTransition).At(52), 100);
        EXPECT_EQ(Item(i)->SetAlpha(100), -1);  // unchanged
    }
    // Clearing the items doesn't reset the window's opacity, so an item added afterwards starts at
    // 100 without another SetWindowAlpha.
    message->ClearChoices();
    Add(1);
    EXPECT_EQ(Item(0)->frame->GetOpacity(), 100);  // a new item takes the window's
}

// Three items over a background, the middle one hovered for half a second,
// compared with a stored picture (tests/message/reference/choices.png): at
// most 0.5% of the pixels may differ by more than 16 in a colour channel,
// and none by more than 96.
TEST_F(Choices, ThreeItemsOverABackgroundMatchTheirPicture) {
    // Limits the installed fonts to one pinned file, so the picture doesn't depend on the fonts of
    // the machine running the test.
    gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
    const std::vector<std::string> texts = {"川へ歩く", "ここで待つ", "もう少し考える"};
    const std::vector<uint8_t> font = gstest::IpaFont(texts, 17);
    ASSERT_FALSE(font.empty());
    CGsSurface sky;
    ASSERT_EQ(sky.Create(1280, 720, 32), 1);
    // A gradient from top to bottom with vertical bands 64 pixels wide, the last channel switching
    // between 230 and 210. Against a plain colour, a wrong blend or a shifted frame would be
    // harder to see.
    for (int y = 0; y < 720; ++y)
        for (int x = 0; x < 1280; ++x)
            sky.SetPixel(x, y, ziza_demo::Argb(255, 90 + y / 6, 140 + y / 8, 230 - (x / 64) % 2 * 20));
    auto background = std::make_unique<CGsSurfaceSprite>(root.get(), &sky);
    background->SetPriority(9000);
    background->SetVisible(1);
    Make();
    ASSERT_EQ(message->mainFont.LoadFromBytes(font.data(), font.size()), 1);
    for (size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(message->AddChoice(texts[i].c_str(), "v", 0xFF000000), 1);
    message->LayoutChoices(0, nullptr);
    // Enough frames for the zoom to end before the pointer enters item 1, which begins at y 265.
    // The 30 frames after it set the phase of the pulse, so changing either number changes the
    // picture.
    Step(40);
    message->HitTestChoices(POINT{640, 285});
    Step(30);

    constexpr RECT crop{300, 160, 980, 410};
    CGsSurface screen;
    ASSERT_EQ(screen.Create(1280, 720, 32), 1);
    root->SortChildren(0);
    CGsSprite::RenderTo(nullptr, &screen, root.get(), 0, 0);
    // Pixels are collected row by row from the crop with alpha forced to 255, so only the colours
    // are compared.
    std::vector<uint32_t> got;
    for (int y = crop.top; y < crop.bottom; ++y)
        for (int x = crop.left; x < crop.right; ++x) got.push_back(screen.GetPixel(x, y, 0) | 0xFF000000u);
    // The window and the background are released before the private font setup is taken away.
    message.reset();
    background.reset();
    gsfake::fonts::UsePrivateConfig({});
    const std::string folder = std::string(ZIZA_SOURCE_DIR) + "/tests/message/reference/";
    // The crop has 680 * 250 = 170,000 pixels, so the limit of 0.5% lets 850 of them differ by
    // more than 16.
    gstest::ExpectStoredPicture(folder + "choices.png", got, crop.right - crop.left, crop.bottom - crop.top,
                                {16, 96, 0.005});
}

// --- the window's block of a saved game -------------------------------------------------------

std::vector<uint8_t> Block(std::initializer_list<int32_t> words, const std::string& tail = {}) {
    std::vector<uint8_t> b;
    // Writes each word with its lowest byte first: 4 becomes 04 00 00 00. The cast to unsigned
    // before the shift gives -4 as FC FF FF FF.
    for (int32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// The block is three words, flag, page count and text length with its NUL, followed by the text.
// "abc" takes 12 + 4 = 16 bytes. An empty page still has a length of 1, which sets it apart from
// no page.
TEST_F(Choices, TheBlockHoldsThePageRecord) {
    struct Case {
        const char* what;
        const char* page;  // nullptr: no page text
        bool backlog;
        std::vector<uint8_t> block;
    };
    const Case cases[] = {
        {"no page text", nullptr, false, Block({0, 0, 0})},
        {"a page", "abc", false, Block({1, 1, 4}, std::string("abc\0", 4))},
        {"an empty page", "", false, Block({1, 1, 1}, std::string(1, '\0'))},
        {"the backlog view open", "abc", true, Block({0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSsMessage m;
        if (c.page) m.AppendPageText(c.page, 0);
        // While the backlog view is open the block is written as if there were no page, even
        // though the text is there.
        m.backlogActive = c.backlog;
        const int size = int(c.block.size());
        ASSERT_EQ(m.StateSize(), size);
        // SaveState accepts only the exact size. The buffer has one byte more than the block and a
        // fill pattern, so even a single byte written on refusal would show.
        for (int wrong : {size - 1, size + 1}) {
            std::vector<uint8_t> buffer(size_t(size + 1), 0xAA);
            EXPECT_EQ(m.SaveState(buffer.data(), wrong), 0);
            EXPECT_EQ(buffer, std::vector<uint8_t>(size_t(size + 1), 0xAA));  // nothing written
        }
        std::vector<uint8_t> buffer(size_t(size), 0xAA);
        ASSERT_EQ(m.SaveState(buffer.data(), size), 1);
        EXPECT_EQ(buffer, c.block);

        // Back into another window.
        CSsMessage loaded;
        // Gives the second window a page of its own, which the load must replace, also when the
        // block holds no page.
        loaded.AppendPageText("old", 0);
        ASSERT_EQ(loaded.LoadState(buffer.data(), size), 1);
        EXPECT_EQ(loaded.pageTextFlag, c.page && !c.backlog ? 1 : 0);
        EXPECT_EQ(loaded.pageCount, c.page && !c.backlog ? 1 : 0);
        EXPECT_EQ(loaded.pageText, c.page && !c.backlog ? c.page : "");
    }
}

TEST_F(Choices, ADamagedBlockLeavesNoPage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
    };
    // The header alone takes 12 bytes. The first block has 8 + 3 = 11; the third has 15 where its
    // length of 4 calls for 16.
    const Case cases[] = {
        {"shorter than its header", Block({1, 1}, "abc")},
        {"a negative length", Block({1, 1, -4}, std::string("abc\0", 4))},
        {"no NUL inside", Block({1, 1, 4}, "abc")},
        {"a length and no text", Block({1, 1, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CSsMessage m;
        // A refused load must not keep the earlier page: the text is gone and both counters are 0
        // afterwards.
        m.AppendPageText("before the load", 0);
        EXPECT_EQ(m.LoadState(c.block.data(), int(c.block.size())), 0);
        EXPECT_EQ(m.pageTextFlag, 0);
        EXPECT_EQ(m.pageCount, 0);
        EXPECT_EQ(m.pageText, "");
    }
    // A text over 4,095 bytes is cut like the page text.
    CSsMessage m;
    // The length 5001 is right for 5,000 characters and the NUL, so the load succeeds. Only the
    // text is cut, to 4,095 bytes; the page count stays 3 as stored.
    const std::vector<uint8_t> big = Block({1, 3, 5001}, std::string(5000, 'a') + std::string(1, '\0'));
    ASSERT_EQ(m.LoadState(big.data(), int(big.size())), 1);
    EXPECT_EQ(m.pageText.size(), 4095u);
    EXPECT_EQ(m.pageCount, 3);
}

}  // namespace
