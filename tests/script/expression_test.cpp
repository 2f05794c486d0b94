// The evaluator over every operator, both banks kinds, references by computed
// index, assignments and out-of-range indexes, as one table of token runs.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "script/script_data.h"

namespace {

// Each builder makes one token of a postfix run. An integer token carries its value, while a text
// token carries an index into the string table.
SsToken I(int v) { return {SS_TOKEN_INT, v}; }
SsToken T(int n) { return {SS_TOKEN_TEXT, n}; }
// Type 256 also names a text by index and compares equal to the plain type for the same text, but
// its result can be asked for as an integer too.
SsToken T256(int n) { return {SS_TOKEN_TEXT256, n}; }
// The bank number itself is the token type. The value stays 0 because the variable index comes
// from the stack: I(12), B(4) refers to variable 12 of bank 4.
SsToken B(int bank) { return {bank, 0}; }
SsToken O(int code) { return {SS_TOKEN_OPERATOR, code}; }

// Global because the error callback is a plain function with no context argument, so each test has
// to start by emptying it.
std::vector<std::string> g_reports;
// Stores a copy, so the text need not outlive the callback.
void Collect(const char* text) { g_reports.push_back(text); }

// kEvalFails means Evaluate itself returns 0. kNoResult means it returns 1 but leaves no single
// value to fetch, as two literals without an operator do.
enum Kind { kInt, kText, kEvalFails, kNoResult };

// A variable to read back after the run. A non-null text selects the string getter, otherwise the
// integer getter is used, so an empty string variable must be expected as "" and not as null.
struct VarCheck {
    int bank, index;
    int value;         // integer banks
    const char* text;  // string banks
};

// The value counts only for kInt and the text only for kText, where it must not be null because it
// is compared with a std::string.
struct Case {
    const char* what;
    std::vector<SsToken> tokens;
    Kind kind;
    int value;
    const char* text;
    std::vector<VarCheck> vars;
    // The count is exact, so 0 demands silence.
    int reports;  // value-conversion reports expected
};

// Strings 0 "abc", 1 "abd", 2 "", 3 "xyz"; variables preset below.
std::unique_ptr<CSsScriptData> MakeStore() {
    // Built anew for each table case, so an assignment in one case cannot change what the next one
    // reads. The order of the appends fixes the string indexes used by the text tokens.
    auto d = std::make_unique<CSsScriptData>();
    d->AppendString("abc");
    d->AppendString("abd");
    // The empty text is the false operand of the logical text cases.
    d->AppendString("");
    d->AppendString("xyz");
    // The stored 12 serves as an index into bank 4: {I(7), B(2), B(4)} reads 12 from bank 2 and
    // with it 5 from bank 4.
    d->SetIntVar(2, 7, 12);
    d->SetIntVar(4, 12, 5);
    // Start value of most compound assignments; 12 is not a multiple of 5, so dividing by 5 also
    // shows the truncation to 2.
    d->SetIntVar(4, 20, 12);
    d->SetStringVar(32, 1, "sys");
    d->SetStringVar(64, 2, "per");
    return d;
}

// Operands come before their operator, so token order settles precedence: I(2), I(3), I(4), O(23),
// O(20) multiplies 3 by 4 and then adds 2, giving 14. In the chained assignment the first O(39)
// stores 77 in 4:2 and leaves 77 as the value that the second stores in 4:1. A shift by 33 uses
// only the low five bits, 1, and gives 2. INT_MIN divided by -1 has no 32-bit quotient, so the
// case pins the result to INT_MIN.
const Case kCases[] = {
    // integer operators
    {"add", {I(2), I(3), O(20)}, kInt, 5, nullptr, {}, 0},
    {"sub", {I(2), I(3), O(21)}, kInt, -1, nullptr, {}, 0},
    {"neg", {I(5), O(22)}, kInt, -5, nullptr, {}, 0},
    {"mul", {I(6), I(-7), O(23)}, kInt, -42, nullptr, {}, 0},
    {"div truncates", {I(-7), I(2), O(24)}, kInt, -3, nullptr, {}, 0},
    {"div by zero keeps L", {I(7), I(0), O(24)}, kInt, 7, nullptr, {}, 0},
    {"mod sign of L", {I(-7), I(2), O(43)}, kInt, -1, nullptr, {}, 0},
    {"mod by zero keeps L", {I(7), I(0), O(43)}, kInt, 7, nullptr, {}, 0},
    {"or", {I(12), I(3), O(25)}, kInt, 15, nullptr, {}, 0},
    {"and", {I(12), I(10), O(26)}, kInt, 8, nullptr, {}, 0},
    {"xor", {I(12), I(10), O(27)}, kInt, 6, nullptr, {}, 0},
    {"not", {I(0), O(44)}, kInt, -1, nullptr, {}, 0},
    {"gt", {I(5), I(3), O(45)}, kInt, 1, nullptr, {}, 0},
    {"ge", {I(3), I(3), O(46)}, kInt, 1, nullptr, {}, 0},
    {"lt", {I(5), I(3), O(47)}, kInt, 0, nullptr, {}, 0},
    {"le", {I(4), I(3), O(48)}, kInt, 0, nullptr, {}, 0},
    {"ne", {I(3), I(3), O(49)}, kInt, 0, nullptr, {}, 0},
    {"eq", {I(3), I(3), O(50)}, kInt, 1, nullptr, {}, 0},
    {"shr copies sign", {I(-8), I(1), O(51)}, kInt, -4, nullptr, {}, 0},
    {"shl low 5 bits", {I(1), I(33), O(52)}, kInt, 2, nullptr, {}, 0},
    {"land", {I(2), I(0), O(62)}, kInt, 0, nullptr, {}, 0},
    {"lor", {I(0), I(2), O(63)}, kInt, 1, nullptr, {}, 0},
    {"precedence by postfix", {I(2), I(3), I(4), O(23), O(20)}, kInt, 14, nullptr, {}, 0},
    // 32-bit wrap and the quotient that would trap
    {"add wraps", {I(INT_MAX), I(1), O(20)}, kInt, INT_MIN, nullptr, {}, 0},
    {"mul wraps", {I(INT_MIN), I(-1), O(23)}, kInt, INT_MIN, nullptr, {}, 0},
    {"neg of INT_MIN", {I(INT_MIN), O(22)}, kInt, INT_MIN, nullptr, {}, 0},
    {"INT_MIN div -1", {I(INT_MIN), I(-1), O(24)}, kInt, INT_MIN, nullptr, {}, 0},
    {"INT_MIN mod -1", {I(INT_MIN), I(-1), O(43)}, kInt, 0, nullptr, {}, 0},
    {"shl into sign", {I(1), I(31), O(52)}, kInt, INT_MIN, nullptr, {}, 0},
    // texts: comparisons run opposite to the integer ones
    {"text gt: L sorts before R", {T(0), T(1), O(45)}, kInt, 1, nullptr, {}, 0},
    {"text lt: L sorts after R", {T(0), T(1), O(47)}, kInt, 0, nullptr, {}, 0},
    {"text lt reversed", {T(1), T(0), O(47)}, kInt, 1, nullptr, {}, 0},
    {"text ge equal", {T(0), T(0), O(46)}, kInt, 1, nullptr, {}, 0},
    {"text ge after", {T(1), T(0), O(46)}, kInt, 0, nullptr, {}, 0},
    {"text le equal", {T(0), T(0), O(48)}, kInt, 1, nullptr, {}, 0},
    {"text le before", {T(0), T(1), O(48)}, kInt, 0, nullptr, {}, 0},
    {"text ne", {T(0), T(1), O(49)}, kInt, 1, nullptr, {}, 0},
    {"text eq", {T(0), T256(0), O(50)}, kInt, 1, nullptr, {}, 0},
    {"text against int compares with empty", {T(0), I(5), O(50)}, kInt, 0, nullptr, {}, 0},
    {"string variable compared", {I(1), B(32), T(3), O(45)}, kInt, 1, nullptr, {}, 0},
    {"concat", {T(0), T(1), O(20)}, kText, 0, "abcabd", {}, 0},
    {"concat int reports, keeps L", {T(0), I(5), O(20)}, kText, 0, "abc", {}, 1},
    {"concat from variable", {I(2), B(64), T(3), O(20)}, kText, 0, "perxyz", {}, 0},
    {"text minus unchanged", {T(0), I(5), O(21)}, kText, 0, "abc", {}, 0},
    {"text neg unchanged", {T(3), O(22)}, kText, 0, "xyz", {}, 0},
    {"text land", {T(0), T(2), O(62)}, kInt, 0, nullptr, {}, 0},
    {"text lor", {T(2), T(0), O(63)}, kInt, 1, nullptr, {}, 0},
    {"int plus text reports", {I(5), T(0), O(20)}, kInt, 5, nullptr, {}, 1},
    {"text 256", {T256(3)}, kText, 0, "xyz", {}, 0},
    {"text index outside the table", {T(99)}, kText, 0, "", {}, 0},
    // variables, computed indexes, out-of-range indexes
    {"int variable", {I(12), B(4)}, kInt, 5, nullptr, {}, 0},
    {"system int variable", {I(7), B(2)}, kInt, 12, nullptr, {}, 0},
    {"index from a variable", {I(7), B(2), B(4)}, kInt, 5, nullptr, {}, 0},
    {"index from an expression", {I(10), I(2), O(20), B(4)}, kInt, 5, nullptr, {}, 0},
    {"string variables", {I(1), B(32)}, kText, 0, "sys", {}, 0},
    {"index 10000 reads 0", {I(10000), B(4)}, kInt, 0, nullptr, {}, 0},
    {"index -1 reads 0", {I(-1), B(2)}, kInt, 0, nullptr, {}, 0},
    {"string index 500 reads empty", {I(500), B(64)}, kText, 0, "", {}, 0},
    {"assign out of range stores nothing", {I(10000), B(4), I(9), O(39)}, kInt, 9, nullptr, {{4, 9999, 0, nullptr}}, 0},
    // assignments into each bank
    {"assign bank 2", {I(5), B(2), I(42), O(39)}, kInt, 42, nullptr, {{2, 5, 42, nullptr}}, 0},
    {"assign bank 4", {I(6), B(4), I(43), O(39)}, kInt, 43, nullptr, {{4, 6, 43, nullptr}}, 0},
    {"assign bank 32", {I(3), B(32), T(0), O(39)}, kText, 0, "abc", {{32, 3, 0, "abc"}}, 0},
    {"assign bank 64", {I(4), B(64), T(3), O(39)}, kText, 0, "xyz", {{64, 4, 0, "xyz"}}, 0},
    {"assign int to string reports", {I(4), B(64), I(1), O(39)}, kText, 0, "", {{64, 4, 0, ""}}, 1},
    {"assign from a variable", {I(30), B(4), I(12), B(4), O(39)}, kInt, 5, nullptr, {{4, 30, 5, nullptr}}, 0},
    {"assign to computed index", {I(7), B(2), B(4), I(1), O(39)}, kInt, 1, nullptr, {{4, 12, 1, nullptr}}, 0},
    {"chained assignment",
     {I(1), B(4), I(2), B(4), I(77), O(39), O(39)},
     kInt,
     77,
     nullptr,
     {{4, 1, 77, nullptr}, {4, 2, 77, nullptr}},
     0},
    {"assign to literal changes nothing", {I(5), I(3), O(39)}, kInt, 5, nullptr, {}, 0},
    // compound assignments (variable 4:20 holds 12)
    {"+=", {I(20), B(4), I(3), O(53)}, kInt, 15, nullptr, {{4, 20, 15, nullptr}}, 0},
    {"-=", {I(20), B(4), I(3), O(54)}, kInt, 9, nullptr, {{4, 20, 9, nullptr}}, 0},
    {"*=", {I(20), B(4), I(3), O(55)}, kInt, 36, nullptr, {{4, 20, 36, nullptr}}, 0},
    {"/=", {I(20), B(4), I(5), O(56)}, kInt, 2, nullptr, {{4, 20, 2, nullptr}}, 0},
    {"/= 0 keeps", {I(20), B(4), I(0), O(56)}, kInt, 12, nullptr, {{4, 20, 12, nullptr}}, 0},
    {">>=", {I(20), B(4), I(2), O(57)}, kInt, 3, nullptr, {{4, 20, 3, nullptr}}, 0},
    {"<<=", {I(20), B(4), I(2), O(58)}, kInt, 48, nullptr, {{4, 20, 48, nullptr}}, 0},
    {"&=", {I(20), B(4), I(10), O(59)}, kInt, 8, nullptr, {{4, 20, 8, nullptr}}, 0},
    {"|=", {I(20), B(4), I(3), O(60)}, kInt, 15, nullptr, {{4, 20, 15, nullptr}}, 0},
    {"^=", {I(20), B(4), I(10), O(61)}, kInt, 6, nullptr, {{4, 20, 6, nullptr}}, 0},
    {"+= on variable 12", {I(12), B(4), I(3), O(53)}, kInt, 8, nullptr, {{4, 12, 8, nullptr}}, 0},
    {"+= bank 2", {I(7), B(2), I(1), O(53)}, kInt, 13, nullptr, {{2, 7, 13, nullptr}}, 0},
    {"+= literal gives L before", {I(5), I(3), O(53)}, kInt, 5, nullptr, {}, 0},
    {"+= string variable", {I(2), B(64), T(0), O(53)}, kText, 0, "perabc", {{64, 2, 0, "perabc"}}, 0},
    {"+= system string", {I(1), B(32), T(3), O(53)}, kText, 0, "sysxyz", {{32, 1, 0, "sysxyz"}}, 0},
    {"+= text literal", {T(0), T(3), O(53)}, kText, 0, "abcxyz", {}, 0},
    // failures
    {"operator on empty stack", {O(20)}, kEvalFails, 0, nullptr, {}, 0},
    {"operator missing L", {I(1), O(20)}, kEvalFails, 0, nullptr, {}, 0},
    {"unary on empty stack", {O(22)}, kEvalFails, 0, nullptr, {}, 0},
    {"operator code 30", {I(1), I(2), O(30)}, kEvalFails, 0, nullptr, {}, 0},
    {"operator code 40", {I(1), I(2), O(40)}, kEvalFails, 0, nullptr, {}, 0},
    {"operator code 64", {I(1), I(2), O(64)}, kEvalFails, 0, nullptr, {}, 0},
    {"bank on empty stack", {B(4)}, kEvalFails, 0, nullptr, {}, 0},
    {"two values, no operator", {I(1), I(2)}, kNoResult, 0, nullptr, {}, 0},
    {"unknown token type ignored", {I(4), {7, 0}}, kInt, 4, nullptr, {}, 0},
};

class Expression : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        CSsScriptData::SetErrorCallback(Collect);
    }
    // The callback is set through the class and not on one store, so leaving it installed would
    // let later tests write into g_reports.
    void TearDown() override { CSsScriptData::SetErrorCallback(nullptr); }
};

}  // namespace

