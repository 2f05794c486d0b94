// The game-state save and load of the script host: the blocks a save holds
// and the order they are built in, the description and thumbnail of a slot,
// the in-memory body of the first lock (slot 111), the saves whose files are
// written in flight and what follows their end, the partial snapshots of
// the system values, the survey of the slots at start-up, and the restore
// that reloads the saved script position and goes on in "SYSLOAD" (or
// "SYSTEMPLOAD" after a snapshot).
#include "script/host.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/string_util.h"
#include "base/byte_order.h"
#include "base/frame_notes.h"
#include "data/config_manager.h"
#include "data/local_data_body.h"
#include "gs/platform_ext.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "layers/base_layer.h"
#include "layers/layer_manager.h"
#include "message/history.h"
#include "message/menu_bar.h"
#include "message/message.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "sound/script_sound.h"
#include "win32/kernel.h"

namespace {

constexpr int kThumbnailWidth = 142;
constexpr int kThumbnailHeight = 80;
constexpr int kPerSaveIntegers = 10000;
constexpr int kSurfaceSlots = 85;
constexpr int kLoadItem = 1;         // the menu bar's load item
constexpr int kSnapshotShift = 16;   // TakeSnapshot, RestoreSnapshot
constexpr int kSnapshot2Shift = 24;  // RestoreSnapshot2

constexpr uint32_t kSnapshotBlocks = kSsBlockLevels | kSsBlockSound | kSsBlockLayers | kSsBlockMessage;
constexpr uint32_t kSnapshot2Blocks = kSnapshotBlocks | kSsBlockIntegers;
constexpr uint32_t kAllBlocks = 0xFF;

static_assert(sizeof(SsMessageState) + CSsMessage::kMaxPageTextBytes + 1 == size_t(kSsBlockMessageMaxSize),
              "a slot's largest message block is the window's largest state");

using ssbytes::Read32;
using ssbytes::Write32;

void PutName(uint8_t*& p, const char (&name)[16]) {
    std::memcpy(p, name, 16);
    p += 16;
}

void GetName(const uint8_t*& p, char (&name)[16]) {
    std::memcpy(name, p, 16);
    name[15] = 0;
    p += 16;
}

// The 23 words of an animation slot after its name, in their order.
template <typename Slot, typename F>
void ForEachAnimWord(Slot& s, F f) {
    f(s.active);
    f(s.pageBound);
    f(s.unused24);
    f(s.state);
    f(s.layer);
    f(s.sourceSlot);
    f(s.targetSlot);
    f(s.lastFrame);
    f(s.step);
    f(s.flags);
    f(s.unused56);
    f(s.frame);
    f(s.period);
    f(s.countdown);
    f(s.repeat);
    f(s.frameWidth);
    f(s.frameHeight);
    f(s.x);
    f(s.y);
    for (auto& w : s.redraw) f(w);
}

template <typename Slot, typename F>
void ForEachCharWord(Slot& s, F f) {
    f(s.digit);
    f(s.shown);
    f(s.anchor);
    f(s.committed);
}

bool SlotInRange(int32_t slot) { return slot >= 0 && slot < kSurfaceSlots; }

// The local time into description words 0-6 (seconds are not stored).
void WriteTime(CSsLocalDataBody* body) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    body->SetWord(CSsLocalDataBody::kWordYear, t.wYear);
    body->SetWord(CSsLocalDataBody::kWordMonth, t.wMonth);
    body->SetWord(CSsLocalDataBody::kWordDay, t.wDay);
    body->SetWord(CSsLocalDataBody::kWordWeekday, t.wDayOfWeek);
    body->SetWord(CSsLocalDataBody::kWordHour, t.wHour);
    body->SetWord(CSsLocalDataBody::kWordMinute, t.wMinute);
    body->SetWord(CSsLocalDataBody::kWordMilliseconds, t.wMilliseconds);
}

// Words 0, 1, 2, 4, 5, 6 in that order: > 0 when a is newer than b.
int CompareTimes(const CSsLocalDataBody& a, const CSsLocalDataBody& b) {
    static const int kWords[] = {0, 1, 2, 4, 5, 6};
    for (int w : kWords) {
        if (a.GetWord(w) != b.GetWord(w)) return a.GetWord(w) > b.GetWord(w) ? 1 : -1;
    }
    return 0;
}

}  // namespace

// --- blocks --------------------------------------------------------------------------

