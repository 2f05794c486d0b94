// CSsMessage: the one message window of the game. The script host creates it
// and owns it; the message and window commands hand it texts, styles and
// show or hide requests, and the wait poll drives its typing.
//
// Everything it shows is a script layer under the screen layer: the frame,
// the button strip (style 0), 26 button ids each with a shown layer and a
// hit layer, 768 glyph layers, three page-wait icons, a face picture, the
// backlog panels and the choice items. Each glyph is drawn once into an
// 800x600 atlas and shown by its own layer whose source is the glyph's cell.
//
// Two window styles exist; every operation whose look differs between them
// goes through SsMessageStyleTable, indexed by the current style.
//
// Files: message.cpp (the window, its styles and layers), buttons.cpp (the
// button table, showing and hiding, the hit test), text_layout.cpp (markup,
// line breaking, typing), glyph_draw.cpp (measuring, the atlas, drawing, the
// wait icons), choices.cpp (the choice items, select_window.h),
// message_state.cpp (the window's block of a saved game), face.cpp (the face
// picture), backlog.cpp (the history's side of the window and the backlog
// view; the history itself is history.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "message/glyph_font.h"
#include "message/voice_record.h"
#include "win32/types.h"

class CGsSurface;
class CGsSprite;
class CSsBaseLayer;
class CSsMessageHistory;
class CSsMessageFlag;
class CSsSelectWindow;

// One glyph on screen.
struct SsGlyphSlot {
    CSsBaseLayer* layer = nullptr;  // owned
    CGsSurface* atlas = nullptr;    // the page atlas (or the backlog atlas)
    int32_t used = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the glyph's cell in the atlas
};

// The layout of the page being typed.
struct SsTextLayout {
    int32_t penX = 0, penY = 0;  // where the next glyph's top left goes
    int32_t lineStartX = 0;
    int32_t line = 0;         // 0..3 on a page
    int32_t column = 0;       // bytes laid out on the line
    int32_t state = 0;        // 0 ended, 1 running, 3 page full
    int32_t glyphCount = 0;   // slots used on this page
    int32_t instantRun = 0;   // between two "#F"
    size_t read = 0;          // next byte of the message text
    int32_t nextSlot = 0;     // the slot the next glyph takes
    int32_t linesTurned = 0;  // lines of the message's pages before this one
};

// Block 0x40 of a saved game: this header (32-bit little-endian words),
// then, when the third word is not 0, the page text with its NUL.
struct SsMessageState {
    int32_t pageTextFlag;
    int32_t pageCount;
    int32_t textBytes;  // the text's length + 1, or 0 without text
};
static_assert(sizeof(SsMessageState) == 12, "SsMessageState is 12 bytes");

// The text up to its first NUL, cut to `limit` bytes without splitting a
// double-byte character; a lead byte whose trail is missing ends the text.
std::string SsBoundedText(const char* text, size_t limit);

// One entry of the backlog page on screen (80 bytes).
struct SsBacklogEntry {
    int32_t present = 0;  // 1 when the entry has a voice
    SsVoiceRecord voice;
};
static_assert(sizeof(SsBacklogEntry) == 80, "SsBacklogEntry is 80 bytes");

// Layout states.
enum : int { kSsTextEnded = 0, kSsTextRunning = 1, kSsTextPageFull = 3 };

class CSsMessage {
public:
    static constexpr int kButtons = 26;
    static constexpr int kGlyphSlots = 768;
    static constexpr int kWaitIcons = 3;
    static constexpr int kMaxChoices = 10;
    static constexpr int kAtlasWidth = 800;
    static constexpr int kAtlasHeight = 600;
    static constexpr int kDefaultSize = 17;
    static constexpr int kRubySize = 8;
    static constexpr uint32_t kDefaultColour = 0xFF000000;
    // Texts a script hands the window are cut to these many bytes (never
    // within a double-byte character).
    static constexpr size_t kMaxTextBytes = 4095;
    static constexpr size_t kMaxNameBytes = 127;
    static constexpr size_t kMaxPageTextBytes = 4095;

    CSsMessage();
    virtual ~CSsMessage();
    CSsMessage(const CSsMessage&) = delete;
    CSsMessage& operator=(const CSsMessage&) = delete;

