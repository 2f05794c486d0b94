// The scene-change operations of the layer manager: the marking and
// pending-visibility bits, the captures of a bank's marked layers and of the
// overlays, the end of a scene change, and the layer state saved with a game.
//
// A scene change: the script marks the new scene's layers (state bit 0x1);
// the old screen is captured into the bank's old-scene slot; every layer is
// hidden; the marked layers alone are composed into the new-scene slot and
// left pending show (0x2); the two capture layers cover the screen and the
// front one runs the transition; its end hides both and shows the pending
// layers, so the next frame shows the real layers where the capture was.
// The captures of the screen as it stands and of the marked layers start
// from the frame composed last and draw again only what changed since.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/byte_order.h"
#include "base/lead_byte.h"
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "layers/layer_state.h"
#include "layers/screen_layer.h"

namespace {

// Layout of the saved state block.
constexpr int kSlotRecordBytes = 40;
constexpr int kSlotNameBytes = 32;
constexpr int kLayerRecordsAt = CSsLayerManager::kSlotsSaved * kSlotRecordBytes;  // 1,920
constexpr int kSavedLayers = 1024;
constexpr int kReservedAt = kLayerRecordsAt + kSavedLayers * SsLayerState::kBytes;  // 2,033,536
constexpr int kWeatherAt = kReservedAt + 12;                                        // 2,033,548
static_assert(kWeatherAt + int(sizeof(SsWeatherBlock)) + 1024 == CSsLayerManager::kStateBlockSize);

// The story layers that the state keeps (1022 and 1023 never).
constexpr int kLastSavedLayer = 1021;
// The overlay layers whose pictures the overlay captures keep.
constexpr int kFirstOverlay = 1056;
constexpr int kLastOverlay = 1453;
// Blit-flag bits an overlay is captured with: composited with its alpha.
constexpr int32_t kOverlayCaptureFlags = 0x30;

using ssbytes::Get32;
using ssbytes::Put32;

// A marked layer becomes pending show.
void MarkedToPending(CSsBaseLayer* layer) {
    const uint32_t state = layer->GetStateFlags();
    if (state & kSsLayerMarked) layer->SetStateFlags((state & ~kSsLayerMarked) | kSsLayerPendingShow);
}

// The blit flags of a layer, changed for a capture and put back after it.
void SetBlitWord(CSsBaseLayer* layer, int32_t flags) {
    GsBlitParam p = layer->GetBlitParam();
    p.flags = flags;
    layer->SetBlitParam(&p, 1);
}

// The first 31 bytes of a name at most, not ending inside a double-byte
// character, so that the record keeps its terminator.
size_t StoredNameLength(const std::string& name) {
    size_t n = 0;
    while (n < name.size()) {
        const size_t len = GsIsLeadByte(static_cast<unsigned char>(name[n])) ? 2 : 1;
        if (n + len > size_t(kSlotNameBytes - 1)) break;
        n += len;
    }
    return std::min(n, name.size());
}

}  // namespace

int CSsLayerManager::PrepareTransition() {
    m_loadFadeShown = 0;
    int any = 0;
    for (CSsBaseLayer* layer : m_bank0) {
        if (!layer->IsVisible()) continue;
        layer->SetStateFlags(layer->GetStateFlags() | kSsLayerMarked);
        any = 1;
    }
    CaptureScreenChanges(GetSlotSurface(kSlotNewScene0));
    for (CSsBaseLayer* layer : m_bank0) {
        MarkedToPending(layer);
        layer->SetVisible(0);
        if (layer->GetStateFlags() & kSsLayerStaysShown) layer->SetVisible(1);
    }
    return any;
}

int CSsLayerManager::CaptureMarkedLayers(uint32_t bankFlags) {
    const bool bank1 = (bankFlags & kSsBank1Flag) != 0;
    const std::vector<CSsBaseLayer*>& list = BankLayers(bankFlags);
    int any = 0;
    for (CSsBaseLayer* layer : list) {
        const bool marked = (layer->GetStateFlags() & kSsLayerMarked) != 0;
        layer->SetVisible(marked ? 1 : 0);
        any |= marked ? 1 : 0;
    }
    CaptureScreenChanges(GetSlotSurface(bank1 ? kSlotNewScene1 : kSlotNewScene0));
    for (CSsBaseLayer* layer : list) {
        MarkedToPending(layer);
        layer->SetVisible(0);
        const uint32_t state = layer->GetStateFlags();
        if (state & kSsLayerKeptOut) layer->SetVisible(1);
        if (state & kSsLayerStaysShown) layer->SetVisible(1);
        if (state & kSsLayerHiddenAfterCapture) layer->SetVisible(0);
    }
    return any;
}

