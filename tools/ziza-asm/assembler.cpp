/*
 * Turns the assembler text of one script into a binary script image. Each line is lexed by Lexer
 * and parsed by Assembler: a label is noted with the index of the instruction that follows, a
 * directive sets an option, and an instruction has its arguments turned into postfix tokens and is
 * queued by Emit. Emit also links the if/elif/else/endif chain, so the queue must be filled in
 * source order. Errors do not stop the reading of later lines; they are collected with file and
 * line. Build runs only when no line failed: it lays out the tables, code and texts, packs them if
 * asked, masks them, writes the header and has CSsScriptData load the result as a check.
 */
#include "assembler.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

#include "base/byte_order.h"
#include "data/lzss.h"
#include "script/arguments.h"
#include "script/instruction.h"
#include "script/opcode_table.h"
#include "script/script_data.h"
#include "script/token.h"
#include "text_codec.h"

namespace {

using ssbytes::Append16;
using ssbytes::Append32;
using ssbytes::Put32;

// ---------------------------------------------------------------------------
// Lexer over one line.

enum class Tk { End, Number, String, Ident, Punct, Hash };

// One lexed item; which fields count depends on kind. Next clears the whole token first, so
// nothing of the token before it remains.
struct Token {
    Tk kind = Tk::End;
    std::string text;  // identifier, punctuation, or the cp932 bytes of a string
    int64_t number = 0;
    bool text256 = false;  // @"..."
    size_t column = 0;
};

// Next takes the first entry that matches, so a longer operator must stand before those it begins
// with. With "<<" ahead of "<<=", the text "<<=" would come out as "<<" and then "=".
const char* const kPuncts[] = {
    "<<=", ">>=", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "+=", "-=", "*=", "/=", "&=", "|=", "^=", "+", "-",
    "*",   "/",   "%",  "&",  "|",  "^",  "~",  "<",  ">",  "=",  "(",  ")",  "[",  "]",  ",",  "{",  "}",  ":"};

// Reads tokens one after another from a single line. Its only state is the position, so a caller
// can look ahead by saving Position and going back with Seek.
class Lexer {
public:
    explicit Lexer(const std::string& s) : m_s(s) {}

    // Returns false with *error set on a malformed token.
    bool Next(Token* t, std::string* error) {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\r')) ++m_i;
        *t = Token();
        t->column = m_i + 1;
        // A ';' begins a comment that runs to the end of the line. The position stays where it is,
        // so further calls give End again.
        if (m_i >= m_s.size() || m_s[m_i] == ';') {
            t->kind = Tk::End;
            return true;
        }
        char c = m_s[m_i];
        if (c == '@' || c == '"') {
            if (c == '@') {
                // The '@' must touch its quote; the string is then read like a plain one and only
                // the flag tells them apart.
                t->text256 = true;
                if (++m_i >= m_s.size() || m_s[m_i] != '"') {
                    *error = "'@' must be followed by a string literal";
                    return false;
                }
            }
            t->kind = Tk::String;
            return ReadString(&t->text, error);
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            t->kind = Tk::Number;
            return ReadNumber(&t->number, error);
        }
        if (c == '#') {
            ++m_i;
            t->kind = Tk::Hash;
            return true;
        }
        // Bytes from 0x80 up are taken whole, so names may hold UTF-8 text. The '.' lets a
        // directive such as .packed come out as a single identifier. Digits are allowed only after
        // the first character, since a leading digit was already taken as a number above.
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == '.' ||
            static_cast<unsigned char>(c) >= 0x80) {
            size_t b = m_i;
            while (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_' ||
                                        m_s[m_i] == '.' || static_cast<unsigned char>(m_s[m_i]) >= 0x80))
                ++m_i;
            t->kind = Tk::Ident;
            t->text = m_s.substr(b, m_i - b);
            return true;
        }
        for (const char* p : kPuncts) {
            size_t n = std::strlen(p);
            if (m_s.compare(m_i, n, p) == 0) {
                m_i += n;
                t->kind = Tk::Punct;
                t->text = p;
                return true;
            }
        }
        *error = std::string("unexpected character '") + c + "'";
        return false;
    }

    size_t Position() const { return m_i; }
    void Seek(size_t i) { m_i = i; }

