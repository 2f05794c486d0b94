// Loading a compiled script image: header, unscrambling, unpacking, the
// tables, and the walk over the code that refuses a damaged image.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/lzss.h"
#include "script/arguments.h"
#include "script/instruction.h"
#include "script/opcode_table.h"
#include "script/script_data.h"

namespace {

// Turns the bytes of a compiled image into checked tables and a code block, or into a one-line
// reason for refusing it. ParseImage works on local data: it checks the header's sizes, undoes the
// XOR and the packing, splits the payload, and has WalkCode mark the instruction starts against
// which labels and positions are then tested. The order matters, since each stage relies on bounds
// proved by the one before. LoadImage moves the result into the store, while CheckImage runs the
// same parse and discards it. Messages are cut to 255 characters.
std::string Format(const char* format, ...) {
    char buffer[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

// Walks the code: every instruction inside it with a length of at least 24,
// its argument blocks inside the instruction and closed by the end marker.
// Marks instruction starts. (A text token outside the string table is left
// to the evaluator, which pushes the empty text for it.)
bool WalkCode(const BYTE* code, size_t size, std::vector<bool>* starts, std::string* error) {
    // One mark per code byte, so a code offset can later be looked up directly.
    starts->assign(size, false);
    size_t o = 0;
    while (o < size) {
        // Written as a subtraction because o never exceeds size here, so it cannot wrap. The
        // header must fit before it is read.
        if (size - o < SS_INSTRUCTION_BYTES) {
            *error = Format("instruction at 0x%zx: header runs past the end of the code (%zu bytes)", o, size);
            return false;
        }
        SsInstruction ins = SsReadInstruction(code + o);
        // Besides covering the header, this minimum makes o advance on every round, so the walk
        // ends. A length of 0 would loop forever.
        if (ins.length < SS_INSTRUCTION_BYTES) {
            *error = Format("instruction at 0x%zx (opcode %u): length %u is under 24", o, ins.opcode, ins.length);
            return false;
        }
        if (ins.length > size - o) {
            *error = Format("instruction at 0x%zx (opcode %u): length %u runs past the end of the code", o, ins.opcode,
                            ins.length);
            return false;
        }
        (*starts)[o] = true;
        const size_t end = o + ins.length;
        size_t a = o + SS_INSTRUCTION_BYTES;
        if (SsOpcodeHasIfBlock(ins.opcode)) {
            a += SS_IF_BLOCK_BYTES;
            if (a > end) {
                *error = Format("instruction at 0x%zx (opcode %u): conditional block runs past the instruction", o,
                                ins.opcode);
                return false;
            }
        }
        // On every round a <= end holds, which keeps the unsigned end - a from wrapping; each
        // check below runs before a moves on.
        for (;;) {
            if (end - a < 2) {
                *error =
                    Format("instruction at 0x%zx (opcode %u): arguments not closed by the end marker", o, ins.opcode);
                return false;
            }
            WORD marker = SsReadU16(code + a);
            if (marker == SS_ARG_LIST_END) break;
            if (marker != SS_ARG_BLOCK_MARKER) {
                *error = Format(
                    "instruction at 0x%zx (opcode %u): bytes at 0x%zx are neither an argument block nor the end marker",
                    o, ins.opcode, a);
                return false;
            }
            if (end - a < 4) {
                *error = Format("instruction at 0x%zx (opcode %u): argument block at 0x%zx runs past the instruction",
                                o, ins.opcode, a);
                return false;
            }
            size_t n = SsReadU16(code + a + 2);
            if (n == 0) {
                *error =
                    Format("instruction at 0x%zx (opcode %u): argument block at 0x%zx has no tokens", o, ins.opcode, a);
                return false;
            }
            // Each token takes 8 bytes after the 4-byte block head: with n = 3, 24 more bytes must
            // remain and a moves on by 28.
            if (end - a - 4 < n * 8) {
                *error = Format("instruction at 0x%zx (opcode %u): argument block at 0x%zx runs past the instruction",
                                o, ins.opcode, a);
                return false;
            }
            a += 4 + n * 8;
        }
        // Continues from the stated length, not from the end marker, so bytes between the marker
        // and the end of the instruction are passed over unchecked.
        o = end;
    }
    return true;
}

}  // namespace

// Fills *out only after the last check has passed, so a refusal leaves it as it was and sets only
// *error.
int CSsScriptData::ParseImage(const BYTE* image, size_t imageSize, ImageParts* out, std::string* error) {
    auto fail = [&](std::string why) {
        *error = std::move(why);
        return 0;
    };
    if (!image || imageSize < SS_SCRIPT_HEADER_BYTES)
        return fail(Format("image of %zu bytes is shorter than its 456-byte header", imageSize));

    SsScriptHeader h;
    std::memcpy(&h, image, sizeof h);
    const bool packed = h.packedFlag == SS_PACKED_FLAG;
    struct Field {
        const char* name;
        INT value;
    };
    const Field fields[] = {
        {"payload size", h.payloadSize},
        {"packed size", packed ? h.packedSize : 0},
        {"position count", h.positionCount},
        {"string count", h.stringCount},
        {"label count", h.labelCount},
        {"code bytes", h.codeBytes},
        {"string text bytes", h.stringTextBytes},
        {"label text bytes", h.labelTextBytes},
    };
    for (const Field& f : fields)
        if (f.value < 0) return fail(Format("header: %s is negative (%d)", f.name, f.value));

    // The stored size may differ from the unpacked one; bytes of the image beyond the stored
    // payload are ignored.
    const int64_t stored = packed ? h.packedSize : h.payloadSize;
    if (SS_SCRIPT_HEADER_BYTES + stored > static_cast<int64_t>(imageSize))
        return fail(Format("header: stored payload of %lld bytes runs past the image (%zu bytes)",
                           static_cast<long long>(stored), imageSize));
    // Summed in 64 bits so that large counts cannot overflow. For example, 2 positions, 1 string
    // and 1 label take 32 bytes; with 26 of code, 3 of string text and 5 of label text the payload
    // must be 66. This equality is what keeps the unchecked pointer steps of the split below
    // inside the payload.
    const int64_t parts = 8 * (static_cast<int64_t>(h.positionCount) + h.stringCount + h.labelCount) + h.codeBytes +
                          h.stringTextBytes + h.labelTextBytes;
    if (parts != h.payloadSize)
        return fail(Format("header: tables, code and texts (%lld bytes) do not add up to the payload size (%d)",
                           static_cast<long long>(parts), h.payloadSize));
    // Needed here because WalkCode accepts zero bytes of code without complaint.
    if (h.codeBytes == 0) return fail("image holds no code");

    // Undo the scrambling: byte i of the stored payload XOR the low 8 bits of i.
    std::vector<BYTE> stage(static_cast<size_t>(stored));
    const BYTE* src = image + SS_SCRIPT_HEADER_BYTES;
    // The key repeats every 256 bytes: byte 0x123 is XORed with 0x23. It covers the stored bytes,
    // so it has to be undone before unpacking.
    for (size_t i = 0; i < stage.size(); ++i) stage[i] = src[i] ^ static_cast<BYTE>(i);
    if (packed) {
        std::vector<BYTE> unpacked(static_cast<size_t>(h.payloadSize));
        if (!CGsLZSS::DecodeExact(stage.data(), stage.size(), unpacked.data(), unpacked.size()))
            return fail(Format("packed payload does not unpack to exactly %d bytes", h.payloadSize));
        stage.swap(unpacked);
    }
    // Taken only after the swap, because the swap changes which buffer stage owns.
    const BYTE* payload = stage.data();

    // Split the payload.
    const BYTE* p = payload;
    std::vector<INT> positions(h.positionCount);
    // A position record is 8 bytes, but only its first 4, the code offset, are kept.
    for (INT i = 0; i < h.positionCount; ++i, p += 8) positions[i] = SsReadI32(p);
    std::vector<TextRecord> strings(h.stringCount);
    for (INT i = 0; i < h.stringCount; ++i, p += 8) strings[i] = {SsReadI32(p), SsReadI32(p + 4)};
    std::vector<TextRecord> labels(h.labelCount);
    for (INT i = 0; i < h.labelCount; ++i, p += 8) labels[i] = {SsReadI32(p), SsReadI32(p + 4)};
    const BYTE* codePart = p;
    p += h.codeBytes;
    std::vector<char> stringText(p, p + h.stringTextBytes);
    p += h.stringTextBytes;
    std::vector<char> labelText(p, p + h.labelTextBytes);

    for (INT i = 0; i < h.stringCount; ++i) {
        const TextRecord& r = strings[i];
        // With offset 4 and length 3 the text covers bytes 4 to 6, and byte 6 must be the NUL. A
        // length of at least 1 keeps the index of that last byte from falling before the offset.
        if (r.offset < 0 || r.length < 1 || static_cast<int64_t>(r.offset) + r.length > h.stringTextBytes ||
            stringText[r.offset + r.length - 1] != 0)
            return fail(
                Format("string %d {offset %d, length %d} is not a terminated text inside the string text (%d bytes)", i,
                       r.offset, r.length, h.stringTextBytes));
    }
    std::vector<bool> starts;
    std::string why;
    if (!WalkCode(codePart, static_cast<size_t>(h.codeBytes), &starts, &why)) return fail(why);
    // The range tests come first because starts has exactly codeBytes entries.
    auto isStart = [&](INT off) { return off >= 0 && off < h.codeBytes && starts[off]; };
    for (INT i = 0; i < h.labelCount; ++i) {
        const TextRecord& r = labels[i];
        // One NUL at the very end of the label text terminates a name from any offset inside it.
        // With empty label text the offset test already refuses, so back() is never called on an
        // empty vector.
        if (r.offset < 0 || r.offset >= h.labelTextBytes || labelText.back() != 0)
            return fail(Format("label %d: name offset %d is not a terminated name inside the label text (%d bytes)", i,
                               r.offset, h.labelTextBytes));
        if (!isStart(r.length))
            return fail(Format("label %d (%s): code offset %d is not the start of an instruction", i,
                               labelText.data() + r.offset, r.length));
    }
    for (INT i = 0; i < h.positionCount; ++i)
        if (!isStart(positions[i]))
            return fail(Format("position %d: code offset %d is not the start of an instruction", i, positions[i]));

    // Moving a vector hands over its buffer without relocating it, so codePart still points at the
    // code.
    out->payload = std::move(stage);  // the code part stays where it is
    out->code = codePart;
    out->positions = std::move(positions);
    out->strings = std::move(strings);
    out->labels = std::move(labels);
    out->stringText = std::move(stringText);
    out->labelText = std::move(labelText);
    return 1;
}

int CSsScriptData::LoadImage(const BYTE* image, size_t imageSize, SsScriptHeader* header, BYTE** code) {
    m_loadError.clear();
    ImageParts parts;
    if (!ParseImage(image, imageSize, &parts, &m_loadError)) return 0;

    // Accepted: replace the tables and hand the code over.
    SsScriptHeader h;
    std::memcpy(&h, image, sizeof h);
    // Runs only once the new image has been accepted, so a refused one leaves the loaded tables in
    // place.
    FreeImage();
    m_positions = std::move(parts.positions);
    m_strings = std::move(parts.strings);
    m_labels = std::move(parts.labels);
    m_stringText = std::move(parts.stringText);
    m_labelText = std::move(parts.labelText);
    *header = h;
    // The code needs its own copy because parts, which owns the payload, is destroyed on return.
    BYTE* blob = new BYTE[h.codeBytes];
    std::memcpy(blob, parts.code, h.codeBytes);
    *code = blob;
    return 1;
}

// Keeps the reason for a refusal in a local string, so GetLoadError() still reports on the last
// LoadImage call.
int CSsScriptData::CheckImage(const BYTE* image, size_t imageSize, int* positionCount) const {
    ImageParts parts;
    std::string error;
    if (!ParseImage(image, imageSize, &parts, &error)) return 0;
    if (positionCount) *positionCount = static_cast<int>(parts.positions.size());
    return 1;
}
