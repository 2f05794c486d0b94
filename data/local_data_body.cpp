// Save-slot bodies, the slot file's image and its readers, and the slot
// operations of the configuration manager (write a body, now or in flight;
// read its descriptive part; read it whole).
#include "data/local_data_body.h"

#include <cstdio>
#include <cstring>

#include "base/frame_notes.h"
#include "base/string_util.h"
#include "base/byte_order.h"
#include "data/file_stream.h"
#include "data/lzss.h"
#include "data/slot_writer.h"
#include "gs/platform_ext.h"
#include "win32/crt.h"
#include "win32/dialog.h"
#include "win32/kernel.h"
#include "win32/shell.h"

namespace {

using ssbytes::Get32;
using ssbytes::Put32;

// Where the parts of a file stand, as its header and sizes say.
struct Layout {
    SsFileHeader header;
    // Raw size of each block in file order; once ReadLayout accepts the file, none is negative and
    // they add up to the header's rawSize.
    std::vector<int32_t> sizes;
    uint64_t areas = 0;      // offset of the flags area
    uint64_t thumbnail = 0;  // offset of the thumbnail bytes
    int32_t thumbnailSize = 0;
    uint64_t packed = 0;  // offset of the packed bytes
};

// Reads and checks the descriptive part; false when the file is refused.
bool ReadLayout(const uint8_t* data, size_t size, uint64_t fileSize, bool checkSignature, Layout* out) {
    // `size` is what the caller holds and `fileSize` what the whole file has. They differ when
    // only the descriptive part was read, so the packed bytes are checked against the file and
    // everything before them against the buffer.
    if (!data || size > fileSize || size < static_cast<size_t>(SsFileHeader::kBytes)) return false;
    Layout l;
    l.header.Load(data);
    if (checkSignature && !l.header.HasSignature(SS_LOCALDATA_SIGNATURE)) return false;
    const SsFileHeader& h = l.header;
    if (h.count < 0 || h.count > CSsLocalDataBody::kMaxBlocks) return false;
    if (h.rawSize < 0 || h.packedSize < 0) return false;
    // The raw size is allocated whole before the packed bytes are decoded,
    // so it must be one a save can have and one the packed bytes can give:
    // a flag byte and its eight items, 17 packed bytes at most, unpack to
    // eight matches of the longest length at most.
    constexpr uint64_t kGroupPacked = 1 + 8 * 2;
    constexpr uint64_t kGroupRaw = 8 * CGsLZSS::kMaxMatch;
    // Rounded up, so a last group that is not full is not refused: 17 packed bytes allow exactly
    // kGroupRaw raw bytes, and 18 allow a seventeenth of a group more.
    const uint64_t unpackable = (static_cast<uint64_t>(h.packedSize) * kGroupRaw + kGroupPacked - 1) / kGroupPacked;
    if (h.rawSize > kSsBodyMaxRawSize || static_cast<uint64_t>(h.rawSize) > unpackable) return false;
    // The file runs: header, one 4-byte size per block, the fixed areas, the thumbnail's length
    // word, the thumbnail, the packed bytes. BuildImage writes the same order, so a change to one
    // needs the same change in the other.
    l.areas = static_cast<uint64_t>(SsFileHeader::kBytes) + 4u * static_cast<uint64_t>(h.count);
    const uint64_t thumbnailWord = l.areas + CSsLocalDataBody::kAreaBytes;
    if (thumbnailWord + 4 > size) return false;
    // Summed in 64 bits, because a few large sizes from a damaged file would overflow 32 bits and
    // might then match rawSize by accident.
    int64_t sum = 0;
    for (int i = 0; i < h.count; ++i) {
        const int32_t n = static_cast<int32_t>(Get32(data + SsFileHeader::kBytes + 4 * i));
        if (n < 0) return false;
        sum += n;
        l.sizes.push_back(n);
    }
    if (sum != h.rawSize) return false;
    l.thumbnailSize = static_cast<int32_t>(Get32(data + thumbnailWord));
    if (l.thumbnailSize < 0) return false;
    l.thumbnail = thumbnailWord + 4;
    l.packed = l.thumbnail + static_cast<uint64_t>(l.thumbnailSize);
    if (l.packed > fileSize || l.packed > size) return false;
    // Written as a subtraction from fileSize, which cannot go below zero because the line above
    // has already refused a packed offset past the end.
    if (static_cast<uint64_t>(h.packedSize) > fileSize - l.packed) return false;
    // Raw bytes come only from packed bytes, and packed bytes only with raw.
    if ((h.rawSize == 0) != (h.packedSize == 0)) return false;
    *out = std::move(l);
    return true;
}

// Copies the areas and (when there is one) the thumbnail into the body.
void TakeAreas(const uint8_t* data, const Layout& l, CSsLocalDataBody* body) {
    // Walks the areas in the order BuildImage stores them: flags, description, caption, reserved.
    // The caller must have passed the data through ReadLayout first, since no bounds are checked
    // here.
    const uint8_t* p = data + l.areas;
    std::memcpy(body->m_flags, p, sizeof body->m_flags);
    p += sizeof body->m_flags;
    std::memcpy(body->m_description, p, sizeof body->m_description);
    p += sizeof body->m_description;
    std::memcpy(body->m_caption, p, sizeof body->m_caption);
    // The file's bytes need not hold a null, so the last one is forced and the caption can be used
    // as a C string.
    body->m_caption[sizeof body->m_caption - 1] = '\0';
    p += sizeof body->m_caption;
    std::memcpy(body->m_reserved, p, sizeof body->m_reserved);
    if (l.thumbnailSize > 0) body->SetThumbnail(data + l.thumbnail, l.thumbnailSize);
}

}  // namespace

