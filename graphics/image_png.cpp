// PNG reading and writing through libpng, with the "agLx" anchor chunk.
//
// libpng reports errors by longjmp. The functions that call setjmp hold no
// object with a destructor: their state lives in a plain struct owned by the
// caller, the stream is read through a C-style callback, and whatever was
// allocated is released by the caller after the decoder returns, whether it
// ended normally or by an error.
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/byte_order.h"
#include "data/file_stream.h"
#include "data/memory_stream.h"
#include "data/pack_file.h"
#include "graphics/image_io.h"
#include "win32/crt.h"

namespace {

// The letter case carries PNG's chunk properties: the lower-case first letter makes the chunk
// ancillary, so other readers may skip it, and the lower-case last letter marks it safe to copy,
// which the keep setting in PngDecode relies on. The closing zero makes five bytes, the entry size
// libpng expects in its list of chunk names.
const png_byte kAnchorChunkName[5] = {'a', 'g', 'L', 'x', 0};
// The rows whose pages are taken at once, in bytes (at least one row).
constexpr size_t kTakenBytes = 256 * 1024;

struct PngReadState {
    IGsStream* stream;
    CGsPixelBuffer* buffer;
    int depth;
    png_structp png;
    png_infop info;
    png_bytep* rows;  // malloc'd by the decoder, freed by the caller
};

// GsSavePng zero-fills this and frees rows and palette after PngEncode returns, so both must be
// null or malloc'd at every moment an error can jump out.
struct PngWriteState {
    FILE* file;
    CGsPixelBuffer* buffer;
    png_structp png;
    png_infop info;
    png_bytep* rows;
    png_color* palette;
    png_byte anchorData[kGsAnchorChunkSize];
};

// libpng requires that an error handler not return; the jump lands in the setjmp of PngDecode or
// PngEncode, which then returns 0.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// GsPngReadCallback: the requested bytes from the IGsStream, all or an error.
void GsPngReadCallback(png_structp png, png_bytep data, png_size_t length) {
    IGsStream* stream = static_cast<IGsStream*>(png_get_io_ptr(png));
    int got = 0;
    // The stream counts in int, so a longer request is refused before the cast could change its
    // value. A read that succeeds but delivers fewer bytes is an error too, otherwise libpng would
    // parse whatever was left in its buffer.
    if (length > static_cast<png_size_t>(INT_MAX) || !stream->Read(data, static_cast<int>(length), &got) ||
        got != static_cast<int>(length))
        png_error(png, "short read");
}

// GsPngWriteCallback.
void GsPngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    // With an item size of 1, fwrite returns a byte count that can be compared with length
    // directly.
    if (std::fwrite(data, 1, length, file) != length) png_error(png, "write failed");
}

void PngFlush(png_structp png) {
    FILE* file = static_cast<FILE*>(png_get_io_ptr(png));
    if (std::fflush(file) != 0) png_error(png, "write failed");
}

using ssbytes::Put32;

