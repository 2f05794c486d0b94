/*
 * Checks the lookup tables and single-pixel functions of the blends against values worked out by
 * hand and plain integer formulas. The tables are global and must be built before anything reads
 * them, which the fixture does once for the whole suite. The checks build on one another: a
 * multiply table entry scales an opacity by an alpha, the factor table turns the result into a
 * weight out of 256, and the pixel functions mix with such weights. Colour results are compared as
 * whole words, and the functions return 0 in the top byte whatever alpha the inputs carry. The
 * final test stands apart and shrinks a text mask inside its own buffer.
 */
#include "graphics/blit_tables.h"
#include "graphics/blit_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class BlitTables : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so each test can also be run alone. A test
    // that changed a table would affect those after it.
    static void SetUpTestSuite() { GsBuildTables(); }
};

// a and b are the row and column of a two-dimensional table; tests of one-dimensional tables use a
// alone and leave b at 0.
struct Entry {
    int a, b, expected;
};

// The ramp accepts values from -768 to 1023, and the cases sit at its ends and on both sides of 0
// and 255.
TEST_F(BlitTables, ClampRampAroundItsBoundaries) {
    const Entry cases[] = {
        {-768, 0, 0},  {-1, 0, 0},    {0, 0, 0},     {1, 0, 1},      {128, 0, 128},
        {254, 0, 254}, {255, 0, 255}, {256, 0, 255}, {1023, 0, 255},
    };
    for (const Entry& c : cases) {
        EXPECT_EQ(GsClamp(c.a), c.expected) << c.a;
        // A negative subscript is valid here only because the base pointer lies inside the table.
        EXPECT_EQ(GsClampBase()[c.a], c.expected) << c.a;
    }
    // Raw indexes are the clamped value plus 768: 0, 767 and 1791 stand for -768, -1 and 1023, the
    // first and last values covered and the last negative one.
    EXPECT_EQ(GsClampTable[0], 0);
    EXPECT_EQ(GsClampTable[767], 0);
    EXPECT_EQ(GsClampTable[1791], 255);
}

TEST_F(BlitTables, ByteTablesSpotValuesAndRoundingBoundaries) {
    // The table member points to rows of 256 bytes, which is what a two-dimensional table decays
    // to, so one list can hold entries of different tables.
    struct Case {
        const char* name;
        const uint8_t (*table)[256];
        Entry entry;
    };
    // The over weight entries agree with b * 65025 / (a * (255 - b) + 255 * b), rounded down:
    // [128][128] is 8323200 / 48896 = 170. Dividing by the rounded over alpha instead would turn
    // [1][1] from 127 into 255. At [0][0] the divisor is 0, and the entry is set to 255.
    const Case cases[] = {
        {"add", GsAddTable, {0, 0, 0}},
        {"add", GsAddTable, {100, 155, 255}},
        {"add", GsAddTable, {100, 154, 254}},
        {"add", GsAddTable, {255, 255, 255}},
        {"multiply", GsMultiplyTable, {255, 255, 255}},
        {"multiply", GsMultiplyTable, {128, 128, 64}},
        {"multiply", GsMultiplyTable, {1, 127, 0}},
        {"multiply", GsMultiplyTable, {1, 128, 1}},
        {"multiply", GsMultiplyTable, {2, 63, 0}},  // 253 / 255
        {"multiply", GsMultiplyTable, {2, 64, 1}},  // 255 / 255
        {"multiply", GsMultiplyTable, {0, 255, 0}},
        {"multiply", GsMultiplyTable, {255, 0, 0}},
        {"multiply", GsMultiplyTable, {200, 255, 200}},
        {"over alpha", GsOverAlphaTable, {0, 77, 77}},
        {"over alpha", GsOverAlphaTable, {255, 0, 255}},
        {"over alpha", GsOverAlphaTable, {255, 200, 255}},
        {"over alpha", GsOverAlphaTable, {128, 128, 191}},
        {"over alpha", GsOverAlphaTable, {1, 255, 255}},
        {"over alpha", GsOverAlphaTable, {1, 128, 128}},  // 1 + 32512 / 255
        {"over alpha", GsOverAlphaTable, {1, 1, 1}},      // 254 / 255 rounds down
        {"over alpha", GsOverAlphaTable, {100, 0, 100}},
        {"over weight", GsOverWeightTable, {0, 0, 255}},
        {"over weight", GsOverWeightTable, {0, 99, 255}},
        {"over weight", GsOverWeightTable, {255, 255, 255}},
        {"over weight", GsOverWeightTable, {255, 0, 0}},
        {"over weight", GsOverWeightTable, {255, 128, 128}},
        {"over weight", GsOverWeightTable, {128, 128, 170}},
        {"over weight", GsOverWeightTable, {1, 1, 127}},
        {"over weight", GsOverWeightTable, {1, 0, 0}},
        {"over weight", GsOverWeightTable, {1, 255, 255}},
        {"over weight", GsOverWeightTable, {100, 200, 230}},
        {"over weight", GsOverWeightTable, {200, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table[c.entry.a][c.entry.b], c.entry.expected)
            << c.name << "[" << c.entry.a << "][" << c.entry.b << "]";
    // Row 0 must be 255 throughout, even in column 0, where the quotient is undefined.
    for (int s = 0; s < 256; ++s) ASSERT_EQ(GsOverWeightTable[0][s], 255) << s;
    // Every entry follows its integer formula.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            // Adding 127 before the division rounds to the nearest value: 1 * 127 gives 254 / 255
            // = 0, and 1 * 128 gives 255 / 255 = 1.
            ASSERT_EQ(GsMultiplyTable[a][b], (a * b + 127) / 255) << a << "," << b;
            // The second term is cut off, not rounded: for a = b = 128 it is 16256 / 255 = 63,
            // giving 191. At b = 255 the sum is exactly 255, its largest value.
            const int over = a + b * (255 - a) / 255;
            ASSERT_EQ(GsOverAlphaTable[a][b], over > 255 ? 255 : over) << a << "," << b;
        }
    }
}

