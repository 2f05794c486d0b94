/*
 * Evaluates script expressions given in postfix order and holds the variables they work on. Tokens
 * go through PushToken onto a stack of values: numbers and texts are pushed, a bank token turns
 * the number on top into a variable reference, and an operator combines the top entries in place.
 * References are read and written through the owning CSsScriptData only when a value is needed, so
 * its banks are the shared state behind them. An evaluation must come first, and then one of the
 * result getters, which want exactly one value left. The string, label and position tables of the
 * loaded script are kept here too.
 */
#include "script/script_data.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "base/lead_byte.h"

namespace {

// One callback serves all instances, since SetErrorCallback stores it here and not in the object.
SsErrorCallback g_errorCallback = nullptr;
int g_reserved[2] = {};

const char kIntOfText[] = "値を取得したが結果は文字列系";
const char kTextOfInt[] = "文字列を取得したが結果は数値系";

bool IsIntType(INT t) { return t == SS_VALUE_INT || t == SS_VALUE_SYSINT_REF || t == SS_VALUE_INT_REF; }
bool IsTextType(INT t) {
    return t == SS_VALUE_TEXT || t == SS_VALUE_SYSSTR_REF || t == SS_VALUE_STR_REF || t == SS_VALUE_TEXT256;
}

// Arithmetic wraps at 32 bits.
INT Wrap(uint32_t v) { return static_cast<INT>(v); }

}  // namespace

