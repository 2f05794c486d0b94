// ziza-img: tells what a picture file holds, converts between PNG, BMP and
// the engine's own image format, and writes anchor points into a PNG's
// "agLx" chunk, with the engine's own readers and writers. Every error is
// one line on stderr and a non-zero exit status (1 bad input, 2 bad usage).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/byte_order.h"
#include "graphics/image_builder.h"
#include "graphics/image_io.h"
#include "graphics/surface.h"
#include "gs/ascii.h"
#include "gs/platform_ext.h"

namespace {

const char kUsage[] =
    "usage: ziza-img info FILE\n"
    "       ziza-img convert IN OUT\n"
    "       ziza-img anchors IN OUT [--a1 X,Y] [--a2 X,Y]\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "ziza-img: %s\n%s", why.c_str(), kUsage);
    return 2;
}

int Error(const std::string& text) {
    std::fprintf(stderr, "ziza-img: %s\n", text.c_str());
    return 1;
}

enum class Format { kPng, kBmp, kEngine };

const char* FormatName(Format f) { return f == Format::kPng ? "PNG" : f == Format::kBmp ? "BMP" : "GSIMAGE"; }

struct Picture {
    Format format = Format::kEngine;
    // Info prints this stored depth. The surface may hold another, as a 24-bit BMP is loaded at
    // 32.
    int depth = 0;  // bits per pixel as stored (PNG: 8 for palette images, else 32)
    CGsSurface surface;
};

bool ReadBytes(const std::string& path, std::vector<uint8_t>* out) {
    std::error_code ec;
    // Turns away folders and other things that are not plain files before a stream is opened on
    // them.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that failed to open has its fail bit set without reaching the end, so this gives
    // false.
    return bool(in) || in.eof();
}

using ssbytes::Get16;
using ssbytes::Get32;

// Reads a picture by its signature: PNG, BMP, else the engine format.
bool Load(const std::string& path, Picture* pic, std::string* why) {
    std::vector<uint8_t> bytes;
    if (!ReadBytes(path, &bytes)) {
        *why = "cannot read " + path;
        return false;
    }
    // The BMP and engine loaders fill this buffer directly from the bytes read above. The PNG
    // branch uses those bytes just for the signature and lets the surface read the file again by
    // its engine path.
    CGsPixelBuffer* buffer = pic->surface.Buffer();
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kGsPngSignature, 8) == 0) {
        pic->format = Format::kPng;
        std::string engine;
        if (!GsLinuxPathToEngine(path.c_str(), &engine)) {
            *why = "cannot name " + path + " as an engine path";
            return false;
        }
        // Palette images keep their indexes; everything else is 32 bits.
        if (pic->surface.LoadPng(engine.c_str(), 8)) {
            // The 8-bit load is tried first because success there is what marks a palette image; a
            // failure falls through to 32 bits.
            pic->depth = 8;
            return true;
        }
        pic->depth = 32;
        if (pic->surface.LoadPng(engine.c_str(), 32)) return true;
        *why =
            path + " is not a PNG the engine reads (damaged, over 65,536 pixels wide or high, or 16 bits per channel)";
        return false;
    }
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
        pic->format = Format::kBmp;
        // The bit count is the 16-bit field at offset 28, so 30 bytes must be present. A shorter
        // file gets depth 0 and is left for the loader to judge.
        pic->depth = bytes.size() >= 30 ? int(Get16(bytes.data() + 28)) : 0;
        const int want = pic->depth == 8 ? 8 : 32;
        if (GsLoadBmpFileBytes(want, buffer, bytes.data(), bytes.size())) {
            // The buffer was filled without going through a surface method, so the clip rectangle
            // is set afterwards.
            pic->surface.SetClipRect(nullptr);
            return true;
        }
        *why = path + " is not a BMP the engine reads (8, 24 or 32 bits, bottom-up, uncompressed, whole)";
        return false;
    }
    pic->format = Format::kEngine;
    // The same offset as in a BMP, but a 32-bit field here, so 32 bytes are needed. Depths other
    // than 8 are loaded as 32.
    pic->depth = bytes.size() >= 32 ? int(Get32(bytes.data() + 28)) : 0;
    const int want = pic->depth == 8 ? 8 : 32;
    if (GsLoadImageFromMemory(want, buffer, bytes.data(), bytes.size())) {
        pic->surface.SetClipRect(nullptr);
        return true;
    }
    *why = path + " is neither PNG nor BMP, and its engine image header does not fit the file";
    return false;
}

bool HasAlpha(CGsSurface& s) {
    // Lower depths have no alpha to look at. In a 32-bit picture one pixel whose top byte is not
    // 0xFF is enough, so a fully opaque picture counts as having none.
    if (s.GetBitCount() != 32) return false;
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x)
            if ((s.GetPixel(x, y, 1) >> 24) != 0xFF) return true;
    return false;
}