// Index 0 gives 0 and the other indexes tested give index + 1, so 255 becomes 256 and a division
// by 256 then returns the full difference. The comparison covers all 8 bytes, including the fourth
// word, which must stay 0.
TEST_F(BlitTables, OpacityFactors) {
    const uint16_t zero[4] = {0, 0, 0, 0}, one[4] = {2, 2, 2, 0}, full[4] = {256, 256, 256, 0},
                   mid[4] = {129, 129, 129, 0};
    EXPECT_EQ(std::memcmp(GsOpacityFactors[0], zero, 8), 0);
    EXPECT_EQ(std::memcmp(GsOpacityFactors[1], one, 8), 0);
    EXPECT_EQ(std::memcmp(GsOpacityFactors[128], mid, 8), 0);
    EXPECT_EQ(std::memcmp(GsOpacityFactors[255], full, 8), 0);
}

// Values are sines times 65536. Entry 257 of the 512-step table is about -804.2 and must be -804;
// rounding down would give -805.
TEST_F(BlitTables, SineTablesTruncateTowardZero) {
    const Entry sine512[] = {
        {0, 0, 0},   {1, 0, 804},    {2, 0, 1608},     {127, 0, 65531},  {128, 0, 65536},
        {256, 0, 0}, {257, 0, -804}, {383, 0, -65531}, {384, 0, -65536}, {511, 0, -804},
    };
    for (const Entry& c : sine512) EXPECT_EQ(GsSineTable512[c.a], c.expected) << c.a;
    // The 128 extra entries repeat the first quarter turn, so index i + 128, which is the cosine
    // of i, is valid up to i = 511 without wrapping.
    for (int i = 512; i < 640; ++i) ASSERT_EQ(GsSineTable512[i], GsSineTable512[i - 512]) << i;
    const Entry sine1024[] = {{0, 0, 0},   {1, 0, 402},      {256, 0, 65536}, {257, 0, 65534},
                              {512, 0, 0}, {768, 0, -65536}, {1023, 0, -402}};
    for (const Entry& c : sine1024) EXPECT_EQ(GsSineTable1024[c.a], c.expected) << c.a;
    const Entry cosine1024[] = {{0, 0, 65536},    {1, 0, 65534}, {256, 0, 0},     {257, 0, -402},
                                {512, 0, -65536}, {768, 0, 0},   {1023, 0, 65534}};
    for (const Entry& c : cosine1024) EXPECT_EQ(GsCosineTable1024[c.a], c.expected) << c.a;
}