// Block 0x80: the animation slots, the character slots, then the character-slot
// word, the page animation slot and the face-sync value.
static void WriteSlotsBlock(const CSsScript& host, uint8_t* out) {
    uint8_t* p = out;
    for (const SsAnimSlot& s : host.animSlots) {
        PutName(p, s.name);
        ForEachAnimWord(s, [&](auto w) { Write32(p, uint32_t(w)); });
    }
    for (const SsCharSlot& s : host.charSlots) {
        PutName(p, s.name);
        ForEachCharWord(s, [&](auto w) { Write32(p, uint32_t(w)); });
    }
    Write32(p, uint32_t(host.charSlotWord));
    Write32(p, uint32_t(host.pageAnimSlot));
    Write32(p, uint32_t(host.faceSync));
}

// Animation slots whose surface slots are outside 0-84 or whose frames have
// no size are cleared (free).
static void ReadSlotsBlock(CSsScript& host, const uint8_t* in) {
    const uint8_t* p = in;
    for (SsAnimSlot& s : host.animSlots) {
        GetName(p, s.name);
        ForEachAnimWord(s, [&](auto& w) { w = static_cast<std::remove_reference_t<decltype(w)>>(int32_t(Read32(p))); });
        if (!SlotInRange(s.sourceSlot) || !SlotInRange(s.targetSlot) || s.frameWidth <= 0 || s.frameHeight <= 0)
            s = SsAnimSlot{};
    }
    for (SsCharSlot& s : host.charSlots) {
        GetName(p, s.name);
        ForEachCharWord(s, [&](auto& w) { w = int32_t(Read32(p)); });
    }
    host.charSlotWord = int32_t(Read32(p));
    host.pageAnimSlot = int32_t(Read32(p));
    host.faceSync = int32_t(Read32(p));
}

// A block's bytes, left as they come, for a writer that sets every one of
// them (the layer state: 2 MB, which would otherwise be cleared twice in the
// frame); its pages are taken in one call, not faulted in one by one.
static std::unique_ptr<uint8_t[]> NewWrittenBlock(int size) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size_t(size)]);
    GsTakePages(block.get(), size_t(size));
    return block;
}

namespace {

// The larger blocks of a save or snapshot (the layer state, the strings, the
// history, the integers): the last one of each size let go, kept with its
// pages for the next save or snapshot (the first lock's snapshot is made
// again each time a screen opens): on a virtual machine a fresh page's first
// write leaves the guest (some 10 us a page, 5 ms and more for the layer
// block's 2 MB, in the frame of the save). The first layer block is made
// after the first frames (KeepLayerBlockReady).
// A block is let go on any thread (the slot writer lets a save's blocks go
// once it has gathered them).
constexpr int kKeptBlockSizes[] = {kSsBlockLayersSize, kSsBlockStringsSize, kSsBlockHistorySize, kSsBlockIntegersSize};
constexpr int kKeptBlockKinds = int(sizeof kKeptBlockSizes / sizeof kKeptBlockSizes[0]);

struct SsBlockStore {
    std::mutex lock;
    std::unique_ptr<uint8_t[]> spare[kKeptBlockKinds];
};

SsBlockStore& KeptBlocks() {
    static SsBlockStore* store = new SsBlockStore;  // outlives every holder of a block
    return *store;
}

int KeptKind(int size) {
    for (int k = 0; k < kKeptBlockKinds; ++k)
        if (kKeptBlockSizes[k] == size) return k;
    return -1;
}

template <int kKind>
void GiveBackBlock(uint8_t* bytes) {
    std::unique_ptr<uint8_t[]> block(bytes);
    SsBlockStore& store = KeptBlocks();
    std::lock_guard<std::mutex> hold(store.lock);
    if (!store.spare[kKind]) store.spare[kKind] = std::move(block);
}

constexpr void (*kGiveBack[kKeptBlockKinds])(uint8_t*) = {GiveBackBlock<0>, GiveBackBlock<1>, GiveBackBlock<2>,
                                                          GiveBackBlock<3>};

// A block of a kept size to be written whole: the kept one, or a new one.
std::shared_ptr<uint8_t[]> TakeKeptBlock(int kind) {
    std::unique_ptr<uint8_t[]> block;
    {
        SsBlockStore& store = KeptBlocks();
        std::lock_guard<std::mutex> hold(store.lock);
        block = std::move(store.spare[kind]);
    }
    if (!block) block = NewWrittenBlock(kKeptBlockSizes[kind]);
    return std::shared_ptr<uint8_t[]>(block.release(), kGiveBack[kind]);
}

std::shared_ptr<uint8_t[]> TakeLayerBlock() { return TakeKeptBlock(KeptKind(kSsBlockLayersSize)); }

}  // namespace

