// The variable banks, whole-bank copies and value references.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/script_data.h"

// Exercises CSsScriptData through its public calls. Single variables are set and read back by bank
// and index, whole banks are copied in and out as flat arrays, and the last tests reach the text
// and label tables and a value that points into a bank. Banks 2 and 4 take integers, banks 32 and
// 64 take strings. Each test builds its own object, so what one test stores cannot affect another.
TEST(ScriptData, IntBankBounds) {
    CSsScriptData d;
    struct Case {
        int bank, index, ok;
    };
    // Index 9999 is the last of a bank's 10000 integers. Bank 3 must not pass for bank 2, and 32,
    // a string bank, must not take integers.
    const Case cases[] = {{2, 0, 1},  {2, 9999, 1}, {4, 9999, 1}, {2, 10000, 0}, {2, -1, 0},
                          {4, -1, 0}, {3, 0, 0},    {32, 0, 0},   {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bank << ":" << c.index);
        EXPECT_EQ(d.SetIntVar(c.bank, c.index, 77), c.ok);
        int out = -5;
        EXPECT_EQ(d.GetIntVar(c.bank, c.index, &out), c.ok);
        EXPECT_EQ(out, c.ok ? 77 : -5);  // a failed read leaves out alone
    }
    std::vector<INT> bank(SS_INT_VARS);
    ASSERT_EQ(d.GetIntBank(2, bank.data(), SS_INT_VARS), 1);
    EXPECT_EQ(bank[0], 77);
    EXPECT_EQ(bank[9999], 77);
    EXPECT_EQ(bank[1], 0);
}

TEST(ScriptData, StringBankBoundsAndLength) {
    CSsScriptData d;
    // A string bank has 500 records, so 500 is one past the end and 499, used below, is the last.
    EXPECT_EQ(d.SetStringVar(32, 500, "x"), 0);
    EXPECT_EQ(d.SetStringVar(64, -1, "x"), 0);
    EXPECT_EQ(d.SetStringVar(4, 0, "x"), 0);
    std::string out = "keep";
    EXPECT_EQ(d.GetStringVar(64, 500, &out), 0);
    EXPECT_EQ(out, "keep");

    // 511 characters and the NUL fill a 512-byte record exactly, so nothing is cut here.
    std::string s511(511, 'a');
    ASSERT_EQ(d.SetStringVar(64, 499, s511.c_str()), 1);
    ASSERT_EQ(d.GetStringVar(64, 499, &out), 1);
    EXPECT_EQ(out, s511);

    // Longer texts are cut to 511 bytes, never in the middle of a
    // double-byte character.
    std::string s600(600, 'b');
    ASSERT_EQ(d.SetStringVar(32, 0, s600.c_str()), 1);
    d.GetStringVar(32, 0, &out);
    EXPECT_EQ(out, std::string(511, 'b'));
    // Lead bytes are 0x80-0x9F and 0xE0-0xFF.
    const struct {
        const char* last;
        size_t kept;
    } ends[] = {{"\x82\xa0", 510}, {"\x80\x41", 510}, {"\xFD\x41", 510},
                {"\xFF\x41", 510}, {"\xA0\x41", 511}, {"\x7F\x41", 511}};
    for (const auto& e : ends) {
        std::string text = std::string(510, 'c') + e.last + "d";
        ASSERT_EQ(d.SetStringVar(32, 1, text.c_str()), 1);
        d.GetStringVar(32, 1, &out);
        EXPECT_EQ(out, text.substr(0, e.kept)) << static_cast<int>(static_cast<unsigned char>(e.last[0]));
    }
    // A shorter text clears what a longer one left behind.
    d.SetStringVar(32, 0, "z");
    d.GetStringVar(32, 0, &out);
    EXPECT_EQ(out, "z");
}