private:
    // Reads a decimal or 0x number without a sign; a minus is a separate token that the parser
    // handles. The limits differ: decimal goes up to 2147483648, hex up to 0xFFFFFFFF.
    bool ReadNumber(int64_t* out, std::string* error) {
        size_t b = m_i;
        int base = 10;
        if (m_s.compare(m_i, 2, "0x") == 0 || m_s.compare(m_i, 2, "0X") == 0) {
            base = 16;
            m_i += 2;
        }
        size_t digits = m_i;
        while (m_i < m_s.size() && std::isxdigit(static_cast<unsigned char>(m_s[m_i]))) {
            // isxdigit also accepts a to f, so a decimal number has to stop there; the check below
            // then refuses "12ab" as malformed.
            if (base == 10 && !std::isdigit(static_cast<unsigned char>(m_s[m_i]))) break;
            ++m_i;
        }
        // Catches "0x" without digits and a number that runs into a letter or underscore, such as
        // "5x", which would otherwise split silently into two tokens.
        if (m_i == digits ||
            (m_i < m_s.size() && (std::isalnum(static_cast<unsigned char>(m_s[m_i])) || m_s[m_i] == '_'))) {
            *error = "malformed number '" + m_s.substr(b, m_i - b + 1) + "'";
            return false;
        }
        std::string d = m_s.substr(digits, m_i - digits);
        // Ten digits of either base fit in 64 bits, so stoll cannot throw for range. Leading zeros
        // count too: 00000000001 has eleven digits and is refused.
        if (d.size() > 10) {
            *error = "number out of range: " + m_s.substr(b, m_i - b);
            return false;
        }
        int64_t v = std::stoll(d, nullptr, base);
        // Decimal 2147483648 is one more than a positive INT holds, but it is let through here so
        // that Unary can make -2147483648 of it.
        if ((base == 10 && v > 2147483648LL) || v > 0xFFFFFFFFLL) {
            *error = "number out of range: " + m_s.substr(b, m_i - b);
            return false;
        }
        *out = v;
        return true;
    }

    // A string literal: UTF-8 text converted to cp932, escapes \" \\ \n \r \t \xHH.
    bool ReadString(std::string* out, std::string* error) {
        ++m_i;  // opening quote
        std::string run;
        out->clear();
        // Plain text gathers in run as UTF-8 and is converted in one piece, so a multi-byte
        // character is never cut. It is called before each \x byte and at the closing quote, which
        // keeps the output in source order.
        auto flush = [&]() {
            if (run.empty()) return true;
            std::string cp, bad;
            if (!ToolUtf8ToCp932(run, &cp, &bad)) {
                *error = "text '" + bad + "' has no cp932 form";
                return false;
            }
            *out += cp;
            run.clear();
            return true;
        };
        while (m_i < m_s.size()) {
            char c = m_s[m_i++];
            if (c == '"') {
                if (!flush()) return false;
                // Strings are stored with a closing NUL, and one inside, as from \x00, would end
                // the text early for a reader that stops there.
                if (out->find('\0') != std::string::npos) {
                    *error = "a string may not hold a NUL byte";
                    return false;
                }
                return true;
            }
            if (c != '\\') {
                run += c;
                continue;
            }
            // A backslash as the last character of the line has nothing to escape; leaving the
            // loop reports the literal as not closed.
            if (m_i >= m_s.size()) break;
            char e = m_s[m_i++];
            switch (e) {
                case '"':
                    run += '"';
                    break;
                case '\\':
                    run += '\\';
                    break;
                case 'n':
                    run += '\n';
                    break;
                case 'r':
                    run += '\r';
                    break;
                case 't':
                    run += '\t';
                    break;
                case 'x': {
                    if (m_i + 2 > m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_i])) ||
                        !std::isxdigit(static_cast<unsigned char>(m_s[m_i + 1]))) {
                        *error = "\\x needs two hex digits";
                        return false;
                    }
                    // The byte goes straight into the cp932 output and must not pass through the
                    // UTF-8 conversion, so the text before it is converted first. For "A\x82" the
                    // output gets the converted A and then the byte 0x82.
                    if (!flush()) return false;
                    *out += static_cast<char>(std::stoi(m_s.substr(m_i, 2), nullptr, 16));
                    m_i += 2;
                    break;
                }
                default:
                    *error = std::string("unknown escape \\") + e;
                    return false;
            }
        }
        *error = "string literal not closed";
        return false;
    }

    // Held by reference: the line must outlive the lexer. In Assembler::Line it does, since the
    // lexer is a local there and the line is the caller's argument.
    const std::string& m_s;
    size_t m_i = 0;
};

// ---------------------------------------------------------------------------
// Assembler state.

struct PendingIf {
    size_t instruction;  // index of the if/elif/else whose target is open
    // Once set, a further elif or else for the same if is refused.
    bool sawElse;
    int line;
};

// One parsed instruction, kept until Build. Sizes and byte positions are not known yet, so
// everything that refers to another instruction does so by its index in m_code.
struct Instr {
    int opcode;
    int level;
    std::vector<std::vector<SsToken>> blocks;
    bool ifBlock;
    // Stays -1 until Emit meets the next branch or the endif of the same chain.
    int target = -1;  // position index, for if/elif/else
};

// Holds the state of one source: line number, string table, labels, open ifs and message count all
// build up over the lines, so an object serves for one Run only. The parsing methods return false
// after reporting an error, and the expression methods share one token of lookahead: on entry *t
// is the first token to parse, on success it is the first token not used.
class Assembler {
public:
    Assembler(const std::string& file, const AsmOptions& o, std::vector<std::string>* errors)
        : m_file(file), m_packed(o.packed), m_errors(errors) {}