void CSsScript::KeepLayerBlockReady() {
    SsBlockStore& store = KeptBlocks();
    const int kind = KeptKind(kSsBlockLayersSize);
    std::lock_guard<std::mutex> hold(store.lock);
    if (!store.spare[kind]) store.spare[kind] = NewWrittenBlock(kSsBlockLayersSize);
}

// The same zeroed, written in place and then handed to the body (each block
// is made once, not built aside and copied in); the blocks of the kept sizes
// come from their store.
static std::shared_ptr<uint8_t[]> NewBlock(int size) {
    const int kind = KeptKind(size);
    std::shared_ptr<uint8_t[]> block =
        kind >= 0 ? TakeKeptBlock(kind) : std::shared_ptr<uint8_t[]>(NewWrittenBlock(size));
    std::memset(block.get(), 0, size_t(size));
    return block;
}

// The first three blocks of a save or a snapshot: context 0's levels, the
// sound records and the layer state (only when it could be written); their
// flags.
uint32_t CSsScript::AddPlayBlocks(CSsLocalDataBody* body) {
    uint32_t flags = 0;
    if (CSsScriptBin* story = GetContext(0)) {
        std::shared_ptr<uint8_t[]> levels = NewBlock(kSsBlockLevelsSize);
        story->SaveLevels(levels.get());
        body->AddBlock(std::move(levels), kSsBlockLevelsSize);
        flags |= kSsBlockLevels;
    }
    std::shared_ptr<uint8_t[]> sound = NewBlock(kSsBlockSoundSize);
    if (m_sound) m_sound->WriteBlock(sound.get());
    body->AddBlock(std::move(sound), kSsBlockSoundSize);
    flags |= kSsBlockSound;
    std::shared_ptr<uint8_t[]> layers = TakeLayerBlock();
    if (CSsLayerManager::GetInstance()->SaveState(layers.get(), kSsBlockLayersSize)) {
        body->AddBlock(std::move(layers), kSsBlockLayersSize);
        flags |= kSsBlockLayers;
    }
    return flags;
}

// Block 0x40, the message window's page, of the size the window gives (its
// SaveState answers 1 when it wrote the block); its flag, or 0.
uint32_t CSsScript::AddMessageBlock(CSsLocalDataBody* body) {
    CSsMessage* message = m_message.get();
    const int size = message ? message->StateSize() : 0;
    if (size <= 0) return 0;
    std::shared_ptr<uint8_t[]> block = NewBlock(size);
    if (message->SaveState(block.get(), size) != 1) return 0;
    body->AddBlock(std::move(block), size);
    return kSsBlockMessage;
}

void CSsScript::BuildSaveBlocks(CSsLocalDataBody* body) {
    if (!body) return;
    uint32_t flags = AddPlayBlocks(body);

    std::shared_ptr<uint8_t[]> integers = NewBlock(kSsBlockIntegersSize);
    if (m_data) m_data->GetIntBank(SS_BANK_INT, reinterpret_cast<INT*>(integers.get()), kPerSaveIntegers);
    body->AddBlock(std::move(integers), kSsBlockIntegersSize);
    flags |= kSsBlockIntegers;

    std::shared_ptr<uint8_t[]> strings = NewBlock(kSsBlockStringsSize);
    if (m_data) m_data->GetStringBank(SS_BANK_STR, strings.get(), kSsBlockStringsSize);
    body->AddBlock(std::move(strings), kSsBlockStringsSize);
    flags |= kSsBlockStrings;

    CSsMessage* message = m_message.get();
    if (message && message->history && message->HasHistory()) {
        std::shared_ptr<uint8_t[]> history = NewBlock(kSsBlockHistorySize);
        message->history->Save(history.get());
        body->AddBlock(std::move(history), kSsBlockHistorySize);
        flags |= kSsBlockHistory;
    }

    flags |= AddMessageBlock(body);

    std::shared_ptr<uint8_t[]> slots = NewBlock(kSsBlockAnimationSize);
    WriteSlotsBlock(*this, slots.get());
    body->AddBlock(std::move(slots), kSsBlockAnimationSize);
    flags |= kSsBlockAnimation;

    body->SetFlags(flags);
}

