// Image readers and writers: PNG (with the private "agLx" anchor chunk),
// BMP files and BMP images in memory, packed DIBs, the engine's own image
// format (a GsImageHeader and LZSS-packed pixels) and pictures decoded by the
// system's picture loader. They move pixels between outside bytes and a
// CGsPixelBuffer; the surface's load and save operations call them.
//
// Every reader takes a wanted depth (8 or 32; 0 means 32), re-creates the
// buffer only when it has no pixels or differs in width, height or depth,
// checks every size and offset against the bytes it has, and returns 1 on
// success or 0 on failure (nothing is reported by text). Writers return 0
// when the buffer has no pixels or the depth combination is not one they
// write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/pixel_buffer.h"

class IGsStream;
class CGsPackFile;
struct png_struct_def;
struct png_info_def;

// The PNG signature's first bytes.
constexpr uint8_t kGsPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Largest PNG width or height that is read.
constexpr int kGsPngMaxSide = 65536;
// Size of the "agLx" chunk: flags, anchor 1 x, y, anchor 2 x, y.
constexpr int kGsAnchorChunkSize = 20;
// Size of the engine image header.
constexpr int kGsImageHeaderSize = 116;

// ---- PNG ----
int GsLoadPng(CGsPixelBuffer* buffer, IGsStream* stream, int depth);
int GsLoadPngFile(const char* path, int depth, CGsPixelBuffer* buffer);
// Reads the named entry whole; a pack whose entries are scrambled has each
// whole 32-bit word of the entry XORed with the name's key first.
int GsLoadPngFromPack(const char* entryName, CGsPixelBuffer* buffer, CGsPackFile* pack, int depth);
// Clears the header's anchors, then takes them from the first kept "agLx"
// chunk of 20 bytes seen so far.
void GsReadAnchorChunk(png_struct_def* png, png_info_def* info, CGsPixelBuffer* buffer);
// The anchors of an "agLx" chunk's body, when it is 20 bytes long (the
// header's anchors are not cleared first).
void GsTakeAnchorChunk(const uint8_t* data, size_t size, CGsPixelBuffer* buffer);
// The direct decoder of whole PNG files in memory (8 bits per sample, not
// interlaced, no grey or RGB transparency): 1 when it decoded the picture
// (the same pixels, palette and anchors as GsLoadPng), 0 when it left the
// file to GsLoadPng, which the file and pack readers then run. Depth is 8 or
// 32.
int GsDecodePngDirect(CGsPixelBuffer* buffer, const uint8_t* data, size_t size, int depth);
// 32-bit buffers as RGBA, 8-bit buffers as a 256-colour palette image; an
// "agLx" chunk when the buffer has anchors.
int GsSavePng(CGsPixelBuffer* buffer, const char* path);

// ---- BMP ----
int GsLoadBmp(int depth, CGsPixelBuffer* buffer, const char* path);
// A BMP file's bytes (the same reader as GsLoadBmp).
int GsLoadBmpFileBytes(int depth, CGsPixelBuffer* buffer, const void* data, size_t size);
// The unpadded BMP image of save thumbnails; size is the block's byte count.
int GsLoadBmpFromMemory(CGsPixelBuffer* buffer, const void* image, size_t size, int depth);
// A packed DIB: BITMAPINFOHEADER, 1,024-byte colour table (8 bits), pixels.
int GsLoadDib(CGsPixelBuffer* buffer, const void* dib, size_t size, int depth);
int GsSaveBmpFile(int depth, const char* path, CGsPixelBuffer* buffer);
int GsSaveBmpWithAnchors(int depth, const char* path, CGsPixelBuffer* buffer);
// Writes the unpadded BMP image into destination (capacity bytes).
int GsSaveBmpToMemory(CGsPixelBuffer* buffer, void* destination, size_t capacity, int depth);
int GsGetBmpFileSize(CGsPixelBuffer* buffer, DWORD* sizeOut);
// Bytes of the memory image written at depth (0: the buffer's rule), or 0.
size_t GsBmpMemorySize(const CGsPixelBuffer* buffer, int depth);

// ---- the engine image format ----
int GsLoadImage(int depth, CGsPixelBuffer* buffer, const char* path);
int GsLoadImageFromMemory(int depth, CGsPixelBuffer* buffer, const void* image, size_t size);
int GsLoadImageFromPack(CGsPackFile* pack, CGsPixelBuffer* buffer, const char* entryName, int depth);
// The bytes of a pack entry (the body may also be stored plain).
int GsLoadImageEntryBytes(int depth, CGsPixelBuffer* buffer, const void* entry, size_t size);
int GsGetImageFileSize(CGsPixelBuffer* buffer, DWORD* sizeOut);

// ---- pictures through the system's picture loader ----
int GsLoadPicture(const char* path, CGsPixelBuffer* buffer, int depth);

// ---- shared helpers ----
// 8-bit indexes to 0x00RRGGBB words through a colour table.
void GsExpandIndexed(const uint8_t* indexes, int count, const RGBQUAD* table, uint32_t* out);
// Blue-green-red triples to 0x00RRGGBB words.
void GsExpandRgb24(const uint8_t* triples, int count, uint32_t* out);
// Makes the buffer width x height x depth unless it already is (with pixels).
// Its pages are taken only as they are written (a file that claims a large
// picture and holds little costs little). With spareBytes, the buffer is a
// memory one with at least that many bytes of its own past the last row (0
// when it is of another kind).
int GsFitBuffer(CGsPixelBuffer* buffer, int width, int height, int depth, size_t spareBytes = 0);
// The pages of rows [firstRow, firstRow + rows) made resident now, for a
// reader about to write them (GsTakePages; nothing for heap memory).
void GsTakeRows(CGsPixelBuffer* buffer, int firstRow, int rows);
// The colour key of BMP and pack loads: the top-left pixel (32 bits: without
// its alpha byte).
void GsKeyFromTopLeft(CGsPixelBuffer* buffer);