    bool Run(const std::string& text, std::vector<uint8_t>* image);

private:
    // Returns false in every case, so that a parser can report and fail in one statement. The line
    // comes from m_line, which code running after the line loop must set first.
    bool Error(const std::string& msg) {
        m_errors->push_back(m_file + ":" + std::to_string(m_line) + ": " + msg);
        return false;
    }
    bool Line(const std::string& line);
    bool Directive(const std::string& name, Lexer& lx);
    bool Arguments(Lexer& lx, const SsOpcodeInfo* info, int opcode, Instr* ins);
    bool Expression(Lexer& lx, Token* t, std::vector<SsToken>* out, int* literalKind);
    bool Assign(Lexer& lx, Token* t, std::vector<SsToken>* out, int* lit);
    bool Binary(Lexer& lx, Token* t, int minPrec, std::vector<SsToken>* out, int* lit);
    bool Unary(Lexer& lx, Token* t, std::vector<SsToken>* out, int* lit);
    bool RawTokens(Lexer& lx, Token* t, std::vector<SsToken>* out);
    bool Advance(Lexer& lx, Token* t) {
        std::string e;
        if (!lx.Next(t, &e)) return Error(e);
        return true;
    }
    // Gives equal texts one shared entry. The index returned is stored in text tokens and is also
    // the row in the string table Build writes, so m_strings may only be appended to, never
    // reordered.
    int Intern(const std::string& cp932) {
        auto it = m_stringIndex.find(cp932);
        if (it != m_stringIndex.end()) return it->second;
        int n = static_cast<int>(m_strings.size());
        m_strings.push_back(cp932);
        m_stringIndex.emplace(cp932, n);
        return n;
    }
    bool Emit(int opcode, Instr ins);
    bool Build(std::vector<uint8_t>* image);

    std::string m_file;
    int m_line = 0;
    bool m_packed;
    // -1 means that no .readflags was given; Build then writes the message count.
    int m_readFlags = -1;
    int m_messages = 0;  // next message number; also the highest literal number + 1
    std::vector<std::string>* m_errors;
    std::vector<Instr> m_code;
    std::vector<std::pair<std::string, size_t>> m_labels;  // cp932 name, instruction index
    // Serves to find a label defined twice, and to give Build the line of a label that has no
    // instruction.
    std::map<std::string, int> m_labelLine;
    std::vector<std::string> m_strings;
    std::map<std::string, int> m_stringIndex;
    // A stack of the open ifs, the innermost last. Its size is the nesting level Emit gives to
    // instructions.
    std::vector<PendingIf> m_ifs;
};

bool Assembler::Run(const std::string& text, std::vector<uint8_t>* image) {
    size_t b = 0;
    bool ok = true;
    // The <= also visits the empty rest after a final newline, and the single empty line of an
    // empty text. For the last line e is text.size(), so b becomes one more than the size and the
    // loop ends.
    while (b <= text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        ++m_line;
        // A bad line does not stop the loop, so one run reports the errors of all lines.
        if (!Line(text.substr(b, e - b))) ok = false;
        b = e + 1;
    }
    for (const PendingIf& p : m_ifs) {
        // The line counter stands at the end of the text by now; going back to the line of the if
        // makes the message point there.
        m_line = p.line;
        ok = Error("'if' without 'endif'");
    }
    if (!ok) return false;
    return Build(image);
}

bool Assembler::Line(const std::string& line) {
    Lexer lx(line);
    Token t;
    if (!Advance(lx, &t)) return false;
    if (t.kind == Tk::End) return true;

    // Labels: NAME: or "name":
    if (t.kind == Tk::Ident || (t.kind == Tk::String && !t.text256)) {
        // A name or text may be a label or something else, and only the next token tells. If no
        // ':' follows, Seek returns to just behind the first token. A lexing error met while
        // looking ahead is dropped here, because the same text is read again and reported then.
        size_t save = lx.Position();
        Token colon;
        std::string e;
        if (lx.Next(&colon, &e) && colon.kind == Tk::Punct && colon.text == ":") {
            std::string name = t.text;
            // A quoted name is already cp932 from the lexer, an identifier is still UTF-8.
            // Converting it here gives both forms the same key, so START: and "START": count as
            // the same label.
            if (t.kind == Tk::Ident) {
                std::string bad;
                if (!ToolUtf8ToCp932(t.text, &name, &bad)) return Error("label name '" + bad + "' has no cp932 form");
            }
            if (name.empty()) return Error("empty label name");
            if (m_labelLine.count(name))
                return Error("label '" + t.text + "' already defined on line " + std::to_string(m_labelLine[name]));
            m_labelLine[name] = m_line;
            // The index is that of the next instruction to be queued. Several labels in a row
            // therefore share one instruction; Build refuses those with none after them.
            m_labels.emplace_back(name, m_code.size());
            Token rest;
            if (!Advance(lx, &rest)) return false;
            if (rest.kind != Tk::End) return Error("nothing may follow a label on its line");
            return true;
        }
        lx.Seek(save);
    }
    if (t.kind != Tk::Ident) return Error("expected an instruction, a label or a directive");
    if (t.text[0] == '.') return Directive(t.text, lx);

    int opcode;
    const SsOpcodeInfo* info;
    // 'op N' names an instruction by number. If the tables do not know the number, info is null
    // and Arguments skips the signature checks.
    if (t.text == "op") {
        Token n;
        if (!Advance(lx, &n)) return false;
        // The opcode is written as 16 bits, hence the limit. No check for negative values is
        // needed, since a minus comes as Punct and fails the test of the kind.
        if (n.kind != Tk::Number || n.number > 0xFFFF) return Error("'op' needs an opcode number 0-65535");
        opcode = static_cast<int>(n.number);
        info = SsFindOpcode(opcode);
    } else {
        info = SsFindMnemonic(t.text.c_str());
        if (!info) return Error("unknown instruction '" + t.text + "'");
        opcode = info->opcode;
    }
    Instr ins;
    ins.opcode = opcode;
    ins.ifBlock = SsOpcodeHasIfBlock(opcode) != 0;
    if (!Arguments(lx, info, opcode, &ins)) return false;
    return Emit(opcode, std::move(ins));
}

