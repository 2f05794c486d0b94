// The message window: construction, Init with its layers and named system
// images, the styles and their table, the window's opacity, show and hide,
// and the reset when play starts over.
#include "message/message.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "window/app_frame.h"
#include "data/config_manager.h"
#include "data/resource_manager.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/screen_layer.h"
#include "message/font_list.h"
#include "message/history.h"
#include "message/message_buttons.h"
#include "message/read_flags.h"
#include "message/select_window.h"

namespace {

// Page-wait icons: sources in the frame image and screen positions.
const RECT kWaitIconSource[CSsMessage::kWaitIcons] = {{308, 470, 330, 495}, {331, 474, 350, 494}, {351, 476, 368, 494}};
// Paired by index with the sources above. The bottoms nearly line up: 656 + 25 = 681 for the first
// icon, 660 + 20 and 662 + 18 = 680 for the others.
const POINT kWaitIconAt[CSsMessage::kWaitIcons] = {{987, 656}, {1010, 660}, {1030, 662}};

SsSettings& Settings() { return CSsConfigManager::GetInstance()->m_settings; }

// A picture the window cannot do without did not load: say which, and why.
int Missing(const char* name) {
    std::fprintf(stderr, "ziza: the message window's picture %s %s\n", name,
                 CSsResourceManager::GetInstance()->WhyNotLoaded(name).c_str());
    // Init returns this value directly, so a missing picture ends it with 0. What was built by
    // then stays until FreeObjects runs.
    return 0;
}

// The layer's own rectangle starts at (0, 0) with the source's size, so the picture is not scaled:
// {308, 470, 330, 495} gives {0, 0, 22, 25}.
void Place(CSsBaseLayer* layer, const RECT& source, int x, int y) {
    layer->SetSourceRect(&source, 1);
    const RECT r{0, 0, source.right - source.left, source.bottom - source.top};
    layer->SetRect(&r);
    layer->SetPosition(x, y);
}

// The frame image's band for a style.
RECT FrameBand(int forStyle) { return forStyle ? RECT{0, 220, 1280, 440} : RECT{0, 0, 1280, 220}; }

}  // namespace

// --- the style table ---------------------------------------------------------------------

namespace {

// Wraps the member functions as plain static functions whose addresses fit the table. S is fixed
// at compile time and reaches the operations that differ by style; the other cells ignore it.
template <int S>
struct StyleCells {
    static void ResetText(CSsMessage* m, int f) { m->ResetTextAttributes(f); }
    static int Start(CSsMessage* m, int f) {
        // Without message text no page starts: attributes and pen stay as they were and the caller
        // gets 0.
        if (m->messageText.empty()) return 0;
        m->ResetTextAttributes(f);
        m->HomeCursor();
        return 1;
    }
    static void Clear(CSsMessage* m) { m->ClearGlyphs(); }
    static void Layout(CSsMessage* m) { m->LayoutForStyle(S); }
    static void Show(CSsMessage* m, int fade) { m->ShowWindowFor(S, fade); }
    static void Hide(CSsMessage* m, int fade) { m->HideWindowFor(S, fade); }
    static void Home(CSsMessage* m) { m->HomeCursor(); }
    static int Redraw(CSsMessage* m, int mark) { return m->RedrawFor(S, mark); }
    static int Fit(CSsMessage* m, const char* g, int w) { return m->FitGlyphFor(S, g, w); }
    // This and the next cell fill the two reserved columns, so no pointer in the table is null.
    static int Row9(CSsMessage*) { return 1; }
    static void Row10(CSsMessage*) {}
    static int Relayout(CSsMessage* m) { return m->Relayout(); }
    static void Append(CSsMessage* m, const char* t) { m->AppendPageText(t, S); }
    static void ShowButtons(CSsMessage* m, int fade) { SsShowWindowButtons(m, fade); }
    static void HideButtons(CSsMessage* m, int fade) { SsHideWindowButtons(m, fade); }
    static int Hit(CSsMessage* m, int x, int y) { return SsHitTestWindowButtons(m, x, y); }
};

template <int S>
constexpr SsMessageStyleOps Ops() {
    using C = StyleCells<S>;
    // Filled by position, so the order must match the members of SsMessageStyleOps. Swapping two
    // cells of the same signature, such as Show and Hide, would still compile.
    return {C::ResetText, C::Start, C::Clear, C::Layout,   C::Show,   C::Hide,        C::Home,        C::Redraw,
            C::Fit,       C::Row9,  C::Row10, C::Relayout, C::Append, C::ShowButtons, C::HideButtons, C::Hit};
}

}  // namespace