TEST_F(Expression, TableOfTokenRuns) {
    for (const Case& c : kCases) {
        // Names the case in a failure message, since all cases share the same check lines.
        SCOPED_TRACE(c.what);
        // SetUp clears only once per test, while the count at the end of the loop is per case.
        g_reports.clear();
        auto d = MakeStore();
        int ok = d->Evaluate(c.tokens.data(), static_cast<int>(c.tokens.size()));
        // An unlikely value, so the kNoResult branch can show that a refused GetIntResult leaves
        // its output untouched.
        int iv = -12345;
        std::string sv = "unset";
        switch (c.kind) {
            // No result is fetched after a failed run, but the variable and report checks behind
            // the switch still apply.
            case kEvalFails:
                EXPECT_EQ(ok, 0);
                break;
            case kNoResult:
                EXPECT_EQ(ok, 1);
                EXPECT_EQ(d->GetIntResult(&iv), 0);
                EXPECT_EQ(iv, -12345);
                break;
            case kInt:
                // A fatal failure leaves the whole test function, so the cases after it in the
                // table are not run.
                ASSERT_EQ(ok, 1);
                ASSERT_EQ(d->GetIntResult(&iv), 1);
                EXPECT_EQ(iv, c.value);
                // An integer result refuses the string getter. The reports are counted after this
                // call, so the refusal must also be silent.
                EXPECT_EQ(d->GetStringResult(&sv), 0);
                break;
            case kText:
                ASSERT_EQ(ok, 1);
                sv.clear();  // as the argument decoder does

                ASSERT_EQ(d->GetStringResult(&sv), 1);
                EXPECT_EQ(sv, c.text);
                break;
        }
        // The result alone does not prove what was stored: assigning 9 to 4:10000 still yields 9,
        // while the neighbouring 4:9999 must remain 0.
        for (const VarCheck& v : c.vars) {
            if (v.text) {
                std::string s;
                ASSERT_EQ(d->GetStringVar(v.bank, v.index, &s), 1);
                EXPECT_EQ(s, v.text) << v.bank << ":" << v.index;
            } else {
                // Starts at -1 because 0 is an expected value and has to come from the getter.
                int x = -1;
                ASSERT_EQ(d->GetIntVar(v.bank, v.index, &x), 1);
                EXPECT_EQ(x, v.value) << v.bank << ":" << v.index;
            }
        }
        // Compared last, so reports raised while fetching the result count together with those
        // from Evaluate.
        EXPECT_EQ(static_cast<int>(g_reports.size()), c.reports);
    }
}