// Runs the decoder; every libpng error lands in the setjmp branch.
int PngDecode(PngReadState* st) {
    png_structp png = st->png;
    png_infop info = st->info;
    if (setjmp(png_jmpbuf(png))) return 0;

    // Must precede png_read_info, or libpng would drop "agLx" as unknown and GsReadAnchorChunk
    // would find nothing.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_read_fn(png, st->stream, GsPngReadCallback);
    // GsLoadPng has already consumed the signature from the stream, so libpng must start at the
    // first chunk.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > png_uint_32(kGsPngMaxSide) || height > png_uint_32(kGsPngMaxSide))
        return 0;
    // Only samples of up to 8 bits are read; a 16-bit file fails here instead of being reduced.
    if (bitDepth > 8) return 0;
    const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (st->depth == 8) {
        // An 8-bit buffer holds palette indexes, so only a palette file can fill it; true-colour
        // and grey files are not quantised.
        if (colorType != PNG_COLOR_TYPE_PALETTE) return 0;
        if (bitDepth < 8) png_set_packing(png);  // one index per byte
    } else {
        // Each case brings its colour type to four 8-bit channels. Where the file supplies no
        // alpha, a filler of 0xFF after the colour makes the pixel opaque.
        switch (colorType) {
            case PNG_COLOR_TYPE_PALETTE:
                png_set_palette_to_rgb(png);
                if (hasTrns)
                    png_set_tRNS_to_alpha(png);
                else
                    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                break;
            case PNG_COLOR_TYPE_GRAY:
                if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
                if (hasTrns) png_set_tRNS_to_alpha(png);
                png_set_gray_to_rgb(png);
                if (!hasTrns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                break;
            case PNG_COLOR_TYPE_GRAY_ALPHA:
                png_set_gray_to_rgb(png);
                break;
            case PNG_COLOR_TYPE_RGB:
                png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
                break;
            case PNG_COLOR_TYPE_RGB_ALPHA:
                break;
            default:
                return 0;
        }
        // Swaps red and blue so that the bytes lie as B, G, R, A, which read as a little-endian
        // word is 0xAARRGGBB.
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    // Applies the transformations requested above to info; until then png_get_rowbytes would
    // report the row size as stored in the file.
    png_read_update_info(png, info);

    const size_t bytesPerPixel = st->depth == 8 ? 1 : 4;
    // Guards the row writes below: libpng writes this many bytes through each row pointer. A 4-bit
    // palette picture 10 pixels wide stores 5 bytes a row, but after packing is undone it reports
    // 10, which matches 10 x 1 at depth 8.
    if (png_get_rowbytes(png, info) != size_t(width) * bytesPerPixel) return 0;
    if (!GsFitBuffer(st->buffer, static_cast<int>(width), static_cast<int>(height), st->depth)) return 0;
    CGsPixelBuffer* b = st->buffer;
    if (st->depth == 8) {
        png_colorp palette = nullptr;
        int count = 0;
        RGBQUAD* table = GsGetPalette(b);
        if (table && png_get_PLTE(png, info, &palette, &count) && palette) {
            // Entries past the file's count keep what the table held before. The fourth byte is
            // set to 0, so palette transparency is not carried into an 8-bit buffer.
            for (int i = 0; i < count && i < 256; ++i) {
                table[i].rgbBlue = palette[i].blue;
                table[i].rgbGreen = palette[i].green;
                table[i].rgbRed = palette[i].red;
                table[i].rgbReserved = 0;
            }
        }
    }
    // At this point info holds only the chunks that came before the image data, so an anchor chunk
    // placed after it is not seen.
    GsReadAnchorChunk(png, info, b);

    // Stored in the struct at once, so that GsLoadPng can free it even if a later libpng call
    // jumps out.
    st->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!st->rows) return 0;
    for (png_uint_32 y = 0; y < height; ++y) st->rows[y] = b->bits + size_t(y) * size_t(b->pitch);
    // An interlaced picture is built up in several passes that return to the same rows, so it
    // needs all row pointers at once and cannot go block by block.
    if (interlace != PNG_INTERLACE_NONE) {
        png_read_image(png, st->rows);
    } else {
        // A block of rows at a time, its pages taken just before libpng
        // writes them: a file whose image data ends early has cost only the
        // rows it held.
        const png_uint_32 block = png_uint_32(std::max<size_t>(1, kTakenBytes / size_t(b->pitch)));
        for (png_uint_32 y = 0; y < height; y += block) {
            const png_uint_32 n = std::min(block, height - y);
            GsTakeRows(b, int(y), int(n));
            png_read_rows(png, st->rows + y, nullptr, n);
        }
    }
    // Reads on to the end chunk, so a file damaged after its last row still fails, although the
    // buffer has by then been overwritten.
    png_read_end(png, nullptr);
    return 1;
}

int PngEncode(PngWriteState* st) {
    png_structp png = st->png;
    png_infop info = st->info;
    if (setjmp(png_jmpbuf(png))) return 0;

    CGsPixelBuffer* b = st->buffer;
    png_set_write_fn(png, st->file, GsPngWriteCallback, PngFlush);
    if (b->depth == 32) {
        png_set_IHDR(png, info, png_uint_32(b->width), png_uint_32(b->height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    } else {
        png_set_IHDR(png, info, png_uint_32(b->width), png_uint_32(b->height), 8, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        st->palette = static_cast<png_color*>(std::malloc(sizeof(png_color) * 256));
        if (!st->palette) return 0;
        const RGBQUAD* table = GsGetPalette(b);
        // Without a table the indexes are written as a grey ramp: index 200 becomes (200, 200,
        // 200).
        for (int i = 0; i < 256; ++i) {
            st->palette[i].red = table ? table[i].rgbRed : png_byte(i);
            st->palette[i].green = table ? table[i].rgbGreen : png_byte(i);
            st->palette[i].blue = table ? table[i].rgbBlue : png_byte(i);
        }
        png_set_PLTE(png, info, st->palette, 256);
    }
    if (b->header.anchorFlags != 0) {
        // The five words stand at the offsets GsTakeAnchorChunk reads: 0, 4, 8, 12 and 16. The
        // flags are written as they are but normalised on reading, so 0x31 comes back as 0x33.
        Put32(st->anchorData, b->header.anchorFlags);
        Put32(st->anchorData + 4, static_cast<uint32_t>(b->header.anchor1X));
        Put32(st->anchorData + 8, static_cast<uint32_t>(b->header.anchor1Y));
        Put32(st->anchorData + 12, static_cast<uint32_t>(b->header.anchor2X));
        Put32(st->anchorData + 16, static_cast<uint32_t>(b->header.anchor2Y));
        png_unknown_chunk chunk;
        std::memset(&chunk, 0, sizeof chunk);
        std::memcpy(chunk.name, kAnchorChunkName, 5);
        chunk.data = st->anchorData;
        chunk.size = kGsAnchorChunkSize;
        // Places the chunk after the palette position and before the image data, where both
        // readers look for it. It must be registered before png_write_info, which writes it.
        chunk.location = PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kAnchorChunkName, 1);
        png_set_unknown_chunks(png, info, &chunk, 1);
    }
    png_write_info(png, info);
    // The buffer's bytes are B, G, R, A while the file needs R, G, B, A; libpng swaps them in its
    // own row copy, so the buffer is unchanged.
    if (b->depth == 32) png_set_bgr(png);

    st->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(b->height)));
    if (!st->rows) return 0;
    for (int y = 0; y < b->height; ++y) st->rows[y] = b->bits + size_t(y) * size_t(b->pitch);
    png_write_image(png, st->rows);
    png_write_end(png, info);
    return 1;
}

}  // namespace

