// Save-slot bodies and their files: a CSsLocalDataBody holds the descriptive
// areas a slot list shows without loading the game (flags, save time and
// script values, caption, a thumbnail) and an ordered list of opaque data
// blocks, one per engine part. The slot file "SAVE\dataNNN.sav" stores the
// areas plain and the blocks LZSS-packed and scrambled as SysFlag.dat is.
// The file image is built and parsed by static functions (the pack tool and
// the fuzz target use them); the readers refuse any file whose counts, sizes
// or packed data disagree, leaving the body as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/config_manager.h"

#define SS_LOCALDATA_SIGNATURE "ZIZA LocalData"

// The blocks a body can hold, standing in the body in ascending bit order,
// with their sizes.
enum SsLocalDataFlags : uint32_t {
    kSsBlockLevels = 0x1,      // context file levels, 17,412 bytes
    kSsBlockSound = 0x2,       // sound channel records, 11,520 bytes
    kSsBlockLayers = 0x4,      // layer state, 2,034,616 bytes
    kSsBlockIntegers = 0x8,    // per-save integers, 40,000 bytes
    kSsBlockStrings = 0x10,    // per-save strings, 256,000 bytes
    kSsBlockHistory = 0x20,    // message history, 150,532 bytes
    kSsBlockMessage = 0x40,    // message-window state, 12 or 13 + n bytes
    kSsBlockAnimation = 0x80,  // animation and character slots, 14,092 bytes
};

enum : int {
    kSsBlockLevelsSize = 17412,
    kSsBlockSoundSize = 11520,
    kSsBlockLayersSize = 2034616,
    kSsBlockIntegersSize = 40000,
    kSsBlockStringsSize = 256000,
    kSsBlockHistorySize = 150532,
    kSsBlockAnimationSize = 14092,
    // Block 0x40 at its largest: 12 bytes, a page text of 4,095 bytes and
    // its NUL.
    kSsBlockMessageMaxSize = 13 + 4095,
    // The largest body a save makes: every block, each at its largest.
    kSsBodyMaxRawSize = kSsBlockLevelsSize + kSsBlockSoundSize + kSsBlockLayersSize + kSsBlockIntegersSize +
                        kSsBlockStringsSize + kSsBlockHistorySize + kSsBlockMessageMaxSize +
                        kSsBlockAnimationSize,  // 2,528,280
};

// One block: its bytes (null for size 0), written by its maker before the
// block is added and not after, so that clones of a body share them.
struct SsLocalDataBlock {
    std::shared_ptr<uint8_t[]> data;
    int size = 0;
};

class CSsLocalDataBody {
public:
    enum : int {
        kFlagsBytes = 64,
        kDescriptionBytes = 128,
        kDescriptionWords = kDescriptionBytes / 4,
        kCaptionBytes = 128,
        kReservedBytes = 128,
        kAreaBytes = kFlagsBytes + kDescriptionBytes + kCaptionBytes + kReservedBytes,  // 448
        kMaxBlocks = 8,                                                                 // a file with more is refused
    };
    // Description words.
    enum : int {
        kWordYear = 0,
        kWordMonth = 1,
        kWordDay = 2,
        kWordWeekday = 3,
        kWordHour = 4,
        kWordMinute = 5,
        kWordMilliseconds = 6,
        kWordSaveTime = 7,
        kWordInt99 = 8,
        kWordInt451 = 9,
        kWordInt94 = 11,
    };

    CSsLocalDataBody();
    virtual ~CSsLocalDataBody();
    CSsLocalDataBody(const CSsLocalDataBody&) = delete;
    CSsLocalDataBody& operator=(const CSsLocalDataBody&) = delete;