// Restores the blocks of `wanted` that the body holds; their flags stand at
// `shift` in the body's flags word.
void CSsScript::RestoreBlocks(const CSsLocalDataBody& body, int shift, uint32_t wanted) {
    const uint32_t present = (body.GetFlags() >> shift) & kAllBlocks;
    int index = 0;
    for (uint32_t bit = 1; bit <= 0x80; bit <<= 1) {
        if (!(present & bit)) continue;
        const SsLocalDataBlock* block = body.GetBlock(index++);
        if (!block || !(wanted & bit)) continue;
        const uint8_t* data = block->data.get();
        const int size = block->size;
        switch (bit) {
            case kSsBlockLevels:
                if (size == kSsBlockLevelsSize && GetContext(0)) GetContext(0)->LoadLevels(data, size_t(size));
                break;
            case kSsBlockSound:
                if (m_sound) m_sound->ReadBlock(data, size_t(size));
                break;
            case kSsBlockLayers:
                CSsLayerManager::GetInstance()->LoadState(data, size);
                // The face layer draws the face picture the load put back in its
                // slot, whether or not the face shows now: a later face switch
                // shows this picture, not the one of the play before (or none).
                if (m_message) m_message->BindFaceLayer();
                break;
            case kSsBlockIntegers:
                if (size == kSsBlockIntegersSize && m_data)
                    m_data->SetIntBank(SS_BANK_INT, reinterpret_cast<const INT*>(data), kPerSaveIntegers);
                break;
            case kSsBlockStrings:
                if (size == kSsBlockStringsSize && m_data) m_data->SetStringBank(SS_BANK_STR, data, size_t(size));
                break;
            case kSsBlockHistory:
                if (size == kSsBlockHistorySize && m_message && m_message->history)
                    m_message->history->Load(data, size);
                break;
            case kSsBlockMessage:
                if (m_message && size > 0) m_message->LoadState(data, size);
                break;
            case kSsBlockAnimation:
                if (size == kSsBlockAnimationSize) ReadSlotsBlock(*this, data);
                break;
        }
    }
}

// --- saves ----------------------------------------------------------------------------

void CSsScript::MakeThumbnail(CSsLocalDataBody* body, int fresh) {
    if (!body) return;
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    if (fresh && !layers->IsSceneFrozen()) layers->CaptureScreenWithoutMenuBar();
    // The capture is averaged down straight into the thumbnail; a copy of
    // it is made only when it is not a whole 32-bit screen.
    CGsSurface work;
    CGsSurface* capture = layers->GetSlotSurface(CSsLayerManager::kSlotFrozen);
    if (capture && capture->GetWidth() == CSsLayerManager::kScreenWidth &&
        capture->GetHeight() == CSsLayerManager::kScreenHeight && capture->GetBitCount() == 32) {
        if (!GsResampleInto(capture, &work, kThumbnailWidth, kThumbnailHeight)) return;
    } else {
        if (!work.Create(CSsLayerManager::kScreenWidth, CSsLayerManager::kScreenHeight, 32)) return;
        layers->CopyCapture(&work);
        if (!work.Resample(kThumbnailWidth, kThumbnailHeight)) return;
    }
    DWORD size = 0;
    if (!GsGetBmpFileSize(work.Buffer(), &size) || size == 0) return;
    std::vector<uint8_t> image(size);
    if (!GsSaveBmpToMemory(work.Buffer(), image.data(), image.size(), 32)) return;
    body->SetThumbnail(image.data(), int(image.size()));
}

// Caption, save time and the per-save integers of the description.
void CSsScript::DescribeSave(CSsLocalDataBody* body, bool withIntegers) {
    WriteTime(body);
    std::string caption;
    if (CSsScriptBin* story = GetContext(0)) story->GetDisplayName(&caption);
    body->SetCaption(caption.c_str());
    body->SetWord(CSsLocalDataBody::kWordSaveTime, saveTimeValue);
    if (!withIntegers) return;
    int v = 0;
    GetIntVar(99, &v);
    body->SetWord(CSsLocalDataBody::kWordInt99, v);
    GetIntVar(451, &v);
    body->SetWord(CSsLocalDataBody::kWordInt451, v);
    GetIntVar(94, &v);
    body->SetWord(CSsLocalDataBody::kWordInt94, v);
}