void GsReadAnchorChunk(png_struct_def* png, png_info_def* info, CGsPixelBuffer* buffer) {
    GsImageHeader& h = buffer->header;
    // A reused buffer would otherwise keep the anchors of the picture it held before.
    h.anchorFlags = 0;
    h.anchor1X = h.anchor1Y = h.anchor2X = h.anchor2Y = 0;
    png_unknown_chunkp chunks = nullptr;
    int count = png_get_unknown_chunks(png, info, &chunks);
    for (int i = 0; i < count; ++i) {
        if (std::memcmp(chunks[i].name, kAnchorChunkName, 4) != 0) continue;
        GsTakeAnchorChunk(chunks[i].data, chunks[i].size, buffer);
        // The first chunk of this name decides, even if its size is wrong: the anchors then stay
        // zero and later "agLx" chunks are ignored.
        return;
    }
}

int GsLoadPng(CGsPixelBuffer* buffer, IGsStream* stream, int depth) {
    if (!buffer || !stream) return 0;
    if (depth == 0) depth = 32;
    if (depth != 8 && depth != 32) return 0;
    uint8_t signature[8];
    int got = 0;
    // The stream must stand at the start of the PNG data. Anything without the signature is turned
    // away before libpng structures are created.
    if (!stream->Read(signature, 8, &got) || got != 8) return 0;
    if (png_sig_cmp(signature, 0, 8) != 0) return 0;

    PngReadState st{stream, buffer, depth, nullptr, nullptr, nullptr};
    st.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!st.png) return 0;
    st.info = png_create_info_struct(st.png);
    int ok = st.info ? PngDecode(&st) : 0;
    // Runs after success and failure alike; a null info is passed as no info. The row table is not
    // libpng's and is freed separately.
    png_destroy_read_struct(&st.png, st.info ? &st.info : nullptr, nullptr);
    std::free(st.rows);
    return ok;
}

