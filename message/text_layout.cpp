// Text markup and layout of the message window: name substitution, the
// speaker name, the control codes, line breaking per style, four-line pages
// and typing at the player's text speed.
//
// Control codes: "#N1".."#N4" user names (replaced when the text is set),
// "#F" instant run on and off, "#C$" / "#CARGB" colour, "#S$" / "#SNN" size,
// "#$" the icon glyph, "#<ruby>" ruby over the preceding glyph, "\n" a line
// break; "#" before any other byte is drawn as it stands.
#include <cstring>

#include "base/string_util.h"
#include "data/config_manager.h"
#include "base/lead_byte.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "message/message.h"

namespace {

// Line-breaking lists (cp932).
const char* const kOpeners[] = {"\x81\x75", "\x81\x77", "\x81\x79", "\x81\x69"};
const char* const kHangingStops[] = {"\x81\x42", "\x81\x41"};
const char* const kClosers[] = {"\x81\x76", "\x81\x78", "\x81\x7A", "\x81\x84", "\x81\x49", "\x81\x48",
                                "\x81\x5C", "\x84\x9F", "\x81\x69", "\x81\x6A", "\x81\x60", "\x81\x45",
                                "\x81\x63", "\x81\x5B", "\x81\x95", "\x81\x93", "\x81\xF4", "\x81\x9A",
                                "\x81\x99", "\x81\x5E", "\x81\x66", "\x81\x65", "\x81\x68", "\x81\x67"};

template <size_t N>
bool InList(const char* const (&list)[N], const std::string& ch) {
    for (const char* entry : list)
        if (ch == entry) return true;
    return false;
}

bool IsFollower(const std::string& ch) { return InList(kClosers, ch) || InList(kHangingStops, ch); }

int HexDigit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The text up to its first NUL, cut to `limit` bytes without splitting a
// double-byte character; a lead byte whose trail is missing ends the text.
std::string Bounded(const char* text, size_t limit) {
    if (!text) return {};
    size_t i = 0;
    while (text[i]) {
        const bool lead = GsIsLeadByte(uint8_t(text[i]));
        if (lead && !text[i + 1]) break;
        const size_t n = lead ? 2 : 1;
        if (i + n > limit) break;
        i += n;
    }
    return std::string(text, i);
}

// Per-frame typing: one counter for the whole program, never reset.
int g_stepCounter = 0;
const int kStepDelay[5] = {0, 0, 1, 2, 3};

}  // namespace

std::string SsBoundedText(const char* text, size_t limit) { return Bounded(text, limit); }

std::string CSsMessage::CharAt(size_t at) const {
    const int c = ByteAt(at);
    if (!c) return {};
    if (GsIsLeadByte(uint8_t(c))) return ByteAt(at + 1) ? messageText.substr(at, 2) : std::string{};
    return messageText.substr(at, 1);
}

// --- setting the text ----------------------------------------------------------------------

int CSsMessage::SetMessage(const char* text, const char* voiceName, int channel, int attenuation, int playMode) {
    SsVoiceRecord record;
    const std::string name = Bounded(voiceName, sizeof record.name - 1);
    std::memcpy(record.name, name.data(), name.size());
    record.channel = int16_t(channel);
    record.attenuation = int16_t(attenuation);
    record.playMode = int16_t(playMode);
    record.pan = 0;
    return SetText(text, record);
}

int CSsMessage::SetText(const char* text, const SsVoiceRecord& record) {
    messageText = Bounded(text, kMaxTextBytes);
    speakerName.clear();
    voice = record;
    voice.name[sizeof voice.name - 1] = 0;
    if (SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock()) {
        static const char* const kTokens[SsNameBlock::kUserNames] = {"#N1", "#N2", "#N3", "#N4"};
        for (int i = 0; i < SsNameBlock::kUserNames; ++i) {
            if (messageText.find(kTokens[i]) == std::string::npos) continue;
            const std::string name = Bounded(names->userName[i], SsNameBlock::kFieldSize - 1);
            GsReplaceWord(messageText, kTokens[i], name);
        }
        messageText = Bounded(messageText.c_str(), kMaxTextBytes);
    }
    // "#F【name】#F" at the start gives the speaker name.
    static const char kOpen[] = "#F\x81\x79";
    static const char kClose[] = "\x81\x7A#F";
    if (messageText.compare(0, 4, kOpen) == 0) {
        size_t end = messageText.find(kClose, 4);
        // The closing mark counts only at a character boundary.
        size_t at = 4;
        while (at < messageText.size() && (end == std::string::npos || at < end))
            at += GsIsLeadByte(uint8_t(messageText[at])) ? 2 : 1;
        if (end != std::string::npos && at != end) end = std::string::npos;
        speakerName = Bounded(messageText.substr(4, end == std::string::npos ? std::string::npos : end - 4).c_str(),
                              kMaxNameBytes);
    }
    return 1;
}