bool Assembler::Directive(const std::string& name, Lexer& lx) {
    Token v;
    if (!Advance(lx, &v)) return false;
    if (name == ".packed") {
        if (v.kind != Tk::Ident || (v.text != "yes" && v.text != "no")) return Error(".packed takes yes or no");
        // Overrides the packing option passed by the caller; if the directive is repeated, the
        // last one counts.
        m_packed = v.text == "yes";
    } else if (name == ".readflags") {
        if (v.kind != Tk::Number || v.number > 0x7FFFFFFF) return Error(".readflags takes a count 0-2147483647");
        m_readFlags = static_cast<int>(v.number);
    } else {
        return Error("unknown directive '" + name + "'");
    }
    Token end;
    if (!Advance(lx, &end)) return false;
    if (end.kind != Tk::End) return Error("unexpected text after " + name);
    return true;
}

// Whether a signature accepts n argument blocks.
bool SignatureAccepts(const char* sig, int n) {
    // Letters outside brackets are required, each [ ] group may be left off, and a letter with '*'
    // stands for any number of blocks including none. Groups are added whole and from left to
    // right: "ii[ss][i]" accepts 2, 4 or 5 arguments, but not 3. "is*" accepts 1 or more.
    int fixed = 0;
    std::vector<int> groups;
    bool unlimited = false, inGroup = false;
    for (const char* p = sig; *p; ++p) {
        if (*p == 'B') continue;
        if (*p == '[') {
            inGroup = true;
            groups.push_back(0);
            continue;
        }
        if (*p == ']') {
            inGroup = false;
            continue;
        }
        // Looking at p[1] is fine on the last letter, where it is the closing NUL. A starred
        // letter is not counted, so that none of it is also accepted.
        if (p[1] == '*') {
            unlimited = true;
            ++p;
            continue;
        }
        if (inGroup)
            ++groups.back();
        else
            ++fixed;
    }
    int count = fixed;
    if (n == count) return true;
    for (int g : groups) {
        count += g;
        if (n == count) return true;
    }
    return unlimited && n >= count;
}

// The kind the signature expects at argument i: 'i', 's', 'b', 'e', 'a'.
char KindAt(const char* sig, int i) {
    int k = 0;
    char last = 'a';
    for (const char* p = sig; *p; ++p) {
        if (*p == 'B' || *p == '[' || *p == ']' || *p == '*') continue;
        // A starred letter covers its own place and all later ones: with "is*", argument 0 is 'i'
        // and arguments 1, 2 and so on are 's'. Past the end of a signature the answer is 'a',
        // which Arguments does not check.
        if (p[1] == '*') return *p;
        if (k++ == i) return *p;
        last = *p;
    }
    (void)last;
    return 'a';
}

// The instructions whose first argument is a message number; only these accept '#' and take part
// in the message count.
bool IsMessageOpcode(int op) { return op == 424 || op == 425 || op == 426 || op == 440; }

