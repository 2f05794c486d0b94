// Layout of marked-up texts in the message window: glyph positions, line
// breaks and page ends in each style, with the synthetic glyph font
// (double-byte glyphs 20 pixels wide, single bytes 10, rows 31 apart, the
// pen starting at (360, 563)).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "message/message_fixture.h"

namespace {

using gstest::MessageWindow;
using gstest::Times;

const std::string A = "あ";

struct Spot {
    int slot, x, y;
};

struct LayoutCase {
    const char* name;
    int style;
    std::string text;
    int glyphs;  // slots used on the first page
    int state;   // after the first page
    std::vector<Spot> spots;
};

TEST_F(MessageWindow, LayoutOfMarkedUpTextsInEachStyle) {
    Make();
    const std::vector<LayoutCase> cases = {
        // 30 glyphs without breaks: 25 on the first line, the 26th starts the second.
        {"thirty wrap after 25", 0, Times(30, A), 30, 0, {{24, 840, 563}, {25, 360, 594}, {29, 440, 594}}},
        {"thirty wrap after 25, style 1", 1, Times(30, A), 30, 0, {{24, 840, 563}, {25, 360, 594}}},
        // 27: the 26th fits in the room the last one leaves.
        {"twenty-seven keep 26", 0, Times(27, A), 27, 0, {{25, 860, 563}, {26, 360, 594}}},
        {"twenty-seven keep 26, style 1", 1, Times(27, A), 27, 0, {{25, 860, 563}, {26, 360, 594}}},
        // An opener at column 48 moves to the next line; a stop at 52 stays.
        {"opener at 48", 0, Times(24, A) + "「" + Times(5, A), 30, 0, {{23, 820, 563}, {24, 360, 594}}},
        {"stops at 50 and 52",
         0,
         Times(25, A) + "、。" + Times(5, A),
         32,
         0,
         {{25, 860, 563}, {26, 880, 563}, {27, 360, 594}}},
        // Column 50 before a last character and a line break: style 0 keeps
        // the glyph on the line, style 1 breaks by the room left.
        {"one before a break, style 0",
         0,
         Times(25, A) + "いう\nえ",
         28,
         0,
         {{25, 860, 563}, {26, 360, 594}, {27, 360, 625}}},
        {"one before a break, style 1",
         1,
         Times(25, A) + "いう\nえ",
         28,
         0,
         {{25, 360, 594}, {26, 380, 594}, {27, 360, 625}}},
        // A closer at 52 before a follower and a line break: style 0 keeps it.
        {"closer before a break, style 0",
         0,
         Times(25, A) + "、」」\nえ",
         29,
         0,
         {{26, 880, 563}, {27, 360, 594}, {28, 360, 625}}},
        {"closer before a break, style 1",
         1,
         Times(25, A) + "、」」\nえ",
         29,
         0,
         {{26, 360, 594}, {27, 380, 594}, {28, 360, 625}}},
        // The fourth line break ends the page; so does a wrap beyond line 3.
        {"four breaks", 0, "一\n二\n三\n四\n五", 4, 3, {{0, 360, 563}, {3, 360, 656}}},
        {"wrap beyond line 3", 1, Times(125, A), 100, 3, {{99, 840, 656}}},
        // Ruby: centred over the glyph before it, 9 pixels up; the pen stays.
        {"ruby", 0, "漢#<かん>字", 3, 0, {{0, 360, 563}, {1, 361, 554}, {2, 380, 563}}},
        {"unclosed ruby is text", 0, "あ#<かん", 3, 0, {{1, 380, 563}, {2, 400, 563}}},
        // A size change scales the glyph and the line below it.
        {"size 34", 0, "#S34あ#S$い\nう", 3, 0, {{1, 400, 563}, {2, 360, 615}}},
        // Instant runs and colours draw nothing themselves.
        {"instant run", 0, "#Fあい#Fう#CF00Fえ#C$お", 5, 0, {{2, 400, 563}, {4, 440, 563}}},
        // The icon is 28 wide and counts one column.
        {"icon", 0, "あ#$い", 3, 0, {{1, 380, 563}, {2, 408, 563}}},
        // '#' before any other byte is drawn.
        {"hash before another byte", 1, "ab#Xc", 5, 0, {{2, 380, 563}, {3, 390, 563}, {4, 400, 563}}},
        // A lead byte before the end ends the text.
        {"lead byte before the end", 0, "あ\x82", 1, 0, {{0, 360, 563}}},
        // A colour code cut short ends the text there.
        {"colour cut short", 0, "あ#C1", 1, 0, {}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(c.style, c.text.c_str());
        EXPECT_EQ(UsedSlots(), c.glyphs);
        EXPECT_EQ(message->CountTextUnits(), c.glyphs);
        EXPECT_EQ(message->GetLayoutState(), c.state);
        for (const Spot& s : c.spots) {
            const POINT p = At(s.slot);
            EXPECT_EQ(p.x, s.x) << "slot " << s.slot;
            EXPECT_EQ(p.y, s.y) << "slot " << s.slot;
        }
    }
}

TEST_F(MessageWindow, TheGlyphThatDidNotFitStartsTheNextPage) {
    Make();
    Lay(0, "一\n二\n三\n四\n五#CF00Fは");
    EXPECT_EQ(message->GetLayoutState(), 3);
    message->ClearGlyphs();
    message->NextPage();
    EXPECT_EQ(message->pageTextFlag, 1);
    message->FinishText();
    EXPECT_EQ(message->GetLayoutState(), 0);
    EXPECT_EQ(UsedSlots(), 2);
    EXPECT_EQ(At(0).x, 360);
    EXPECT_EQ(At(0).y, 563);
    EXPECT_EQ(message->colour, 0xFF0000FFu);  // colours go on across pages
    // The next page start resets them.
    ASSERT_EQ(message->BeginPage(), 1);
    EXPECT_EQ(message->colour, 0xFF000000u);
}

TEST_F(MessageWindow, MarkupSetsColourSizeAndSpeakerName) {
    Make();
    Lay(0, "#CF00Fあ");
    EXPECT_EQ(message->colour, 0xFF0000FFu);
    Lay(0, "#CF00Fあ#C$い");
    EXPECT_EQ(message->colour, 0xFF000000u);
    Lay(0, "#C8zz8い");  // bad digits count 0
    EXPECT_EQ(message->colour, 0x88000088u);
    Lay(0, "#S24あ");
    EXPECT_EQ(message->size, 24);

    // The bracketed name comes at once with its brackets; the name alone
    // is the speaker.
    message->SetMessage("#F【太郎】#Fこんにちは", "", 0, 0, 0);
    EXPECT_EQ(message->GetSpeakerName(), "太郎");
    ASSERT_EQ(message->BeginPage(), 1);
    message->LayoutStep();
    EXPECT_EQ(message->CountTextUnits(), 4);
    message->SetMessage("#F【名前だけ", "", 0, 0, 0);
    EXPECT_EQ(message->GetSpeakerName(), "名前だけ");
    message->SetMessage("ふつう", "", 0, 0, 0);
    EXPECT_EQ(message->GetSpeakerName(), "");

    // User names replace their tokens when the text is set.
    SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock();
    std::strcpy(names->userName[0], "ハル");
    message->SetMessage("#N1と#N10", "", 0, 0, 0);
    EXPECT_EQ(message->GetText(), "ハルと#N10");
}

TEST_F(MessageWindow, TextsFromScriptsAreCutNeverOverrun) {
    Make();
    // Rubies take slots without columns: the 768 glyph layers end the page.
    Lay(0, ("あ" + Times(800, "#<x>") + "い").c_str());
    EXPECT_EQ(UsedSlots(), CSsMessage::kGlyphSlots);
    EXPECT_EQ(message->GetLayoutState(), 3);
    message->FinishText();  // a full page lays out nothing more
    EXPECT_EQ(UsedSlots(), CSsMessage::kGlyphSlots);

    // The text, the speaker name and the voice name are cut at their limits,
    // never inside a double-byte character.
    const std::string text = "a" + Times(3000, "あ");
    message->SetMessage(text.c_str(), Times(40, "ボ").c_str(), 5, 100, 1);
    EXPECT_EQ(message->GetText().size(), CSsMessage::kMaxTextBytes);
    EXPECT_EQ(message->GetText().back(), "あ"[1]);
    EXPECT_EQ(std::string(message->GetVoice().name).size(), 62u);
    EXPECT_EQ(message->GetVoice().channel, 5);
    EXPECT_EQ(message->GetVoice().attenuation, 100);
    EXPECT_EQ(message->GetVoice().playMode, 1);
    message->SetMessage(("#F【" + Times(100, "名") + "】#F").c_str(), "", 0, 0, 0);
    EXPECT_EQ(message->GetSpeakerName().size(), 126u);
}

TEST_F(MessageWindow, AtlasCellsGrowByThePaddingAndWrapIntoRows) {
    for (int passes : {0, 1}) {
        Settings().TextShadow = passes;
        Settings().TextOutline = passes;
        Make();
        message->HomeCursor();
        int w = 20, h = 24;
        RECT cell = message->AllocateAtlasRect(&w, &h);
        EXPECT_EQ(cell.right - cell.left, passes ? 24 : 21);
        EXPECT_EQ(cell.bottom - cell.top, passes ? 28 : 25);
        // A cell that does not fit in the rest of the row starts a new row.
        w = 780, h = 10;
        cell = message->AllocateAtlasRect(&w, &h);
        EXPECT_EQ(cell.left, 0);
        EXPECT_EQ(cell.top, 31);
    }
}

// A character drawn again where its area is clear comes from the font's
// finished cells, with the pixels its passes give: one window laying out
// texts in turn onto a clear atlas (the later ones from finished cells) holds
// what a fresh window laying out each alone holds, in other colours and sizes
// too, with and without the shadow and outline passes.
TEST_F(MessageWindow, FinishedCellsGiveThePixelsOfThePasses) {
    const char* const texts[] = {"あいうえお", "あいうえお", "#CF0A0あいうえお#C$", "#S24あいう#S$え"};
    const auto pixels = [](CGsSurface* atlas) {
        std::vector<uint32_t> all;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 800; ++x) all.push_back(atlas->GetPixel(x, y, 1));
        return all;
    };
    for (int passes : {1, 0}) {
        Settings().TextShadow = passes;
        Settings().TextOutline = passes;
        std::vector<std::vector<uint32_t>> alone;
        for (const char* text : texts) {
            Make();
            Lay(0, text);
            alone.push_back(pixels(message->pageAtlas));
        }
        Make();
        for (size_t i = 0; i < std::size(texts); ++i) {
            message->pageAtlas->Fill(0, 0, 800, 600, 0);
            Lay(0, texts[i]);
            EXPECT_EQ(pixels(message->pageAtlas), alone[i]) << texts[i] << " passes " << passes;
        }
        EXPECT_FALSE(message->mainFont.cells.empty());
    }
}

// A character over pixels already in its area (a neighbour's shadow edge, a
// stain left in the atlas) takes a finished cell only over the same pixels:
// one window laying a text out over each stain in turn, twice, holds what a
// fresh window laying it out over that stain holds. The stains differ from
// one another below rows that are the same, and in one pixel.
TEST_F(MessageWindow, FinishedCellsOverPixelsThereGiveThePixelsOfThePasses) {
    struct Stain {
        RECT r;
        uint32_t colour;
    };
    const Stain stains[] = {
        {{0, 0, 0, 0}, 0},           {{1, 6, 2, 20}, 0x60000000},   {{1, 6, 2, 20}, 0x61000000},
        {{1, 7, 2, 20}, 0x60000000}, {{9, 12, 10, 13}, 0xFF102030}, {{30, 4, 32, 22}, 0x60000000},
    };
    Settings().TextShadow = 1;
    Settings().TextOutline = 1;
    const auto lay = [this](const Stain& s) {
        message->ClearGlyphs();
        message->pageAtlas->Fill(0, 0, 800, 600, 0);
        message->pageAtlas->Fill(s.r.left, s.r.top, s.r.right - s.r.left, s.r.bottom - s.r.top, s.colour);
        Lay(0, "あいう");
        std::vector<uint32_t> all;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 120; ++x) all.push_back(message->pageAtlas->GetPixel(x, y, 1));
        return all;
    };
    std::vector<std::vector<uint32_t>> alone;
    for (const Stain& s : stains) {
        Make();
        alone.push_back(lay(s));
    }
    Make();
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(stains); ++i)
            EXPECT_EQ(lay(stains[i]), alone[i]) << "stain " << i << " round " << round;
}

