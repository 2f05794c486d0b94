// The backlog view of the message window: a page of the history spread over
// the panel, the voiced entries' highlights and replay buttons, the thumb
// and its drag, opening over a page (also a later page of a message) and
// over none, storing a page, and ruby drawn as the window draws it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "message/history.h"
#include "message/message_fixture.h"

namespace {

using gstest::MessageWindow;

class Backlog : public MessageWindow {
protected:
    // One history entry of `lines` lines of two double-byte characters.
    void AddEntry(int lines = 1, const char* voiceName = "") {
        std::string text = "\x82\xA0\x82\xA2";
        for (int i = 1; i < lines; ++i) text += "\n\x82\xA4\x82\xA6";
        SsVoiceRecord v;
        std::strncpy(v.name, voiceName, sizeof v.name - 1);
        v.attenuation = 100;
        v.lineCount = int16_t(lines);
        message->history->Add(v, text.c_str());
    }
    int Y(int slot) const { return message->slots[slot].layer->GetY(); }
    CSsBaseLayer* Button(int id) const { return message->buttonLayers[id]; }
};

TEST_F(Backlog, EntriesSpreadOverThePanel) {
    struct Case {
        int entries;
        std::vector<int> firstGlyphY;
    };
    for (const Case& c : {Case{2, {80, 291}}, Case{5, {80, 224, 368, 512, 656}}, Case{1, {80}}}) {
        SCOPED_TRACE(c.entries);
        Make();
        for (int i = 0; i < c.entries; ++i) AddEntry();
        ASSERT_EQ(message->EnterBacklogView(), 1);
        for (int k = 0; k < c.entries; ++k) {
            EXPECT_EQ(Y(2 * k), c.firstGlyphY[size_t(k)]);
            EXPECT_EQ(Y(2 * k + 1), c.firstGlyphY[size_t(k)]);
            EXPECT_EQ(message->slots[2 * k].atlas, message->backlogAtlas);
            EXPECT_EQ(message->slots[2 * k].layer->GetPriority(), 2000);
        }
        EXPECT_EQ(message->slots[2 * c.entries].used, 0);
        EXPECT_EQ(message->pageCount, c.entries);  // each entry's text joins the page record
    }
}

TEST_F(Backlog, VoicedEntriesGetAHighlightAndAReplayButton) {
    Make();
    AddEntry(1);
    AddEntry(2, "MINA_001");
    AddEntry(1);
    AddEntry(1, "MINA_002");
    ASSERT_EQ(message->EnterBacklogView(), 1);
    // Heights 31, 62, 31, 31: gap (610 - 155) / 3 = 151.
    // Slots: entry 0 in 0-1, entry 1 in 2-5 (two lines), entry 2 in 6-7,
    // entry 3 in 8-9; each entry one line advance and the gap below the
    // last line of the one before.
    const int tops[4] = {80, 80 + 31 + 151, 0, 0};
    EXPECT_EQ(Y(2), tops[1]);
    EXPECT_EQ(Y(4), tops[1] + 31);
    EXPECT_EQ(Y(6), tops[1] + 31 + 31 + 151);
    const int top3 = Y(8);
    EXPECT_EQ(top3, Y(6) + 31 + 151);
    for (int e : {0, 2}) EXPECT_FALSE(Button(20 + e)->IsVisible());
    EXPECT_FALSE(Button(24)->IsVisible());
    EXPECT_TRUE(Button(21)->IsVisible());
    EXPECT_TRUE(Button(23)->IsVisible());
    EXPECT_EQ(Button(21)->GetX(), 120);
    EXPECT_EQ(Button(21)->GetY(), tops[1]);
    EXPECT_EQ(Button(23)->GetY(), top3);
    const RECT& band = Button(16)->GetRect();
    EXPECT_EQ(band.right - band.left, 630);
    EXPECT_EQ(band.bottom - band.top, 31 + 28);  // two lines: end y - start y + 28
    EXPECT_EQ(Button(16)->GetX(), 360);
    EXPECT_EQ(Button(16)->GetY(), tops[1]);

    SsVoiceRecord v;
    EXPECT_EQ(message->GetBacklogEntryVoice(1, &v), 1);
    EXPECT_STREQ(v.name, "MINA_001");
    EXPECT_EQ(v.attenuation, 100);
    EXPECT_EQ(message->GetBacklogEntryVoice(0, &v), 0);
    EXPECT_EQ(message->GetBacklogEntryVoice(5, &v), 0);

    // The hit test: highlights and replay buttons of voiced entries only.
    struct Hit {
        int x, y, id;
    };
    for (const Hit& h :
         {Hit{130, tops[1] + 5, 21}, Hit{400, tops[1] + 5, 16}, Hit{400, 85, -1}, Hit{130, top3 + 51, 23},
          Hit{130, top3 + 52, -1}, Hit{989, top3 + 5, 18}, Hit{990, top3 + 5, -1}}) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        EXPECT_EQ(message->HitTestButton(h.x, h.y), h.id);
    }
}