const SsMessageStyleOps SsMessageStyleTable[2] = {Ops<0>(), Ops<1>()};

// --- construction --------------------------------------------------------------------------

CSsMessage::CSsMessage() = default;

CSsMessage::~CSsMessage() { FreeObjects(); }

// Shared by Init and the destructor. Each raw pointer is nulled after its delete, so a second run
// does no harm. Layers go before the surfaces they draw from.
void CSsMessage::FreeObjects() {
    ClearChoices();
    for (SsGlyphSlot& s : slots) {
        delete s.layer;
        // Also drops the slot's borrowed atlas pointer, since the atlas itself is deleted further
        // down.
        s = SsGlyphSlot{};
    }
    for (CSsBaseLayer*& l : waitIcons) {
        delete l;
        l = nullptr;
    }
    for (int id = 0; id < kButtons; ++id) {
        delete buttonLayers[id];
        delete hitLayers[id];
        buttonLayers[id] = hitLayers[id] = nullptr;
    }
    for (CSsBaseLayer** l :
         {&buttonStrip, &frame, &backlogPanel, &backlogTrack, &backlogTop, &backlogBottom, &faceLayer}) {
        delete *l;
        *l = nullptr;
    }
    for (CGsSurface** s :
         {&frameImage, &pageAtlas, &choiceFrameImage, &choiceText, &choiceHighlightImage, &iconImage, &backlogAtlas}) {
        delete *s;
        *s = nullptr;
    }
    history.reset();
    readFlags.reset();  // writes "SysMsgFlag.dat"
}

// Returns a hidden layer under `parent`, which must be set by then. The caller stores it in a
// member that FreeObjects deletes. A null surface is allowed where the picture is bound later or a
// plain colour is drawn.
CSsBaseLayer* CSsMessage::NewLayer(CGsSurface* surface, int priority) {
    CSsBaseLayer* layer = new CSsBaseLayer(surface, parent);
    layer->SetDrawFlags(kSsDrawSourceAlpha);
    layer->SetBlitFlags(kSsDrawSourceAlpha);
    layer->SetPriority(priority);
    layer->SetVisible(0);
    layer->Invalidate(nullptr);
    return layer;
}