TEST_F(MessageWindow, ClearingReleasesEverySlotAndThePageRecord) {
    Make();
    Lay(0, "あいう");
    message->AppendPageText("あいう", 0);
    message->slots[1].layer->SetOpacity(40);
    message->ClearGlyphs();
    EXPECT_EQ(UsedSlots(), 0);
    for (const SsGlyphSlot& s : message->slots) {
        EXPECT_FALSE(s.layer->IsVisible());
        EXPECT_EQ(s.layer->GetOpacity(), 256);
    }
    EXPECT_EQ(message->pageTextFlag, 0);
    EXPECT_TRUE(message->pageText.empty());
    // The cells are empty again.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(message->pageAtlas->GetPixel(x, y, 1), 0u) << x << "," << y;
}

TEST_F(MessageWindow, RedrawLaysTheWholeMessageOutAtOnceAndKeepsAHiddenWindowHidden) {
    Make();
    EXPECT_EQ(message->Redraw(1), 0);  // no text
    message->SetMessage("一二三#CF00F四", "V9", 3, 0, 0);
    ASSERT_EQ(message->BeginPage(), 1);
    message->LayoutStep();
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(message->Redraw(1), 1);
    EXPECT_EQ(UsedSlots(), 4);
    EXPECT_EQ(message->GetLayoutState(), 0);
    EXPECT_STREQ(message->GetVoice().name, "V9");
    for (const SsGlyphSlot& s : message->slots) EXPECT_FALSE(s.layer->IsVisible());
    message->Show(0);
    EXPECT_EQ(message->Redraw(0), 1);
    EXPECT_TRUE(message->slots[3].layer->IsVisible());
}