TEST_F(Backlog, ThePagesAndTheThumb) {
    Make();
    for (int i = 0; i < 11; ++i)  // 5 + 5 + 1
        AddEntry();
    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogPageCount, 2);
    CSsBaseLayer* thumb = Button(13);
    EXPECT_TRUE(thumb->IsVisible());
    EXPECT_EQ(thumb->GetX(), 1092);
    EXPECT_EQ(thumb->GetY(), 648);
    EXPECT_EQ(message->HitTestButton(1100, 650), 13);
    EXPECT_EQ(message->BacklogNewerPage(), 0);
    EXPECT_EQ(message->BacklogOlderPage(), 1);
    EXPECT_EQ(thumb->GetY(), 371);
    EXPECT_EQ(message->BacklogOlderPage(), 1);
    EXPECT_EQ(thumb->GetY(), 94);
    EXPECT_EQ(message->slots[2].used, 0);  // the oldest page holds one entry
    EXPECT_EQ(message->BacklogOlderPage(), 0);
    EXPECT_EQ(message->BacklogNewerPage(), 1);
    EXPECT_EQ(message->backlogPage, 1);

    // Dragging: upward pixels from the drag's start page, kept to the pages.
    struct Drag {
        int start, distance, page, thumbY;
    };
    for (const Drag& d : {Drag{0, 277, 1, 371}, Drag{0, 276, 0, 648}, Drag{0, 5000, 2, 94}, Drag{2, -277, 1, 371},
                          Drag{1, -5000, 0, 648}}) {
        SCOPED_TRACE(testing::Message() << d.start << " " << d.distance);
        message->backlogDragStart = d.start;
        message->DragBacklogThumb(d.distance);
        EXPECT_EQ(message->backlogPage, d.page);
        EXPECT_EQ(thumb->GetY(), d.thumbY);
    }
    message->LeaveBacklogView();
    EXPECT_EQ(message->BacklogOlderPage(), 0);  // only in the view
}

TEST_F(Backlog, OneEntryHasNoThumb) {
    Make();
    AddEntry();
    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogPageCount, 0);
    EXPECT_FALSE(Button(13)->IsVisible());
    EXPECT_EQ(message->BacklogOlderPage(), 0);
}