namespace {

// The story layers 0-1021 hidden for an overlay capture, and shown again.
class StoryHidden {
public:
    explicit StoryHidden(CSsLayerManager* manager) {
        for (int i = 0; i <= kLastSavedLayer; ++i) {
            CSsBaseLayer* layer = manager->FindLayer(i);
            if (layer && layer->IsVisible()) {
                m_shown.push_back(layer);
                layer->SetVisible(0);
            }
        }
    }
    ~StoryHidden() {
        for (CSsBaseLayer* layer : m_shown) layer->SetVisible(1);
    }
    StoryHidden(const StoryHidden&) = delete;
    StoryHidden& operator=(const StoryHidden&) = delete;

private:
    std::vector<CSsBaseLayer*> m_shown;
};

struct KeptFlags {
    CSsBaseLayer* layer;
    int32_t flags;
};

}  // namespace

int CSsLayerManager::CaptureOverlayLayers(uint32_t bankFlags) {
    const bool bank1 = (bankFlags & kSsBank1Flag) != 0;
    std::vector<KeptFlags> kept;
    {
        StoryHidden story(this);
        for (int i = kFirstOverlay; i <= kLastOverlay; ++i) {
            CSsBaseLayer* layer = FindLayer(i);
            if (!layer || !layer->IsVisible()) continue;
            const int32_t flags = layer->GetBlitParam().flags;
            kept.push_back({layer, flags});
            SetBlitWord(layer, flags | kOverlayCaptureFlags);
        }
        CaptureScreen(GetSlotSurface(bank1 ? kSlotOldScene1 : kSlotOldScene0));
    }
    if (!bank1) m_loadFadeShown = 0;
    for (const KeptFlags& k : kept) SetBlitWord(k.layer, k.flags);
    return 1;
}

int CSsLayerManager::CaptureMarkedOverlayLayers(uint32_t bankFlags) {
    const int bank = (bankFlags & kSsBank1Flag) ? 1 : 0;
    std::vector<KeptFlags> marked;
    std::vector<std::pair<CSsBaseLayer*, int>> keptOut;
    {
        StoryHidden story(this);
        for (int i = kFirstOverlay; i <= kLastOverlay; ++i) {
            CSsBaseLayer* layer = FindLayer(i);
            if (!layer) continue;
            const uint32_t state = layer->GetStateFlags();
            if (state & kSsLayerMarked) {
                const int32_t flags = layer->GetBlitParam().flags;
                marked.push_back({layer, flags});
                SetBlitWord(layer, flags | kOverlayCaptureFlags);
                layer->SetVisible(1);
            } else if (state & kSsLayerKeptOut) {
                keptOut.push_back({layer, layer->IsVisible()});
                layer->SetVisible(0);
            }
        }
        const int slot = (bankFlags & 0x40000000u) ? kSlotOldScene0 + 2 * bank : kSlotNewScene0 + 2 * bank;
        CaptureScreen(GetSlotSurface(slot));
    }
    for (const KeptFlags& k : marked) {
        MarkedToPending(k.layer);
        k.layer->SetVisible(0);
    }
    for (const auto& [layer, visible] : keptOut) {
        layer->SetStateFlags(layer->GetStateFlags() & ~kSsLayerKeptOut);
        layer->SetVisible(visible);
    }
    for (const KeptFlags& k : marked) SetBlitWord(k.layer, k.flags);
    return 1;
}

int CSsLayerManager::StopBankTracks(uint32_t bankFlags) {
    for (CSsBaseLayer* layer : BankLayers(bankFlags)) layer->StopTrack(-1);
    return 1;
}

void CSsLayerManager::EndSceneTransition(uint32_t bankFlags) {
    const bool bank1 = (bankFlags & kSsBank1Flag) != 0;
    if (!bank1) m_loadFadeShown = 0;
    for (int i : {bank1 ? kLayerOldScene1 : kLayerOldScene0, bank1 ? kLayerNewScene1 : kLayerNewScene0})
        if (CSsBaseLayer* layer = FindLayer(i)) layer->SetVisible(0);
    ApplyPendingVisibility(bankFlags);
}