void CSsMessage::ResetTextAttributes(int factor) {
    SetTextColour(defaultColour, factor);
    colourFactor = factor;
    size = defaultSize = kDefaultSize;
    mainFont.drawSize = kDefaultSize;
    rubyFont.drawSize = kRubySize;
    glyphFontSize = kDefaultSize;
    if (pageAtlas) pageAtlas->SetFontSize(kDefaultSize);
    layout.state = kSsTextRunning;
    layout.instantRun = 0;
    layout.read = 0;
    layout.linesTurned = 0;
}

void CSsMessage::SetTextColour(uint32_t argb, int factor) {
    const uint32_t r = ((argb >> 16) & 0xFF) * uint32_t(factor) / 256;
    const uint32_t g = ((argb >> 8) & 0xFF) * uint32_t(factor) / 256;
    const uint32_t b = (argb & 0xFF) * uint32_t(factor) / 256;
    colour = (argb & 0xFF000000u) | (r > 255 ? 255 : r) << 16 | (g > 255 ? 255 : g) << 8 | (b > 255 ? 255 : b);
}

void CSsMessage::HomeCursor() {
    layout.penX = 360;
    layout.penY = 563;
    layout.lineStartX = 360;
    layout.nextSlot = 0;
    layout.glyphCount = 0;
    layout.line = 0;
    layout.column = 0;
    atlasNextX = atlasRowTop = 0;
    const int height = (pageAtlas ? pageAtlas->GetFontHeight() : 23) + 8;
    atlasBaseRowHeight = atlasRowHeight = height;
}

// --- typing --------------------------------------------------------------------------------

int CSsMessage::StepText(int speed) {
    if (speed < 0 || speed > 4) speed = 0;
    if (speed == 0) return FinishText();
    if (g_stepCounter > 0) {
        --g_stepCounter;
        return layout.state;
    }
    g_stepCounter = kStepDelay[speed];
    LayoutStep();
    return layout.state;
}

int CSsMessage::FinishText() {
    while (LayoutStep() != 0) {
    }
    return layout.state;
}

void CSsMessage::NextPage() {
    if (layout.state != kSsTextPageFull) return;
    layout.state = kSsTextRunning;
    const int turned = layout.linesTurned + 4;  // a full page has four lines
    SsStyleOf(this).HomeCursor(this);
    layout.linesTurned = turned;
    pageTextFlag = 1;
}

// --- one step ------------------------------------------------------------------------------

int CSsMessage::BreakLine() {
    layout.penX = layout.lineStartX;
    layout.penY += atlasRowHeight;
    ++layout.line;
    layout.column = 0;
    if (layout.line > 3) {
        layout.state = kSsTextPageFull;
        return 0;
    }
    return 1;
}

int CSsMessage::FitGlyphFor(int forStyle, const char* glyph, int width) {
    const int c = layout.column;
    const std::string ch = glyph ? glyph : "";
    auto general = [&]() {
        const int room = 54 - width - c;
        if (room <= 0) return BreakLine();
        if (size_t(room) >= BytesLeft(layout.read)) return 1;
        return BreakLine();
    };
    if (c <= 46) return 1;
    if (c <= 49) return width == 2 && InList(kOpeners, ch) ? BreakLine() : 1;
    if (c <= 53) {
        if (InList(kHangingStops, ch)) return 1;
        const std::string next = CharAt(layout.read);
        const std::string afterNext = next.empty() ? std::string{} : CharAt(layout.read + next.size());
        if (forStyle == 0 && c == 50 && !next.empty() && (afterNext.empty() || afterNext == "\n")) return 1;
        if (InList(kClosers, ch)) {
            if (next.empty()) return 1;
            if (afterNext.empty() || (forStyle == 0 && afterNext == "\n")) return 1;
            if (!IsFollower(next)) return 1;
        }
        return general();
    }
    return general();
}

// Every glyph layer is in use: the page ends before the glyph at `start`.
bool CSsMessage::SlotsFull(size_t start) {
    if (layout.nextSlot < kGlyphSlots) return false;
    layout.read = start;
    layout.state = kSsTextPageFull;
    return true;
}