int CSsMessage::Init() {
    // Lets Init run again on a used window. After a return of 0 the partly built window is freed
    // by the next Init or by the destructor.
    FreeObjects();
    // With parentSet the parent chosen beforehand is kept.
    if (!parentSet) parent = CSsLayerManager::GetInstance()->GetScreenLayer();
    CSsResourceManager* resources = CSsResourceManager::GetInstance();
    SsSettings& settings = Settings();

    // 1-2. The frame image and the window's opacity.
    frameImage = new CGsSurface;
    if (!resources->LoadImage(frameImage, "SYSMSGWND", 0)) return Missing("SYSMSGWND");
    // Maps the setting's tenths to 0..256: 10 gives 256, 5 gives 128, 7 gives 179 (1792 / 10,
    // cut). The 64-bit product and the clamp keep an absurd setting from overflowing. Needed
    // before the frame and backlog panel take their opacity.
    windowOpacity = int(std::clamp<int64_t>(int64_t(settings.WindowOpacity) * 256 / 10, INT32_MIN, INT32_MAX));

    // 3. The frame layer (LayoutForStyle binds it).
    frame = NewLayer(nullptr, 2048);

    // 4. Page-wait icons.
    for (int i = 0; i < kWaitIcons; ++i) {
        waitIcons[i] = NewLayer(frameImage, 2020);
        Place(waitIcons[i], kWaitIconSource[i], kWaitIconAt[i].x, kWaitIconAt[i].y);
    }

    // 5. The button strip.
    buttonStrip = NewLayer(frameImage, 2040);
    // The strip's 30 rows land at 683..713, inside the frame's 500..720.
    Place(buttonStrip, RECT{0, 440, 1280, 470}, 0, 683);

    // 6. Buttons with a row in the table.
    for (int id = 0; id < 25; ++id) {
        // LayoutForStyle skips the same ids. The loop stops at 24, so id 25 gets no layers here.
        if (!SsButtonRow(id).created) continue;
        buttonLayers[id] = NewLayer(frameImage, 2016);
        hitLayers[id] = NewLayer(frameImage, 2016);
        SsApplyButtonLook(buttonLayers[id], id, 0, true);
        SsApplyButtonLook(hitLayers[id], id, 0, true);
    }

    // 7. The page atlas.
    pageAtlas = new CGsSurface;
    if (!pageAtlas->Create(kAtlasWidth, kAtlasHeight, 32)) return 0;
    pageAtlas->SetFontSize(kDefaultSize);
    colour = defaultColour = kDefaultColour;
    size = defaultSize = kDefaultSize;

    // 8. Glyph slots.
    for (SsGlyphSlot& s : slots) {
        s.layer = NewLayer(pageAtlas, 2020);
        s.atlas = pageAtlas;
        s.used = 0;
        s.x0 = s.y0 = s.x1 = s.y1 = 0;
    }

    // 9. The icon mask (missing: icons draw nothing).
    iconImage = new CGsSurface;
    if (!resources->LoadImage(iconImage, "SysMsgChar", 1)) {
        delete iconImage;
        // Null marks the mask as missing; unlike the window's own pictures, this one does not end
        // Init.
        iconImage = nullptr;
    }

    // 10. Backlog layers.
    backlogPanel = NewLayer(frameImage, 2045);
    Place(backlogPanel, RECT{0, 1035, 1136, 1679}, 72, 65);
    // Replaces the flags from NewLayer with those LayoutForStyle gives the frame; both layers
    // follow windowOpacity.
    backlogPanel->SetBlitFlags(0x120);
    SsSetOpacity(backlogPanel, windowOpacity);
    backlogTrack = NewLayer(frameImage, 2040);
    Place(backlogTrack, RECT{1136, 1035, 1181, 1755}, 1086, 0);
    backlogTop = NewLayer(frameImage, 2050);
    Place(backlogTop, RECT{0, 530, 1280, 775}, 0, 0);
    backlogBottom = NewLayer(frameImage, 2050);
    // The piece is 260 rows high, so 460 + 260 = 720 puts its lower edge at the bottom of the
    // screen. The top piece ends at 245, which leaves 245..460 uncovered by the two.
    Place(backlogBottom, RECT{0, 775, 1280, 1035}, 0, 460);

    // 11. Backlog entry highlights: colour rectangles.
    for (int id = 15; id < 20; ++id) {
        // The assignment frees nothing, so the entry must still be empty: ids 15 to 24 must not be
        // marked created in the button table, or their layers from step 6 would lose their owner.
        buttonLayers[id] = NewLayer(nullptr, 2001);
        // Read, changed and written back whole, so the other blit parameters keep their values.
        GsBlitParam p = buttonLayers[id]->GetBlitParam();
        p.colour = 0x80FF4B8F;
        buttonLayers[id]->SetBlitParam(&p, 1);
        buttonLayers[id]->SetBlitFlags(0xC1);
    }

    // 12. Backlog entry voice buttons.
    for (int id = 20; id < 25; ++id) {
        buttonLayers[id] = NewLayer(frameImage, 2001);
        SsApplyButtonLook(buttonLayers[id], id, 0, true);
    }

    // 13. The backlog atlas.
    backlogAtlas = new CGsSurface;
    if (!backlogAtlas->Create(kAtlasWidth, kAtlasHeight, 32)) return 0;
    backlogAtlas->SetFontSize(kDefaultSize);

    // 14. Choice images and the choice text surface (one row per choice).
    choiceFrameImage = new CGsSurface;
    choiceHighlightImage = new CGsSurface;
    if (!resources->LoadImage(choiceFrameImage, "SYSSELWND1", 0)) return Missing("SYSSELWND1");
    if (!resources->LoadImage(choiceHighlightImage, "SYSSELWND2", 0)) return Missing("SYSSELWND2");
    choiceText = new CGsSurface;
    // Must follow the loads above, because the size comes from the frame picture: one 50 pixels
    // high would give a surface of 10 * 50 = 500 rows.
    if (!choiceText->Create(choiceFrameImage->GetWidth(), choiceFrameImage->GetHeight() * kMaxChoices, 32)) return 0;
    choiceTextDrawn = false;  // made clear

    // 15. The text face of the settings (one not installed is cleared).
    useGlyphFonts = 1;
    if (SsNameBlock* names = CSsConfigManager::GetInstance()->GetNameBlock()) {
        // Forces an end into the field, so the string reads below cannot run past it.
        names->fontFace[SsNameBlock::kFieldSize - 1] = 0;
        if (names->fontFace[0] && !CSsEnumFont::GetInstance()->HasFace(names->fontFace))
            std::memset(names->fontFace, 0, sizeof names->fontFace);
        // Must come after the atlases and choiceText are created, since SetFontFace sets the face
        // only on surfaces that exist. It also turns useGlyphFonts back to 0.
        if (names->fontFace[0]) SetFontFace(names->fontFace);
    }

    // 16. Shadow and outline.
    shadow = settings.TextShadow != 0;
    outline = settings.TextOutline != 0;

    // 17. The history, and the read marks from "SysMsgFlag.dat".
    history = std::make_unique<CSsMessageHistory>();
    // Capturing `this` is sound because the window owns the history and cannot be copied or moved,
    // so the callback does not outlive it.
    history->countLines = [this](const char* text) { return CountEntryLines(text); };
    readFlags = std::make_unique<CSsMessageFlag>();
    // On a repeated Init, FreeObjects has already written the old marks to the file, so they are
    // read back here. Loading before that would lose the newest ones.
    readFlags->Load();

    // 18. Style 0, the pen home.
    LayoutForStyle(0);
    SsStyleOf(this).HomeCursor(this);

    // 19. Glyph fonts (a failed load draws nothing).
    const std::string folder = GsProgramFolder();
    mainFont.LoadOrReport((folder + "\\ZIZA1.dat").c_str());
    rubyFont.LoadOrReport((folder + "\\ZIZA2.dat").c_str());

    // 20. The face layer.
    faceLayer = NewLayer(nullptr, 2021);
    // The layer draws from a numbered slot, not a surface of the window's; SetFaceImage later
    // loads the picture into the same slot.
    faceLayer->SetSurfaceSlot(32);
    faceLayer->SetPosition(0, 0);
    return 1;
}