    // Frees the blocks and the thumbnail, zeroes the counts and the areas.
    void Clear();
    // Appends a block holding a copy of `size` bytes (size 0: an empty block).
    void AddBlock(const void* data, int size);
    // Appends a block that takes over `data` (`size` bytes; size 0: an empty
    // block), written in place by its maker: no copy is made.
    void AddBlock(std::unique_ptr<uint8_t[]> data, int size);
    // The same for bytes whose owner lets them go its own way (a block kept
    // for the next save).
    void AddBlock(std::shared_ptr<uint8_t[]> data, int size);
    // A new body holding copies of the areas and the thumbnail, and the same
    // blocks: their bytes are shared, not copied (a save under the lock
    // writes a clone of the first lock's body while that body stays).
    std::unique_ptr<CSsLocalDataBody> Clone() const;

    int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
    const SsLocalDataBlock* GetBlock(int index) const;
    // Lets a block's bytes go (its data null), keeping its size.
    void DropBlockBytes(int index);

    // Word 0 of the flags area.
    uint32_t GetFlags() const;
    void SetFlags(uint32_t flags);
    int32_t GetWord(int index) const;  // description word 0..31
    void SetWord(int index, int32_t value);
    const char* GetCaption() const { return m_caption; }
    // Copies at most 127 bytes, NUL-terminated.
    void SetCaption(const char* text);

    const uint8_t* GetThumbnail() const { return m_thumbnail.empty() ? nullptr : m_thumbnail.data(); }
    int GetThumbnailSize() const { return static_cast<int>(m_thumbnail.size()); }
    void SetThumbnail(const void* data, int size);

    // The four areas, as stored.
    uint8_t m_flags[kFlagsBytes];
    uint8_t m_description[kDescriptionBytes];
    char m_caption[kCaptionBytes];
    uint8_t m_reserved[kReservedBytes];

private:
    std::vector<uint8_t> m_thumbnail;
    std::vector<std::unique_ptr<SsLocalDataBlock>> m_blocks;
};

// The file image of a body and its readers, shared with the tools and
// fuzzing. Integers are 32-bit little-endian.
namespace SsLocalData {

// The whole file: header (signature, count, scramble, raw and packed sizes),
// the block sizes, the four areas, the thumbnail size and bytes, then the
// blocks packed and scrambled (absent when they hold no bytes). Empty when a
// block is too large to pack.
std::vector<uint8_t> Build(const CSsLocalDataBody& body, uint8_t scramble, SsFileHeader* header = nullptr);
// The same file, letting each block's bytes go as soon as they are gathered
// for the packing (DropBlockBytes): for a body read by nothing after its
// write, whose blocks then never stand beside their gathered copy.
std::vector<uint8_t> BuildReleasing(CSsLocalDataBody* body, uint8_t scramble);

// What the descriptive part of a file says, checked against `fileSize` (the
// whole file's length; `data` may hold only its start): the count at most 8,
// the raw size at most kSsBodyMaxRawSize and no more than the packed bytes
// can unpack to, block sizes non-negative and adding up to the raw size, the
// thumbnail and the packed bytes inside the file. 1 and the areas and thumbnail copied into
// `body` (the thumbnail only when the file has one; the caption's last byte
// forced to NUL; blocks untouched); 0 and the body untouched otherwise.
// `checkSignature`: the signature must read "ZIZA LocalData".
int ParseInfo(const uint8_t* data, size_t size, uint64_t fileSize, CSsLocalDataBody* body, SsFileHeader* header,
              bool checkSignature);
// The bytes needed to read the descriptive part of a file whose first 64
// bytes are `data` (and the sizes after them; 0 when the count is refused).
// Two calls: first with the header, then with header and block sizes.
uint64_t InfoBytes(const uint8_t* data, size_t size);

// The whole file, as ParseInfo (signature not compared) and the packed bytes
// unpacked to exactly the raw size, then appended to `body` as blocks by the
// stored sizes. 0 and the body untouched when anything disagrees.
int Parse(const uint8_t* data, size_t size, CSsLocalDataBody* body, SsFileHeader* header = nullptr);

// The engine path of a slot: "FOLDER\dataNNN.sav" (at least three digits).
std::string SlotPath(const std::string& saveFolder, int slot);
// The slot as the player sees it: "001" to "100" for slots 0-99 (the save
// screens number them from 1), the number itself for the others.
std::string ShownSlot(int slot);

}  // namespace SsLocalData