TEST_F(Backlog, EnteringAndLeavingOverAPage) {
    Make();
    AddEntry();
    AddEntry(1, "MINA_001");
    message->ShowWindow(0);
    message->SetMessage("\x82\xA9\x82\xAB\x82\xAD", "VOICE9", 3, 0, 0);  // three glyphs
    ASSERT_EQ(message->BeginPage(), 1);
    message->FinishText();
    const std::string text = message->GetText();
    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogActive, 1);
    EXPECT_EQ(message->backlogGlyphBase, 3);
    EXPECT_EQ(message->GetButtonState(8), 2);
    EXPECT_FALSE(message->frame->IsVisible());
    EXPECT_FALSE(message->slots[0].layer->IsVisible());  // the page's glyphs
    EXPECT_EQ(message->slots[0].atlas, message->pageAtlas);
    EXPECT_TRUE(message->slots[3].layer->IsVisible());  // the backlog's first glyph
    EXPECT_EQ(Y(3), 80);
    for (int id : {0, 1, 5, 6, 7, 8, 10}) EXPECT_FALSE(Button(id)->IsVisible());
    for (CSsBaseLayer* l : {message->backlogPanel, message->backlogTrack, Button(2), Button(3), Button(21)})
        EXPECT_TRUE(l->IsVisible());
    EXPECT_EQ(message->HitTestButton(1000, 690), -1);  // the window's buttons are hidden

    message->LeaveBacklogView();
    EXPECT_EQ(message->backlogActive, 0);
    EXPECT_EQ(message->GetButtonState(8), 0);
    EXPECT_TRUE(message->frame->IsVisible());
    for (CSsBaseLayer* l : {message->backlogPanel, message->backlogTrack, Button(2), Button(3), Button(13), Button(21)})
        EXPECT_FALSE(l->IsVisible());
    for (int id : {0, 1, 5, 6, 7, 8, 10}) EXPECT_TRUE(Button(id)->IsVisible());
    EXPECT_EQ(UsedSlots(), 3);  // the page whole again
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(message->slots[i].layer->IsVisible());
        EXPECT_EQ(message->slots[i].atlas, message->pageAtlas);
        EXPECT_EQ(message->slots[i].layer->GetY(), 563);
    }
    EXPECT_EQ(message->slots[3].atlas, message->pageAtlas);
    EXPECT_EQ(message->GetText(), text);
    EXPECT_STREQ(message->GetVoice().name, "VOICE9");
    EXPECT_EQ(message->pageCount, 0);  // the page record stays empty
    EXPECT_TRUE(message->pageText.empty());
}

TEST_F(Backlog, LeavingOverTheSecondPageOfAMessageShowsThatPageAgain) {
    Make();
    AddEntry();
    message->ShowWindow(0);
    // Four lines of one glyph, the colour set on the fourth; then a page of
    // three glyphs in that colour.
    message->SetMessage("\x82\xA0\n\x82\xA2\n\x82\xA4\n#CFF00\x82\xA6\n\x82\xA9\x82\xAB\x82\xAD", "VOICE9", 3, 0, 0);
    ASSERT_EQ(message->BeginPage(), 1);
    message->FinishText();
    ASSERT_EQ(message->GetLayoutState(), kSsTextPageFull);
    ASSERT_EQ(UsedSlots(), 4);
    message->ClearGlyphs();
    message->NextPage();
    message->FinishText();
    ASSERT_EQ(message->GetLayoutState(), kSsTextEnded);
    ASSERT_EQ(UsedSlots(), 3);
    const SsTextLayout shown = message->layout;
    const uint32_t colour = message->colour;

    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogGlyphBase, 3);
    message->LeaveBacklogView();
    EXPECT_EQ(UsedSlots(), 3);
    EXPECT_EQ(message->GetLayoutState(), kSsTextEnded);
    EXPECT_EQ(message->layout.read, shown.read);
    EXPECT_EQ(message->layout.glyphCount, 3);
    EXPECT_EQ(message->layout.line, shown.line);
    EXPECT_EQ(message->layout.penX, shown.penX);
    EXPECT_EQ(message->colour, colour);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(message->slots[i].layer->IsVisible());
        EXPECT_EQ(message->slots[i].layer->GetY(), 563);
    }
    EXPECT_STREQ(message->GetVoice().name, "VOICE9");
}