// The body a file save of `slot` writes, filled now. Under the main lock it
// is the body of the first lock: the state from before the choice, with the
// time and caption of now. A lock taken outside play captured nothing: the
// save then takes the game as it is now, into a new body held by `owned`.
const CSsLocalDataBody* CSsScript::PrepareSaveBody(int slot, std::unique_ptr<CSsLocalDataBody>* owned) {
    CSsLocalDataBody* first = GetSaveBody(0);
    if (locks[0].count > 0 && first && first->GetBlockCount() > 0) {
        DescribeSave(first, false);
        return first;
    }
    *owned = std::make_unique<CSsLocalDataBody>();
    DescribeSave(owned->get(), true);
    MakeThumbnail(owned->get(), slot == 100);
    BuildSaveBlocks(owned->get());
    return owned->get();
}

int CSsScript::SaveSlot(int slot, int withSystem) {
    int value = 0;
    GetIntVar(105, &value);
    saveTimeValue = value;

    int result = 1;
    if (slot == 111) {
        GsNoteFrameWork("capture", slot);
        CSsLocalDataBody* first = GetSaveBody(0);
        if (!first) return 0;
        first->Clear();
        DescribeSave(first, true);
        MakeThumbnail(first, 1);
        BuildSaveBlocks(first);
    } else {
        std::unique_ptr<CSsLocalDataBody> owned;
        const CSsLocalDataBody* body = PrepareSaveBody(slot, &owned);
        result = CSsConfigManager::GetInstance()->SaveLocalData(body, slot);
        if (!result) FollowSave(slot, 0, result);
    }
    if (withSystem) SaveSystemData();
    return result;
}

int CSsScript::StartSave(int slot, int withSystem, uint32_t follow) {
    if (slot == 111) return SaveSlot(slot, withSystem);
    int value = 0;
    GetIntVar(105, &value);
    saveTimeValue = value;

    std::unique_ptr<CSsLocalDataBody> owned;
    const CSsLocalDataBody* body = PrepareSaveBody(slot, &owned);
    // The write owns what it writes: body 0 stays for the next save under
    // the lock.
    if (!owned) owned = body->Clone();
    const int ticket = CSsConfigManager::GetInstance()->StartSaveLocalData(std::move(owned), slot);
    m_pendingSaves.push_back({ticket, slot, follow});
    // Its end is told at the start of a later tick, never here: the saves
    // made after it in this frame hold the same whatever the writer's speed.
    // The system data and the read marks follow every save (the quick
    // save's with system data among them).
    StartSaveSystemFiles();
    return 1;
}

void CSsScript::DeliverSaves(bool wait) {
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    config->DeliverFileWrites(wait);
    if (m_pendingSaves.empty()) return;
    while (!m_pendingSaves.empty()) {
        const PendingSave save = m_pendingSaves.front();
        const int result = config->SaveResult(save.ticket, wait);
        if (result < 0) return;
        // Taken off first: what follows may show a message box.
        m_pendingSaves.erase(m_pendingSaves.begin());
        FollowSave(save.slot, save.follow, result);
    }
}

// A save the player asked for (the save screen's slots, the quick save) or
// the exit save that failed is told in the game, not only on stderr; one
// that was written does what `follow` asks.
void CSsScript::FollowSave(int slot, uint32_t follow, int result) {
    if (!result) {
        // The exit save too: the player would find the story gone at the
        // next start (the message box says so once a run).
        if ((slot >= 0 && slot <= 100) || slot == 102) CSsConfigManager::GetInstance()->TellSaveFailure(slot);
        return;
    }
    if (follow & kSsFollowPresent) MarkSlotPresent(slot);
    if (follow & kSsFollowNewest) newestSlot = slot;
    if (follow & kSsFollowSound) PlaySystemSe("SSE001");
}

void CSsScript::MarkSlotPresent(int slot) {
    if (slot == 100)
        quickSavePresent = 1;
    else if (slot == 101)
        returnPointPresent = 1;
    else if (slot == 102)
        exitSavePresent = 1;
}

