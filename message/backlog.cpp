// The history's side of the message window and the backlog view: storing an
// advanced page, opening and closing the view, laying a history page out
// over the panel (up to five entries spread between y 80 and 690, each
// voiced entry with a highlight and a replay button), the pages and the
// scroll thumb.
#include <algorithm>

#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "message/history.h"
#include "message/message.h"

namespace {

constexpr int kPenX = 360;
constexpr int kPenY = 80;
constexpr int kSpreadHeight = 610;
constexpr int kMaxGapOfTwo = 180;
constexpr int kThumbX = 1092;
constexpr int kThumbBottom = 648;
constexpr int kThumbTravel = 554;
constexpr int kBacklogPriority = 2000;

}  // namespace

int CSsMessage::HasHistory() const { return history && history->newest >= 0 ? 1 : 0; }

void CSsMessage::AddPageToHistory() {
    // The record keeps the lines of the message's last page; the history
    // pages by the lines of the whole message (every page of it, as the
    // backlog shows it), counted from the text.
    voice.lineCount = int16_t(std::clamp(layout.line + 1, 1, CSsMessageHistory::kLastPageLines));
    SsMessageStyleTable[0].AppendPageText(this, messageText.c_str());
    if (history) history->Add(voice, messageText.c_str());
}

int CSsMessage::CountEntryLines(const char* text) {
    const std::string keptText = messageText, keptSpeaker = speakerName;
    const SsVoiceRecord keptVoice = voice;
    const SsTextLayout keptLayout = layout;
    const uint32_t keptColour = colour;
    const int32_t keptSize = size, keptIconCounter = waitIconCounter, keptIconState = waitIconState;
    SetText(text, SsVoiceRecord{});
    layout = SsTextLayout{};
    layout.state = kSsTextRunning;
    measuring = true;
    // As RenderBacklogPage lays an entry out: a full page goes on at the
    // next line.
    int pages = 0;
    for (;;) {
        while (LayoutStep() != 0) {
        }
        if (layout.state != kSsTextPageFull || layout.nextSlot >= kGlyphSlots) break;
        ++pages;
        layout.state = kSsTextRunning;
        layout.line = 0;
        layout.column = 0;
    }
    const int lines = pages * CSsMessageHistory::kLastPageLines + layout.line + 1;
    measuring = false;
    messageText = keptText;
    speakerName = keptSpeaker;
    voice = keptVoice;
    layout = keptLayout;
    colour = keptColour;
    size = keptSize;
    waitIconCounter = keptIconCounter;
    waitIconState = keptIconState;
    return lines;
}

// --- opening and closing -------------------------------------------------------------------

int CSsMessage::EnterBacklogView() {
    if (!backlogPanel) return 0;
    // 1-3. The backlog button pressed, the page complete, its glyphs kept.
    SetButtonLook(8, 2);
    FinishText();
    backlogGlyphBase = layout.glyphCount;
    backlogActive = 1;
    backlogSavedText = messageText;
    backlogSavedVoice = voice;
    backlogSavedLayout = layout;
    backlogSavedPageText = pageText;
    backlogSavedPageTextFlag = pageTextFlag;
    backlogSavedPageCount = pageCount;
    // 4-5. The newest page and the view's pieces.
    backlogPageCount = history ? history->PageCount() : 0;
    backlogPage = 0;
    backlogDragStart = 0;
    RenderBacklogPage(0);
    MoveBacklogThumb(0);
    ShowBacklogLayers(0);
    if (buttonLayers[13]) buttonLayers[13]->SetVisible(backlogPageCount > 0);
    // 6. The window's own pieces go.
    HideFrame(0, backlogGlyphBase);
    HideButtons(0);
    if (faceLayer) faceLayer->SetVisible(0);
    HideChoices(0);
    return 1;
}

