// ziza-pack save dump: a save slot's header, flags, block sizes,
// description words, caption, thumbnail, and the non-zero per-save integers
// and non-empty per-save strings, as "name = value" lines.
#include "save_dump.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "data/local_data_body.h"
#include "tool_common.h"

namespace {

// Both the distance between two strings and the most that is read of one.
constexpr int kStringSize = 512;  // per-save string fields

using ssbytes::Get32;

// The block of a flag bit, or null when the body has none.
const SsLocalDataBlock* BlockOf(const CSsLocalDataBody& body, uint32_t bit) {
    // Only blocks whose flag is set are stored, in the order of their bits, so the index is the
    // number of set bits below the wanted one. With flags 0xB and bit 0x8, bits 0x1 and 0x2 are
    // set below it and the block is number 2. `bit` must be a single bit.
    const uint32_t flags = body.GetFlags();
    if (!(flags & bit)) return nullptr;
    int index = 0;
    for (uint32_t b = 1; b < bit; b <<= 1)
        if (flags & b) ++index;
    return body.GetBlock(index);
}

}  // namespace

// Parses and checks the signature before the first line is printed, so a refused file leaves
// stdout empty.
int DumpSave(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!tool::ReadFile(path, &bytes)) return 1;
    CSsLocalDataBody body;
    SsFileHeader h;
    if (!SsLocalData::Parse(bytes.data(), bytes.size(), &body, &h))
        return tool::Error(path +
                           " is not a readable save slot (count above 8, a raw size larger than any save's or "
                           "than the packed data can give, sizes that do not add up or pass the end, or packed "
                           "data that do not unpack to the raw size)");
    // The game's save list refuses a slot of another signature (it shows
    // as damaged), so the tool does too.
    if (!h.HasSignature(SS_LOCALDATA_SIGNATURE))
        return tool::Error(path + " is not a save slot: its signature reads \"" +
                           tool::ShowCp932(std::string(h.signature, strnlen(h.signature, sizeof h.signature))) +
                           "\", not \"" SS_LOCALDATA_SIGNATURE "\"");
    std::printf("signature = %s\n", tool::ShowCp932(std::string(h.signature, strnlen(h.signature, 32))).c_str());
    std::printf("count = %d\nscramble = %d\nraw_size = %d\npacked_size = %d\n", h.count, h.scramble, h.rawSize,
                h.packedSize);
    std::printf("flags = 0x%X\n", body.GetFlags());
    for (int i = 0; i < body.GetBlockCount(); ++i) std::printf("size[%d] = %d\n", i, body.GetBlock(i)->size);
    // Word 3, the weekday, lies between the day and the hour in the body but is printed last,
    // hence the order of the arguments.
    std::printf("date = %04d/%02d/%02d %02d:%02d .%03d (weekday %d)\n", body.GetWord(0), body.GetWord(1),
                body.GetWord(2), body.GetWord(4), body.GetWord(5), body.GetWord(6), body.GetWord(3));
    // Words 0 to 6 are already in the date line.
    for (int w = 7; w < CSsLocalDataBody::kDescriptionWords; ++w)
        if (body.GetWord(w) != 0) std::printf("word[%d] = %d\n", w, body.GetWord(w));
    std::printf("caption = %s\n", tool::ShowCp932(body.GetCaption()).c_str());
    std::printf("thumbnail = %d bytes", body.GetThumbnailSize());
    const uint8_t* t = body.GetThumbnail();
    // 54 bytes are a BMP's 14-byte file header and 40-byte info header; the size test must precede
    // the reads at 18 (width), 22 (height) and 28 (bits per pixel). Width and height are signed,
    // since a top-down BMP has a negative height.
    if (t && body.GetThumbnailSize() >= 54 && t[0] == 'B' && t[1] == 'M')
        std::printf(", %d x %d, %d bits", int32_t(Get32(t + 18)), int32_t(Get32(t + 22)), t[28] | t[29] << 8);
    std::printf("\n");
    if (const SsLocalDataBlock* ints = BlockOf(body, kSsBlockIntegers)) {
        // The bound skips an incomplete integer at the block's end. The printed index counts
        // integers, not bytes: offset 12 is int[3].
        for (int i = 0; i + 4 <= ints->size; i += 4) {
            const int32_t v = int32_t(Get32(ints->data.get() + i));
            if (v != 0) std::printf("int[%d] = %d\n", i / 4, v);
        }
    }
    if (const SsLocalDataBlock* strs = BlockOf(body, kSsBlockStrings)) {
        // Only complete 512-byte fields are read; offset 1024 is str[2].
        for (int i = 0; i + kStringSize <= strs->size; i += kStringSize) {
            const char* s = reinterpret_cast<const char*>(strs->data.get()) + i;
            if (*s)
                std::printf("str[%d] = %s\n", i / kStringSize,
                            tool::ShowCp932(std::string(s, strnlen(s, kStringSize))).c_str());
        }
    }
    return 0;
}
