#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/commands.h"
#include "script/opcode_table.h"

TEST(OpcodeTable, SortedUniqueAndWellFormed) {
    size_t n = 0;
    const SsOpcodeInfo* t = SsOpcodeTable(&n);
    ASSERT_GT(n, 200u);
    std::set<std::string> names;
    for (size_t i = 0; i < n; ++i) {
        if (i) {
            EXPECT_LT(t[i - 1].opcode, t[i].opcode);
        }
        EXPECT_TRUE(names.insert(t[i].mnemonic).second) << t[i].mnemonic;
        EXPECT_EQ(SsFindOpcode(t[i].opcode), &t[i]);
        EXPECT_EQ(SsFindMnemonic(t[i].mnemonic), &t[i]);
        // Signatures use only the documented characters, groups balanced.
        int depth = 0;
        for (const char* p = t[i].args; *p; ++p) {
            ASSERT_NE(std::string("isbeaB[]*").find(*p), std::string::npos) << t[i].opcode;
            if (*p == '[') ++depth;
            if (*p == ']') --depth;
            ASSERT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0) << t[i].opcode;
    }
}

TEST(OpcodeTable, MapRangesAndGaps) {
    // Inside and outside the map, including the gaps the sound family leaves.
    for (int op : {9,   68,  91,  100, 104, 200, 235, 304, 392, 445, 457, 461,
                   464, 496, 542, 547, 555, 609, 651, 660, 661, 666, 691})
        EXPECT_NE(SsFindOpcode(op), nullptr) << op;
    for (int op : {0, 8, 10, 67, 92, 99, 105, 199, 207, 217, 453, 468, 475, 481, 487, 497, 664, 665, 692, 0xFF00})
        EXPECT_EQ(SsFindOpcode(op), nullptr) << op;
}

TEST(OpcodeTable, SignaturesOfKnownCommands) {
    struct Case {
        int op;
        const char* args;
        int lo, hi;
    };
    const Case cases[] = {
        {445, "s", 1, 1},
        {446, "bs", 2, 2},
        {447, "Bb", 1, 1},
        {449, "B", 0, 0},
        {205, "iisa*", 3, -1},
        {465, "is[iiii][i]", 2, 7},
        {391, "ssiiii[ii]", 6, 8},
        {100, "iiiii*", 4, -1},
        {87, "iiii", 4, 4},
        {425, "issiiii", 7, 7},
        {527, "iiiiiiiiiiiii", 13, 13},
    };
    for (const Case& c : cases) {
        const SsOpcodeInfo* e = SsFindOpcode(c.op);
        ASSERT_NE(e, nullptr) << c.op;
        EXPECT_STREQ(e->args, c.args) << c.op;
        int lo, hi;
        SsSignatureCounts(e->args, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.op;
        EXPECT_EQ(hi, c.hi) << c.op;
    }
    EXPECT_TRUE(SsOpcodeHasIfBlock(448));
    EXPECT_FALSE(SsOpcodeHasIfBlock(450));
}

// Every opcode of the map runs its family's own command: none falls through
// to the command of the numbers outside the map, which reports the
// instruction as unknown and stops the script.
TEST(OpcodeTable, EveryOpcodeOfTheMapHasItsCommand) {
    int outside = -1;
    for (int op = 0; op < kSsOpcodeLimit && outside < 0; ++op)
        if (!SsFindOpcode(op)) outside = op;
    ASSERT_GE(outside, 0);
    const SsCommand unknown = SsCommandFor(outside);
    int mapped = 0;
    for (int op = 0; op < kSsOpcodeLimit; ++op) {
        if (!SsFindOpcode(op)) continue;
        ++mapped;
        EXPECT_NE(SsCommandFor(op), unknown) << "opcode " << op;
    }
    EXPECT_GT(mapped, 200);
}