// Writes the picture by OUT's extension, whole or not at all (a temp file
// beside OUT, renamed over it).
bool Save(Picture* pic, const std::string& out, std::string* why) {
    // Lower-casing lets OUT.PNG and out.png choose the same format. An extension other than .png
    // and .bmp selects the engine format.
    const std::string ext = GsAsciiLower(std::filesystem::path(out).extension().string());
    // Keeping the temp file in OUT's folder keeps the rename within one directory.
    const std::string temp = out + ".ziza-img-tmp";
    std::string engine;
    if (!GsLinuxPathToEngine(temp.c_str(), &engine)) {
        *why = "cannot name " + out + " as an engine path";
        return false;
    }
    CGsSurface& s = pic->surface;
    bool ok = false;
    if (ext == ".png") {
        ok = s.SavePng(engine.c_str()) != 0;
    } else if (ext == ".bmp") {
        // Palette pictures stay at 8 bits; others keep 32 only if the alpha says something, else
        // 24.
        const int depth = s.GetBitCount() == 8 ? 8 : HasAlpha(s) ? 32 : 24;
        ok = (s.GetAnchorFlags() ? s.SaveBmpWithAnchors(engine.c_str(), depth) : s.SaveBmp(engine.c_str(), depth)) != 0;
    } else {
        const int depth = s.GetBitCount() == 8 ? 8 : HasAlpha(s) ? 32 : 24;
        std::vector<uint8_t> bytes;
        if (GsBuildImageFile(*s.Buffer(), depth, true, &bytes)) {
            // The stream closes at the end of this block, before the file is renamed.
            std::ofstream f(temp, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            ok = bool(f);
        }
    }
    std::error_code ec;
    if (ok) {
        std::filesystem::rename(temp, out, ec);
        ok = !ec;
    }
    if (!ok) {
        // Clears away a partial temp file. Its own error does not matter, as ok is already false.
        std::filesystem::remove(temp, ec);
        *why = "cannot write " + out;
    }
    return ok;
}

bool ParsePoint(const char* text, POINT* p) {
    long x = 0, y = 0;
    char tail = 0;
    // The extra %c catches trailing text: "3,4" fills two fields and passes, "3,4x" fills three
    // and "3" fills one, and both are refused.
    if (std::sscanf(text, "%ld,%ld%c", &x, &y, &tail) != 2) return false;
    // long can be wider than the 32-bit coordinates, so the range is tested before narrowing. *p
    // is left alone on failure.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return false;
    p->x = LONG(x);
    p->y = LONG(y);
    return true;
}

int Info(int argc, char** argv) {
    if (argc != 3) return Usage("info needs FILE");
    Picture pic;
    std::string why;
    if (!Load(argv[2], &pic, &why)) return Error(why);
    CGsSurface& s = pic.surface;
    // A positive writtenWidth takes precedence over the surface's own width.
    const int width = s.Buffer()->writtenWidth > 0 ? s.Buffer()->writtenWidth : s.GetWidth();
    std::printf("%s %dx%d %d", FormatName(pic.format), width, s.GetHeight(), pic.depth);
    const uint32_t flags = s.GetAnchorFlags();
    POINT a;
    // The low four flag bits concern the first anchor and the next four the second; an anchor
    // without its bits is not printed.
    if (flags & 0x0F) {
        s.GetAnchor1(&a);
        std::printf(" a1=%ld,%ld", long(a.x), long(a.y));
    }
    if (flags & 0xF0) {
        s.GetAnchor2(&a);
        std::printf(" a2=%ld,%ld", long(a.x), long(a.y));
    }
    std::printf("\n");
    return 0;
}

int Convert(int argc, char** argv) {
    if (argc != 4) return Usage("convert needs IN and OUT");
    Picture pic;
    std::string why;
    // Save runs only after a successful Load, so why holds the message of the step that failed.
    if (!Load(argv[2], &pic, &why) || !Save(&pic, argv[3], &why)) return Error(why);
    return 0;
}

int Anchors(int argc, char** argv) {
    if (argc < 4) return Usage("anchors needs IN and OUT");
    uint32_t flags = 0;
    POINT a1{0, 0}, a2{0, 0};
    for (int i = 4; i < argc; ++i) {
        const std::string opt = argv[i];
        if ((opt == "--a1" || opt == "--a2") && i + 1 < argc) {
            POINT* p = opt == "--a1" ? &a1 : &a2;
            if (!ParsePoint(argv[++i], p)) return Usage(opt + " takes X,Y, not " + argv[i]);
            // Sets bits in the half that belongs to the anchor: 0x03 for the first, 0x30 for the
            // second, 0x33 for both.
            flags |= opt == "--a1" ? 0x03 : 0x30;
        } else {
            return Usage("unknown anchors option " + opt);
        }
    }
    // Tested before loading, so a wrong name is reported as a usage error and nothing is written.
    if (GsAsciiLower(std::filesystem::path(argv[3]).extension().string()) != ".png")
        return Usage("anchors writes a PNG: OUT must end in .png");
    Picture pic;
    std::string why;
    if (!Load(argv[2], &pic, &why)) return Error(why);
    GsImageHeader& h = pic.surface.Buffer()->header;
    // Assigned, not merged: anchors that IN already had are replaced, and with neither option
    // given the flags become 0.
    h.anchorFlags = flags;
    h.anchor1X = a1.x;
    h.anchor1Y = a1.y;
    h.anchor2X = a2.x;
    h.anchor2Y = a2.y;
    if (!Save(&pic, argv[3], &why)) return Error(why);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command");
    const std::string cmd = argv[1];
    if (cmd == "info") return Info(argc, argv);
    if (cmd == "convert") return Convert(argc, argv);
    if (cmd == "anchors") return Anchors(argc, argv);
    if (cmd == "-h" || cmd == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return Usage("unknown command " + cmd);
}