TEST_F(Expression, ReportTextsAndTruth) {
    auto d = MakeStore();
    // The addition asks the integer 5 for a text, which raises the report, yet the run still
    // succeeds and keeps "abc".
    SsToken text[] = {T(0), I(5), O(20)};
    ASSERT_EQ(d->Evaluate(text, 3), 1);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "文字列を取得したが結果は数値系");

    // A value of type 256 may be asked as an integer: it reports and gives 0.
    g_reports.clear();
    SsToken t256[] = {T256(0)};
    ASSERT_EQ(d->Evaluate(t256, 1), 1);
    // Starts at 9 so that the 0 checked below must have been written by the getter.
    int v = 9;
    EXPECT_EQ(d->GetIntResult(&v), 1);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "値を取得したが結果は文字列系");

    struct Truth {
        std::vector<SsToken> t;
        int expect;
    };
    // An integer is true when it is not zero, negatives included, and a text when it is not empty.
    // Variables follow what they hold: 4:12 holds 5 and 64:2 holds "per", while 4:13 and 64:3 were
    // not preset and count as false.
    const Truth truths[] = {
        {{I(0)}, 0},        {{I(-3)}, 1},       {{T(2)}, 0},        {{T(0)}, 1},
        {{I(12), B(4)}, 1}, {{I(13), B(4)}, 0}, {{I(2), B(64)}, 1}, {{I(3), B(64)}, 0},
    };
    for (const Truth& t : truths) {
        // All runs share one store without clearing it, so an earlier run must leave nothing
        // behind that would disturb the next result.
        ASSERT_EQ(d->Evaluate(t.t.data(), static_cast<int>(t.t.size())), 1);
        int b = -1;
        ASSERT_EQ(d->GetBoolResult(&b), 1);
        EXPECT_EQ(b, t.expect);
    }
}