// The packed red-blue arithmetic equals base + floor((target - base) * w / 256)
// channel by channel, negative differences included.
TEST_F(BlitTables, LerpPixelMatchesPerChannelFloor) {
    const uint8_t values[] = {0, 1, 2, 100, 127, 128, 200, 254, 255};
    const int indexes[] = {0, 1, 2, 64, 127, 128, 200, 254, 255};
    for (int index : indexes) {
        const int w = GsOpacityFactors[index][0];
        for (uint8_t b : values) {
            for (uint8_t t : values) {
                // Channels differ so that a borrow between them would show.
                const uint32_t base = 0xAA000000u | uint32_t(b) << 16 | uint32_t(255 - b) << 8 | t;
                // Red and blue change by opposite amounts, so one of them is negative whenever b
                // and t differ. The top bytes 0xAA and 0x55 would show if either alpha reached the
                // result.
                const uint32_t target = 0x55000000u | uint32_t(t) << 16 | uint32_t(b) << 8 | b;
                uint32_t expected = 0;
                for (int sh = 0; sh < 24; sh += 8) {
                    const int bc = (base >> sh) & 0xFF, tc = (target >> sh) & 0xFF;
                    const int diff = (tc - bc) * w;
                    // C++ division rounds toward zero, so negative differences need this form to
                    // round down: -1161 gives -(1416 / 256) = -5, where plain division gives -4.
                    const int floored = diff >= 0 ? diff / 256 : -((-diff + 255) / 256);
                    // With w at most 256 the sum stays between the two channel values, so it
                    // cannot spill into the next byte.
                    expected |= uint32_t(bc + floored) << sh;
                }
                ASSERT_EQ(GsLerpPixel(base, target, index), expected)
                    << std::hex << base << " " << target << " " << std::dec << index;
            }
        }
    }
    // The end points must be exact: index 255 returns the target colour and index 0 the base
    // colour, both with a cleared top byte.
    EXPECT_EQ(GsLerpPixel(0xFF123456u, 0x80ABCDEFu, 255), 0x00ABCDEFu);
    EXPECT_EQ(GsLerpPixel(0xFF123456u, 0x80ABCDEFu, 0), 0x00123456u);
}

// The blend loops compute the per-pixel weight without tables.
TEST_F(BlitTables, ArithmeticAlphaWeightMatchesTheTables) {
    // Covers all 65536 pairs. For example, 128 and 128 multiply to 64, whose factor is 65.
    for (uint32_t o = 0; o < 256; ++o)
        for (uint32_t a = 0; a < 256; ++a)
            ASSERT_EQ(gsblit::AlphaWeight(o, a), GsOpacityFactors[GsMultiplyTable[o][a]][0]) << o << "," << a;
}

TEST_F(BlitTables, BlendOperators) {
    // d = (40, 200, 100), s = (200, 100, 100) as red, green, blue.
    const uint32_t d = 0xFF28C864u, s = 0x80C86464u;
    // Opacity comes last here but first in the multiply and screen functions, and screen takes s
    // before d. At full opacity these operators give the same result with d and s exchanged, so
    // only the checks at lower opacity can reveal swapped pixels.
    EXPECT_EQ(GsLightenPixel(d, s, 255), 0x00C8C864u);
    EXPECT_EQ(GsDarkenPixel(d, s, 255), 0x00286464u);
    // M[200][40] = 31, M[100][200] = 78, M[100][100] = 39.
    EXPECT_EQ(GsMultiplyPixel(255, d, s), 0x001F4E27u);
    // 255 - M[55][215] = 209, 255 - M[155][55] = 222, 255 - M[155][155] = 161.
    EXPECT_EQ(GsScreenPixel(255, s, d), 0x00D1DEA1u);
    // Opacity 0 leaves the destination colour.
    EXPECT_EQ(GsScreenPixel(0, s, d), 0x0028C864u);
    EXPECT_EQ(GsMultiplyPixel(0, d, s), 0x0028C864u);
    // Half way: 40 + floor(-9 * 129 / 256) = 35 for the red of multiply.
    EXPECT_EQ((GsMultiplyPixel(128, d, s) >> 16) & 0xFF, 35u);
}

