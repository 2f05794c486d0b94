// Argument blocks: decoding, pointer movement and failed requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/arguments.h"

namespace {

void Put16(std::vector<BYTE>* b, int v) {
    b->push_back(v & 0xFF);
    b->push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<BYTE>* b, int v) {
    for (int i = 0; i < 4; ++i) b->push_back((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
}
void Block(std::vector<BYTE>* b, std::vector<SsToken> t) {
    Put16(b, 0xFF00);
    Put16(b, static_cast<int>(t.size()));
    for (const SsToken& k : t) {
        Put32(b, k.type);
        Put32(b, k.value);
    }
}

}  // namespace

TEST(Arguments, DecodeInOrderThenListEnd) {
    CSsScriptData d;
    d.AppendString("label");
    std::vector<BYTE> b;
    b.push_back(0);  // blocks need no alignment
    Block(&b, {{1, 4}, {1, 5}, {4096, 23}});
    Block(&b, {{16, 0}});
    Block(&b, {{1, 3}, {4, 0}, {1, 9}, {4096, 39}});
    Put16(&b, 0xFFF0);
    const BYTE* p = b.data() + 1;
    int v = 0;
    ASSERT_EQ(SsGetArgInt(&d, &p, &v), 1);
    EXPECT_EQ(v, 20);
    std::string s;
    ASSERT_EQ(SsGetArgString(&d, &p, &s), 1);
    EXPECT_EQ(s, "label");
    ASSERT_EQ(SsEvalArg(&d, &p), 1);
    d.GetIntVar(4, 3, &v);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(SsIsArgListEnd(p), 1);
    // Past the end marker every decode fails and keeps the cleared value.
    const BYTE* end = p;
    v = 7;
    EXPECT_EQ(SsGetArgInt(&d, &p, &v), 0);
    EXPECT_EQ(v, 0);
    s = "x";
    EXPECT_EQ(SsGetArgString(&d, &p, &s), 0);
    EXPECT_EQ(s, "");
    EXPECT_EQ(p, end);
}

TEST(Arguments, FailedRequestsStillMovePastTheBlock) {
    CSsScriptData d;
    d.AppendString("text");
    struct Case {
        std::vector<SsToken> tokens;
        int asInt;  // 1 GetArgInt, 0 GetArgString, 2 GetArgBool
        int ok;
        bool moves;
    };
    const Case cases[] = {
        {{{1, 1}, {1, 2}}, 1, 0, true},  // two values left
        {{{16, 0}}, 1, 0, true},         // text asked as integer
        {{{1, 5}}, 0, 0, true},          // integer asked as text
        {{{1, 5}}, 2, 1, true},          // truth of an integer
        {{{4096, 20}}, 1, 0, false},     // evaluation fails: pointer stays
        {{}, 1, 0, false},               // a block of no tokens is refused
    };
    for (const Case& c : cases) {
        std::vector<BYTE> b;
        Block(&b, c.tokens);
        Put16(&b, 0xFFF0);
        const BYTE* p = b.data();
        int v = 99;
        std::string s = "x";
        int ok = c.asInt == 1   ? SsGetArgInt(&d, &p, &v)
                 : c.asInt == 2 ? SsGetArgBool(&d, &p, &v)
                                : SsGetArgString(&d, &p, &s);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(p, c.moves ? b.data() + 4 + 8 * c.tokens.size() : b.data());
        if (c.asInt == 0) {
            EXPECT_EQ(s, "");
        } else if (!ok) {
            EXPECT_EQ(v, 0);
        }
    }
    // Not a block marker.
    std::vector<BYTE> junk = {0x34, 0x12, 1, 0};
    const BYTE* p = junk.data();
    EXPECT_EQ(SsEvalArg(&d, &p), 0);
    EXPECT_EQ(p, junk.data());
    EXPECT_EQ(SsIsArgListEnd(junk.data()), 0);
}
