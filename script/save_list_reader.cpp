// The save list's reader of a slot: the descriptive part of the slot file
// (time, script values, caption, thumbnail) without its game data.
#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "script/save_list.h"

int SsReadSaveListSlot(int slot, SsSaveListSlot* out) {
    CSsLocalDataBody body;
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    if (!config->LoadLocalDataInfo(slot, &body)) return config->SlotDamaged(slot) ? -1 : 0;
    for (int i = 0; i < CSsLocalDataBody::kDescriptionWords; ++i) out->words[i] = body.GetWord(i);
    out->caption = body.GetCaption();
    out->thumbnail.assign(body.GetThumbnail(), body.GetThumbnail() + body.GetThumbnailSize());
    return 1;
}