// With f = M[v][alpha of s] and g = M[255 - v][alpha of e], their sum c is the strength with which
// the mixed colour covers d. The cases take each special path in turn: c = 0, equal pixels, one
// side clear, and c = 255.
TEST_F(BlitTables, CrossFadePixelCases) {
    struct Case {
        const char* name;
        uint32_t d, s, e;
        int v;
        uint32_t expected;
    };
    const Case cases[] = {
        // Both transparent: c = 0, destination colour kept.
        {"both clear", 0xFF102030u, 0x00FFFFFFu, 0x00000000u, 128, 0x00102030u},
        // s == e: toward s by c = f + g = 128 + 127 = 255 (w 256).
        {"equal", 0xFF000000u, 0xFF808080u, 0xFF808080u, 128, 0x00808080u},
        // s == e at alpha 0x80: c = 64 + 64 = 128 (w 129).
        {"equal half", 0xFF000000u, 0x80FFFFFFu, 0x80FFFFFFu, 128, 0x00808080u},
        // f = 0 (source clear): toward e by g.
        {"source clear", 0xFF000000u, 0x00FFFFFFu, 0xFFFFFFFFu, 128, 0x007F7F7Fu},
        // g = 0 (second clear): toward s by f = 128 (w 129).
        {"second clear", 0xFF000000u, 0xFFFFFFFFu, 0x00000000u, 128, 0x00808080u},
        // c = 255: (g * e + f * s) >> 8 with f = 128, g = 127.
        {"opaque", 0xFF000000u, 0xFFFF0000u, 0xFF0000FFu, 128, 0x007F007Eu},
    };
    for (const Case& c : cases) {
        // The function receives whole table rows, already chosen by v and 255 - v, so it has only
        // to index them by the pixels' alphas.
        EXPECT_EQ(GsCrossFadePixel(c.d, c.s, c.e, GsMultiplyTable[c.v], GsMultiplyTable[255 - c.v]), c.expected)
            << c.name;
    }
    // Partial c: m = lerp(s, e, g), then toward m by c.
    const uint32_t d = 0xFF000000u, s = 0x80FF0000u, e = 0x800000FFu;
    // f = 12927 / 255 = 50 and g = 19967 / 255 = 78, so c is 128.
    const int f = GsMultiplyTable[100][0x80], g = GsMultiplyTable[155][0x80];
    const int c = GsAddTable[f][g];
    // Keeps the inputs off the c = 255 path, which uses another formula; without this a changed
    // alpha could make the next check meaningless.
    ASSERT_LT(c, 255);
    EXPECT_EQ(GsCrossFadePixel(d, s, e, GsMultiplyTable[100], GsMultiplyTable[155]),
              GsLerpPixel(d, GsLerpPixel(s, e, g), c));
}

// Each 4 x 4 block of samples becomes one byte. Width and rows count output pixels, so the buffer
// needs 4 * rows lines of at least 4 * width bytes. Output rows keep the input pitch and overwrite
// the first lines of the same buffer.
TEST_F(BlitTables, ShrinkTextMaskInPlace) {
    const int pitch = 12, rows = 2, width = 3;
    std::vector<uint8_t> mask(size_t(pitch) * 4 * rows, 0);
    auto set = [&](int x, int y) { mask[size_t(y) * pitch + x] = 15; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) set(x, y);  // block (0, 0) fully covered
    set(4, 0);                                  // block (1, 0): one sample
    for (int y = 4; y < 8; ++y)
        for (int x = 8; x < 12; ++x) set(x, y);  // block (2, 1) fully covered
    GsShrinkTextMask(mask.data(), pitch, width, rows);
    // Sixteen samples of 15 add up to 240, but the expected byte is 246, so the result is not the
    // plain sum.
    EXPECT_EQ(mask[0], 246);
    EXPECT_EQ(mask[1], 15 | 1);
    EXPECT_EQ(mask[2], 0);
    // This byte and the next held 15 as samples of block (0, 0). They must now be 0, the results
    // of the empty blocks below, which shows that old samples are overwritten.
    EXPECT_EQ(mask[pitch + 0], 0);
    EXPECT_EQ(mask[pitch + 1], 0);
    EXPECT_EQ(mask[pitch + 2], 246);
}

}  // namespace