void CSsScript::SurveySlots() {
    CSsConfigManager* config = CSsConfigManager::GetInstance();
    CSsLocalDataBody newest, probe;
    int found = -1;
    for (int slot = 0; slot < 100; ++slot) {
        if (!config->LoadLocalDataInfo(slot, &probe)) continue;
        if (found < 0 || CompareTimes(probe, newest) > 0) {
            found = slot;
            std::memcpy(newest.m_description, probe.m_description, sizeof newest.m_description);
        }
    }
    if (found >= 0) newestSlot = found;
    if (config->LoadLocalDataInfo(101, &probe)) returnPointPresent = 1;
    if (config->LoadLocalDataInfo(100, &probe)) quickSavePresent = 1;
    if (config->LoadLocalDataInfo(102, &probe)) exitSavePresent = 1;
}

int CSsScript::TakeSnapshot(CSsLocalDataBody* body) {
    if (!body) return 0;
    int value = 0;
    GetIntVar(105, &value);
    saveTimeValue = value;
    body->Clear();
    std::string caption;
    CSsScriptBin* story = GetContext(0);
    if (story) story->GetDisplayName(&caption);
    body->SetCaption(caption.c_str());
    body->SetWord(CSsLocalDataBody::kWordSaveTime, saveTimeValue);

    const uint32_t flags = AddPlayBlocks(body) | AddMessageBlock(body);
    body->SetFlags(flags << kSnapshotShift);
    return 1;
}

// --- loads -----------------------------------------------------------------------------

// Block `bit` of a body whose flags stand at `shift`, or null.
static const SsLocalDataBlock* FindBlock(const CSsLocalDataBody& body, int shift, uint32_t bit) {
    const uint32_t present = (body.GetFlags() >> shift) & kAllBlocks;
    if (!(present & bit)) return nullptr;
    int index = 0;
    for (uint32_t b = 1; b < bit; b <<= 1) index += (present & b) ? 1 : 0;
    return body.GetBlock(index);
}

// A load refused before anything changed leaves every context as it was:
// the report's resumption of the current context is taken back, so a wait
// it was in (a timed wait, a selection) goes on.
class CSsKeepRunFlag {
public:
    explicit CSsKeepRunFlag(CSsScriptBin* context) : m_context(context), m_flag(context ? context->GetRunFlag() : 0) {}
    void Restore() const {
        if (m_context) m_context->SetRunFlag(m_flag);
    }

private:
    CSsScriptBin* m_context;
    int m_flag;
};

// Checked before anything is reset: the level the load will go on at (block
// 1's current level, or context 0's own when the body brings none) names a
// script of the packs, its position is one of that script's, and the script
// the load goes on in (`next`) is there. 0 after a report, with the messages
// of the steps that would fail; the current context's wait is kept.
int CSsScript::CheckContinuation(const CSsLocalDataBody& body, int shift, const char* next) {
    const CSsKeepRunFlag kept(GetContext(GetCurrentContext()));
    const int ok = ProbeContinuation(body, shift, next);
    if (!ok) kept.Restore();
    return ok;
}

int CSsScript::ProbeContinuation(const CSsLocalDataBody& body, int shift, const char* next) {
    CSsScriptBin* story = GetContext(0);
    if (!story) return 0;
    SsFileLevel level = story->CurrentLevel();
    const SsLocalDataBlock* levels = FindBlock(body, shift, kSsBlockLevels);
    if (levels && levels->size == kSsBlockLevelsSize) {
        std::vector<SsFileLevel> saved(kSsFileLevels);
        int32_t index = 0;
        if (SsReadFileLevels(levels->data.get(), size_t(levels->size), saved.data(), &index))
            level = saved[size_t(index)];
    }
    const int positions = story->ProbeScript(level.fileName);
    if (positions < 0) {
        ReportError(this, "ロード時にスクリプトファイルが開けませんでした : %s", GsShownName(level.fileName).c_str());
        return 0;
    }
    if (level.positionIndex < 0 || level.positionIndex >= positions) {
        ReportError(this, "ロード時にバイナリのオフセット取得に失敗しました");
        return 0;
    }
    if (story->ProbeScript(next) < 0) {
        ReportError(this, "SYSLOAD 呼び出し失敗 致命的なエラーです");
        return 0;
    }
    return 1;
}