void CSsMessage::LeaveBacklogView() {
    const int base = backlogGlyphBase;
    // 1. The window's pieces come back.
    HideBacklogLayers(0);
    ShowFrame(0, base);
    ShowButtons(0);
    if (faceShown && faceLayer) faceLayer->SetVisible(1);
    ShowChoices(0);
    // 2. The backlog's glyphs go; the slots return to the page atlas.
    ClearGlyphs();
    RebindGlyphSlots();
    SetButtonLook(8, 0);
    backlogActive = 0;
    // 3. The message of the window is restored whether or not a page was on
    // screen; only a page that was on screen is laid out again.
    backlogGlyphBase = 0;
    SetText(backlogSavedText.c_str(), backlogSavedVoice);
    // The page record as it was when the view opened (the glyphs' clear
    // emptied it): a save after the view keeps the page, and a load shows
    // the window with it again.
    auto restoreRecord = [this]() {
        pageText = backlogSavedPageText;
        pageTextFlag = backlogSavedPageTextFlag;
        pageCount = backlogSavedPageCount;
    };
    if (base == 0) {
        layout = backlogSavedLayout;
        restoreRecord();
        return;
    }
    if (!messageText.empty()) {
        ResetTextAttributes(256);
        HomeCursor();
    }
    // The pages before the one on screen are laid out and turned as the
    // reader turned them (their markup carries on), up to where it ended.
    const size_t shownEnd = backlogSavedLayout.read;
    size_t turnedAt = 0;
    for (;;) {
        while (LayoutStep() != 0) {
        }
        if (layout.state != kSsTextPageFull || layout.read >= shownEnd || layout.read <= turnedAt) break;
        turnedAt = layout.read;
        ClearGlyphs();
        NextPage();
    }
    restoreRecord();
}

// --- a page of the history -----------------------------------------------------------------

void CSsMessage::RenderBacklogPage(int page) {
    // 1. The entries of the page.
    for (SsBacklogEntry& e : backlogEntries) e = SsBacklogEntry{};
    SsHistoryRecord records[kBacklogEntries];
    int n = 0;
    if (!history || !history->GetPage(page, &n, records)) n = 0;
    if (n <= 0) {
        for (int e = 0; e < kBacklogEntries; ++e)
            if (buttonLayers[20 + e]) buttonLayers[20 + e]->SetVisible(0);
        return;
    }

    // 2. The slots from the base index on, under the screen layer on the
    // backlog atlas; the backlog pen home.
    const int base = std::clamp(backlogGlyphBase, 0, kGlyphSlots);
    ClearGlyphsFrom(base);
    if (backlogAtlas) backlogAtlas->SetFontSize(kDefaultSize);
    for (int i = base; i < kGlyphSlots; ++i) {
        SsGlyphSlot& s = slots[i];
        if (!s.layer) continue;
        s.layer->SetParent(parent);
        s.layer->SetSurface(backlogAtlas, nullptr);
        s.layer->SetPriority(kBacklogPriority);
        s.atlas = backlogAtlas;
    }
    const int advance = (backlogAtlas ? backlogAtlas->GetFontHeight() : 23) + 8;
    layout.penX = layout.lineStartX = kPenX;
    layout.penY = kPenY;
    layout.line = layout.column = 0;
    layout.glyphCount = 0;
    layout.nextSlot = base;
    atlasNextX = atlasRowTop = 0;
    atlasBaseRowHeight = atlasRowHeight = advance;

    // 3. Each entry laid out where the last one ended.
    n = std::min(n, kBacklogEntries);
    int first[kBacklogEntries] = {}, end[kBacklogEntries] = {}, startY[kBacklogEntries] = {},
        endY[kBacklogEntries] = {};
    for (int k = 0; k < n; ++k) {
        layout.column = 0;
        layout.line = 0;
        backlogEntries[k].voice = records[k].voice;
        backlogEntries[k].present = records[k].voice.name[0] != 0;
        SetText(records[k].text, SsVoiceRecord{});
        layout.penX = kPenX;
        SsStyleOf(this).ResetTextAttributes(this, 256);
        first[k] = layout.nextSlot;
        startY[k] = layout.penY;
        // The whole message: where a page of the window would be full, the
        // entry goes on at the next line.
        for (;;) {
            while (LayoutStep() != 0) {
            }
            if (layout.state != kSsTextPageFull || layout.nextSlot >= kGlyphSlots) break;
            layout.state = kSsTextRunning;
            layout.line = 0;
            layout.column = 0;
        }
        end[k] = layout.nextSlot;
        endY[k] = layout.penY;
        SsMessageStyleTable[0].AppendPageText(this, records[k].text);
    }

    // 4. The spread over the panel.
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += endY[k] - startY[k] + advance;
    int gap = (kSpreadHeight - sum) / (n < 2 ? 1 : n - 1);
    if (n == 2 && gap > kMaxGapOfTwo) gap = kMaxGapOfTwo;
    int top[kBacklogEntries];
    top[0] = startY[0];
    for (int k = 1; k < n; ++k) {
        const int last = std::min(end[k - 1] > first[k - 1] ? end[k - 1] - 1 : first[k - 1], kGlyphSlots - 1);
        const int L = slots[last].layer ? slots[last].layer->GetY() : endY[k - 1];
        const int E = endY[k - 1];
        const int shift = L >= E ? advance + (L - E) + gap : gap;
        for (int i = first[k]; i < end[k]; ++i)
            if (CSsBaseLayer* l = slots[i].layer) l->SetPosition(l->GetX(), l->GetY() + shift);
        top[k] = startY[k] + shift;
    }

    // 5. Highlights and replay buttons of the voiced entries.
    for (int e = 0; e < kBacklogEntries; ++e) {
        CSsBaseLayer* highlight = buttonLayers[15 + e];
        CSsBaseLayer* button = buttonLayers[20 + e];
        if (e >= n || !backlogEntries[e].present) {
            if (button) button->SetVisible(0);
            continue;
        }
        if (highlight) {
            const RECT r{0, 0, 630, endY[e] - startY[e] + 28};
            highlight->SetRect(&r);
            highlight->SetPosition(kPenX, top[e]);
            highlight->Invalidate(nullptr);
        }
        if (button) {
            button->SetPosition(120, top[e]);
            button->SetVisible(1);
        }
    }
}

