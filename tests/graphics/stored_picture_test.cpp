// The picture comparison the picture tests share: an edge moved by a pixel
// (whole or part) matches, while a line that is missing, a colour that
// changed or a shape moved further does not.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "stored_picture.h"

namespace {

constexpr int kW = 24, kH = 16;
constexpr uint32_t kBack = 0xFF204060u, kInk = 0xFFF0E0D0u;

std::vector<uint32_t> Draw(const std::function<uint32_t(int, int)>& colour) {
    std::vector<uint32_t> p(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) p[size_t(y) * kW + size_t(x)] = colour(x, y);
    return p;
}

// A one-pixel frame line and a filled box, at offsets (dx, dy).
std::vector<uint32_t> Frame(int dx, int dy) {
    return Draw([=](int x, int y) {
        const bool line = y == 3 + dy && x >= 2 && x < 20;
        const bool box = x >= 6 + dx && x < 14 + dx && y >= 6 + dy && y < 12 + dy;
        return line || box ? kInk : kBack;
    });
}

// An edge between the two colours at a fractional column, anti-aliased.
std::vector<uint32_t> Edge(double at) {
    return Draw([=](int x, int) {
        const double cover = std::clamp(double(x + 1) - at, 0.0, 1.0);
        uint32_t c = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const double a = double((kBack >> shift) & 0xFF), b = double((kInk >> shift) & 0xFF);
            c |= uint32_t(std::lround(a + cover * (b - a))) << shift;
        }
        return c;
    });
}

TEST(StoredPicture, EdgesMovedByAPixelMatchAndRealChangesDoNot) {
    const std::vector<uint32_t> stored = Frame(0, 0);
    std::vector<uint32_t> recoloured = stored;
    recoloured[size_t(8) * kW + 8] = 0xFF00FF00u;
    const std::vector<uint32_t> noLine =
        Draw([](int x, int y) { return x >= 6 && x < 14 && y >= 6 && y < 12 ? kInk : kBack; });
    struct Case {
        const char* what;
        std::vector<uint32_t> got;
        bool matches;
    } cases[] = {
        {"the same picture", stored, true},         {"moved right by one", Frame(1, 0), true},
        {"moved down by one", Frame(0, 1), true},   {"moved up and left by one", Frame(-1, -1), true},
        {"moved right by two", Frame(2, 0), false}, {"a pixel of another colour", recoloured, false},
        {"the frame line missing", noLine, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const gstest::PictureDifference d = gstest::ComparePictures(c.got, stored, kW, kH, 16);
        if (c.matches)
            EXPECT_EQ(d.off, 0);
        else
            EXPECT_GT(d.off, 0);
    }
}

TEST(StoredPicture, AnAntiAliasedEdgeMovedByPartOfAPixelMatches) {
    const std::vector<uint32_t> stored = Edge(10.0);
    for (double at : {10.3, 10.5, 9.6, 10.9}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(gstest::ComparePictures(Edge(at), stored, kW, kH, 16).off, 0);
    }
    EXPECT_GT(gstest::ComparePictures(Edge(12.5), stored, kW, kH, 16).off, 0);
}

}  // namespace