TEST_F(Backlog, LeavingAViewOpenedOverAnEmptyPageRestoresTheMessage) {
    Make();
    AddEntry(1, "MINA_001");
    message->SetMessage("\x82\xA9", "VOICE9", 3, 0, 0);  // set, not laid out
    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogGlyphBase, 0);
    message->LeaveBacklogView();
    EXPECT_EQ(message->GetText(), "\x82\xA9");  // not the backlog's last entry
    EXPECT_STREQ(message->GetVoice().name, "VOICE9");
    EXPECT_EQ(UsedSlots(), 0);  // and nothing laid out
}

// What a save keeps of the page (its record) is the same after the view
// as before it, over a page laid out and over one not yet laid out: else
// a save after a look at the backlog loads with no window.
TEST_F(Backlog, ThePageRecordComesBackWhenTheViewCloses) {
    const struct {
        const char* what;
        bool laidOut;
    } cases[] = {{"over a page on screen", true}, {"over a page not laid out", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make();
        AddEntry(1, "MINA_001");
        message->ShowWindow(0);
        message->SetMessage("\x82\xA9\x82\xAB", "VOICE9", 3, 0, 0);
        message->AppendPageText("\x82\xA9\x82\xAB", 0);
        if (c.laidOut) {
            ASSERT_EQ(message->BeginPage(), 1);
            message->FinishText();
        }
        std::vector<uint8_t> before(size_t(message->StateSize()));
        ASSERT_EQ(message->SaveState(before.data(), int(before.size())), 1);
        ASSERT_EQ(message->EnterBacklogView(), 1);
        message->LeaveBacklogView();
        EXPECT_EQ(message->pageTextFlag, 1);
        EXPECT_EQ(message->pageCount, 1);
        std::vector<uint8_t> after(size_t(message->StateSize()));
        ASSERT_EQ(message->SaveState(after.data(), int(after.size())), 1);
        EXPECT_EQ(after, before);
    }
}

TEST_F(Backlog, RedrawRendersTheOpenPageAgain) {
    Make();
    for (int i = 0; i < 6; ++i) AddEntry();
    ASSERT_EQ(message->EnterBacklogView(), 1);
    ASSERT_EQ(message->BacklogOlderPage(), 1);
    message->ClearGlyphsFrom(0);
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_EQ(message->Redraw(1), 1);
    EXPECT_EQ(UsedSlots(), 2);  // the oldest page: one entry of two glyphs
    EXPECT_EQ(message->backlogActive, 1);
}

TEST_F(Backlog, AnAdvancedPageJoinsTheHistoryWithItsLineCount) {
    Make();
    Lay(0, "\x82\xA0\n\x82\xA2\n\x82\xA4");
    message->AddPageToHistory();
    EXPECT_EQ(message->HasHistory(), 1);
    SsHistoryRecord r[5];
    int n = 0;
    ASSERT_EQ(message->history->GetPage(0, &n, r), 1);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(r[0].text, "\x82\xA0\n\x82\xA2\n\x82\xA4");
    EXPECT_EQ(r[0].voice.lineCount, 3);
    EXPECT_EQ(message->pageCount, 1);
    EXPECT_EQ(message->pageText, "\x82\xA0\n\x82\xA2\n\x82\xA4");
}

// A message longer than a page, read page by page: the history keeps it as
// one entry of all its lines, and the backlog shows every line of it once,
// one line advance apart, the lines of its later pages below the first
// page's. The record keeps the lines of the last page; the history pages by
// the lines of the whole message laid out (three such entries of six lines
// need two pages), after a saved block too.
TEST_F(Backlog, AMessageOfTwoPagesShowsWholeInTheBacklog) {
    const struct {
        const char* name;
        int lines, lastPage;
    } cases[] = {{"six lines", 6, 2}, {"eight lines, two full pages", 8, 4}, {"five lines", 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        std::string text;
        for (int i = 0; i < c.lines; ++i)
            text += (i ? "\n" : "") + std::string("\x82\xA0\x82\xA2");  // two glyphs a line
        Lay(0, text.c_str());
        ASSERT_EQ(message->GetLayoutState(), kSsTextPageFull);
        while (message->GetLayoutState() == kSsTextPageFull) {
            message->ClearGlyphs();
            message->NextPage();
            message->FinishText();
        }
        message->AddPageToHistory();
        SsHistoryRecord r[5];
        int n = 0;
        ASSERT_EQ(message->history->GetPage(0, &n, r), 1);
        ASSERT_EQ(n, 1);
        EXPECT_EQ(r[0].voice.lineCount, c.lastPage);

        message->ClearGlyphs();
        ASSERT_EQ(message->EnterBacklogView(), 1);
        ASSERT_EQ(UsedSlots(), 2 * c.lines);  // every glyph of every line
        for (int line = 0; line < c.lines; ++line) {
            EXPECT_EQ(Y(2 * line), 80 + 31 * line) << "line " << line;
            EXPECT_EQ(Y(2 * line + 1), 80 + 31 * line) << "line " << line;
        }
        message->LeaveBacklogView();

        // Three of them: 2 x 6 lines fit a page of 14, the third does not.
        if (c.lines == 6) {
            for (int i = 0; i < 2; ++i) message->history->Add(r[0].voice, r[0].text);
            EXPECT_EQ(message->history->PageCount(), 1);
            std::vector<uint8_t> block(CSsMessageHistory::kBlockBytes);
            message->history->Save(block.data());
            ASSERT_EQ(message->history->Load(block.data(), int(block.size())), 1);
            EXPECT_EQ(message->history->PageCount(), 1);
            ASSERT_EQ(message->history->GetPage(1, &n, r), 1);
            ASSERT_EQ(n, 1);
            EXPECT_EQ(r[0].voice.lineCount, 2);
        }
    }
}

// A saved history of five messages of six lines each, whose records keep
// the lines of the last page (2), as saves are written now, or of the whole
// message (6), as the build before this one wrote them: both load paged by
// the lines laid out (two entries a page), their lines one advance (31 px)
// apart and the entries apart, and are saved again with the last page's.
TEST_F(Backlog, SavedHistoriesOfEitherLineCountPageAsLaidOut) {
    const struct {
        const char* name;
        int16_t stored;
    } cases[] = {{"written now", 2}, {"written by the build before", 6}};
    std::string text;
    for (int i = 0; i < 6; ++i) text += (i ? "\n" : "") + std::string("\x82\xA0\x82\xA2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Make();
        // The block: the write position, then the records by ring index.
        std::vector<uint8_t> block(CSsMessageHistory::kBlockBytes);
        block[0] = 4;
        for (int i = 0; i < 5; ++i) {
            uint8_t* record = block.data() + 4 + i * CSsMessageHistory::kRecordBytes;
            std::memcpy(record, text.data(), text.size());
            record[512 + 72] = uint8_t(c.stored);
        }
        ASSERT_EQ(message->history->Load(block.data(), int(block.size())), 1);
        EXPECT_EQ(message->history->PageCount(), 2);  // 2 + 2 + 1
        ASSERT_EQ(message->EnterBacklogView(), 1);
        ASSERT_EQ(UsedSlots(), 2 * 12);
        for (int line = 1; line < 6; ++line) {
            EXPECT_EQ(Y(2 * line) - Y(2 * line - 2), 31) << "first entry, line " << line;
            EXPECT_EQ(Y(12 + 2 * line) - Y(12 + 2 * line - 2), 31) << "second entry, line " << line;
        }
        EXPECT_GE(Y(12) - Y(10), 31);  // the second entry below the first
        message->LeaveBacklogView();

        message->history->Save(block.data());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(block[size_t(4 + i * CSsMessageHistory::kRecordBytes + 512 + 72)], 2) << "record " << i;
    }
}

TEST_F(Backlog, APageStopsAtTheLastGlyphSlot) {
    Make();
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += (i ? "\n" : "") + std::string(50, 'a');
    SsVoiceRecord v;
    v.lineCount = 4;
    for (int i = 0; i < 3; ++i)  // one page of 600 glyphs
        message->history->Add(v, lines.c_str());
    message->ShowWindow(0);
    message->SetMessage(lines.c_str(), "", 0, 0, 0);  // 200 glyphs on screen
    ASSERT_EQ(message->BeginPage(), 1);
    message->FinishText();
    ASSERT_EQ(message->EnterBacklogView(), 1);
    EXPECT_EQ(message->backlogGlyphBase, 200);
    EXPECT_EQ(UsedSlots(), 768);
    message->LeaveBacklogView();
    EXPECT_EQ(UsedSlots(), 200);
}

TEST_F(Backlog, WithoutAPanelThereIsNoView) {
    Make();
    AddEntry();
    delete message->backlogPanel;
    message->backlogPanel = nullptr;
    EXPECT_EQ(message->EnterBacklogView(), 0);
    EXPECT_EQ(message->backlogActive, 0);
}

// Ruby in the backlog is the ruby of the window: measured and drawn at its
// small size in its own cell, centred over its base glyph and 9 pixels above
// it, with the glyph fonts and with an installed font (whose size belongs
// to the atlas the ruby is drawn into).
TEST_F(Backlog, RubyIsDrawnAsInTheWindowWithEitherGlyphSource) {
    gsfake::fonts::UsePrivateConfig({gsfake::fonts::PinnedGothicFile()});
    const char* text = "空#<そら>を見た";
    const std::vector<uint8_t> main = gstest::IpaFont({text}, 34), ruby = gstest::IpaFont({text}, 16);
    ASSERT_FALSE(main.empty());
    struct Drawn {
        POINT offset;               // of the ruby from its base glyph
        int width, height;          // of its cell
        std::vector<uint32_t> ink;  // the cell's pixels
    };
    auto rubyOf = [this](int base) {
        const SsGlyphSlot& r = message->slots[base + 1];
        Drawn d{{At(base + 1).x - At(base).x, At(base + 1).y - At(base).y}, r.x1 - r.x0, r.y1 - r.y0, {}};
        for (int y = r.y0; y < r.y1; ++y)
            for (int x = r.x0; x < r.x1; ++x) d.ink.push_back(r.atlas->GetPixel(x, y, 1));
        return d;
    };
    for (const char* face : {"", "IPAGothic"}) {
        SCOPED_TRACE(*face ? face : "glyph fonts");
        Make();
        ASSERT_EQ(message->mainFont.LoadFromBytes(main.data(), main.size()), 1);
        ASSERT_EQ(message->rubyFont.LoadFromBytes(ruby.data(), ruby.size()), 1);
        message->SetFontFace(face);
        message->ShowWindow(0);
        Lay(0, text);
        const Drawn window = rubyOf(0);
        EXPECT_EQ(window.offset.y, -9);
        int inked = 0;
        for (uint32_t p : window.ink) inked += (p >> 24) > 128;
        EXPECT_GT(inked, 20);

        SsVoiceRecord v;
        v.lineCount = 1;
        message->history->Add(v, text);
        ASSERT_EQ(message->EnterBacklogView(), 1);
        const int base = message->backlogGlyphBase;
        ASSERT_EQ(message->slots[base + 1].atlas, message->backlogAtlas);
        const Drawn backlog = rubyOf(base);
        EXPECT_EQ(backlog.offset.x, window.offset.x);
        EXPECT_EQ(backlog.offset.y, -9);
        EXPECT_EQ(backlog.width, window.width);
        EXPECT_EQ(backlog.height, window.height);
        EXPECT_TRUE(backlog.ink == window.ink) << "the backlog's ruby is not drawn as the window's";
        message->LeaveBacklogView();
    }
    gsfake::fonts::UsePrivateConfig({});
}

}  // namespace