// ---- CSsLocalDataBody -----------------------------------------------------

CSsLocalDataBody::CSsLocalDataBody() {
    std::memset(m_flags, 0, sizeof m_flags);
    std::memset(m_description, 0, sizeof m_description);
    std::memset(m_caption, 0, sizeof m_caption);
    std::memset(m_reserved, 0, sizeof m_reserved);
}

CSsLocalDataBody::~CSsLocalDataBody() { Clear(); }

void CSsLocalDataBody::Clear() {
    m_blocks.clear();
    // clear() alone keeps the capacity; the shrink asks for the memory back as well.
    m_blocks.shrink_to_fit();
    m_thumbnail.clear();
    m_thumbnail.shrink_to_fit();
    std::memset(m_flags, 0, sizeof m_flags);
    std::memset(m_description, 0, sizeof m_description);
    std::memset(m_caption, 0, sizeof m_caption);
    std::memset(m_reserved, 0, sizeof m_reserved);
}

// Copies the caller's bytes. Null data with a positive size gives a zero-filled block, and a size
// of zero or less gives an empty one, which is still appended so that later blocks keep their
// index.
void CSsLocalDataBody::AddBlock(const void* data, int size) {
    auto block = std::make_unique<SsLocalDataBlock>();
    if (size > 0) {
        block->data.reset(new uint8_t[static_cast<size_t>(size)]);
        if (data)
            std::memcpy(block->data.get(), data, static_cast<size_t>(size));
        else
            std::memset(block->data.get(), 0, static_cast<size_t>(size));
        block->size = size;
    }
    m_blocks.push_back(std::move(block));
}

void CSsLocalDataBody::AddBlock(std::unique_ptr<uint8_t[]> data, int size) {
    AddBlock(std::shared_ptr<uint8_t[]>(std::move(data)), size);
}

// Takes the pointer without copying the bytes, so a caller that keeps its own share must not
// change them while the body is in use. With null data the size is recorded as 0, whatever was
// passed.
void CSsLocalDataBody::AddBlock(std::shared_ptr<uint8_t[]> data, int size) {
    auto block = std::make_unique<SsLocalDataBlock>();
    if (size > 0 && data) {
        block->data = std::move(data);
        block->size = size;
    }
    m_blocks.push_back(std::move(block));
}

std::unique_ptr<CSsLocalDataBody> CSsLocalDataBody::Clone() const {
    auto copy = std::make_unique<CSsLocalDataBody>();
    std::memcpy(copy->m_flags, m_flags, sizeof m_flags);
    std::memcpy(copy->m_description, m_description, sizeof m_description);
    std::memcpy(copy->m_caption, m_caption, sizeof m_caption);
    std::memcpy(copy->m_reserved, m_reserved, sizeof m_reserved);
    copy->m_thumbnail = m_thumbnail;
    copy->m_blocks.reserve(m_blocks.size());
    // The clone gets block records of its own, so DropBlockBytes on one body does not take the
    // bytes away from the other.
    for (const auto& block : m_blocks) copy->m_blocks.push_back(std::make_unique<SsLocalDataBlock>(*block));
    return copy;
}