void CSsLayerManager::ApplyPendingVisibility(uint32_t bankFlags) {
    // Each pending bit, in this order, is cleared and applied.
    static constexpr struct {
        uint32_t bit;
        int visible;
    } kPending[] = {{kSsLayerPendingShow, 1}, {kSsLayerScriptPendingShow, 1}, {kSsLayerPendingHide, 0}};
    for (CSsBaseLayer* layer : BankLayers(bankFlags)) {
        uint32_t state = layer->GetStateFlags();
        for (const auto& pending : kPending) {
            if (!(state & pending.bit)) continue;
            state &= ~pending.bit;
            layer->SetStateFlags(state);
            layer->SetVisible(pending.visible);
        }
        if (state & kSsLayerShownAtEveryEnd) layer->SetVisible(1);
    }
}

// --- the saved state ------------------------------------------------------------

int CSsLayerManager::SaveState(void* block, int size) {
    if (!block || size != kStateBlockSize) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    std::memset(bytes, 0, size_t(size));
    for (int slot = 0; slot < kSlotsSaved; ++slot) {
        const CSsSurfaceData* entry = GetSlotEntry(slot);
        if (!entry) continue;
        uint8_t* record = bytes + slot * kSlotRecordBytes;
        std::memcpy(record, entry->name.data(), StoredNameLength(entry->name));
        Put32(record + kSlotNameBytes, entry->flags);
    }
    SsLayerState state;
    for (int i = 0; i <= kLastSavedLayer; ++i) {
        CSsBaseLayer* layer = FindLayer(i);
        if (!layer) continue;
        state.Clear();
        layer->SaveState(&state);
        state.ToBytes(bytes + kLayerRecordsAt + i * SsLayerState::kBytes);
    }
    for (int w = 0; w < SsWeatherBlock::kWords; ++w) Put32(bytes + kWeatherAt + 4 * w, uint32_t(m_weather.words[w]));
    return 1;
}

int CSsLayerManager::LoadState(const void* block, int size) {
    if (!block || size != kStateBlockSize) return 0;
    const uint8_t* bytes = static_cast<const uint8_t*>(block);

    CSsSurfaceManager* surfaces = CSsSurfaceManager::GetInstance();
    for (int slot = 0; slot < kSlotsSaved; ++slot) {
        const uint8_t* record = bytes + slot * kSlotRecordBytes;
        const char* name = reinterpret_cast<const char*>(record);
        const std::string bounded(name, strnlen(name, kSlotNameBytes));
        if (bounded.empty()) continue;
        ReleaseSlot(slot);
        Slot(slot) = surfaces->Acquire(bounded.c_str(), Get32(record + kSlotNameBytes));
    }

    constexpr uint32_t kLoadedShown = kSsLayerMarked | kSsLayerPendingShow | kSsLayerScriptPendingShow |
                                      kSsLayerHiddenAfterCapture | kSsLayerStaysShown;
    constexpr uint32_t kLoadedHidden = kSsLayerHiddenAfterCapture | kSsLayerKeptOut | kSsLayerShownAtEveryEnd;
    SsLayerState record;
    for (int i = 0; i <= kLastSavedLayer; ++i) {
        record.FromBytes(bytes + kLayerRecordsAt + i * SsLayerState::kBytes);
        if (CSsBaseLayer* existing = FindLayer(i)) existing->ResetEffects();
        const uint32_t state = uint32_t(record.At(SsLayerState::kStateFlags));
        if (record.At(SsLayerState::kVisible) != 0 || (state & kLoadedShown)) {
            CSsBaseLayer* layer = GetLayer(i);
            layer->LoadState(&record);
            if (state & kLoadedHidden) {
                layer->SetVisible(0);
            } else if (state & kSsLayerPendingHide) {
                layer->SetStateFlags(0);
                layer->SetVisible(0);
            } else {
                layer->SetStateFlags(layer->GetStateFlags() | kSsLayerMarked);
                layer->SetVisible(1);
            }
        } else if (record.At(SsLayerState::kValid) != 0) {
            CSsBaseLayer* layer = GetLayer(i);
            layer->LoadState(&record);
            layer->SetStateFlags(0);
        }
    }
    for (int w = 0; w < SsWeatherBlock::kWords; ++w) m_weather.words[w] = int32_t(Get32(bytes + kWeatherAt + 4 * w));

    CaptureScreen(GetSlotSurface(kSlotNewScene0));
    ResetScreenLayer();
    for (int i = 0; i < kLayers; ++i) {
        CSsBaseLayer* layer = FindLayer(i);
        if (!layer || !(layer->GetStateFlags() & kSsLayerMarked)) continue;
        MarkedToPending(layer);
        layer->SetVisible(0);
    }
    return 1;
}
