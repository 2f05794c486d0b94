// Small PNG files made in memory with libpng for the image tests: any colour
// type and bit depth, optional palette and transparency, interlace, the row
// filters, and private chunks placed before or after the image data.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pngfx {

struct Chunk {
    std::string name;  // four letters
    std::vector<uint8_t> data;
    bool afterImage = false;  // written after the image data
};

struct Spec {
    int width = 3;
    int height = 2;
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int bitDepth = 8;
    bool interlaced = false;
    int filters = 0;  // PNG_FILTER_* mask; 0: libpng's own choice
    std::vector<png_color> palette;
    std::vector<uint8_t> trnsAlpha;  // palette transparency
    int trnsGrey = -1;               // grey transparency value
    // Packed sample bytes of each row, as libpng takes them.
    std::vector<std::vector<uint8_t>> rows;
    std::vector<Chunk> chunks;
};

struct Sink {
    std::vector<uint8_t>* out;
};

inline void Write(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
inline void Flush(png_structp) {}

// The encoded file; empty when libpng refused the spec.
inline std::vector<uint8_t> Make(const Spec& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_unknown_chunk> unknown(s.chunks.size());
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, Write, Flush);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.bitDepth, s.colorType,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.filters) png_set_filter(png, 0, s.filters);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.trnsAlpha.empty()) png_set_tRNS(png, info, s.trnsAlpha.data(), int(s.trnsAlpha.size()), nullptr);
    if (s.trnsGrey >= 0) {
        png_color_16 c{};
        c.gray = png_uint_16(s.trnsGrey);
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    for (size_t i = 0; i < s.chunks.size(); ++i) {
        std::memset(&unknown[i], 0, sizeof unknown[i]);
        std::memcpy(unknown[i].name, s.chunks[i].name.c_str(), 4);
        unknown[i].data = const_cast<png_bytep>(s.chunks[i].data.data());
        unknown[i].size = s.chunks[i].data.size();
        unknown[i].location = s.chunks[i].afterImage ? PNG_AFTER_IDAT : PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS,
                                    reinterpret_cast<png_const_bytep>(s.chunks[i].name.c_str()), 1);
    }
    if (!unknown.empty()) png_set_unknown_chunks(png, info, unknown.data(), int(unknown.size()));
    png_write_info(png, info);
    if (s.interlaced) png_set_interlace_handling(png);
    for (const auto& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The 20-byte "agLx" body: flags, anchor 1, anchor 2.
inline std::vector<uint8_t> AnchorChunk(uint32_t flags, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    std::vector<uint8_t> d(20);
    const uint32_t v[5] = {flags, uint32_t(x1), uint32_t(y1), uint32_t(x2), uint32_t(y2)};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) d[size_t(i * 4 + b)] = uint8_t(v[i] >> (8 * b));
    return d;
}

// The PNG with the data of its image data chunk (one IDAT) cut to `keep`
// bytes, that chunk's CRC made right again: image data cut short.
inline std::vector<uint8_t> CutImageData(const std::vector<uint8_t>& whole, size_t keep) {
    std::vector<uint8_t> out(whole.begin(), whole.begin() + 8);
    for (size_t at = 8; at + 12 <= whole.size();) {
        const size_t length =
            size_t(whole[at]) << 24 | size_t(whole[at + 1]) << 16 | size_t(whole[at + 2]) << 8 | whole[at + 3];
        if (at + 12 + length > whole.size()) break;
        const std::string name(whole.begin() + long(at + 4), whole.begin() + long(at + 8));
        std::vector<uint8_t> data(whole.begin() + long(at + 8), whole.begin() + long(at + 8 + length));
        if (name == "IDAT" && keep < data.size()) data.resize(keep);
        for (int b = 3; b >= 0; --b) out.push_back(uint8_t(data.size() >> (8 * b)));
        const size_t start = out.size();
        out.insert(out.end(), name.begin(), name.end());
        out.insert(out.end(), data.begin(), data.end());
        const uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
        for (int b = 3; b >= 0; --b) out.push_back(uint8_t(crc >> (8 * b)));
        at += 12 + length;
    }
    return out;
}

}  // namespace pngfx