const SsLocalDataBlock* CSsLocalDataBody::GetBlock(int index) const {
    if (index < 0 || index >= GetBlockCount()) return nullptr;
    return m_blocks[static_cast<size_t>(index)].get();
}

// Only the bytes go: the block and its recorded size stay, so a block can have a positive size and
// null data. Code that reads blocks must check the pointer as well, as BuildImage does.
void CSsLocalDataBody::DropBlockBytes(int index) {
    if (index >= 0 && index < GetBlockCount()) m_blocks[static_cast<size_t>(index)]->data.reset();
}

uint32_t CSsLocalDataBody::GetFlags() const { return Get32(m_flags); }
void CSsLocalDataBody::SetFlags(uint32_t flags) { Put32(m_flags, flags); }

int32_t CSsLocalDataBody::GetWord(int index) const {
    // An index out of range reads as 0, which a caller cannot tell from a stored 0; SetWord
    // ignores such an index. Word 3 stands at bytes 12 to 15 of the description.
    if (index < 0 || index >= kDescriptionWords) return 0;
    return static_cast<int32_t>(Get32(m_description + 4 * index));
}

void CSsLocalDataBody::SetWord(int index, int32_t value) {
    if (index < 0 || index >= kDescriptionWords) return;
    Put32(m_description + 4 * index, static_cast<uint32_t>(value));
}

void CSsLocalDataBody::SetCaption(const char* text) {
    // The whole area goes into the file, so it is cleared first to leave nothing of a longer
    // earlier caption. strncpy then fills all but the last byte at most, which keeps the closing
    // null.
    std::memset(m_caption, 0, sizeof m_caption);
    if (text) std::strncpy(m_caption, text, sizeof m_caption - 1);
}