TEST_F(Expression, ListAndPoolReuse) {
    auto d = MakeStore();
    // Each node holds a token, the next node and the previous one; together they spell 6 * 7 in
    // postfix order.
    SsTokenNode n[3] = {{I(6), &n[1], nullptr}, {I(7), &n[2], &n[0]}, {O(23), nullptr, &n[1]}};
    // Starting at the middle node without going back would leave the multiplication with only the
    // 7 and no left operand.
    SsTokenNode* mid = &n[1];
    ASSERT_EQ(d->EvaluateList(&mid), 1);  // rewinds to the first node
    int v = 0;
    ASSERT_EQ(d->GetIntResult(&v), 1);
    EXPECT_EQ(v, 42);
    // The same two tokens in the table make Evaluate return 1 with no result to fetch; the list
    // form returns 0 instead.
    SsTokenNode two[2] = {{I(1), &two[1], nullptr}, {I(2), nullptr, &two[0]}};
    SsTokenNode* head = two;
    EXPECT_EQ(d->EvaluateList(&head), 0);  // two values left
    // A null list is refused, not treated as a successful empty expression.
    SsTokenNode* none = nullptr;
    EXPECT_EQ(d->EvaluateList(&none), 0);

    // The pool grows only for a deeper stack than any before.
    SsToken deep[] = {I(1), I(2), I(3), I(4), O(20), O(20), O(20)};
    // Four values are stacked before the first addition; then 3 + 4 = 7, 2 + 7 = 9 and 1 + 9 = 10
    // shrink the stack to one.
    ASSERT_EQ(d->Evaluate(deep, 7), 1);
    int cap = d->GetStackCapacity();
    // Exactly the deepest use so far; the earlier runs in this test stacked at most two values.
    EXPECT_EQ(cap, 4);
    // Runs of the same depth must reuse the pool, or its capacity would climb with each pass.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(d->Evaluate(deep, 7), 1);
    EXPECT_EQ(d->GetStackCapacity(), cap);
    // Finished runs keep the pool for reuse; ClearStack is what brings the capacity from 4 back to
    // 0.
    d->ClearStack();
    EXPECT_EQ(d->GetStackCapacity(), 0);
}