namespace {

// A whole PNG file in memory: the direct decoder for the kinds it takes,
// libpng for the rest (and for whatever the direct decoder doubts).
int LoadWholePng(CGsPixelBuffer* buffer, CGsMemoryStream* memory, int depth) {
    if (!buffer) return 0;
    if (depth == 0) depth = 32;
    if (GsDecodePngDirect(buffer, memory->GetData(), size_t(memory->GetSize()), depth)) return 1;
    // GsLoadPng reads from the current position, so the stream is rewound first. The direct
    // decoder may already have resized or partly filled the buffer before declining; a successful
    // libpng read overwrites that.
    memory->Seek(0, GS_SEEK_SET);
    return GsLoadPng(buffer, memory, depth);
}

}  // namespace

int GsLoadPngFile(const char* path, int depth, CGsPixelBuffer* buffer) {
    if (!path) return 0;
    CGsFileStream file;
    if (!file.Open(path, GS_OPEN_READ_BINARY)) return 0;
    // The file is taken into memory whole because the direct decoder works on one contiguous
    // block.
    CGsMemoryStream memory;
    memory.LoadFromStream(&file);
    file.Close();
    return LoadWholePng(buffer, &memory, depth);
}

int GsLoadPngFromPack(const char* entryName, CGsPixelBuffer* buffer, CGsPackFile* pack, int depth) {
    if (!entryName || !pack) return 0;
    CGsPackEntryStream entry;
    if (!pack->OpenEntryStream(&entry, entryName)) return 0;
    CGsMemoryStream memory;
    memory.LoadFromStream(&entry);
    entry.Close();
    // Must happen before decoding, since a scrambled entry does not show the PNG signature. The
    // key comes from the name as the caller passed it.
    if (pack->GetHeader().flags & GS_PACK_SCRAMBLED_ENTRIES) {
        if (uint8_t* data = memory.GetData())
            CGsPackFile::ScrambleEntryData(data, size_t(memory.GetSize()), CGsPackFile::HashEntryName(entryName));
    }
    return LoadWholePng(buffer, &memory, depth);
}

int GsSavePng(CGsPixelBuffer* buffer, const char* path) {
    if (!buffer || !buffer->bits || !path) return 0;
    // Checked before the file is opened, because mode "wb" would already have emptied an existing
    // file.
    if (buffer->depth != 32 && buffer->depth != 8) return 0;
    PngWriteState st{};
    st.buffer = buffer;
    if (fopen_s(&st.file, path, "wb") != 0 || !st.file) return 0;
    st.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (st.png) st.info = png_create_info_struct(st.png);
    int ok = st.info ? PngEncode(&st) : 0;
    if (st.png) png_destroy_write_struct(&st.png, st.info ? &st.info : nullptr);
    std::free(st.rows);
    std::free(st.palette);
    // Buffered bytes may reach the disk only on closing, so a failed close turns a finished encode
    // into a failure.
    if (std::fclose(st.file) != 0) ok = 0;
    return ok;
}
