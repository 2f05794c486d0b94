// The layer manager itself: the screen layer, the surface slots, the layer
// table with its three lists, the frame, the captures, the freeze and the
// bank hides.
#include "layers/layer_manager.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "window/app_frame.h"
#include "window/game_window.h"
#include "graphics/d3d9_device.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/screen_layer.h"
#include "layers/struct_layer.h"
#include "sound/sound.h"

namespace {

CSsLayerManager* g_instance = nullptr;

constexpr int kFrameRate = 60;

CGsFrameTimer* FrameTimer() {
    CGsGameWindow* window = GsMainWindow();
    return window ? &window->GetFrameTimer() : nullptr;
}

void DropReference(CSsSurfaceData* entry) {
    if (entry && entry->references > 0) --entry->references;
}

// A new layer without surface under the parent, appended to the list.
CSsBaseLayer* Append(std::vector<CSsBaseLayer*>& list, CGsSprite* parent) {
    list.push_back(new CSsBaseLayer(nullptr, parent));
    return list.back();
}

// The surface's pages taken now, so that the frame that first draws into it
// does not pay for their first touch.
void TakePages(CGsSurface& surface) { surface.Buffer()->TakePages(); }

// The layer taken out of the list and deleted.
void Destroy(std::vector<CSsBaseLayer*>& list, CSsBaseLayer* layer) {
    list.erase(std::remove(list.begin(), list.end(), layer), list.end());
    delete layer;
}

}  // namespace

CSsLayerManager* CSsLayerManager::GetInstance() {
    if (!g_instance) g_instance = new CSsLayerManager();
    return g_instance;
}

void CSsLayerManager::DeleteInstance() {
    CSsLayerManager* instance = g_instance;
    g_instance = nullptr;
    delete instance;
}

CSsLayerManager::CSsLayerManager() = default;

CSsLayerManager::~CSsLayerManager() {
    ReleaseAll();
    if (g_instance == this) g_instance = nullptr;
}

// --- the screen ----------------------------------------------------------------------

void CSsLayerManager::MakeSystemLayer(int i, int slot, int priority, uint32_t bankFlag, int structLayer) {
    CGsSurface* surface = GetSlotSurface(slot);
    CSsBaseLayer* layer;
    if (structLayer) {
        layer = new CSsStructLayer(surface, m_screen, bankFlag);
        m_system.push_back(layer);
    } else {
        layer = CreateSystemLayer();
        layer->SetSurface(surface, nullptr);
    }
    const RECT whole{0, 0, kScreenWidth, kScreenHeight};
    layer->SetSourceRect(&whole, 1);
    layer->SetRect(&whole);
    layer->SetSurfaceSlot(slot);
    layer->SetPriority(priority);
    Entry(i) = layer;
}