// Steps 6-8 of a load: the script of context 0's current level at its saved
// position, then `next` on a new file level. 0 after a report.
int CSsScript::ContinueAt(const char* next) {
    CSsScriptBin* story = GetContext(0);
    if (!story) return 0;
    std::string name = story->GetFileName();
    if (!story->LoadFile(name.c_str(), 0)) {
        ReportError(this, "ロード時にスクリプトファイルが開けませんでした : %s", GsShownName(name.c_str()).c_str());
        return 0;
    }
    int offset = 0;
    if (!m_data || !m_data->GetPosition(story->CurrentLevel().positionIndex, &offset)) {
        ReportError(this, "ロード時にバイナリのオフセット取得に失敗しました");
        return 0;
    }
    story->JumpTo(offset);
    story->PushZuf();
    if (!story->LoadFile(next, 1)) {
        ReportError(this, "SYSLOAD 呼び出し失敗 致命的なエラーです");
        return 0;
    }
    return 1;
}

// A continuation that failed after the reset leaves a game half restored:
// it is not played on, and nothing of it is written as the exit save. -1:
// the script that asked for the load is gone.
int CSsScript::AbandonLoad() {
    SetPlayState(0);
    SysRetTitle();
    return -1;
}

// The screen as it stands goes into surface slot 48 before the reset: layer
// 1022 shows it once the load is done, and the continuing script fades from
// it to the restored scene.
static void CaptureScreenBeforeLoad() { CSsLayerManager::GetInstance()->CaptureScreenChanges(nullptr); }

static void ShowLayer1022() {
    CSsLayerManager* layers = CSsLayerManager::GetInstance();
    if (CSsBaseLayer* layer = layers->GetLayer(CSsLayerManager::kLayerOldScene0)) {
        layer->SetVisible(1);
        layers->SetLoadFadeShown(1);
    }
}

int CSsScript::LoadSlot(int slot) {
    CSsMenuBarAutoCapture hidden(CSsMenuBar::GetInstance());
    CSsLocalDataBody body;
    if (!CSsConfigManager::GetInstance()->LoadLocalData(&body, slot)) {
        const CSsKeepRunFlag kept(GetContext(GetCurrentContext()));
        // The slot as the save screens number it.
        ReportError(this, "データロードに失敗しました : %s", SsLocalData::ShownSlot(slot).c_str());
        kept.Restore();
        return 0;
    }
    if (!CheckContinuation(body, 0, "SYSLOAD")) return 0;
    CaptureScreenBeforeLoad();
    ResetPlay(1);
    // A save without a history must not show the backlog of the play before.
    if (m_message && m_message->history) m_message->history->Clear();
    if (CSsScriptBin* story = GetContext(0)) story->SetDisplayName(body.GetCaption());
    RestoreBlocks(body, 0, kAllBlocks);
    if (!ContinueAt("SYSLOAD")) return AbandonLoad();

    ShowLayer1022();
    if (m_sound) m_sound->RestoreAfterLoad();
    ClearCharSlot(-1);
    GetContext(0)->SetRunFlag(1);
    CSsMenuBar::GetInstance()->enabled[kLoadItem] = 1;
    return 1;
}

int CSsScript::RestoreFrom(CSsLocalDataBody* body, int shift, uint32_t wanted) {
    // Without the script position there is nothing to go on from: the game
    // is left as it is.
    if (!body || !((body->GetFlags() >> shift) & kSsBlockLevels) || body->GetBlockCount() == 0) return 0;
    CSsMenuBarAutoCapture hidden(CSsMenuBar::GetInstance());
    if (!CheckContinuation(*body, shift, "SYSTEMPLOAD")) return 0;
    const int skipMode = (skipBits & kSsSkipMode) ? 2 : 0;
    const int autoFlag = autoMode;
    CaptureScreenBeforeLoad();
    ResetPlay(1);
    if (CSsScriptBin* story = GetContext(0)) story->SetDisplayName(body->GetCaption());
    RestoreBlocks(*body, shift, wanted);
    body->SetFlags(0);
    if (!ContinueAt("SYSTEMPLOAD")) return AbandonLoad();
    ShowLayer1022();
    if (m_sound) m_sound->RestoreAfterLoad();
    GetContext(0)->SetRunFlag(1);
    SetSkipMode(skipMode);
    SetAutoMode(autoFlag);
    return 1;
}

int CSsScript::RestoreSnapshot(CSsLocalDataBody* body) { return RestoreFrom(body, kSnapshotShift, kSnapshotBlocks); }

int CSsScript::RestoreSnapshot2(CSsLocalDataBody* body) { return RestoreFrom(body, kSnapshot2Shift, kSnapshot2Blocks); }