// A glyph of one or two bytes that starts at `start` (the read pointer is
// past it): fitted, drawn and advanced past. 0 when it did not go on.
int CSsMessage::LayoutGlyph(const char* glyph, int width, size_t start) {
    if (measuring) {
        if (!FitGlyph(glyph, width)) {
            layout.read = start;
            return 0;
        }
        ++layout.nextSlot;
        ++layout.glyphCount;
        layout.column += width;
        return 1;
    }
    int w = 0, h = 0;
    MeasureText(size, glyph, slots[layout.nextSlot < kGlyphSlots ? layout.nextSlot : 0].atlas, &w, &h);
    if (!FitGlyph(glyph, width)) {
        layout.read = start;
        return 0;
    }
    if (SlotsFull(start)) return 0;
    int cw = w, ch = h;
    AllocateAtlasRect(&cw, &ch);
    DrawGlyph(0, glyph, layout.nextSlot, layout.penX, layout.penY, colour);
    layout.penX += w;
    ++layout.nextSlot;
    ++layout.glyphCount;
    layout.column += width;
    return 1;
}

int CSsMessage::LayoutIcon(size_t start) {
    if (!FitGlyph("\x81\x76", 2)) {
        layout.read = start;
        return 0;
    }
    if (SlotsFull(start)) return 0;
    if (measuring) {
        ++layout.nextSlot;
        ++layout.glyphCount;
        layout.column += 1;
        return 1;
    }
    int w = 28, h = 28;
    AllocateAtlasRect(&w, &h);
    DrawIcon(layout.nextSlot, layout.penX, layout.penY, colour);
    layout.penX += 28;
    ++layout.nextSlot;
    ++layout.glyphCount;
    layout.column += 1;
    return 1;
}

int CSsMessage::LayoutRuby() {
    const size_t close = messageText.find('>', layout.read);
    if (close == std::string::npos) return layout.state;  // laid out as ordinary text
    const std::string ruby = messageText.substr(layout.read, close - layout.read);
    layout.read = close + 1;
    if (measuring) return layout.state;  // above its base glyph: no line of its own
    const int base = backlogGlyphBase + layout.glyphCount - 1;
    if (base < 0 || base >= kGlyphSlots || layout.nextSlot >= kGlyphSlots || ruby.empty()) return layout.state;
    // Measured on the atlas it is drawn into (the backlog's in the backlog
    // view): with an installed font that atlas's font then stands at the
    // ruby's size for the drawing.
    int w = 0, h = 0;
    MeasureText(kRubySize, ruby.c_str(), slots[layout.nextSlot].atlas, &w, &h);
    int cw = w, ch = h;
    const RECT cell = AllocateAtlasRect(&cw, &ch);
    const SsGlyphSlot& under = slots[base];
    const int baseWidth = under.x1 - under.x0;
    const int rubyWidth = cell.right - cell.left;
    const int x = under.layer->GetX() + (baseWidth - rubyWidth) / 2;
    const int y = under.layer->GetY() - 9;
    DrawGlyph(1, ruby.c_str(), layout.nextSlot, x, y, colour);
    ++layout.nextSlot;
    ++layout.glyphCount;
    return layout.state;
}