int CSsLayerManager::InitScreen(HWND window, int pagesLater) {
    ReleaseAll();
    CSsSurfaceManager* surfaces = CSsSurfaceManager::GetInstance();
    surfaces->Init();

    m_screen = new CSsScreenLayer();
    if (!m_screen->AttachWindow(window)) {
        delete m_screen;
        m_screen = nullptr;
        return 0;
    }
    m_screen->SetPriority(0x10000);
    m_screen->SetVisible(1);
    // The screen's buffer is first drawn into when the opening movie ends.
    // With the pages left for later it is taken first.
    if (pagesLater)
        m_laterPages.push_back(-1);
    else if (CGsSurface* buffer = m_screen->GetBufferSurface())
        TakePages(*buffer);

    for (int slot = kSlotOldScene0; slot < kSlots; ++slot) Slot(slot) = surfaces->CreateUncached();
    for (int i = 0; i < 16; ++i) BindLayerSurface(kBank1First + i, kSlotFirstWork + 2 * i, 0);

    Slot(kSlotOldScene0)->surface.Create(kScreenWidth, kScreenHeight, 32);
    Slot(kSlotNewScene0)->surface.Create(kScreenWidth, kScreenHeight, 32);
    // Every scene start captures into these two: their pages are taken now,
    // so that the first scene of the story does not pay for them on top of
    // loading its pictures.
    for (int slot : {kSlotOldScene0, kSlotNewScene0}) {
        if (pagesLater)
            m_laterPages.push_back(slot);
        else
            TakePages(Slot(slot)->surface);
    }
    MakeSystemLayer(kLayerOldScene0, kSlotOldScene0, 0xFFFE, 0, 0);
    MakeSystemLayer(kLayerNewScene0, kSlotNewScene0, 0xFFFD, 0, 1);
    Slot(kSlotOldScene1)->surface.Create(kScreenWidth, kScreenHeight, 32);
    Slot(kSlotNewScene1)->surface.Create(kScreenWidth, kScreenHeight, 32);
    MakeSystemLayer(kLayerOldScene1, kSlotOldScene1, 256, kSsBank1Flag, 0);
    MakeSystemLayer(kLayerNewScene1, kSlotNewScene1, 255, kSsBank1Flag, 1);

    for (int i : {1020, 1021, 1452, 1453}) {
        CSsBaseLayer* layer = GetLayer(i);
        layer->SetPriority(16);
        layer->SetSize(kScreenWidth, kScreenHeight);
    }
    // The same for the save thumbnail's capture (the first lock of the
    // story takes it in the middle of play).
    CGsSurface& frozen = Slot(kSlotFrozen)->surface;
    frozen.Create(kScreenWidth, kScreenHeight, 32);
    if (pagesLater)
        m_laterPages.push_back(kSlotFrozen);
    else
        TakePages(frozen);
    return 1;
}

int CSsLayerManager::TakeLaterPages() {
    if (m_laterPages.empty()) return 0;
    const int slot = m_laterPages.front();
    m_laterPages.erase(m_laterPages.begin());
    // Whatever surface is there now: one drawn into before has its pages
    // already, and taking them again costs little.
    if (slot < 0) {
        if (CGsSurface* buffer = m_screen ? m_screen->GetBufferSurface() : nullptr) TakePages(*buffer);
    } else if (Slot(slot)) {
        TakePages(Slot(slot)->surface);
    }
    return m_laterPages.empty() ? 0 : 1;
}

void CSsLayerManager::ReleaseAll() {
    m_laterPages.clear();
    m_weather.Type() = 0;
    DeleteAllLayers();
    delete m_screen;
    m_screen = nullptr;
    for (CSsSurfaceData*& entry : m_slotEntries) {
        DropReference(entry);
        entry = nullptr;
    }
    CSsSurfaceManager::DeleteInstance();
}

// The screen layer as a new story starts: not suspended, clearing its
// background, at the origin, with no fade or quake.
void CSsLayerManager::ResetScreenLayer() {
    if (m_screen) {
        m_screen->SuspendCount() = 0;
        m_screen->SetClearBackground(1);
        m_screen->SetPositionEx(0, 0, 1);
        m_screen->FadeTrack().Clear();
        m_screen->QuakeTrack().Clear();
    }
}

void CSsLayerManager::ResetAll() {
    m_frozen = 0;
    m_savedFrameRate = kFrameRate;
    ResetScreenLayer();
    HideAllLayers(1);
}

int CSsLayerManager::RenderFrame(int full) {
    if (!m_screen || CSsSound::GetInstance()->IsMoviePlaying()) return 0;
    CGsD3D9Device* device = CGsD3D9Device::GetInstance();
    device->Clear();
    // In a late frame the marked cells alone would show the layers that its
    // tracks moved half moved (a board's words cut where a cell ends, for as
    // long as the late frames last): the tree starts its changes over, so
    // that every layer is drawn whole where it now is and remembered there.
    // Not while the fill is off: there a redraw of everything would draw
    // the layers again over what the buffer keeps.
    if (m_screen->GetClearBackground() && m_screen->TakeLateFrame()) m_screen->ResetChanges();
    m_screen->PresentFrame(full);
    device->Present();
    return 0;
}

