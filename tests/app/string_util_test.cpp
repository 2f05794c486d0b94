// String and formatting helpers (this file compiles with cp932 literals).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "base/string_util.h"

namespace {

std::string FormatThroughList(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = GsFormatV(format, args);
    va_end(args);
    return text;
}

}  // namespace

TEST(GsFormat, FormatsTextsOfAnyLength) {
    EXPECT_EQ(GsFormat("%s\\data%03d.sav", "C:\\SAVE", 7), "C:\\SAVE\\data007.sav");
    EXPECT_EQ(GsFormat("%s", ""), "");
    // Around the first buffer's size and well beyond it.
    for (size_t n : {511u, 512u, 513u, 600u, 1023u, 1024u, 5000u}) {
        std::string long_text(n, 'a');
        long_text[n - 1] = 'z';
        EXPECT_EQ(GsFormat("%s", long_text.c_str()), long_text) << n;
        // The argument list is used again for the second try.
        EXPECT_EQ(FormatThroughList("%s|%d|%s", long_text.c_str(), 42, "end"), long_text + "|42|end") << n;
    }
    EXPECT_EQ(FormatThroughList("スクリプトエラー : %s (%d)", "Main", 3), "スクリプトエラー : Main (3)");
}

TEST(GsReplaceWord, ReplacesWholeTokensOnly) {
    struct Case {
        const char* text;
        const char* token;
        const char* replacement;
        std::string expected;
    } cases[] = {
        {"#N1さん", "#N1", "太郎", "太郎さん"},  // followed by a double-byte character
        {"#N10", "#N1", "X", "#N10"},            // followed by a digit
        {"a#N1", "#N1", "X", "aX"},              // the byte before is not tested
        {"#N1_", "#N1", "X", "#N1_"},
        {"#N1#N1.", "#N1", "ab", "abab."},
        {"#N1", "#N1", "", ""},
        {"", "#N1", "X", ""},
        {"abc", "", "X", "abc"},
        // The token's bytes inside a double-byte character do not count:
        // "ソ" is 83 5C, so a token "\\N" never starts at its trail byte.
        {"ソN", "\\N", "X", "ソN"},
        {"\\N ソ\\N", "\\N", "X", "X ソX"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        GsReplaceWord(text, c.token, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text;
    }
}

TEST(GsReplaceWord, ALeadByteBeforeTheEndEndsTheText) {
    // A lead byte as the last byte (or before a NUL) must not step past the end.
    std::string text = "#N1\x82";
    GsReplaceWord(text, "#N1", "X");
    EXPECT_EQ(text, "X\x82");
    std::string withNul("ab\x82\0#N1", 6);
    GsReplaceWord(withNul, "#N1", "X");
    EXPECT_EQ(withNul, std::string("ab\x82\0#N1", 6));
    std::string lone = "\x82";
    GsReplaceWord(lone, "\x82", "Y");
    EXPECT_EQ(lone, "Y");
}

TEST(GsInt64ToText, HalfAndFullWidth) {
    struct Case {
        int64_t value;
        const char* half;
        const char* full;
    } cases[] = {
        {0, "0", "０"},
        {-12, "-12", "－１２"},
        {7, "7", "７"},
        {1234567890, "1234567890", "１２３４５６７８９０"},
        {-9223372036854775807LL, "-9223372036854775807", "－９２２３３７２０３６８５４７７５８０７"},
        {INT64_MAX, "9223372036854775807", "９２２３３７２０３６８５４７７５８０７"},
        // The smallest value has no positive counterpart.
        {INT64_MIN, "-9223372036854775808", "－９２２３３７２０３６８５４７７５８０８"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GsInt64ToString(c.value), c.half);
        EXPECT_EQ(GsInt64ToFullWidth(c.value), c.full);
    }
    // The full-width forms are cp932: "－" 81 7C, "１" 82 50.
    EXPECT_EQ(GsInt64ToFullWidth(-1), "\x81\x7c\x82\x50");
}

TEST(GsFindNoCase, FindsWithoutAsciiCase) {
    const char* text = "SCR01.PAK";
    EXPECT_EQ(GsFindNoCase("scr01.pak", text), text);
    EXPECT_EQ(GsFindNoCase(".pak", text), text + 5);
    EXPECT_EQ(GsFindNoCase("", text), nullptr);
    EXPECT_EQ(GsFindNoCase("scr02", text), nullptr);
    EXPECT_EQ(GsFindNoCase("PAKX", text), nullptr);
    // Matches start only at character starts: "ソ" is 83 5C.
    const char* kana = "ソx";
    EXPECT_EQ(GsFindNoCase("\\X", kana), nullptr);
    const char* twice = "ソ\\x";
    EXPECT_EQ(GsFindNoCase("\\X", twice), twice + 2);
    const char* plain = "a\\X";
    EXPECT_EQ(GsFindNoCase("\\x", plain), plain + 1);
}

TEST(GsFindCharNoCase, StepsOverDoubleByteCharacters) {
    const char* text = "abC";
    EXPECT_EQ(GsFindCharNoCase(text, 'c'), text + 2);
    EXPECT_EQ(GsFindCharNoCase(text, 'A'), text);
    EXPECT_EQ(GsFindCharNoCase(text, 'z'), nullptr);
    // "ソ" is 83 5C: its trail byte is not a backslash.
    const char* kana = "ソ\\";
    EXPECT_EQ(GsFindCharNoCase(kana, '\\'), kana + 2);
    const char* kanaOnly = "ソ";
    EXPECT_EQ(GsFindCharNoCase(kanaOnly, '\\'), nullptr);
    // A lead byte at the end ends the text.
    const char* cut = "a\x82";
    EXPECT_EQ(GsFindCharNoCase(cut, '\x82'), cut + 1);
}

TEST(GsShownName, WritesOutTheBytesThatAreNoText) {
    const std::pair<std::string, std::string> cases[] = {
        {"SysEntry", "SysEntry"},
        {"第一章", "第一章"},                       // double-byte characters
        {"\xB1\xB2", "\xB1\xB2"},                   // half-width katakana
        {std::string(63, '\xFF'), "{\\xFF x 63}"},  // a run
        {"A\xFF\xFF\xFF"
         "B",
         "A\\xFF\\xFF\\xFFB"},  // three stay one by one
        {"\x01\t"
         "C",
         "\\x01\\x09C"},    // controls
        {"\x82", "\\x82"},  // a lead byte at the end
        {"\x82"
         "A\x82\xA0",
         "\\x82A\x82\xA0"},                   // a lead byte before no trail
        {"\x80\xA0\xFD", "\\x80\\xA0\\xFD"},  // bytes no character starts with
        {"", ""},
    };
    for (const auto& [name, shown] : cases) EXPECT_EQ(GsShownName(name.c_str()), shown) << name;
    EXPECT_EQ(GsShownName(std::string(100, 'a').c_str(), 64), std::string(64, 'a'));
    EXPECT_EQ(GsShownName(nullptr), "");
}