// --- styles --------------------------------------------------------------------------------

void CSsMessage::LayoutForStyle(int forStyle) {
    // Sets flags, opacity and priority again as well as the source, so the frame ends in a known
    // state whatever was changed on it before.
    if (frame) {
        frame->SetDrawFlags(kSsDrawSourceAlpha);
        frame->SetSurface(frameImage, nullptr);
        frame->SetBlitFlags(0x120);
        SsSetOpacity(frame, windowOpacity);
        frame->SetPriority(2048);
        // Style 0 shows rows 0..220 of the image and style 1 rows 220..440; both land at 500..720
        // on the screen.
        Place(frame, FrameBand(forStyle), 0, 500);
        // Binding a style leaves the frame and the table's buttons hidden, so the window has to be
        // shown again afterwards.
        frame->SetVisible(0);
    }
    for (int id = 0; id < 25; ++id) {
        if (!SsButtonRow(id).created) continue;
        if (buttonLayers[id]) {
            buttonLayers[id]->SetVisible(0);
            // Only the layer's look goes back to 0. buttonStates keeps its values, which is how
            // SetStyle can restore the "on" look afterwards.
            SsApplyButtonLook(buttonLayers[id], id, 0, true);
        }
        if (hitLayers[id]) {
            hitLayers[id]->SetVisible(0);
            SsApplyButtonLook(hitLayers[id], id, 0, true);
        }
    }
}

int CSsMessage::SetStyle(int newStyle) {
    // Out-of-range styles are clamped: -3 becomes 0 and 7 becomes 1.
    newStyle = newStyle < 0 ? 0 : newStyle > 1 ? 1 : newStyle;
    // Asking for the current style touches no layer, so a window on screen stays there.
    if (newStyle == style) return style;
    // Indexed with newStyle, because SsStyleOf would still pick the old style's cell until the
    // member changes below.
    SsMessageStyleTable[newStyle].LayoutForStyle(this);
    style = newStyle;
    // Skip and auto keep their "on" look in the new style.
    for (int id : {0, 1})
        if (buttonStates[id] == 2 && buttonLayers[id]) SsApplyButtonLook(buttonLayers[id], id, 2, true);
    return style;
}

// Null or "" switches to the built-in glyph fonts and leaves the surfaces' faces alone. A name is
// not checked here; Init tests with HasFace before it calls.
int CSsMessage::SetFontFace(const char* face) {
    if (!face || !*face) {
        useGlyphFonts = 1;
    } else {
        useGlyphFonts = 0;
        for (CGsSurface* s : {pageAtlas, choiceText, backlogAtlas})
            if (s) s->SetFontFace(face);
    }
    // The choices that show take the face at once, as a page drawn from now
    // on does (else only a load that shows them again would).
    RedrawChoiceTexts();
    return 1;
}