    // --- the window (message.cpp) ------------------------------------------------
    // 1, or 0 when "SYSMSGWND", "SYSSELWND1" or "SYSSELWND2" is missing.
    int Init();
    int SetStyle(int style);  // -> the style in force (clamped to 0..1)
    int GetStyle() const { return style; }
    int SetFontFace(const char* face);  // "" = the built-in glyph fonts. -> 1
    int SetWindowAlpha(int alpha, int mark);
    int IsVisible() const;
    int IsFrameVisible() const { return IsVisible(); }
    int IsAnimating() const;
    void Show(int fade);
    void Hide(int fade);
    int BeginPage();
    void ClearPage();
    void Reset();
    void RebindGlyphSlots();

    // --- the style table's cells --------------------------------------------------
    // Each goes through the current style's cell; the ...For forms are the
    // cells themselves.
    void ResetTextAttributes(int factor);
    int StartPage(int factor);
    void ClearPageGlyphs();
    void LayoutForStyle(int forStyle);
    void ShowWindow(int fade);
    void ShowWindowFor(int forStyle, int fade);
    void HideWindow(int fade);
    void HideWindowFor(int forStyle, int fade);
    void HomeCursor();
    int Redraw(int mark);
    int RedrawFor(int forStyle, int mark);
    // `glyph`: the NUL-terminated character; width 2 (double-byte, icon) or 1.
    int FitGlyph(const char* glyph, int width);
    int FitGlyphFor(int forStyle, const char* glyph, int width);
    int Relayout();
    void AppendPageText(const char* text, int forStyle);
    void ShowButtons(int fade);
    void HideButtons(int fade);
    int HitTestButton(int x, int y);

    // --- buttons and pieces (buttons.cpp) ----------------------------------------
    int SetButtonState(int id, int state);
    void SetButtonLook(int id, int state);
    int GetButtonState(int id) const { return id >= 0 && id < kButtons ? buttonStates[id] : 0; }
    void ResetButton(int id);
    void ShowFrame(int fade, int slots);
    void HideFrame(int fade, int slots);
    void ShowBacklogPanel(int fade);
    void HideBacklogPanel(int fade);
    void ShowBacklogLayers(int fade);
    void HideBacklogLayers(int fade);
    void ShowFace(int flag);
    // Keyboard positions 0-15 of the buttons the arrow keys step through:
    // the window's cycle, or the backlog view's while it is active.
    void NextKeyPosition(int* position);
    void PrevKeyPosition(int* position);
    // The position of a button id (-1: the id has none).
    static int ButtonToKeyPosition(int id);
    // Where the pointer goes for a position: (1279, 719) for 0, else the
    // centre of the button's layer ((0, 0) without a layer). -> 1
    int KeyPositionCentre(int position, POINT* out);

    // --- text (text_layout.cpp) ----------------------------------------------------
    int SetMessage(const char* text, const char* voice, int channel, int attenuation, int playMode);
    int SetText(const char* text, const SsVoiceRecord& voice);
    int StepText(int speed);
    int StepText(int speed, int /*skipping*/) { return StepText(speed); }
    int FinishText();
    void NextPage();
    int LayoutStep();
    int GetLayoutState() const { return layout.state; }
    int CountTextUnits() const { return layout.glyphCount; }
    void SetTextColour(uint32_t colour, int factor);
    const std::string& GetText() const { return messageText; }
    const std::string& GetSpeakerName() const { return speakerName; }
    const SsVoiceRecord& GetVoice() const { return voice; }

    // --- glyphs (glyph_draw.cpp) ---------------------------------------------------
    void MeasureText(int size, const char* text, CGsSurface* atlas, int* width, int* height);
    void MeasureGlyphText(const char* text, int size, int* width, int* height);
    RECT AllocateAtlasRect(int* width, int* height);
    void DrawGlyph(int ruby, const char* text, int slot, int x, int y, uint32_t colour);
    void DrawIcon(int slot, int x, int y, uint32_t colour);
    void ClearGlyphs();
    void ClearGlyphsFrom(int first);
    void AnimateWaitIcon();
    void ResetWaitIcons();
    int HasWaitIcons() const { return waitIcons[0] != nullptr; }
    void HideWaitIcons() { ResetWaitIcons(); }
    void DrawTextSample(int x, int y, CGsSurface* surface, const char* text, int shadow, int outline);
    void DrawDefaultFontSample(int x, int y, CGsSurface* surface, int shadow, int outline);
    void DrawStringGdi(int y, CGsSurface* surface, const char* text, int x, uint32_t colour, SIZE* out);
    void DrawStringGlyph(const char* text, SIZE* out, int x, int y, uint32_t colour, CGsSurface* surface);