int CSsMessage::LayoutStep() {
    if (layout.state != kSsTextRunning) return 0;
    for (;;) {
        const size_t start = layout.read;
        const int c = ByteAt(start);
        if (c == 0 || (GsIsLeadByte(uint8_t(c)) && ByteAt(start + 1) == 0)) {
            layout.state = kSsTextEnded;
            waitIconState = 0;
            waitIconCounter = 0;
            return 0;
        }
        if (GsIsLeadByte(uint8_t(c))) {
            const std::string glyph = messageText.substr(start, 2);
            layout.read = start + 2;
            if (!LayoutGlyph(glyph.c_str(), 2, start)) return 0;
            if (ByteAt(layout.read) == '#') continue;
            return layout.state;
        }
        if (c == '\n') {
            layout.read = start + 1;
            if (!BreakLine()) return 0;
            continue;
        }
        if (c == '#') {
            const int code = ByteAt(start + 1);
            switch (code) {
                case 'F':
                    layout.read = start + 2;
                    if (layout.instantRun) {
                        layout.instantRun = 0;
                        return layout.state;
                    }
                    layout.instantRun = 1;
                    while (LayoutStep() != 0 && layout.instantRun) {
                    }
                    return layout.state;
                case 'C': {
                    layout.read = start + 2;
                    if (ByteAt(layout.read) == '$') {
                        ++layout.read;
                        SetTextColour(defaultColour, colourFactor);
                        continue;
                    }
                    int digits[4] = {0, 0, 0, 0};
                    for (int& d : digits) {
                        const int b = ByteAt(layout.read);
                        if (!b) break;  // cut short: the text ends here
                        d = HexDigit(b) * 17;
                        ++layout.read;
                    }
                    if (!ByteAt(layout.read) && layout.read < start + 7) continue;  // the end of the text comes next
                    SetTextColour(uint32_t(digits[0]) << 24 | uint32_t(digits[1]) << 16 | uint32_t(digits[2]) << 8 |
                                      uint32_t(digits[3]),
                                  colourFactor);
                    continue;
                }
                case 'S': {
                    layout.read = start + 2;
                    if (ByteAt(layout.read) == '$') {
                        ++layout.read;
                        size = defaultSize;
                    } else {
                        const int a = ByteAt(layout.read);
                        const int b = a ? ByteAt(layout.read + 1) : 0;
                        if (!a || !b) {
                            layout.read += a ? 1 : 0;
                            continue;  // cut short: the text ends here
                        }
                        layout.read += 2;
                        size = 10 * uint8_t(a - 0x30) + uint8_t(b - 0x30);
                    }
                    const int slot = layout.nextSlot < kGlyphSlots ? layout.nextSlot : kGlyphSlots - 1;
                    if (!measuring && slots[slot].atlas) slots[slot].atlas->SetFontSize(size);
                    continue;
                }
                case '$':
                    layout.read = start + 2;
                    if (!LayoutIcon(start)) return 0;
                    return layout.state;
                case '<':
                    layout.read = start + 2;
                    return LayoutRuby();
                default:
                    layout.read = start + 1;
                    if (!LayoutGlyph("#", 1, start)) return 0;
                    return layout.state;
            }
        }
        const char glyph[2] = {char(c), 0};
        layout.read = start + 1;
        if (!LayoutGlyph(glyph, 1, start)) return 0;
        return layout.state;
    }
}

// --- laying the text out again ---------------------------------------------------------------

int CSsMessage::RedrawFor(int forStyle, int mark) {
    if (backlogActive) {
        // The backlog view lays its open page out again.
        RenderBacklogPage(backlogPage);
        if (mark && backlogPanel) backlogPanel->Invalidate(nullptr);
        return 1;
    }
    if (messageText.empty()) return 0;
    const std::string text = messageText;
    const SsVoiceRecord record = voice;
    // Only the glyphs are laid out again: the page record (what a save
    // keeps of the window, and what a load lays out) stays as the story
    // left it. A redraw while a chip or a choice waits after its page,
    // before the lock captured the game, would else save no page.
    const int32_t keptFlag = pageTextFlag, keptCount = pageCount;
    std::string keptPage = std::move(pageText);
    ClearGlyphs();
    SetText(text.c_str(), record);
    StartPage(256);
    FinishText();
    pageTextFlag = keptFlag;
    pageCount = keptCount;
    pageText = std::move(keptPage);
    if (!frame || !frame->IsVisible()) {
        if (frame) frame->SetVisible(0);
        for (SsGlyphSlot& s : slots)
            if (s.layer) s.layer->SetVisible(0);
        if (forStyle == 0 && buttonStrip) buttonStrip->SetVisible(0);
    }
    if (mark && frame) frame->Invalidate(nullptr);
    return 1;
}

int CSsMessage::Relayout() {
    if (!pageTextFlag) {
        ClearGlyphs();
        // A save with no page (made at a choice or a selection with the
        // window hidden): the text, speaker and voice the window held of the
        // play before the load go too, so that no later redraw of the window
        // lays out, or its voice button plays, a line of that play.
        SetText("", SsVoiceRecord{});
        return 0;
    }
    const std::string text = pageText;
    ClearGlyphs();
    SsStyleOf(this).HomeCursor(this);
    SetText(text.c_str(), SsVoiceRecord{});
    if (!messageText.empty()) {
        SsStyleOf(this).ResetTextAttributes(this, 256);
        SsStyleOf(this).HomeCursor(this);
    }
    FinishText();
    SsMessageStyleTable[0].AppendPageText(this, text.c_str());
    return 1;
}

void CSsMessage::AppendPageText(const char* text, int forStyle) {
    std::string added = forStyle ? std::string("\r\n") + (text ? text : "") : std::string(text ? text : "");
    pageText = Bounded((pageText + added).c_str(), kMaxPageTextBytes);
    ++pageCount;
    pageTextFlag = 1;
}