// The reserved operation keeps its two values to itself.
TEST(ScriptData, ReservedOperationTouchesNoVariable) {
    CSsScriptData d;
    EXPECT_EQ(d.SetReservedValues(7, -8), 1);
    // If the operation stored -8 in variable 7, one of these banks would show it. Starting v at 1
    // proves that the 0 was really read.
    for (int bank : {2, 4}) {
        int v = 1;
        ASSERT_EQ(d.GetIntVar(bank, 7, &v), 1);
        EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(d.GetStackCount(), 0);
}

TEST(ScriptData, WholeBanks) {
    CSsScriptData d;
    std::vector<INT> ints(SS_INT_VARS);
    for (int i = 0; i < SS_INT_VARS; ++i) ints[i] = i * 3;
    // The count must match the bank size exactly: one entry fewer is refused, and so is the short
    // read of 10 below.
    EXPECT_EQ(d.SetIntBank(4, ints.data(), SS_INT_VARS - 1), 0);
    EXPECT_EQ(d.SetIntBank(8, ints.data(), SS_INT_VARS), 0);
    ASSERT_EQ(d.SetIntBank(4, ints.data(), SS_INT_VARS), 1);
    int v = 0;
    d.GetIntVar(4, 9999, &v);
    EXPECT_EQ(v, 29997);
    EXPECT_EQ(d.GetIntBank(4, ints.data(), 10), 0);

    std::vector<char> strs(SS_STR_BANK_BYTES, 'q');  // no terminators at all
    // Record 1 starts at byte 512. Seven bytes copy the word with its NUL, so the 'q' filler after
    // it is not read as text.
    std::memcpy(&strs[512], "second", 7);
    EXPECT_EQ(d.SetStringBank(8, strs.data(), strs.size()), 0);
    EXPECT_EQ(d.SetStringBank(64, strs.data(), strs.size() - 1), 0);
    ASSERT_EQ(d.SetStringBank(64, strs.data(), strs.size()), 1);
    std::string s;
    d.GetStringVar(64, 1, &s);
    EXPECT_EQ(s, "second");
    d.GetStringVar(64, 0, &s);
    EXPECT_EQ(s, std::string(511, 'q'));  // the field's NUL is forced

    std::vector<char> out(SS_STR_BANK_BYTES, 1);
    // Reading from an unknown bank reports success but leaves the buffer alone, unlike
    // SetStringBank, which returned 0 for bank 8 above.
    EXPECT_EQ(d.GetStringBank(8, out.data(), out.size()), 1);  // another bank: nothing
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(d.GetStringBank(32, out.data(), 5), 0);
    ASSERT_EQ(d.GetStringBank(64, out.data(), out.size()), 1);
    EXPECT_EQ(std::string(&out[512]), "second");
}

TEST(ScriptData, SystemDataLayoutRestoresBanks2And32) {
    // 296,000 bytes: bank 2, then bank 32; per-save banks stay untouched.
    std::vector<BYTE> sys(SS_SYSTEM_DATA_BYTES, 0);
    INT seven = 7;
    // Integer 5 sits at byte 20. String 3 starts 1536 bytes into the string part, which follows
    // the 40,000 bytes of integers.
    std::memcpy(&sys[4 * 5], &seven, 4);
    std::memcpy(&sys[SS_INT_BANK_BYTES + 512 * 3], "name", 5);
    CSsScriptData d;
    // The same index in bank 4 gets another value, so a restore that reached the wrong bank would
    // overwrite the 99.
    d.SetIntVar(4, 5, 99);
    ASSERT_EQ(d.SetIntBank(2, reinterpret_cast<const INT*>(sys.data()), SS_INT_VARS), 1);
    ASSERT_EQ(d.SetStringBank(32, sys.data() + SS_INT_BANK_BYTES, SS_STR_BANK_BYTES), 1);
    int v = 0;
    d.GetIntVar(2, 5, &v);
    EXPECT_EQ(v, 7);
    d.GetIntVar(4, 5, &v);
    EXPECT_EQ(v, 99);
    std::string s;
    d.GetStringVar(32, 3, &s);
    EXPECT_EQ(s, "name");
}

TEST(ScriptData, SysFlagBanksRoundTrip) {
    CSsScriptData a;
    a.SetIntVar(2, 0, -2);
    a.SetIntVar(2, 9999, 0x01020304);
    a.SetStringVar(32, 499, "last");
    a.SetIntVar(4, 1, 5);  // per-save banks are not part of SysFlag.dat
    std::vector<uint8_t> ints(IGsSysFlagBanks::kSystemIntegerBytes);
    std::vector<uint8_t> strs(IGsSysFlagBanks::kSystemStringBytes);
    static_cast<const IGsSysFlagBanks&>(a).GetSystemBanks(ints.data(), strs.data());
    // -2 is 0xFFFFFFFE, so its lowest byte, 0xFE, comes first. Integer 9999 starts at byte 39996
    // and holds 04 03 02 01.
    EXPECT_EQ(ints[0], 0xFE);  // little-endian words
    EXPECT_EQ(ints[39996], 0x04);
    EXPECT_EQ(ints[39999], 0x01);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&strs[499 * 512])), "last");

    CSsScriptData b;
    static_cast<IGsSysFlagBanks&>(b).SetSystemBanks(ints.data(), strs.data());
    int v = 0;
    b.GetIntVar(2, 9999, &v);
    EXPECT_EQ(v, 0x01020304);
    b.GetIntVar(2, 0, &v);
    EXPECT_EQ(v, -2);
    std::string s;
    b.GetStringVar(32, 499, &s);
    EXPECT_EQ(s, "last");
    b.GetIntVar(4, 1, &v);
    EXPECT_EQ(v, 0);
}

TEST(ScriptData, AppendedTextsAndEmptyTables) {
    CSsScriptData d;
    EXPECT_EQ(d.GetStringTextPtr(0), nullptr);  // nothing loaded
    EXPECT_EQ(d.GetLabelNamePtr(0), nullptr);
    int off = 5;
    EXPECT_EQ(d.FindLabel("a", &off), 0);
    // A failed label search sets the offset to 0, whereas a failed GetIntVar leaves its output as
    // it was.
    EXPECT_EQ(off, 0);
    d.AppendString("one");
    d.AppendString("two");
    d.AppendLabelName("L");
    EXPECT_STREQ(d.GetStringTextPtr(1), "two");
    EXPECT_STREQ(d.GetLabelNamePtr(0), "L");
    std::string s = "x";
    // Past the end of the table GetStringText still returns 1 and gives an empty string, so
    // callers cannot detect a bad index from the result.
    EXPECT_EQ(d.GetStringText(7, &s), 1);
    EXPECT_EQ(s, "");
}

TEST(ScriptData, ReferenceFromReference) {
    CSsScriptData d;
    d.SetIntVar(2, 7, 12);
    d.SetIntVar(4, 12, 34);
    CSsScriptValue v(&d);
    v.type = SS_VALUE_SYSINT_REF;
    v.integer = 7;
    // The value refers to integer 7 of bank 2, which holds 12. MakeReference reads that 12 and
    // makes it the index of the new reference, so ToInt then yields integer 12 of bank 4, which is
    // 34.
    v.MakeReference(SS_BANK_INT);
    EXPECT_EQ(v.type, SS_VALUE_INT_REF);
    EXPECT_EQ(v.integer, 12);
    EXPECT_EQ(v.ToInt(), 34);
    EXPECT_EQ(d.GetVersion(), 0x5000000);
}