// Reads comma-separated arguments up to the end of the line, one token block each. The kinds are
// checked as each argument is read, the number of them only at the end.
bool Assembler::Arguments(Lexer& lx, const SsOpcodeInfo* info, int opcode, Instr* ins) {
    Token t;
    if (!Advance(lx, &t)) return false;
    int index = 0;
    while (t.kind != Tk::End) {
        std::vector<SsToken> block;
        if (t.kind == Tk::Hash) {
            if (!IsMessageOpcode(opcode) || index != 0)
                return Error("'#' (the next message number) stands only as a message's first argument");
            // Takes the current number and moves the count on, so messages written with '#' are
            // numbered in source order from 0.
            block.push_back({SS_TOKEN_INT, m_messages++});
            if (!Advance(lx, &t)) return false;
        } else {
            // Stays 0 unless the argument is a lone literal: 'i' for an integer, 's' for a text.
            // Variables, computed values and raw token lists keep 0 and are not held against the
            // signature, since their kind is not settled here.
            int lit = 0;
            if (!Expression(lx, &t, &block, &lit)) return false;
            if (info) {
                char want = KindAt(info->args, index);
                if (lit == 's' && (want == 'i' || want == 'b'))
                    return Error(std::string("argument ") + std::to_string(index + 1) + " of '" + info->mnemonic +
                                 "' is an integer, not a text");
                if (lit == 'i' && want == 's')
                    return Error(std::string("argument ") + std::to_string(index + 1) + " of '" + info->mnemonic +
                                 "' is a text, not an integer");
            }
            // A message number written out pushes the count past itself, so a later '#' cannot
            // repeat it: after '#' (0) and a literal 5, the next '#' is 6. A lower literal such as
            // 2 leaves the count alone.
            if (IsMessageOpcode(opcode) && index == 0 && block.size() == 1 && block[0].type == SS_TOKEN_INT &&
                block[0].value >= m_messages)
                m_messages = block[0].value + 1;
        }
        // Build writes the number of tokens of a block in 16 bits.
        if (block.size() > 0xFFFF) return Error("expression too long");
        ins->blocks.push_back(std::move(block));
        ++index;
        if (t.kind == Tk::End) break;
        if (t.kind != Tk::Punct || t.text != ",")
            return Error("expected ',' between arguments, found '" + t.text + "'");
        if (!Advance(lx, &t)) return false;
        // Without this a line ending in a comma would leave the loop as if the list were complete.
        if (t.kind == Tk::End) return Error("argument missing after ','");
    }
    if (info && !SignatureAccepts(info->args, index))
        return Error(std::string("'") + info->mnemonic + "' does not take " + std::to_string(index) +
                     " argument(s) (signature \"" + info->args + "\")");
    return true;
}

// ---------------------------------------------------------------------------
// Expressions: C precedence; the tokens come out in postfix order.

struct BinOp {
    const char* text;
    int prec;
    int code;
};
// A higher prec binds tighter. Operators of one level share a number, which is what makes them
// group from the left in Binary.
const BinOp kBinOps[] = {
    {"||", 1, SS_OP_LOR}, {"&&", 2, SS_OP_LAND}, {"|", 3, SS_OP_OR},   {"^", 4, SS_OP_XOR}, {"&", 5, SS_OP_AND},
    {"==", 6, SS_OP_EQ},  {"!=", 6, SS_OP_NE},   {"<", 7, SS_OP_LT},   {"<=", 7, SS_OP_LE}, {">", 7, SS_OP_GT},
    {">=", 7, SS_OP_GE},  {"<<", 8, SS_OP_SHL},  {">>", 8, SS_OP_SHR}, {"+", 9, SS_OP_ADD}, {"-", 9, SS_OP_SUB},
    {"*", 10, SS_OP_MUL}, {"/", 10, SS_OP_DIV},  {"%", 10, SS_OP_MOD},
};
// Kept apart from kBinOps because assignment groups from the right. Assign reads only the text and
// the code of these entries.
const BinOp kAssignOps[] = {
    {"=", 0, SS_OP_ASSIGN},       {"+=", 0, SS_OP_ADD_ASSIGN}, {"-=", 0, SS_OP_SUB_ASSIGN},
    {"*=", 0, SS_OP_MUL_ASSIGN},  {"/=", 0, SS_OP_DIV_ASSIGN}, {">>=", 0, SS_OP_SHR_ASSIGN},
    {"<<=", 0, SS_OP_SHL_ASSIGN}, {"&=", 0, SS_OP_AND_ASSIGN}, {"|=", 0, SS_OP_OR_ASSIGN},
    {"^=", 0, SS_OP_XOR_ASSIGN},
};

const BinOp* FindOp(const BinOp* table, size_t n, const Token& t) {
    if (t.kind != Tk::Punct) return nullptr;
    for (size_t i = 0; i < n; ++i)
        if (t.text == table[i].text) return &table[i];
    return nullptr;
}

bool Assembler::Expression(Lexer& lx, Token* t, std::vector<SsToken>* out, int* lit) {
    // A raw list is recognised only as the start of an argument; inside an expression '{' is an
    // error.
    if (t->kind == Tk::Punct && t->text == "{") return RawTokens(lx, t, out);
    *lit = 0;
    return Assign(lx, t, out, lit);
}

// Parses an assignment or anything that binds tighter. The right side calls Assign again, so
// chains group from the right: in "var[1] = var[2] = 3" the inner assignment comes out first, then
// the outer one.
bool Assembler::Assign(Lexer& lx, Token* t, std::vector<SsToken>* out, int* lit) {
    if (!Binary(lx, t, 1, out, lit)) return false;
    const BinOp* op = FindOp(kAssignOps, sizeof kAssignOps / sizeof kAssignOps[0], *t);
    if (!op) return true;
    if (!Advance(lx, t)) return false;
    int rlit = 0;
    if (!Assign(lx, t, out, &rlit)) return false;
    out->push_back({SS_TOKEN_OPERATOR, op->code});
    *lit = 0;
    return true;
}