    // --- choices (choices.cpp) -------------------------------------------------------
    int GetChoiceCount() const { return choiceCount; }
    CSsSelectWindow* GetChoice(int i) const { return i >= 0 && i < choiceCount ? choices[i] : nullptr; }
    void ClearChoices();
    int AddChoice(const char* text, const char* label, uint32_t colour);
    // The shown items' words drawn again in the window's face of now (a
    // settings page changed it while they showed).
    void RedrawChoiceTexts();
    void DrawChoiceText(int i, const char* text, uint32_t colour);
    int LayoutChoices(int quick, POINT* first);
    void ShowChoices(int fade);
    void HideChoices(int fade);
    int ChoicesAnimating() const;
    void FinishChoiceEffects();
    int PrevChoice(POINT* p);
    int NextChoice(POINT* p);
    int HitTestChoices(POINT p);
    int ChooseChoice(int index, int quick, std::string* label);

    // --- saved games (message_state.cpp) ---------------------------------------------
    // The size of the block SaveState writes: 12 while the backlog view is
    // open or without page text, else 13 + the text's length.
    int StateSize() const;
    // -> 1 after writing the block; 0, writing nothing, when `size` is not
    // StateSize().
    int SaveState(void* buffer, int size);
    // -> 1 with the page record taken over; 0 for a damaged block (shorter
    // than 12 bytes, a negative length, a text without its NUL inside),
    // which leaves the record empty.
    int LoadState(const void* block, int size);

    // --- history and backlog view (backlog.cpp) ------------------------------------
    static constexpr int kBacklogEntries = 5;
    int HasHistory() const;  // non-zero with one entry or more
    // The page advance: the message and its voice join the history.
    void AddPageToHistory();
    int EnterBacklogView();  // -> 1, or 0 without the backlog panel
    void LeaveBacklogView();
    int BacklogOlderPage();  // -> 1, or 0 at the oldest page
    int BacklogNewerPage();  // -> 1, or 0 at the newest page
    void RenderBacklogPage(int page);
    void MoveBacklogThumb(int page);
    // `distance`: upward pixels from where the thumb drag began.
    void DragBacklogThumb(int distance);
    // -> 1 with the voice of entry 0..4 of the page, 0 when it has none.
    int GetBacklogEntryVoice(int entry, SsVoiceRecord* out) const;
    // The lines a text takes laid out whole as a backlog entry (every page
    // of it, at least 1), found without drawing and with the window's
    // message, layout and attributes left as they were.
    int CountEntryLines(const char* text);

    // --- face picture (face.cpp) -----------------------------------------------------
    // The named picture into surface slot 32 and onto the face layer; 0 (and
    // nothing changed) without a face layer or when it cannot be loaded.
    int SetFaceImage(const char* name);
    // The face layer draws slot 32 (an empty slot gets an uncached entry),
    // sized to its picture, at its first anchor point. -> 1
    int BindFaceLayer();