int CSsLayerManager::RepaintLastFrame() {
    if (!m_screen || CSsSound::GetInstance()->IsMoviePlaying()) return 0;
    CGsD3D9Device* device = CGsD3D9Device::GetInstance();
    device->Clear();
    m_screen->PresentKeptFrame();
    device->Present();
    return 0;
}

int CSsLayerManager::CaptureScreen(CGsSurface* target) {
    if (!m_screen) return 0;
    if (!target) target = GetSlotSurface(kSlotOldScene0);
    GsRedrawTarget record;
    record.target = target;
    record.param = &m_screen->GetRedrawParam();
    m_screen->Redraw(kScreenWidth, kScreenHeight, record, 1);
    return 1;
}

void CSsLayerManager::SuspendBackgroundClear(int resume) {
    if (!m_screen) return;
    int32_t& count = m_screen->SuspendCount();
    if (!resume) {
        if (count == 0) m_screen->SetClearBackground(0);
        ++count;
    } else {
        if (count > 0) --count;
        if (count == 0) m_screen->SetClearBackground(1);
    }
}

int CSsLayerManager::CaptureScreenChanges(CGsSurface* target) {
    if (!m_screen) return 0;
    if (!target) target = GetSlotSurface(kSlotOldScene0);
    CGsSurface* buffer = m_screen->GetBufferSurface();
    // Without the background fill a redraw draws over what the buffer held,
    // so only a whole redraw gives what a capture always gave.
    if (!target || !buffer || !m_screen->GetClearBackground()) return CaptureScreen(target);
    // After a late frame, or with the fill off and on again since the last
    // whole redraw, the changes alone would keep what the buffer missed.
    const GsRedrawTarget bufferOnly;
    m_screen->Redraw(kScreenWidth, kScreenHeight, bufferOnly, m_screen->HasUnmarkedChanges() ? 1 : 0);
    const RECT whole{0, 0, kScreenWidth, kScreenHeight};
    target->Blt(&whole, buffer, &whole, &m_screen->GetRedrawParam());
    return 1;
}

int CSsLayerManager::IsLoadFadeShown() const {
    const CSsBaseLayer* old = FindLayer(kLayerOldScene0);
    return m_loadFadeShown && old && old->IsVisible();
}

namespace {

CSsLayerManager::MenuBarHider g_menuBarHider = nullptr;

// The menu bar hidden for as long as it lives.
struct MenuBarHidden {
    MenuBarHidden() {
        if (g_menuBarHider) g_menuBarHider(1);
    }
    ~MenuBarHidden() {
        if (g_menuBarHider) g_menuBarHider(0);
    }
};

}  // namespace

void CSsLayerManager::SetMenuBarHider(MenuBarHider hider) { g_menuBarHider = hider; }

int CSsLayerManager::CaptureScreenWithoutMenuBar() {
    MenuBarHidden hidden;
    if (!IsLoadFadeShown()) {
        CaptureScreenChanges(GetSlotSurface(kSlotFrozen));
        return 1;
    }
    // The screen closed by the load is no scene of the story: the capture
    // (the save's thumbnail) shows the restored scene as the end of the
    // fade shows it. Only the capture sees it; every layer is as it was
    // after.
    std::vector<std::pair<CSsBaseLayer*, int>> kept;
    auto show = [&kept](CSsBaseLayer* layer, int visible) {
        if (!layer || (layer->IsVisible() != 0) == (visible != 0)) return;
        kept.push_back({layer, layer->IsVisible()});
        layer->SetVisible(visible);
    };
    show(FindLayer(kLayerOldScene0), 0);
    show(FindLayer(kLayerNewScene0), 0);
    // In the order the end of the scene change applies them.
    for (CSsBaseLayer* layer : m_bank0) {
        const uint32_t state = layer->GetStateFlags();
        int visible = layer->IsVisible();
        if (state & (kSsLayerPendingShow | kSsLayerScriptPendingShow)) visible = 1;
        if (state & kSsLayerPendingHide) visible = 0;
        if (state & kSsLayerShownAtEveryEnd) visible = 1;
        show(layer, visible);
    }
    CaptureScreen(GetSlotSurface(kSlotFrozen));
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) it->first->SetVisible(it->second);
    return 1;
}