// Precedence climbing: takes one operand, then goes on while the next operator binds at least as
// tightly as minPrec. An operator that is too weak stays in *t for the caller. Emitting the
// operator after both operands gives postfix order: "1 + 2 * 3" becomes 1 2 3 * +.
bool Assembler::Binary(Lexer& lx, Token* t, int minPrec, std::vector<SsToken>* out, int* lit) {
    if (!Unary(lx, t, out, lit)) return false;
    for (;;) {
        const BinOp* op = FindOp(kBinOps, sizeof kBinOps / sizeof kBinOps[0], *t);
        if (!op || op->prec < minPrec) return true;
        if (!Advance(lx, t)) return false;
        int rlit = 0;
        // The + 1 keeps an operator of the same level out of the right operand, so "10 - 3 - 2"
        // becomes 10 3 - 2 - and not 10 3 2 - -.
        if (!Binary(lx, t, op->prec + 1, out, &rlit)) return false;
        out->push_back({SS_TOKEN_OPERATOR, op->code});
        *lit = 0;
    }
}

bool Assembler::Unary(Lexer& lx, Token* t, std::vector<SsToken>* out, int* lit) {
    if (t->kind == Tk::Punct && (t->text == "-" || t->text == "~")) {
        bool neg = t->text == "-";
        if (!Advance(lx, t)) return false;
        // A minus before a number is folded into one integer token, so -5 still counts as a
        // literal for the signature check. Other operands, as in -var[1] or -(5), get a NEG
        // operator after them.
        if (neg && t->kind == Tk::Number) {  // a negative literal
            if (t->number > 2147483648LL) return Error("number out of range");
            // Going through uint32_t brings the 64-bit value to its 32-bit pattern; -2147483648
            // becomes the lowest INT this way.
            out->push_back({SS_TOKEN_INT, static_cast<INT>(static_cast<uint32_t>(-t->number))});
            *lit = 'i';
            return Advance(lx, t);
        }
        int vlit = 0;
        if (!Unary(lx, t, out, &vlit)) return false;
        out->push_back({SS_TOKEN_OPERATOR, neg ? SS_OP_NEG : SS_OP_NOT});
        *lit = 0;
        return true;
    }
    switch (t->kind) {
        case Tk::Number:
            if (t->number > 0xFFFFFFFFLL || (t->number > 0x7FFFFFFF && t->number <= 2147483648LL && false))
                return Error("number out of range");
            if (t->number == 2147483648LL) return Error("2147483648 needs a minus sign");
            // Hex values above 0x80000000 take the negative INT with the same bits: 0xFFFFFFFF is
            // stored as -1.
            out->push_back({SS_TOKEN_INT, static_cast<INT>(static_cast<uint32_t>(t->number))});
            *lit = 'i';
            return Advance(lx, t);
        case Tk::String:
            // Plain and @ texts share one string table; the token type alone keeps the difference.
            out->push_back({t->text256 ? SS_TOKEN_TEXT256 : SS_TOKEN_TEXT, Intern(t->text)});
            *lit = 's';
            return Advance(lx, t);
        case Tk::Ident: {
            int bank = t->text == "sys"      ? SS_BANK_SYSINT
                       : t->text == "var"    ? SS_BANK_INT
                       : t->text == "sysstr" ? SS_BANK_SYSSTR
                       : t->text == "str"    ? SS_BANK_STR
                                             : 0;
            if (!bank) return Error("unknown name '" + t->text + "' in an expression");
            std::string name = t->text;
            if (!Advance(lx, t)) return false;
            if (t->kind != Tk::Punct || t->text != "[") return Error("'" + name + "' needs an index in [ ]");
            if (!Advance(lx, t)) return false;
            int ilit = 0;
            // The index is a full expression, so it may hold variables and assignments of its own.
            if (!Assign(lx, t, out, &ilit)) return false;
            if (t->kind != Tk::Punct || t->text != "]") return Error("expected ']'");
            // The bank token follows its index and carries no value itself: var[1 + 2] becomes 1 2
            // + and then the bank.
            out->push_back({bank, 0});
            *lit = 0;
            return Advance(lx, t);
        }
        case Tk::Punct:
            if (t->text == "(") {
                if (!Advance(lx, t)) return false;
                // Passes lit through, so a literal in parentheses, such as (5), is still checked
                // as a literal.
                if (!Assign(lx, t, out, lit)) return false;
                if (t->kind != Tk::Punct || t->text != ")") return Error("expected ')'");
                return Advance(lx, t);
            }
            return Error("unexpected '" + t->text + "' in an expression");
        case Tk::Hash:
            return Error("'#' stands only as a message's first argument");
        default:
            return Error("expression missing");
    }
}