// --- paging and the thumb ------------------------------------------------------------------

void CSsMessage::MoveBacklogThumb(int page) {
    if (!backlogActive) return;
    CSsBaseLayer* thumb = buttonLayers[13];
    if (!thumb) return;
    if (backlogPageCount <= 0) {
        thumb->SetVisible(0);
        return;
    }
    if (page > backlogPageCount) return;
    const int y = kThumbBottom - page * kThumbTravel / backlogPageCount;
    thumb->SetPosition(kThumbX, y);
    if (hitLayers[13]) hitLayers[13]->SetPosition(kThumbX, y);
}

void CSsMessage::DragBacklogThumb(int distance) {
    if (!backlogActive) return;
    const int64_t moved = int64_t(distance) * backlogPageCount / kThumbTravel + backlogDragStart;
    const int page = int(std::clamp<int64_t>(moved, 0, backlogPageCount));
    if (page == backlogPage) return;
    backlogPage = page;
    RenderBacklogPage(page);
    MoveBacklogThumb(page);
}

int CSsMessage::BacklogOlderPage() {
    if (!backlogActive || backlogPage >= backlogPageCount) return 0;
    ++backlogPage;
    RenderBacklogPage(backlogPage);
    MoveBacklogThumb(backlogPage);
    return 1;
}

int CSsMessage::BacklogNewerPage() {
    if (!backlogActive || backlogPage <= 0) return 0;
    --backlogPage;
    RenderBacklogPage(backlogPage);
    MoveBacklogThumb(backlogPage);
    return 1;
}

int CSsMessage::GetBacklogEntryVoice(int entry, SsVoiceRecord* out) const {
    if (entry < 0 || entry >= kBacklogEntries || !backlogEntries[entry].present) return 0;
    if (out) *out = backlogEntries[entry].voice;
    return 1;
}