int CSsLayerManager::CopyCapture(CGsSurface* target) {
    CGsSurface* capture = GetSlotSurface(kSlotFrozen);
    if (!target || !capture) return 1;
    const RECT r{0, 0, kScreenWidth, kScreenHeight};
    const GsBlitParam plain{};
    target->Blt(&r, capture, &r, &plain);
    return 1;
}

void CSsLayerManager::FreezeScene() {
    if (m_frozen) return;
    CaptureScreenWithoutMenuBar();
    if (CGsFrameTimer* timer = FrameTimer()) {
        m_savedFrameRate = timer->GetFrameRate();
        if (m_savedFrameRate != kFrameRate) timer->SetFrameRate(kFrameRate);
    }
    for (CSsBaseLayer* layer : m_bank0) layer->SetFrozen(1);
    m_frozen = 1;
}

int CSsLayerManager::ThawScene() {
    if (!m_frozen) return 1;
    m_frozen = 0;
    if (CGsFrameTimer* timer = FrameTimer()) timer->SetFrameRate(m_savedFrameRate);
    for (CSsBaseLayer* layer : m_bank0) layer->SetFrozen(0);
    return 1;
}

// --- layers --------------------------------------------------------------------------

CSsBaseLayer* CSsLayerManager::GetLayer(int i) {
    if (!LayerInRange(i)) return nullptr;
    CSsBaseLayer*& entry = Entry(i);
    if (!entry) entry = i < kBank1First ? CreateBank0Layer() : CreateBank1Layer();
    return entry;
}

CSsBaseLayer* CSsLayerManager::FindLayer(int i) const { return LayerInRange(i) ? m_layers[i] : nullptr; }

void CSsLayerManager::DeleteLayer(int i) {
    if (!LayerInRange(i)) return;
    if (i == kLayerOldScene0 || i == kLayerNewScene0 || i == kLayerOldScene1 || i == kLayerNewScene1) return;
    CSsBaseLayer* layer = Entry(i);
    if (!layer) return;
    for (CSsBaseLayer* other : m_layers)
        if (other && other->GetLinkLayer() == layer) other->SetLinkLayer(nullptr);
    Entry(i) = nullptr;
    if (i < kBank1First)
        DestroyBank0Layer(layer);
    else
        DestroyBank1Layer(layer);
}

CSsBaseLayer* CSsLayerManager::CreateBank0Layer() { return Append(m_bank0, m_screen); }
CSsBaseLayer* CSsLayerManager::CreateBank1Layer() { return Append(m_bank1, m_screen); }
CSsBaseLayer* CSsLayerManager::CreateSystemLayer() { return Append(m_system, m_screen); }
void CSsLayerManager::DestroyBank0Layer(CSsBaseLayer* layer) { Destroy(m_bank0, layer); }
void CSsLayerManager::DestroyBank1Layer(CSsBaseLayer* layer) { Destroy(m_bank1, layer); }

void CSsLayerManager::DeleteAllLayers() {
    for (auto* list : {&m_bank0, &m_bank1, &m_system}) {
        for (CSsBaseLayer* layer : *list) delete layer;
        list->clear();
    }
    std::fill(std::begin(m_layers), std::end(m_layers), nullptr);
}

int CSsLayerManager::IsTrackActive(int track, int layer) {
    auto active = [track](const CSsBaseLayer* l) {
        return track == -1 ? l->IsAnyTrackActive() : l->IsTrackActive(track);
    };
    if (layer != -1) {
        const CSsBaseLayer* l = FindLayer(layer);
        return l ? active(l) : 0;
    }
    int any = 0;
    for (const CSsBaseLayer* l : m_layers)
        if (l) any |= active(l);
    return any;
}

int CSsLayerManager::FinishAllEffects() {
    for (CSsBaseLayer* layer : m_layers)
        if (layer && !(layer->GetStateFlags() & kSsLayerPendingShow)) layer->FinishAllTracks();
    return 1;
}