// { TYPE:VALUE ... }: tokens as stored; a text token's value may be a string literal.
bool Assembler::RawTokens(Lexer& lx, Token* t, std::vector<SsToken>* out) {
    // Steps over the '{'. Pairs follow one another without commas, as in {1:5 2:-3}, and their
    // types are stored as written, without a check against the known token types.
    if (!Advance(lx, t)) return false;
    while (!(t->kind == Tk::Punct && t->text == "}")) {
        bool neg = false;
        // Reads one number with an optional minus and moves on to the token after it. The accepted
        // range covers both signed and unsigned 32-bit notation, from -2147483648 to 4294967295.
        auto number = [&](int64_t* v) {
            neg = false;
            if (t->kind == Tk::Punct && t->text == "-") {
                neg = true;
                if (!Advance(lx, t)) return false;
            }
            if (t->kind != Tk::Number) return Error("raw token list: expected a number");
            *v = neg ? -t->number : t->number;
            if (*v < INT32_MIN || *v > 0xFFFFFFFFLL) return Error("raw token list: number out of range");
            return Advance(lx, t);
        };
        int64_t type = 0;
        if (!number(&type)) return false;
        if (t->kind != Tk::Punct || t->text != ":") return Error("raw token list: expected ':'");
        if (!Advance(lx, t)) return false;
        INT value;
        if (t->kind == Tk::String) {
            // The text goes into the string table and its index becomes the value; the type stays
            // the one written before the ':', and an '@' on the string changes nothing here.
            value = Intern(t->text);
            if (!Advance(lx, t)) return false;
        } else {
            int64_t v = 0;
            if (!number(&v)) return false;
            value = static_cast<INT>(static_cast<uint32_t>(v));
        }
        out->push_back({static_cast<INT>(static_cast<uint32_t>(type)), value});
        // Without this test the loop would go on and complain about a missing number instead of
        // the missing brace.
        if (t->kind == Tk::End) return Error("raw token list not closed by '}'");
    }
    if (out->empty()) return Error("raw token list is empty");
    return Advance(lx, t);
}

// ---------------------------------------------------------------------------
// Structured conditionals and layout.

bool Assembler::Emit(int opcode, Instr ins) {
    const int depth = static_cast<int>(m_ifs.size());
    const size_t here = m_code.size();
    // Points the open branch at the instruction being emitted. It relies on here being the size of
    // m_code before the push.
    auto closeOpen = [&]() { m_code[m_ifs.back().instruction].target = static_cast<int>(here); };
    switch (opcode) {
        case 447:  // if: at the outer depth; opens a level
            if (ins.blocks.size() != 1) return Error("'if' takes one condition");
            ins.level = depth;
            m_ifs.push_back({here, false, m_line});
            break;
        case 448:  // elif
        case 449:  // else
            if (m_ifs.empty()) return Error(std::string("'") + (opcode == 448 ? "elif" : "else") + "' without 'if'");
            if (m_ifs.back().sawElse)
                return Error(std::string("'") + (opcode == 448 ? "elif" : "else") + "' after 'else'");
            if (opcode == 448 && ins.blocks.size() != 1) return Error("'elif' takes one condition");
            if (opcode == 449 && !ins.blocks.empty()) return Error("'else' takes no condition");
            closeOpen();
            ins.level = depth;
            // From now on this branch is the open one, and the next elif, else or endif fills in
            // its target.
            m_ifs.back().instruction = here;
            m_ifs.back().sawElse = opcode == 449;
            break;
        case 450:  // endif
            if (m_ifs.empty()) return Error("'endif' without 'if'");
            if (!ins.blocks.empty()) return Error("'endif' takes no arguments");
            closeOpen();
            // depth was taken before the pop, so the endif has the level of the bodies;
            // instructions after it are back at the outer level.
            ins.level = depth;
            m_ifs.pop_back();
            break;
        default:
            ins.level = depth;
            break;
    }
    if (m_code.size() >= 0xFFFF) return Error("too many instructions (the position index is 16 bits)");
    m_code.push_back(std::move(ins));
    return true;
}