void CSsLocalDataBody::SetThumbnail(const void* data, int size) {
    if (!data || size <= 0) {
        m_thumbnail.clear();
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_thumbnail.assign(p, p + size);
}

// ---- the file image -------------------------------------------------------

namespace {

// The file image of `body`; `release`, when not null, is the same body, each
// of whose blocks lets its bytes go once they are gathered. The packed
// blocks are encoded into room for the worst case, which is left unwritten
// (and so mostly never touched), and copied from there once into the file.
std::vector<uint8_t> BuildImage(const CSsLocalDataBody& body, CSsLocalDataBody* release, uint8_t scramble,
                                SsFileHeader* header) {
    const int count = body.GetBlockCount();
    std::vector<int32_t> sizes(static_cast<size_t>(count));
    int64_t total = 0;
    for (int i = 0; i < count; ++i) total += sizes[static_cast<size_t>(i)] = body.GetBlock(i)->size;
    // Stops at 1,073,741,823 raw bytes, since the raw size and the room for the packed bytes are
    // both handed to the encoder as int. An empty vector is the sign of failure; a good image has
    // at least its header.
    if (total > INT32_MAX / 2) return {};

    std::unique_ptr<uint8_t[]> out;
    int packedSize = 0;
    if (total > 0) {
        std::vector<uint8_t> raw(static_cast<size_t>(total));
        size_t at = 0;
        for (int i = 0; i < count; ++i) {
            const SsLocalDataBlock* b = body.GetBlock(i);
            if (b->size > 0 && b->data) std::memcpy(raw.data() + at, b->data.get(), static_cast<size_t>(b->size));
            // Moves on by the recorded size even when the block's bytes are gone; the buffer
            // starts zeroed, so such a block is saved as zeros and the later ones keep their
            // place.
            at += static_cast<size_t>(sizes[static_cast<size_t>(i)]);
            // Let go one block at a time, right after its copy, so the body and the gathered
            // buffer are not both held in full.
            if (release) release->DropBlockBytes(i);
        }
        const size_t room = CGsLZSS::MaxPackedSize(raw.size());
        out.reset(new uint8_t[room]);
        std::unique_ptr<CGsLZSS> codec(new CGsLZSS);
        packedSize = codec->Encode(raw.data(), out.get(), static_cast<int>(raw.size()), static_cast<int>(room));
        // With `release` set the blocks have lost their bytes by now, so the same body cannot be
        // built again after this failure.
        if (packedSize < 0) return {};
    }

    SsFileHeader h;
    h.Clear();
    h.SetSignature(SS_LOCALDATA_SIGNATURE);
    h.count = count;
    h.scramble = scramble;
    h.rawSize = static_cast<int32_t>(total);
    h.packedSize = packedSize;

    const int thumbnailSize = body.GetThumbnailSize();
    std::vector<uint8_t> file(static_cast<size_t>(SsFileHeader::kBytes) + 4u * static_cast<size_t>(count) +
                              CSsLocalDataBody::kAreaBytes + 4 + static_cast<size_t>(thumbnailSize) +
                              static_cast<size_t>(packedSize));
    uint8_t* p = file.data();
    h.Store(p);
    p += SsFileHeader::kBytes;
    for (int i = 0; i < count; ++i, p += 4) Put32(p, static_cast<uint32_t>(sizes[static_cast<size_t>(i)]));
    std::memcpy(p, body.m_flags, sizeof body.m_flags);
    p += sizeof body.m_flags;
    std::memcpy(p, body.m_description, sizeof body.m_description);
    p += sizeof body.m_description;
    std::memcpy(p, body.m_caption, sizeof body.m_caption);
    p += sizeof body.m_caption;
    std::memcpy(p, body.m_reserved, sizeof body.m_reserved);
    p += sizeof body.m_reserved;
    Put32(p, static_cast<uint32_t>(thumbnailSize));
    p += 4;
    if (thumbnailSize > 0) std::memcpy(p, body.GetThumbnail(), static_cast<size_t>(thumbnailSize));
    p += thumbnailSize;
    if (packedSize > 0) {
        std::memcpy(p, out.get(), static_cast<size_t>(packedSize));
        // Only the packed bytes are scrambled, in the file's own buffer. The header carries the
        // scramble byte for Parse, and the descriptive part stays plain so that a slot can be
        // listed without unpacking it.
        CSsConfigManager::ScramblePacked(p, static_cast<size_t>(packedSize), scramble);
    }
    if (header) *header = h;
    return file;
}

}  // namespace

std::vector<uint8_t> SsLocalData::Build(const CSsLocalDataBody& body, uint8_t scramble, SsFileHeader* header) {
    return BuildImage(body, nullptr, scramble, header);
}

// The body's blocks lose their bytes on the way, while its flags, description, caption and
// thumbnail stay. The header is not handed back.
std::vector<uint8_t> SsLocalData::BuildReleasing(CSsLocalDataBody* body, uint8_t scramble) {
    if (!body) return {};
    return BuildImage(*body, body, scramble, nullptr);
}

// Tells a reader how many bytes from the start of the file it needs next. A result above `size`
// means read on to there and ask again, one within `size` means the descriptive part is complete,
// and 0 means the file is refused. With 3 blocks the answers are the header, then 12 bytes of
// sizes, the areas and the length word more, then the thumbnail added.
uint64_t SsLocalData::InfoBytes(const uint8_t* data, size_t size) {
    const uint64_t headerBytes = SsFileHeader::kBytes;
    if (!data || size < headerBytes) return headerBytes;
    // Read straight from the bytes, so the 32 must stay in step with where SsFileHeader stores its
    // count.
    const int32_t count = static_cast<int32_t>(Get32(data + 32));
    if (count < 0 || count > CSsLocalDataBody::kMaxBlocks) return 0;
    const uint64_t thumbnailWord = headerBytes + 4u * static_cast<uint64_t>(count) + CSsLocalDataBody::kAreaBytes;
    if (size < thumbnailWord + 4) return thumbnailWord + 4;
    const int32_t thumbnailSize = static_cast<int32_t>(Get32(data + thumbnailWord));
    if (thumbnailSize < 0) return 0;
    return thumbnailWord + 4 + static_cast<uint64_t>(thumbnailSize);
}

int SsLocalData::ParseInfo(const uint8_t* data, size_t size, uint64_t fileSize, CSsLocalDataBody* body,
                           SsFileHeader* header, bool checkSignature) {
    Layout l;
    // Nothing is written to `body` or `header` unless the whole layout is accepted; either may be
    // null, and with both null this is only a check.
    if (!ReadLayout(data, size, fileSize, checkSignature, &l)) return 0;
    if (body) TakeAreas(data, l, body);
    if (header) *header = l.header;
    return 1;
}

int SsLocalData::Parse(const uint8_t* data, size_t size, CSsLocalDataBody* body, SsFileHeader* header) {
    Layout l;
    // The buffer is the whole file here, so it serves as both sizes. The signature is not compared
    // on this path.
    if (!ReadLayout(data, size, size, false, &l)) return 0;
    // Not zeroed first: a decode that ends well has written every byte.
    std::unique_ptr<uint8_t[]> raw;
    if (l.header.packedSize > 0) {
        // Copied because ScramblePacked works in place and `data` is const. The same call with the
        // same byte made the scrambled form in BuildImage, so applying it twice must give the
        // first bytes back.
        std::vector<uint8_t> packed(data + l.packed, data + l.packed + l.header.packedSize);
        CSsConfigManager::ScramblePacked(packed.data(), packed.size(), static_cast<uint8_t>(l.header.scramble));
        const size_t rawSize = static_cast<size_t>(l.header.rawSize);
        raw.reset(new uint8_t[rawSize]);
        // Leaves before the body is touched, so a failed decode does not leave it half filled.
        if (!CGsLZSS::DecodeExact(packed.data(), packed.size(), raw.get(), rawSize)) return 0;
    }
    if (body) {
        TakeAreas(data, l, body);
        // The largest block keeps the unpacked buffer (moved to its start)
        // instead of a copy in fresh memory; the others are copied out first.
        size_t largest = 0;
        // Only a strictly larger size takes over, so the first of equal blocks is chosen.
        for (size_t i = 1; i < l.sizes.size(); ++i)
            if (l.sizes[i] > l.sizes[largest]) largest = i;
        std::vector<std::unique_ptr<uint8_t[]>> blocks(l.sizes.size());
        size_t at = 0, largestAt = 0;
        for (size_t i = 0; i < l.sizes.size(); ++i) {
            const size_t n = l.sizes[i] > 0 ? static_cast<size_t>(l.sizes[i]) : 0;
            if (i == largest) {
                largestAt = at;
            } else if (n > 0) {
                blocks[i].reset(new uint8_t[n]);
                std::memcpy(blocks[i].get(), raw.get() + at, n);
            }
            at += n;
        }
        if (!l.sizes.empty() && l.sizes[largest] > 0) {
            // Must follow the copies above, as it overwrites the start of the buffer. For sizes
            // 10, 50 and 20, blocks 0 and 2 are copied from offsets 0 and 60, then 50 bytes move
            // from 10 to 0; the ranges overlap, hence memmove. The block then keeps the full
            // 80-byte allocation with a size of 50.
            std::memmove(raw.get(), raw.get() + largestAt, static_cast<size_t>(l.sizes[largest]));
            blocks[largest] = std::move(raw);
        }
        // Added in file order, after any blocks the body already has. A block of size 0 has a null
        // pointer here and becomes an empty block.
        for (size_t i = 0; i < l.sizes.size(); ++i) body->AddBlock(std::move(blocks[i]), l.sizes[i]);
    }
    if (header) *header = l.header;
    return 1;
}

// Slot 7 gives data007.sav and slot 102 data102.sav, under the save folder with an engine-style
// backslash.
std::string SsLocalData::SlotPath(const std::string& saveFolder, int slot) {
    return GsFormat("%s\\data%03d.sav", saveFolder.c_str(), slot);
}

std::string SsLocalData::ShownSlot(int slot) {
    // Slots 0 to 99 are shown counting from 1, so slot 0 reads "001" and slot 99 "100"; a slot
    // outside that range is shown by its own number, as 102 is.
    return slot >= 0 && slot < 100 ? GsFormat("%03d", slot + 1) : GsFormat("%d", slot);
}

// ---- CSsConfigManager's slot operations -------------------------------------

// A file in the slot's place that the list refuses (cut, damaged, another
// signature) is put aside as the system files' are before a save takes its
// place, so that a save the player could not read is not lost for good.
// Not while a write of the slot is in flight: the file is then that write's.
bool CSsConfigManager::SlotDamaged(int slot) {
    if (!m_initialised) Init();
    if (m_saveFolder.empty()) return false;
    CSsLocalDataBody probe;
    // A missing file is not damaged; one that is there but cannot be opened is. Only the
    // descriptive part is checked, so damage inside the packed bytes is not noticed here.
    return FileThere(SsLocalData::SlotPath(m_saveFolder, slot)) && !LoadLocalDataInfo(slot, &probe);
}

int CSsConfigManager::PutAsideDamagedSlot(int slot) {
    // Asked before SlotDamaged, whose LoadLocalDataInfo would wait for the write to end. The 1
    // means the save may go on; callers give up the save on 0.
    if (m_writer && m_writer->InFlight(slot)) return 1;
    if (!SlotDamaged(slot)) return 1;
    const std::string path = SsLocalData::SlotPath(m_saveFolder, slot);
    const std::string what = "セーブデータ " + SsLocalData::ShownSlot(slot) + " が読めませんでした。";
    return PutAsideUnreadable(path, what.c_str());
}

int CSsConfigManager::SaveLocalData(const CSsLocalDataBody* body, int slot) {
    GsNoteFrameWork("save", slot);
    if (!m_initialised) Init();
    if (!body || m_saveFolder.empty()) return 0;
    // An earlier queued write of this slot has to finish first, or it could land after this one
    // and put the older save back.
    WaitForSlot(slot);
    const std::string path = SsLocalData::SlotPath(m_saveFolder, slot);
    if (!PutAsideDamagedSlot(slot)) {
        m_lastSaveError = ERROR_ACCESS_DENIED;
        ReportWriteFailure(path);
        return 0;
    }
    const uint8_t scramble = DrawScramble();
    uint32_t error = 0;
    // Builds and writes before returning, and the body stays the caller's; StartSaveLocalData
    // takes the body over instead.
    if (!CSsSlotWriter::Write(*body, scramble, path, &error)) {
        m_lastSaveError = error;
        ReportWriteFailure(path);
        return 0;
    }
    return 1;
}

int CSsConfigManager::StartSaveLocalData(std::unique_ptr<CSsLocalDataBody> body, int slot) {
    GsNoteFrameWork("save", slot);
    if (!m_initialised) Init();
    if (!body || m_saveFolder.empty()) return 0;
    // Does not wait for an earlier write of the slot; if one is in flight the check is passed over
    // and this save is queued behind it.
    if (!PutAsideDamagedSlot(slot)) {
        m_lastSaveError = ERROR_ACCESS_DENIED;
        ReportWriteFailure(SsLocalData::SlotPath(m_saveFolder, slot));
        return 0;
    }
    // Drawn here, in the order of the saves: the bytes are those the write
    // above would give.
    const uint8_t scramble = DrawScramble();
    // Made by the first save in flight, which is why the other methods treat a null writer as
    // nothing to wait for.
    if (!m_writer) m_writer = std::make_unique<CSsSlotWriter>();
    return m_writer->Queue(std::move(body), slot, scramble, SsLocalData::SlotPath(m_saveFolder, slot));
}

int CSsConfigManager::SaveResult(int ticket, bool wait) {
    if (ticket <= 0 || !m_writer) return 0;
    CSsSlotWriter::Outcome outcome;
    // Returns -1 while the writer has no outcome to hand over, 1 for a finished save and 0 for a
    // failed one. The failure's error is kept in m_lastSaveError, from which TellSaveFailure picks
    // its reason.
    if (!m_writer->Take(ticket, wait, &outcome)) return -1;
    if (outcome.ok) return 1;
    m_lastSaveError = outcome.error;
    if (!outcome.path.empty()) ReportWriteFailure(outcome.path);
    return 0;
}

void CSsConfigManager::WaitForSaves() {
    if (m_writer) m_writer->WaitAll();
}

size_t CSsConfigManager::SavesInFlight() { return m_writer ? m_writer->BodiesBusy() : 0; }

void CSsConfigManager::WaitForSlot(int slot) {
    if (m_writer) m_writer->WaitSlot(slot);
}

namespace {

// The reason of a failed write, for the player.
const char* WriteFailureReason(uint32_t error) {
    switch (error) {
        case ERROR_DISK_FULL:
            return "ディスクの空き容量が足りません。";
        case ERROR_ACCESS_DENIED:
            return "このフォルダーには書き込めません。";
        case ERROR_PATH_NOT_FOUND:
            return "セーブフォルダーが見つかりません。";
        case ERROR_FILENAME_EXCED_RANGE:
            return "パスが長すぎます。";
        default:
            return "ファイルを書き込めませんでした。";
    }
}

}  // namespace

void CSsConfigManager::TellSaveFailure(int slot) {
    const std::string enginePath = SsLocalData::SlotPath(m_saveFolder, slot);
    // For slot 102, the save made on exit, a path is reported once; other slots are reported each
    // time. The slot is tested first, so their paths do not enter the set, which TellFileFailure
    // also uses.
    if (slot == 102 && !m_toldWriteFailures.insert(enginePath).second) return;
    // The write replaces the file whole or not at all: a file there now is
    // the earlier save.
    const bool kept = FileThere(enginePath);
    const std::string text =
        std::string(slot == 102 ? "終了時のセーブができませんでした。\n" : "セーブできませんでした。\n") +
        WriteFailureReason(m_lastSaveError) + "\n" + GsShownPath(enginePath.c_str()) +
        (kept ? "\n以前のセーブデータはそのまま残っています。" : "");
    MessageBoxA(nullptr, text.c_str(), "ZIZA", MB_OK | MB_ICONWARNING);
}

void CSsConfigManager::TellFileFailure(const std::string& enginePath, const char* what, uint32_t error) {
    // insert gives false for a path already told, so repeated failures of one file show a single
    // box.
    if (enginePath.empty() || !m_toldWriteFailures.insert(enginePath).second) return;
    const bool kept = FileThere(enginePath);
    const std::string text = std::string(what) + "を保存できませんでした。\n" + WriteFailureReason(error) + "\n" +
                             GsShownPath(enginePath.c_str()) + (kept ? "\n以前のファイルはそのまま残っています。" : "");
    MessageBoxA(nullptr, text.c_str(), "ZIZA", MB_OK | MB_ICONWARNING);
}

bool CSsConfigManager::FileThere(const std::string& enginePath) {
    WIN32_FIND_DATAA found{};
    // Looks the name up without opening the file, so one that cannot be read still counts as
    // there. A folder of that name does not.
    HANDLE h = FindFirstFileA(enginePath.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int CSsConfigManager::LoadLocalDataInfo(int slot, CSsLocalDataBody* body) {
    if (!m_initialised) Init();
    if (m_saveFolder.empty()) return 0;
    // A write still in flight would otherwise leave the earlier save, or none, to be read.
    WaitForSlot(slot);
    CGsFileStream file;
    if (!file.Open(SsLocalData::SlotPath(m_saveFolder, slot).c_str(), GS_OPEN_READ_BINARY)) return 0;
    const int64_t fileSize = file.GetSize64();
    if (fileSize < 0) return 0;
    // The header, then header and sizes, then everything up to the packed
    // bytes: only the descriptive part is read.
    std::vector<uint8_t> bytes;
    uint64_t need = SsFileHeader::kBytes;
    // Three rounds are enough, since the count and then the thumbnail's length each extend the
    // need once. A file without a thumbnail leaves in the second round.
    for (int round = 0; round < 3; ++round) {
        // A need past the end means a cut file. The cap of 67,108,864 bytes keeps a damaged
        // thumbnail length from causing a huge allocation.
        if (need == 0 || need > static_cast<uint64_t>(fileSize) || need > (1u << 26)) return 0;
        if (need > bytes.size()) {
            const size_t had = bytes.size();
            bytes.resize(static_cast<size_t>(need));
            int got = 0;
            // Reads only the missing tail; nothing seeks between rounds, so the stream already
            // stands at `had`.
            file.Read(bytes.data() + had, static_cast<int>(need - had), &got);
            if (static_cast<uint64_t>(got) != need - had) return 0;
        }
        const uint64_t next = SsLocalData::InfoBytes(bytes.data(), bytes.size());
        if (next <= bytes.size() && next != 0) break;
        need = next;
    }
    return SsLocalData::ParseInfo(bytes.data(), bytes.size(), static_cast<uint64_t>(fileSize), body, nullptr, true);
}

int CSsConfigManager::LoadLocalData(CSsLocalDataBody* body, int slot) {
    GsNoteFrameWork("load", slot);
    if (!m_initialised) Init();
    if (m_saveFolder.empty()) return 0;
    // As in LoadLocalDataInfo, a save of this slot just started must be on disk before it is read
    // back.
    WaitForSlot(slot);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(SsLocalData::SlotPath(m_saveFolder, slot), &bytes)) return 0;
    return SsLocalData::Parse(bytes.data(), bytes.size(), body);
}