// A redraw (the settings' OK lays the window out again) keeps what a save
// takes of the window, its page record: a chip or a choice that waits
// after its page and is captured after such a redraw (its lock taken once
// a load's fade has ended) must still save that page.
TEST_F(MessageWindow, RedrawKeepsThePageRecordASaveTakes) {
    const struct {
        const char* what;
        bool shown;
    } cases[] = {{"over a shown window", true}, {"over a hidden window", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        if (c.shown) message->Show(0);
        message->SetMessage("一二三", "V9", 3, 0, 0);
        ASSERT_EQ(message->BeginPage(), 1);
        message->FinishText();
        message->AddPageToHistory();  // the page has ended: the chips wait over it
        ASSERT_EQ(message->pageTextFlag, 1);
        std::vector<uint8_t> before(size_t(message->StateSize()));
        ASSERT_EQ(message->SaveState(before.data(), int(before.size())), 1);
        for (int mark : {0, 1}) {
            EXPECT_EQ(message->Redraw(mark), 1);
            EXPECT_EQ(UsedSlots(), 3);
            std::vector<uint8_t> after(size_t(message->StateSize()));
            ASSERT_EQ(message->SaveState(after.data(), int(after.size())), 1);
            EXPECT_EQ(after, before) << "mark " << mark;
        }
        EXPECT_EQ(message->pageCount, 1);
        // And a load of it lays that page out again.
        EXPECT_EQ(message->Relayout(), 1);
        EXPECT_EQ(UsedSlots(), 3);
    }
}

// A load of a save made where the window held no page (a choice or a chip
// selection with the window hidden) after the play went on to a later line:
// nothing of that line stays in the window for a later redraw to lay out or
// its voice button to play. A save with a page keeps it (the case above).
TEST_F(MessageWindow, ALoadOfASaveWithNoPageLeavesNoLineOfThePlayBefore) {
    Make();
    message->Show(0);
    message->SetMessage("#F【ミナ】#F一二", "V9", 3, 0, 0);
    ASSERT_NE(message->GetSpeakerName(), "");
    ASSERT_EQ(message->BeginPage(), 1);
    message->FinishText();
    ASSERT_GT(UsedSlots(), 0);
    // The save's block: no page.
    std::vector<uint8_t> block(sizeof(SsMessageState), 0);
    ASSERT_EQ(message->LoadState(block.data(), int(block.size())), 1);
    EXPECT_EQ(message->Relayout(), 0);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_EQ(message->GetText(), "");
    EXPECT_EQ(message->GetSpeakerName(), "");
    EXPECT_STREQ(message->GetVoice().name, "");
    // The settings' OK lays the window out again: still nothing.
    message->Redraw(1);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(MessageWindow, RelayoutLaysTheSavedPageTextOutAgain) {
    Make();
    EXPECT_EQ(message->Relayout(), 0);  // nothing saved
    message->AppendPageText("あい", 0);
    message->AppendPageText("う", 1);  // after a line break
    EXPECT_EQ(message->pageText, "あい\r\nう");
    EXPECT_EQ(message->Relayout(), 1);
    EXPECT_EQ(UsedSlots(), 4);  // the carriage return is a glyph of its own
    EXPECT_EQ(message->pageText, "あい\r\nう");
    EXPECT_EQ(message->pageCount, 1);
}

}  // namespace

namespace {

// Sizes from scripts are taken as written: cells beyond the atlas show
// nothing of their outside parts, and drawing stays inside every surface.
TEST_F(MessageWindow, HugeSizesStayInsideTheAtlas) {
    Make();
    message->Show(0);
    Lay(0, ("#S99" + Times(40, "あ") + "\n" + Times(40, "い")).c_str());
    EXPECT_GT(UsedSlots(), 0);
    CGsSurface screen;
    ASSERT_EQ(screen.Create(1280, 720, 32), 1);
    root->SortChildren(0);
    CGsSprite::RenderTo(nullptr, &screen, root.get(), 0, 0);
    for (int i = 0; i < CSsMessage::kGlyphSlots && message->slots[i].used; ++i) EXPECT_GE(message->slots[i].y0, 0);
}

}  // namespace