bool Assembler::Build(std::vector<uint8_t>* image) {
    // Code.
    std::vector<uint8_t> code;
    // Byte offset of each instruction within the code, by instruction index. It turns the indexes
    // kept so far into positions for the labels.
    std::vector<int32_t> positions;
    for (size_t i = 0; i < m_code.size(); ++i) {
        const Instr& ins = m_code[i];
        std::vector<uint8_t> body;
        // Opcodes with an if block carry 16 more bytes ahead of their arguments, with the target
        // at offset 8. It is written as an instruction index, not as a byte offset.
        if (ins.ifBlock) {
            for (int k = 0; k < 8; ++k) body.push_back(0);
            Append32(body, ins.target);
            Append32(body, 0);
        }
        for (const auto& block : ins.blocks) {
            Append16(body, SS_ARG_BLOCK_MARKER);
            Append16(body, static_cast<int>(block.size()));
            for (const SsToken& t : block) {
                Append32(body, t.type);
                Append32(body, t.value);
            }
        }
        Append16(body, SS_ARG_LIST_END);
        // Counts the whole instruction, header included. The header written below is five 16-bit
        // fields and 14 zero bytes, 24 in all, and SS_INSTRUCTION_BYTES has to agree with that. An
        // argument of one token adds 4 + 8 bytes to the body, the end mark 2.
        size_t length = SS_INSTRUCTION_BYTES + body.size();
        if (length > 0xFFFF) {
            m_errors->push_back(m_file + ": instruction " + std::to_string(i) + " is longer than 65535 bytes");
            return false;
        }
        // Must be noted before the instruction is appended, while the size of code is still its
        // start.
        positions.push_back(static_cast<int32_t>(code.size()));
        Append16(code, ins.opcode);
        Append16(code, static_cast<int>(length));
        Append16(code, 0);
        Append16(code, static_cast<int>(i));
        Append16(code, ins.level);
        for (int k = 0; k < 14; ++k) code.push_back(0);
        code.insert(code.end(), body.begin(), body.end());
    }
    if (code.empty()) {
        m_errors->push_back(m_file + ": no instructions (an image needs code)");
        return false;
    }
    // Such a label has no entry in positions, which is indexed by l.second further down, so this
    // check must come first.
    for (const auto& l : m_labels) {
        if (l.second >= m_code.size()) {
            m_line = m_labelLine[l.first];
            return Error("label with no instruction after it");
        }
    }

    // Payload: positions, strings, labels, code, string text, label text.
    std::vector<uint8_t> payload;
    for (int32_t p : positions) {
        Append32(payload, p);
        Append32(payload, 0);
    }
    std::string stringText, labelText;
    // Each row holds the offset into the string text and the length with the closing NUL. The
    // strings "ab" and "c" give the rows 0, 3 and 3, 2.
    for (const std::string& s : m_strings) {
        Append32(payload, static_cast<int32_t>(stringText.size()));
        Append32(payload, static_cast<int32_t>(s.size() + 1));
        stringText += s;
        stringText += '\0';
    }
    // Each row holds the offset of the name in the label text and the byte position of its
    // instruction in the code, not the index.
    for (const auto& l : m_labels) {
        Append32(payload, static_cast<int32_t>(labelText.size()));
        Append32(payload, positions[l.second]);
        labelText += l.first;
        labelText += '\0';
    }
    payload.insert(payload.end(), code.begin(), code.end());
    payload.insert(payload.end(), stringText.begin(), stringText.end());
    payload.insert(payload.end(), labelText.begin(), labelText.end());
    // The sizes are cast to 32-bit signed values from here on, for the codec and for the header.
    if (payload.size() > 0x7FFFFFF0) {
        m_errors->push_back(m_file + ": image too large");
        return false;
    }

    std::vector<uint8_t> stored;
    if (m_packed) {
        // The buffer starts at the codec's upper bound and is cut to the size actually written
        // once Encode returns it.
        stored.resize(CGsLZSS::MaxPackedSize(payload.size()));
        auto codec = std::make_unique<CGsLZSS>();
        int n = codec->Encode(payload.data(), stored.data(), static_cast<int>(payload.size()),
                              static_cast<int>(stored.size()));
        if (n <= 0) {
            m_errors->push_back(m_file + ": packing failed");
            return false;
        }
        stored.resize(n);
    } else {
        stored = payload;
    }
    // Each stored byte is XORed with the low byte of its offset, which starts again at 0 after 256
    // bytes. It comes after packing, so a reader has to undo it before unpacking. The header is
    // added later and stays plain.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] ^= static_cast<uint8_t>(i);

    // Starts from zeros, so the header fields not set below are 0.
    image->assign(SS_SCRIPT_HEADER_BYTES, 0);
    Put32(image->data() + 0x14, m_packed ? SS_PACKED_FLAG : 0);
    // The size before packing, in both forms; the field at 0x1C holds the packed size, or 0 when
    // the payload is stored as it is.
    Put32(image->data() + 0x18, static_cast<int32_t>(payload.size()));
    Put32(image->data() + 0x1C, m_packed ? static_cast<int32_t>(stored.size()) : 0);
    Put32(image->data() + 0x24, static_cast<int32_t>(positions.size()));
    Put32(image->data() + 0x28, static_cast<int32_t>(m_strings.size()));
    Put32(image->data() + 0x2C, static_cast<int32_t>(m_labels.size()));
    Put32(image->data() + 0x30, static_cast<int32_t>(code.size()));
    Put32(image->data() + 0x34, static_cast<int32_t>(stringText.size()));
    Put32(image->data() + 0x38, static_cast<int32_t>(labelText.size()));
    // A .readflags count wins, even when it is 0; otherwise it is one more than the highest
    // message number used, or 0 without messages.
    Put32(image->data() + 0x40, m_readFlags >= 0 ? m_readFlags : m_messages);
    image->insert(image->end(), stored.begin(), stored.end());

    // The engine's own loader must accept what we wrote.
    CSsScriptData check;
    SsScriptHeader h;
    BYTE* blob = nullptr;
    // By now *image is already filled, so a caller must go by the return value and not by whether
    // the image holds bytes.
    if (!check.LoadImage(image->data(), image->size(), &h, &blob)) {
        m_errors->push_back(m_file + ": internal error, the loader refuses the image: " + check.GetLoadError());
        return false;
    }
    // The load was only a test; the code block it handed out is freed at once.
    CSsScriptData::FreeCode(blob);
    return true;
}

}  // namespace

// Uses a new Assembler for every source, so no labels, strings or message numbers carry over.
// Messages are appended to *errors without clearing it, which lets a caller gather those of
// several sources.
bool AssembleSource(const std::string& text, const std::string& fileName, const AsmOptions& options,
                    std::vector<uint8_t>* image, std::vector<std::string>* errors) {
    Assembler a(fileName, options, errors);
    return a.Run(text, image);
}