int CSsLayerManager::IsLayerVisible(int layer) const {
    const CSsBaseLayer* l = FindLayer(layer);
    return l ? l->IsVisible() : 0;
}

int CSsLayerManager::IsFadeActive() const { return m_screen ? m_screen->FadeTrack().Active() : 0; }

int CSsLayerManager::IsQuakeActive() const { return m_screen ? m_screen->QuakeTrack().Active() : 0; }

const std::vector<CSsBaseLayer*>& CSsLayerManager::BankLayers(uint32_t bankFlags) const {
    return (bankFlags & kSsBank1Flag) ? m_bank1 : m_bank0;
}

int CSsLayerManager::CopyLayer(int source, int destination) {
    CSsBaseLayer* from = GetLayer(source);
    CSsBaseLayer* to = GetLayer(destination);
    if (!from || !to) return 0;
    const int slot = from->GetSurfaceSlot();
    to->SetSurfaceSlot(slot);
    to->SetSurface(GetSlotSurface(slot), nullptr);
    RECT r;
    from->GetSourceRect(&r);
    to->SetSourceRect(&r, 1);
    to->SetRect(&from->GetRect());
    to->SetPosition(from->GetX(), from->GetY());
    to->SetSize(int(int64_t(r.right) - r.left), int(int64_t(r.bottom) - r.top));
    to->StoreDrawFlags(from->GetDrawFlags());
    to->SetRuleSlot(from->GetRuleSlot());
    to->SetRuleVague(from->GetRuleVague());
    to->SetFillColour(from->GetFillColour());
    return 1;
}

// --- surface slots -------------------------------------------------------------------

CGsSurface* CSsLayerManager::GetSlotSurface(int slot) {
    if (!SlotInRange(slot)) return nullptr;
    CSsSurfaceData*& entry = Slot(slot);
    if (!entry) {
        entry = CSsSurfaceManager::GetInstance()->TakeFreeEntry();
        if (!entry) return nullptr;
        ++entry->references;
    }
    return &entry->surface;
}

CSsSurfaceData* CSsLayerManager::GetSlotEntry(int slot) const {
    return SlotInRange(slot) ? m_slotEntries[slot] : nullptr;
}

CGsSurface* CSsLayerManager::RenewSlotSurface(int slot) {
    if (!SlotInRange(slot)) return nullptr;
    ReleaseSlot(slot);
    return GetSlotSurface(slot);
}

int CSsLayerManager::LoadSlotSurface(const char* name, int slot, uint32_t loadFlags) {
    if (!SlotInRange(slot)) return 0;
    ReleaseSlot(slot);
    Slot(slot) = CSsSurfaceManager::GetInstance()->Acquire(name, loadFlags);
    return Slot(slot) ? 1 : 0;
}

void CSsLayerManager::ReleaseSlot(int slot) {
    if (!SlotInRange(slot)) return;
    DropReference(Slot(slot));
    Slot(slot) = nullptr;
}

void CSsLayerManager::SetSlotEntry(int slot, CSsSurfaceData* entry) {
    if (!SlotInRange(slot)) return;
    DropReference(Slot(slot));
    Slot(slot) = entry;
}

// --- bank hides ----------------------------------------------------------------------

void CSsLayerManager::HideList(const std::vector<CSsBaseLayer*>& list, int reset) {
    for (CSsBaseLayer* layer : list) {
        layer->SetVisible(0);
        if (reset) {
            layer->SetParent(m_screen);
            layer->ResetEffects();
        }
    }
}

void CSsLayerManager::HideAllLayers(int reset) {
    HideBank0Layers(reset);
    HideBank1Layers(reset);
    HideSystemLayers(reset);
}

void CSsLayerManager::HideBank0Layers(int reset) { HideList(m_bank0, reset); }
void CSsLayerManager::HideBank1Layers(int reset) { HideList(m_bank1, reset); }
void CSsLayerManager::HideSystemLayers(int reset) { HideList(m_system, reset); }