    // Members, in the window's order (tests read them).
    CGsGlyphFont mainFont;
    CGsGlyphFont rubyFont;
    int32_t glyphFontSize = 0;
    std::unique_ptr<CSsMessageHistory> history;
    std::unique_ptr<CSsMessageFlag> readFlags;  // read marks (read_flags.h)
    std::string messageText;
    std::string speakerName;
    SsVoiceRecord voice;
    int32_t backlogActive = 0;
    int32_t backlogPageCount = 0;  // page breaks of the history when the view opened
    int32_t backlogPage = 0;       // the page shown, 0 = newest
    int32_t backlogDragStart = 0;  // the page when the thumb drag began
    int32_t backlogGlyphBase = 0;  // glyph base index (0 for the page)
    SsBacklogEntry backlogEntries[kBacklogEntries];
    std::string backlogSavedText;  // the message and voice when the view opened
    SsVoiceRecord backlogSavedVoice;
    SsTextLayout backlogSavedLayout;  // the layout of a view opened over an empty page
    // The page record (what a save keeps of the page) when the view opened:
    // the view's glyphs clear it, its close puts it back.
    std::string backlogSavedPageText;
    int32_t backlogSavedPageTextFlag = 0;
    int32_t backlogSavedPageCount = 0;
    int32_t pageTextFlag = 0;
    int32_t pageCount = 0;
    std::string pageText;
    CGsSurface* frameImage = nullptr;
    CGsSurface* pageAtlas = nullptr;
    CGsSurface* choiceFrameImage = nullptr;
    CGsSurface* choiceText = nullptr;
    bool choiceTextDrawn = false;  // a choice's text was drawn on it since it was made or cleared
    CGsSurface* choiceHighlightImage = nullptr;
    CGsSurface* iconImage = nullptr;
    CGsSurface* backlogAtlas = nullptr;
    CSsBaseLayer* buttonStrip = nullptr;
    CSsBaseLayer* frame = nullptr;
    CSsBaseLayer* buttonLayers[kButtons] = {};
    CSsBaseLayer* hitLayers[kButtons] = {};
    CSsBaseLayer* waitIcons[kWaitIcons] = {};
    CSsBaseLayer* backlogPanel = nullptr;
    CSsBaseLayer* backlogTrack = nullptr;
    CSsBaseLayer* backlogTop = nullptr;
    CSsBaseLayer* backlogBottom = nullptr;
    CSsBaseLayer* faceLayer = nullptr;
    int32_t faceShown = 0;
    int32_t buttonStates[kButtons] = {};
    int32_t style = 0;
    int32_t useGlyphFonts = 0;
    SsGlyphSlot slots[kGlyphSlots];
    int32_t atlasNextX = 0, atlasRowTop = 0, atlasRowHeight = 0, atlasBaseRowHeight = 0;
    RECT lastCell{0, 0, 0, 0};  // the cell AllocateAtlasRect gave last (DrawGlyph takes it)
    uint32_t colour = 0, defaultColour = 0;
    int32_t colourFactor = 0;
    int32_t size = 0, defaultSize = 0;
    int32_t windowOpacity = 256;
    int32_t shadow = 0, outline = 0;
    int32_t waitIconCounter = 0, waitIconState = 0;
    SsTextLayout layout;
    bool measuring = false;  // the layout counts lines only: no glyph is drawn
    CSsSelectWindow* choices[kMaxChoices] = {};
    std::string choiceWords[kMaxChoices];  // each item's words and colour, for RedrawChoiceTexts
    uint32_t choiceColours[kMaxChoices] = {};
    int32_t choiceCount = 0;
    int32_t choiceHovered = -1;

    // The parent of every layer (the screen layer; tests may set another
    // before Init).
    CGsSprite* parent = nullptr;
    bool parentSet = false;

private:
    CSsBaseLayer* NewLayer(CGsSurface* surface, int priority);
    void FreeObjects();
    // Line break before the glyph: 1 when it goes on, 0 when the page is full.
    int BreakLine();
    bool SlotsFull(size_t start);
    int LayoutGlyph(const char* glyph, int width, size_t start);
    int LayoutIcon(size_t start);
    int LayoutRuby();
    int ByteAt(size_t at) const { return at < messageText.size() ? uint8_t(messageText[at]) : 0; }
    // Bytes of the text left after `at`, up to its end.
    size_t BytesLeft(size_t at) const { return at < messageText.size() ? messageText.size() - at : 0; }
    // The character at `at` (one or two bytes; "" at the end).
    std::string CharAt(size_t at) const;
};

// The looks of the window by style: 16 operations by 2 styles.
struct SsMessageStyleOps {
    void (*ResetTextAttributes)(CSsMessage*, int factor);
    int (*StartPage)(CSsMessage*, int factor);
    void (*ClearPageGlyphs)(CSsMessage*);
    void (*LayoutForStyle)(CSsMessage*);  // binds the frame and buttons to this style
    void (*ShowWindow)(CSsMessage*, int fade);
    void (*HideWindow)(CSsMessage*, int fade);
    void (*HomeCursor)(CSsMessage*);
    int (*Redraw)(CSsMessage*, int mark);
    int (*FitGlyph)(CSsMessage*, const char* glyph, int width);
    int (*Reserved9)(CSsMessage*);
    void (*Reserved10)(CSsMessage*);
    int (*Relayout)(CSsMessage*);
    void (*AppendPageText)(CSsMessage*, const char* text);
    void (*ShowButtons)(CSsMessage*, int fade);
    void (*HideButtons)(CSsMessage*, int fade);
    int (*HitTestButton)(CSsMessage*, int x, int y);
};
extern const SsMessageStyleOps SsMessageStyleTable[2];

// The cell of the current style.
inline const SsMessageStyleOps& SsStyleOf(const CSsMessage* m) { return SsMessageStyleTable[m->style ? 1 : 0]; }
