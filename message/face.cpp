// The face picture of the message window: the speaker's face, loaded by name
// into surface slot 32 of the layer manager and drawn by the window's face
// layer at the picture's first anchor point. Showing and hiding it with the
// window is in buttons.cpp (ShowFace, ShowWindow, HideWindow).
#include "graphics/surface.h"
#include "graphics/surface_manager.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/message.h"

namespace {

// The surface slot the face layer draws; no script number picks another.
constexpr int kFaceSlot = 32;
// The load flags of a face picture (the caller's two bits).
constexpr uint32_t kFaceLoadFlags = 3;

}  // namespace

int CSsMessage::SetFaceImage(const char* name) {
    if (!faceLayer || !name || !*name) return 0;
    // The new picture is taken before the old one is let go: a name that
    // cannot be loaded leaves the slot and the face layer as they were, and
    // the picture the layer draws keeps its reference (so the cache cannot
    // reuse it for another name).
    CSsSurfaceData* entry = CSsSurfaceManager::GetInstance()->Acquire(name, kFaceLoadFlags);
    if (!entry) return 0;
    CSsLayerManager::GetInstance()->SetSlotEntry(kFaceSlot, entry);
    return BindFaceLayer();
}

int CSsMessage::BindFaceLayer() {
    if (!faceLayer) return 1;
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    CSsSurfaceData* entry = layers->GetSlotEntry(kFaceSlot);
    if (!entry) {
        entry = CSsSurfaceManager::GetInstance()->CreateUncached();
        layers->SetSlotEntry(kFaceSlot, entry);
        if (!entry) return 1;
    }
    CGsSurface* picture = &entry->surface;
    faceLayer->SetSurfaceSlot(kFaceSlot);
    faceLayer->SetSurface(picture, nullptr);
    faceLayer->SetSize(picture->GetWidth(), picture->GetHeight());
    POINT anchor{0, 0};
    picture->GetAnchor1(&anchor);
    faceLayer->SetPosition(anchor.x, anchor.y);
    return 1;
}