int CSsMessage::SetWindowAlpha(int alpha, int mark) {
    // -1 means nothing was changed, either for want of a frame or because the opacity is already
    // in force. Otherwise the new value is returned, without clamping.
    if (!frame || alpha == windowOpacity) return -1;
    SsSetOpacity(frame, alpha);
    windowOpacity = alpha;
    const RECT band = FrameBand(style);
    frame->SetSourceRect(&band, 1);
    if (backlogPanel) {
        SsSetOpacity(backlogPanel, alpha);
    }
    // The choice items follow the window's opacity too.
    SsSetChoiceAlpha(this, alpha);
    // With mark 0 the new values are set but this function invalidates nothing. The backlog panel
    // is marked only while its view is open.
    if (mark) {
        frame->Invalidate(nullptr);
        if (backlogActive && backlogPanel) backlogPanel->Invalidate(nullptr);
    }
    return alpha;
}

// Gives 0 before Init, when there is no frame yet.
int CSsMessage::IsVisible() const { return frame ? frame->IsVisible() : 0; }

// Counts only visible button layers and the frame. Hit layers are left out, and choices have their
// own ChoicesAnimating.
int CSsMessage::IsAnimating() const {
    for (CSsBaseLayer* l : buttonLayers)
        if (l && l->IsVisible() && l->IsAnyTrackActive()) return 1;
    return frame && frame->IsVisible() && frame->IsAnyTrackActive() ? 1 : 0;
}

// This and the wrappers below look the cell up at each call, so a SetStyle takes effect at once.
// Cells must call the ...For forms or free functions; a cell calling its own wrapper would recurse
// without end.
void CSsMessage::Show(int fade) { SsStyleOf(this).ShowWindow(this, fade); }

void CSsMessage::Hide(int fade) { SsStyleOf(this).HideWindow(this, fade); }

void CSsMessage::ShowWindow(int fade) { SsStyleOf(this).ShowWindow(this, fade); }

void CSsMessage::HideWindow(int fade) { SsStyleOf(this).HideWindow(this, fade); }

void CSsMessage::ShowButtons(int fade) { SsStyleOf(this).ShowButtons(this, fade); }

void CSsMessage::HideButtons(int fade) { SsStyleOf(this).HideButtons(this, fade); }

int CSsMessage::HitTestButton(int x, int y) { return SsStyleOf(this).HitTestButton(this, x, y); }

// A StartPage with the fixed factor 256; gives 0 when there is no message text, else 1.
int CSsMessage::BeginPage() { return SsStyleOf(this).StartPage(this, 256); }

int CSsMessage::StartPage(int factor) { return SsStyleOf(this).StartPage(this, factor); }

void CSsMessage::ClearPage() { SsStyleOf(this).ClearPageGlyphs(this); }

void CSsMessage::ClearPageGlyphs() { SsStyleOf(this).ClearPageGlyphs(this); }

int CSsMessage::Redraw(int mark) { return SsStyleOf(this).Redraw(this, mark); }

int CSsMessage::FitGlyph(const char* glyph, int width) { return SsStyleOf(this).FitGlyph(this, glyph, width); }

void CSsMessage::Reset() {
    faceShown = 0;
    // Returns at once when style 0 is already in force, so this call hides the frame and buttons
    // only on a change from style 1.
    SetStyle(0);
    backlogActive = 0;
    // Slot numbering starts at the page's base again, no longer at one left by the backlog view.
    backlogGlyphBase = 0;
    if (frame) frame->SetPriority(2048);
    ClearGlyphs();
    SsStyleOf(this).HomeCursor(this);
    // Glyph slots may still point at the backlog atlas; this hands them back to the page.
    RebindGlyphSlots();
    pageTextFlag = 0;
    pageCount = 0;
    // With the page record empty, StateSize falls back to the bare 12-byte header.
    pageText.clear();
}

// Restores parent, priority and atlas only; visibility, the used mark and the cell rectangle stay
// as they are.
void CSsMessage::RebindGlyphSlots() {
    for (SsGlyphSlot& s : slots) {
        // Slots have no layer before Init reaches step 8, so an early call passes over them.
        if (!s.layer) continue;
        s.layer->SetParent(parent);
        s.layer->SetPriority(2020);
        s.layer->SetSurface(pageAtlas, nullptr);
        s.atlas = pageAtlas;
    }
}