// Does nothing without a callback. A message is cut to 511 bytes, and the buffer lives only for
// the duration of the call, so the callback must copy the text if it wants to keep it.
void SsReportValueError(const char* format, ...) {
    if (!g_errorCallback) return;
    char buffer[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    g_errorCallback(buffer);
}

// ---------------------------------------------------------------------------
// CSsScriptValue

void CSsScriptValue::Reset() {
    type = SS_VALUE_NONE;
    integer = 0;
    text.clear();
}

// Leaves integer as it was, so a caller reusing a value sets that itself, as PushToken does.
void CSsScriptValue::SetText(INT t, const char* s) {
    type = t;
    text.assign(s ? s : "");
}

// The owner is not copied: a reference taken over from another value is resolved through the owner
// of this one.
void CSsScriptValue::CopyFrom(const CSsScriptValue& other) {
    if (this == &other) return;
    type = other.type;
    integer = other.integer;
    text = other.text;
}

INT CSsScriptValue::ToInt() const {
    switch (type) {
        case SS_VALUE_INT:
            return integer;
        case SS_VALUE_SYSINT_REF:
        case SS_VALUE_INT_REF: {
            int v = 0;
            // The value's type is passed on as the bank number, so the reference types and the
            // bank constants must stay equal. v keeps its 0 when the index is out of range.
            if (owner) owner->GetIntVar(type, integer, &v);
            return v;
        }
        case SS_VALUE_TEXT:
        case SS_VALUE_SYSSTR_REF:
        case SS_VALUE_STR_REF:
        case SS_VALUE_TEXT256:
            if (owner) SsReportValueError("%s", kIntOfText);
            return 0;
        default:
            return 0;
    }
}

// Returns 0 only for the integer types. For an empty value or an unreadable variable it returns 1
// with out untouched, so callers should pass in a string that is already empty.
int CSsScriptValue::ToText(std::string* out) const {
    switch (type) {
        case SS_VALUE_INT:
        case SS_VALUE_SYSINT_REF:
        case SS_VALUE_INT_REF:
            if (owner) SsReportValueError("%s", kTextOfInt);
            return 0;
        case SS_VALUE_TEXT:
        case SS_VALUE_TEXT256:
            *out = text;
            return 1;
        case SS_VALUE_SYSSTR_REF:
        case SS_VALUE_STR_REF:
            if (owner) owner->GetStringVar(type, integer, out);
            return 1;
        default:
            return 1;
    }
}

// The quiet counterpart of ToText: a number or an empty value gives an empty string and no report.
std::string CSsScriptValue::TextOf() const {
    std::string s;
    if (type == SS_VALUE_TEXT || type == SS_VALUE_TEXT256)
        s = text;
    else if ((type == SS_VALUE_SYSSTR_REF || type == SS_VALUE_STR_REF) && owner)
        owner->GetStringVar(type, integer, &s);
    return s;
}

int CSsScriptValue::IsTrue() const {
    switch (type) {
        case SS_VALUE_INT:
            return integer != 0;
        case SS_VALUE_SYSINT_REF:
        case SS_VALUE_INT_REF:
            return ToInt() != 0;
        case SS_VALUE_TEXT:
        case SS_VALUE_TEXT256:
            return !text.empty();
        case SS_VALUE_SYSSTR_REF:
        case SS_VALUE_STR_REF:
            return !TextOf().empty();
        default:
            return 0;
    }
}

// Uses the number held in integer as the variable index. If the value is already an integer
// reference, that variable is read first and its content becomes the index: with variable 5
// holding 12, a second bank token refers to variable 12. The index is not checked here but when
// the variable is read or written.
void CSsScriptValue::MakeReference(INT bank) {
    if (type == SS_VALUE_SYSINT_REF || type == SS_VALUE_INT_REF) {
        integer = ToInt();
        type = SS_VALUE_INT;
    } else if (type == SS_VALUE_SYSSTR_REF || type == SS_VALUE_STR_REF) {
        if (owner) owner->GetStringVar(type, integer, &text);
    }
    type = bank;
}

// Stores source according to what this value is. A reference writes its variable and then turns
// into a plain value, so the assignment itself has a result that an outer expression can use. A
// plain integer has no variable behind it and stays unchanged.
CSsScriptValue& CSsScriptValue::Assign(const CSsScriptValue& source) {
    switch (type) {
        case SS_VALUE_INT:
            break;
        case SS_VALUE_SYSINT_REF:
        case SS_VALUE_INT_REF: {
            INT v = source.ToInt();
            // type and integer still name the bank and the index here, so the variable must be
            // written before they are overwritten below.
            if (owner) owner->SetIntVar(type, integer, v);
            type = SS_VALUE_INT;
            integer = v;
            break;
        }
        case SS_VALUE_SYSSTR_REF:
        case SS_VALUE_STR_REF: {
            std::string t;
            // A number as the source is reported by ToText and leaves t empty, so the variable is
            // set to an empty text.
            source.ToText(&t);
            std::string stored;
            if (owner) {
                owner->SetStringVar(type, integer, t.c_str());
                // What the variable holds (a long text is cut to its field).
                if (!owner->GetStringVar(type, integer, &stored)) stored = t;
            } else {
                stored = t;
            }
            type = SS_VALUE_TEXT;
            text = stored;
            break;
        }
        case SS_VALUE_TEXT:
        case SS_VALUE_TEXT256:
            text = source.TextOf();
            break;
        default:
            CopyFrom(source);
            break;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// CSsScriptData: banks

CSsScriptData::CSsScriptData()
    : m_scratch(this),
      m_bank2(new INT[SS_INT_VARS]()),
      m_bank4(new INT[SS_INT_VARS]()),
      m_bank32(new char[SS_STR_BANK_BYTES]()),
      m_bank64(new char[SS_STR_BANK_BYTES]()) {}

CSsScriptData::~CSsScriptData() {
    ClearStack();
    FreeImage();
}

// Deletes the object, so it must have been created with new and must not be touched afterwards.
int CSsScriptData::Release() {
    delete this;
    return 0;
}

int CSsScriptData::SetErrorCallback(SsErrorCallback callback) {
    g_errorCallback = callback;
    return 1;
}

int CSsScriptData::SetReservedValues(int first, int second) {
    g_reserved[0] = first;
    g_reserved[1] = second;
    return 1;
}

INT* CSsScriptData::IntBank(int bank) {
    if (bank == SS_BANK_SYSINT) return m_bank2.get();
    if (bank == SS_BANK_INT) return m_bank4.get();
    return nullptr;
}

char* CSsScriptData::StrBank(int bank) {
    if (bank == SS_BANK_SYSSTR) return m_bank32.get();
    if (bank == SS_BANK_STR) return m_bank64.get();
    return nullptr;
}

int CSsScriptData::SetIntVar(int bank, int index, int value) {
    INT* b = IntBank(bank);
    // As unsigned, a negative index becomes a very large number, so the one comparison refuses
    // both ends of the range.
    if (!b || static_cast<unsigned>(index) >= static_cast<unsigned>(SS_INT_VARS)) return 0;
    b[index] = value;
    return 1;
}

// On failure out is left alone; ToInt relies on this to return 0 for a bad index.
int CSsScriptData::GetIntVar(int bank, int index, int* out) {
    INT* b = IntBank(bank);
    if (!b || static_cast<unsigned>(index) >= static_cast<unsigned>(SS_INT_VARS)) return 0;
    *out = b[index];
    return 1;
}

int CSsScriptData::SetStringVar(int bank, int index, const char* text) {
    char* b = StrBank(bank);
    if (!b || static_cast<unsigned>(index) >= static_cast<unsigned>(SS_STR_VARS)) return 0;
    if (!text) text = "";
    // At most 511 bytes; a double-byte character that does not fit whole is
    // left out rather than cut in two.
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    while (s[n]) {
        // A lead byte directly before the terminator counts as a single byte, so the loop cannot
        // step over the NUL. With 510 bytes taken, a double-byte character would make 512, more
        // than 511, and the copy ends at 510.
        size_t step = (GsIsLeadByte(s[n]) && s[n + 1]) ? 2 : 1;
        if (n + step > SS_STR_FIELD - 1) break;
        n += step;
    }
    char* field = b + static_cast<size_t>(index) * SS_STR_FIELD;
    std::memcpy(field, text, n);
    // Clearing the rest of the field ends the text and removes what a longer earlier text left
    // there, which would otherwise travel along when the whole bank is copied.
    std::memset(field + n, 0, SS_STR_FIELD - n);
    return 1;
}

int CSsScriptData::SetStringVarStr(int bank, int index, const std::string& text) {
    return SetStringVar(bank, index, text.c_str());
}

int CSsScriptData::GetStringVar(int bank, int index, std::string* out) {
    char* b = StrBank(bank);
    if (!b || static_cast<unsigned>(index) >= static_cast<unsigned>(SS_STR_VARS)) return 0;
    const char* field = b + static_cast<size_t>(index) * SS_STR_FIELD;
    out->assign(field, strnlen(field, SS_STR_FIELD - 1));
    return 1;
}

int CSsScriptData::SetIntBank(int bank, const INT* source, int count) {
    INT* b = IntBank(bank);
    // Only a whole bank is accepted; a different count is refused before anything is written.
    if (!b || count != SS_INT_VARS || !source) return 0;
    std::memcpy(b, source, SS_INT_BANK_BYTES);
    return 1;
}

int CSsScriptData::SetStringBank(int bank, const void* source, size_t bytes) {
    char* b = StrBank(bank);
    if (!b || bytes != SS_STR_BANK_BYTES || !source) return 0;
    std::memcpy(b, source, SS_STR_BANK_BYTES);
    // Every field keeps its terminator, whatever the source held.
    for (int i = 0; i < SS_STR_VARS; ++i) b[i * SS_STR_FIELD + SS_STR_FIELD - 1] = 0;
    return 1;
}

int CSsScriptData::GetIntBank(int bank, INT* destination, int count) {
    INT* b = IntBank(bank);
    if (!b || count != SS_INT_VARS || !destination) return 0;
    std::memcpy(destination, b, SS_INT_BANK_BYTES);
    return 1;
}

int CSsScriptData::GetStringBank(int bank, void* destination, size_t bytes) {
    char* b = StrBank(bank);
    if (!b) return 1;  // nothing to copy for another bank
    if (bytes != SS_STR_BANK_BYTES || !destination) return 0;
    std::memcpy(destination, b, SS_STR_BANK_BYTES);
    return 1;
}

void CSsScriptData::GetSystemBanks(uint8_t* integers, uint8_t* strings) const {
    static_assert(
        int{kSystemIntegerBytes} == int{SS_INT_BANK_BYTES} && int{kSystemStringBytes} == int{SS_STR_BANK_BYTES},
        "SysFlag.dat holds the whole system banks");
    // Integers go out one by one through Put32, so their byte order is fixed by that function and
    // not by the machine. The caller's buffers must hold a whole bank each.
    for (int i = 0; i < SS_INT_VARS; ++i) ssbytes::Put32(integers + i * 4, static_cast<uint32_t>(m_bank2[i]));
    std::memcpy(strings, m_bank32.get(), SS_STR_BANK_BYTES);
}

void CSsScriptData::SetSystemBanks(const uint8_t* integers, const uint8_t* strings) {
    for (int i = 0; i < SS_INT_VARS; ++i) m_bank2[i] = SsReadI32(integers + i * 4);
    // Goes through SetStringBank instead of a plain copy, so that the last byte of each field is
    // forced to NUL.
    SetStringBank(SS_BANK_SYSSTR, strings, SS_STR_BANK_BYTES);
}

// ---------------------------------------------------------------------------
// Image tables

void CSsScriptData::FreeImage() {
    m_stringText.clear();
    m_strings.clear();
    m_labelText.clear();
    m_labels.clear();
    m_positions.clear();
}

// The result points into m_stringText, so it lasts only until that buffer grows in AppendString or
// is cleared.
const char* CSsScriptData::GetStringTextPtr(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= m_strings.size()) return nullptr;
    const TextRecord& r = m_strings[n];
    if (r.offset < 0 || static_cast<size_t>(r.offset) >= m_stringText.size()) return nullptr;
    return m_stringText.data() + r.offset;
}

// A number outside the table gives an empty string and still returns 1.
int CSsScriptData::GetStringText(int n, std::string* out) {
    const char* p = GetStringTextPtr(n);
    out->assign(p ? p : "");
    return 1;
}

const char* CSsScriptData::GetLabelNamePtr(int n) const {
    if (n < 0 || static_cast<size_t>(n) >= m_labels.size()) return nullptr;
    const TextRecord& r = m_labels[n];
    if (r.offset < 0 || static_cast<size_t>(r.offset) >= m_labelText.size()) return nullptr;
    return m_labelText.data() + r.offset;
}

int CSsScriptData::GetLabelName(int n, std::string* out) {
    const char* p = GetLabelNamePtr(n);
    out->assign(p ? p : "");
    return 1;
}

int CSsScriptData::GetLabelOffset(int n, int* offset) const {
    if (n < 0 || static_cast<size_t>(n) >= m_labels.size()) return 0;
    *offset = m_labels[n].length;
    return 1;
}

int CSsScriptData::AppendString(const char* text) {
    if (!text) return 0;
    size_t len = std::strlen(text) + 1;
    // The record must be added before the text, because the present size of the buffer is the
    // offset of the new string. Starting empty, "ab" gets {0, 3} and a following "c" gets {3, 2}.
    // text must not point into m_stringText itself.
    m_strings.push_back({static_cast<INT>(m_stringText.size()), static_cast<INT>(len)});
    m_stringText.insert(m_stringText.end(), text, text + len);
    return 1;
}

int CSsScriptData::AppendLabelName(const char* text) {
    if (!text) return 0;
    size_t len = std::strlen(text) + 1;
    // The record is {offset, length with the NUL}, like a string record.
    m_labels.push_back({static_cast<INT>(m_labelText.size()), static_cast<INT>(len)});
    m_labelText.insert(m_labelText.end(), text, text + len);
    return 1;
}

int CSsScriptData::FindLabel(const char* name, int* offset) {
    *offset = 0;
    if (!name) return 0;
    // Names are compared byte for byte, and the first match wins when a name occurs twice.
    for (size_t i = 0; i < m_labels.size(); ++i) {
        const char* p = GetLabelNamePtr(static_cast<int>(i));
        if (p && std::strcmp(p, name) == 0) {
            *offset = m_labels[i].length;
            return 1;
        }
    }
    return 0;
}

int CSsScriptData::GetPosition(int index, int* offset) {
    if (index < 0 || static_cast<size_t>(index) >= m_positions.size()) {
        *offset = 0;
        return 0;
    }
    *offset = m_positions[index];
    return 1;
}

// ---------------------------------------------------------------------------
// Value stack

CSsScriptValue* CSsScriptData::PushSlot() {
    // m_count is the number of live values, while the pool may hold more objects left from earlier
    // expressions, which are used again. A slot therefore comes with old contents, and the caller
    // must set its type, integer and text. The objects are held by pointer, so they stay in place
    // when the pool grows.
    if (static_cast<size_t>(m_count) == m_pool.size()) m_pool.push_back(std::make_unique<CSsScriptValue>(this));
    CSsScriptValue* v = m_pool[m_count++].get();
    return v;
}

int CSsScriptData::PushInt(INT value) {
    CSsScriptValue* v = PushSlot();
    v->type = SS_VALUE_INT;
    v->integer = value;
    v->text.clear();
    return 1;
}

int CSsScriptData::PushValue(const CSsScriptValue& value) {
    CSsScriptValue* v = PushSlot();
    v->CopyFrom(value);
    return 1;
}

// The popped object remains in the pool, so the pointer can be used until a push takes the slot
// again or ClearStack frees it. ApplyOperator depends on this.
CSsScriptValue* CSsScriptData::PopValue() {
    if (m_count <= 0) return nullptr;
    return m_pool[--m_count].get();
}

// Frees the value objects, unlike the evaluators, which only set the count to 0 and keep them for
// reuse.
int CSsScriptData::ClearStack() {
    m_pool.clear();
    m_count = 0;
    return 1;
}

int CSsScriptData::MakeVarRef(INT bank) {
    if (m_count <= 0) return 0;
    m_pool[m_count - 1]->MakeReference(bank);
    return 1;
}

// Returns 0 when an operand is missing or the operator is unknown, which ends the evaluation. A
// token of an unknown type is skipped and counts as success.
int CSsScriptData::PushToken(const SsToken& token) {
    switch (token.type) {
        case SS_TOKEN_INT:
            return PushInt(token.value);
        case SS_TOKEN_BANK_SYSINT:
        case SS_TOKEN_BANK_INT:
        case SS_TOKEN_BANK_SYSSTR:
        case SS_TOKEN_BANK_STR:
            return MakeVarRef(token.type);
        case SS_TOKEN_TEXT:
        case SS_TOKEN_TEXT256: {
            CSsScriptValue* v = PushSlot();
            v->integer = 0;
            // The token carries a number in the string table; GetStringTextPtr gives null for one
            // that does not exist, and SetText makes that an empty text.
            v->SetText(token.type, GetStringTextPtr(token.value));
            return 1;
        }
        case SS_TOKEN_OPERATOR:
            return ApplyOperator(token.value);
        default:
            return 1;
    }
}

// Starts with an empty stack and stops at the first token that fails. For 2, 3, + the stack goes
// from 2 to 2 3 to 5. Success does not mean that one value is left; the result getters test that.
int CSsScriptData::Evaluate(const SsToken* tokens, int count) {
    m_count = 0;
    for (int i = 0; i < count; ++i)
        if (!PushToken(tokens[i])) return 0;
    return 1;
}

// Reads the tokens directly from script bytes, 8 bytes each, so the buffer must hold count * 8
// bytes.
int CSsScriptData::EvaluateBytes(const BYTE* tokens, int count) {
    m_count = 0;
    for (int i = 0; i < count; ++i)
        if (!PushToken(SsReadToken(tokens + static_cast<size_t>(i) * 8))) return 0;
    return 1;
}

// Any node of the list will do, as the walk goes back to its head first. Unlike the other two
// evaluators it also fails when the tokens leave no value or more than one.
int CSsScriptData::EvaluateList(SsTokenNode** node) {
    if (!node || !*node) return 0;
    SsTokenNode* n = *node;
    while (n->prev) n = n->prev;
    m_count = 0;
    for (; n; n = n->next)
        if (!PushToken(n->token)) return 0;
    return m_count == 1 ? 1 : 0;
}

int CSsScriptData::GetIntResult(int* out) {
    if (m_count != 1) return 0;
    const CSsScriptValue* v = m_pool[0].get();
    if (v->type == SS_VALUE_TEXT || v->type == SS_VALUE_SYSSTR_REF || v->type == SS_VALUE_STR_REF) return 0;
    *out = v->ToInt();
    return 1;
}

int CSsScriptData::GetStringResult(std::string* out) {
    if (m_count != 1) return 0;
    const CSsScriptValue* v = m_pool[0].get();
    // Integer types are refused before ToText is called, so asking for a text here raises no type
    // report.
    if (IsIntType(v->type)) return 0;
    v->ToText(out);
    return 1;
}

int CSsScriptData::GetBoolResult(int* out) {
    if (m_count != 1) return 0;
    *out = m_pool[0]->IsTrue();
    return 1;
}

// ---------------------------------------------------------------------------
// Operators

namespace {

bool IsUnary(INT c) { return c == SS_OP_NEG || c == SS_OP_NOT; }

// ApplyOperator tests this before it pops anything, so an unknown code leaves the stack as it was.
bool IsKnownOperator(INT c) { return (c >= 20 && c <= 27) || c == 39 || (c >= 43 && c <= 63); }

// The two-operand operator a compound assignment 53-61 applies.
INT CompoundBase(INT c) {
    static const INT base[] = {SS_OP_ADD, SS_OP_SUB, SS_OP_MUL, SS_OP_DIV, SS_OP_SHR,
                               SS_OP_SHL, SS_OP_AND, SS_OP_OR,  SS_OP_XOR};
    // The table must follow the order of the assignment codes: 53 gives entry 0, addition, and 61
    // gives entry 8, exclusive or. c must lie in that range.
    return base[c - SS_OP_ADD_ASSIGN];
}

// Integer arithmetic of code c on l and r into *out; false when l stays as
// it was (division or remainder by zero).
bool IntArith(INT c, INT l, INT r, INT* out) {
    // Sums, differences and products are formed unsigned, because signed overflow is undefined in
    // C++. INT_MAX + 1 thus becomes INT_MIN.
    uint32_t ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
    switch (c) {
        case SS_OP_ADD:
            *out = Wrap(ul + ur);
            return true;
        case SS_OP_SUB:
            *out = Wrap(ul - ur);
            return true;
        case SS_OP_MUL:
            *out = Wrap(ul * ur);
            return true;
        case SS_OP_DIV:
            // INT_MIN / -1 does not fit in 32 bits and can stop the program, so its result is set
            // to INT_MIN below; the remainder by -1 is answered with 0 for the same reason.
            if (r == 0) return false;
            *out = (l == INT_MIN && r == -1) ? INT_MIN : l / r;
            return true;
        case SS_OP_MOD:
            if (r == 0) return false;
            *out = (r == -1) ? 0 : l % r;
            return true;
        case SS_OP_OR:
            *out = l | r;
            return true;
        case SS_OP_AND:
            *out = l & r;
            return true;
        case SS_OP_XOR:
            *out = l ^ r;
            return true;
        case SS_OP_SHR:
            *out = l >> (r & 31);
            return true;
        case SS_OP_SHL:
            *out = Wrap(ul << (r & 31));
            return true;
        default:
            return false;
    }
}

}  // namespace

// Takes the operands off the stack and leaves the result in the slot of the left or only operand.
// PopValue merely lowers m_count, so raising it again puts that object back without a copy.
// Returns 0 for an unknown code or a missing operand; any operand popped by then is not put back.
int CSsScriptData::ApplyOperator(INT c) {
    if (!IsKnownOperator(c)) return 0;

    if (IsUnary(c)) {
        CSsScriptValue* v = PopValue();
        if (!v) return 0;
        // A text operand goes back unchanged, as neither unary operator applies to it.
        if (!IsTextType(v->type)) {
            INT x = v->ToInt();
            INT r = c == SS_OP_NEG ? Wrap(0u - static_cast<uint32_t>(x)) : ~x;
            v->type = SS_VALUE_INT;
            v->integer = r;
            v->text.clear();
        }
        ++m_count;  // the result is the popped object itself
        return 1;
    }

    // The right operand was pushed last and so comes off first.
    CSsScriptValue* r = PopValue();
    if (!r) return 0;
    CSsScriptValue* l = PopValue();
    if (!l) return 0;
    // The left operand alone decides between text and integer handling. A text on the right of an
    // integer is reported by ToInt and counts as 0.
    const bool text = IsTextType(l->type);

    auto pushBool = [&](bool b) {
        l->type = SS_VALUE_INT;
        l->integer = b ? 1 : 0;
        l->text.clear();
        ++m_count;
        return 1;
    };

    // Two-operand arithmetic into l, as the integer or text branch says.
    auto arith = [&](INT op) {
        if (text) {
            // Addition is the one arithmetic operator for texts; with another one l stays as it
            // is. A number on the right is reported and adds nothing, so "ab" + 5 gives "ab".
            if (op == SS_OP_ADD) {
                std::string a, b;
                l->ToText(&a);
                r->ToText(&b);
                l->type = SS_VALUE_TEXT;
                l->integer = 0;
                l->text = a + b;
            }
            return;
        }
        INT a = l->ToInt();
        INT b = r->ToInt();
        INT out;
        // When the divisor is 0, l is not changed and may still be a reference, so the left
        // operand itself is the result.
        if (IntArith(op, a, b, &out)) {
            l->type = SS_VALUE_INT;
            l->integer = out;
            l->text.clear();
        }
    };

    switch (c) {
        case SS_OP_ASSIGN:
            l->Assign(*r);
            ++m_count;
            return 1;
        case SS_OP_GT:
        case SS_OP_GE:
        case SS_OP_LT:
        case SS_OP_LE:
        case SS_OP_NE:
        case SS_OP_EQ: {
            if (text) {
                int cmp = std::strcmp(l->TextOf().c_str(), r->TextOf().c_str());
                switch (c) {
                    case SS_OP_GT:
                        return pushBool(cmp < 0);
                    case SS_OP_GE:
                        return pushBool(cmp <= 0);
                    case SS_OP_LT:
                        return pushBool(cmp > 0);
                    case SS_OP_LE:
                        return pushBool(cmp >= 0);
                    case SS_OP_NE:
                        return pushBool(cmp != 0);
                    default:
                        return pushBool(cmp == 0);
                }
            }
            INT a = l->ToInt(), b = r->ToInt();
            switch (c) {
                case SS_OP_GT:
                    return pushBool(a > b);
                case SS_OP_GE:
                    return pushBool(a >= b);
                case SS_OP_LT:
                    return pushBool(a < b);
                case SS_OP_LE:
                    return pushBool(a <= b);
                case SS_OP_NE:
                    return pushBool(a != b);
                default:
                    return pushBool(a == b);
            }
        }
        case SS_OP_LAND:
        case SS_OP_LOR: {
            // Both operands have already been evaluated on the stack, so there is no short
            // circuit: an assignment on the right has taken effect whatever the left side holds.
            bool a, b;
            if (text) {
                a = !l->TextOf().empty();
                b = !r->TextOf().empty();
            } else {
                a = l->ToInt() != 0;
                b = r->ToInt() != 0;
            }
            return pushBool(c == SS_OP_LAND ? (a && b) : (a || b));
        }
        default:
            break;
    }

    if (c >= SS_OP_ADD_ASSIGN && c <= SS_OP_XOR_ASSIGN) {
        // The result starts as L's type and index, so a reference stays one.
        CSsScriptValue& res = m_scratch;
        // m_scratch keeps the target while arith replaces l with the computed value. For variable
        // 3 holding 10 and += 5, res refers to variable 3, l becomes 15, Assign writes 15 to the
        // variable and turns res into a plain 15, and that is copied back to l as the result. The
        // text must be cleared because the scratch value is reused.
        res.type = l->type;
        res.integer = l->integer;
        res.text.clear();
        arith(CompoundBase(c));
        res.Assign(*l);
        l->CopyFrom(res);
        ++m_count;
        return 1;
    }

    // What is left is plain arithmetic. If arith changes nothing, the left operand goes back on
    // the stack as the result.
    arith(c);
    ++m_count;
    return 1;
}
