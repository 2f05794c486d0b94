// ziza-dis: prints a compiled script image in the assembler's text form
// (docs/script-asm.md), through the engine's own image loader.
//
//   ziza-dis FILE.bin [-o FILE.zs]
//   ziza-dis Scr.pak -o DIR        every entry of a script pack, as DIR/NAME.zs
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../ziza-asm/text_codec.h"
#include "data/pack_file.h"
#include "gs/platform_ext.h"
#include "script/arguments.h"
#include "script/instruction.h"
#include "script/opcode_table.h"
#include "script/script_data.h"
#include "win32/kernel.h"

namespace fs = std::filesystem;

namespace {

// cp932 text as a string literal of the text form.
std::string Quote(const std::string& s) {
    // Walks cp932 bytes, not characters: the ASCII cases step one byte, and what is left is
    // converted as a whole character or falls back to \x escapes, so bytes with no readable form
    // still show in the text.
    std::string out = "\"";
    char hex[8];
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c == '\n') {
            out += "\\n";
            ++i;
            continue;
        }
        if (c == '\r') {
            out += "\\r";
            ++i;
            continue;
        }
        if (c == '\t') {
            out += "\\t";
            ++i;
            continue;
        }
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte and its trail byte are taken together, because a trail byte can have an
        // ASCII value. In 0x83 0x5C the 0x5C would otherwise come round as a backslash and be
        // escaped. A lead byte at the very end of the string has no partner and is handled alone,
        // n = 1.
        bool lead = IsDBCSLeadByte(c);
        size_t n = lead && i + 1 < s.size() ? 2 : 1;
        std::string utf8;
        // Conversion succeeds only when the UTF-8 turns back into the same bytes. Control bytes
        // and 0x7F skip the attempt and go straight to the escape form, so 0x01 prints as \x01.
        if (c >= 0x80 && ToolCp932CharToUtf8(s.substr(i, n), &utf8)) {
            out += utf8;
        } else {
            // A two-byte character that does not survive the round trip gives two escapes, one per
            // byte.
            for (size_t k = 0; k < n; ++k) {
                std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[i + k]));
                out += hex;
            }
        }
        i += n;
    }
    return out + "\"";
}

// A label name as written in the text form: bare when it reads back as one
// identifier, else quoted.
std::string LabelName(const std::string& cp932) {
    std::string utf8;
    // An empty name has nothing to write bare, and a leading dot is kept for directives such as
    // .packed, so both are quoted.
    bool bare = !cp932.empty() && cp932[0] != '.' && GsCp932ToUtf8(cp932, &utf8);
    if (bare) {
        std::string back;
        // The name must come back byte for byte from UTF-8; two cp932 codes can share one Unicode
        // character, and the bare form could then name the other code.
        bare = GsUtf8ToCp932(utf8, &back) && back == cp932;
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are allowed. Spaces and the
        // other ASCII punctuation force quotes.
        for (unsigned char c : utf8)
            if (!(std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)) bare = false;
        // "op" is the word that introduces a raw opcode number in the instruction lines below, and
        // a leading digit would look like a number.
        if (utf8 == "op" || std::isdigit(static_cast<unsigned char>(utf8[0]))) bare = false;
        // A name equal to a mnemonic would be taken for the instruction, so it is quoted too.
        if (SsFindMnemonic(utf8.c_str())) bare = false;
    }
    return bare ? utf8 : Quote(cp932);
}

// One operand on the stack in Expression: its finished text, plus what an enclosing operator must
// know to decide on parentheses.
struct Node {
    std::string text;
    int prec;  // 12 primary, 11 unary, 1-10 binary, 0 assignment
    // Set for an integer token below zero. Such a node has precedence 12 like other literals
    // although its text starts with a minus sign, so precedence alone would not show that a unary
    // operator needs parentheses around it.
    bool negLiteral;
};

// Looks up the text and binding strength of a two-operand operator. An unknown code gives null and
// leaves *prec unset, so the caller must test the pointer before it uses the precedence.
const char* BinaryText(int code, int* prec) {
    struct Op {
        int code;
        const char* text;
        int prec;
    };
    static const Op ops[] = {
        {SS_OP_LOR, "||", 1},         {SS_OP_LAND, "&&", 2},       {SS_OP_OR, "|", 3},
        {SS_OP_XOR, "^", 4},          {SS_OP_AND, "&", 5},         {SS_OP_EQ, "==", 6},
        {SS_OP_NE, "!=", 6},          {SS_OP_LT, "<", 7},          {SS_OP_LE, "<=", 7},
        {SS_OP_GT, ">", 7},           {SS_OP_GE, ">=", 7},         {SS_OP_SHL, "<<", 8},
        {SS_OP_SHR, ">>", 8},         {SS_OP_ADD, "+", 9},         {SS_OP_SUB, "-", 9},
        {SS_OP_MUL, "*", 10},         {SS_OP_DIV, "/", 10},        {SS_OP_MOD, "%", 10},
        {SS_OP_ASSIGN, "=", 0},       {SS_OP_ADD_ASSIGN, "+=", 0}, {SS_OP_SUB_ASSIGN, "-=", 0},
        {SS_OP_MUL_ASSIGN, "*=", 0},  {SS_OP_DIV_ASSIGN, "/=", 0}, {SS_OP_SHR_ASSIGN, ">>=", 0},
        {SS_OP_SHL_ASSIGN, "<<=", 0}, {SS_OP_AND_ASSIGN, "&=", 0}, {SS_OP_OR_ASSIGN, "|=", 0},
        {SS_OP_XOR_ASSIGN, "^=", 0},
    };
    for (const Op& o : ops)
        if (o.code == code) {
            *prec = o.prec;
            return o.text;
        }
    return nullptr;
}

std::string Paren(const Node& n, bool need) { return need ? "(" + n.text + ")" : n.text; }

// Postfix tokens to an infix expression that assembles to the same tokens;
// a run that is not one well-formed expression prints as a raw token list.
std::string Expression(CSsScriptData& d, const std::vector<SsToken>& tokens) {
    // Operands wait on this stack as finished text; an operator replaces its operands with one
    // combined node. On the first token that does not fit, ok turns false, the loop ends and the
    // raw form is printed instead.
    std::vector<Node> st;
    bool ok = true;
    for (const SsToken& t : tokens) {
        if (t.type == SS_TOKEN_INT) {
            st.push_back({std::to_string(t.value), 12, t.value < 0});
        } else if (t.type == SS_TOKEN_TEXT || t.type == SS_TOKEN_TEXT256) {
            const char* s = d.GetStringTextPtr(t.value);
            st.push_back({(t.type == SS_TOKEN_TEXT256 ? "@" : "") + Quote(s ? s : ""), 12, false});
        } else if (t.type == SS_TOKEN_BANK_SYSINT || t.type == SS_TOKEN_BANK_INT || t.type == SS_TOKEN_BANK_SYSSTR ||
                   t.type == SS_TOKEN_BANK_STR) {
            // A bank token takes the node on top of the stack as its index, so an empty stack
            // means the run is malformed.
            if (st.empty()) {
                ok = false;
                break;
            }
            const char* name = t.type == SS_TOKEN_BANK_SYSINT   ? "sys"
                               : t.type == SS_TOKEN_BANK_INT    ? "var"
                               : t.type == SS_TOKEN_BANK_SYSSTR ? "sysstr"
                                                                : "str";
            // The infix form has no place for a token value other than zero here, so such a run
            // goes to the raw list, which does print the value.
            if (t.value != 0) {
                ok = false;
                break;
            }
            // The brackets already delimit the index, so it needs no parentheses, and the result
            // counts as a primary.
            st.back() = {std::string(name) + "[" + st.back().text + "]", 12, false};
        } else if (t.type == SS_TOKEN_OPERATOR && (t.value == SS_OP_NEG || t.value == SS_OP_NOT)) {
            if (st.empty()) {
                ok = false;
                break;
            }
            Node& v = st.back();
            // "-5" would read back as a literal, so a negated literal keeps
            // parentheses, as does a negative literal under either operator.
            bool literal = v.prec == 12 && std::isdigit(static_cast<unsigned char>(v.text[0]));
            // Worked cases: NEG over 5 gives -(5), NOT over 5 gives ~5, NOT over -5 gives ~(-5),
            // and NEG over a sum of precedence 9 gives -(a + b).
            bool paren = v.prec < 11 || v.negLiteral || (t.value == SS_OP_NEG && literal);
            v = {std::string(t.value == SS_OP_NEG ? "-" : "~") + Paren(v, paren), 11, false};
        } else if (t.type == SS_TOKEN_OPERATOR) {
            int prec;
            const char* op = BinaryText(t.value, &prec);
            // The null test guards prec, which is unset for an unknown operator; the size test
            // guards the two reads from the stack.
            if (!op || st.size() < 2) {
                ok = false;
                break;
            }
            // Postfix order puts the right operand on top. It is popped, and the left operand's
            // slot is reused for the result.
            Node r = st.back();
            st.pop_back();
            Node l = st.back();
            // A left operand of equal precedence stays bare and a right one gets parentheses,
            // which keeps left-to-right grouping. Tokens 1 2 SUB 3 SUB print as 1 - 2 - 3, while 1
            // 2 3 SUB SUB print as 1 - (2 - 3).
            std::string text;
            if (prec == 0)  // right-associative; the left side parses as a binary expression
                text = Paren(l, l.prec < 1) + " " + op + " " + Paren(r, r.prec < 0);
            else
                text = Paren(l, l.prec < prec) + " " + op + " " + Paren(r, r.prec <= prec);
            st.back() = {text, prec, false};
        } else {
            ok = false;
            break;
        }
    }
    // A well-formed run leaves exactly one node. No tokens at all, or operands left over, also end
    // in the raw form.
    if (ok && st.size() == 1) return st[0].text;
    // Raw form.
    std::string raw = "{";
    // Tokens print as type:value separated by spaces. Text tokens show the quoted string when the
    // lookup finds one, otherwise the bare number.
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i) raw += ' ';
        raw += std::to_string(tokens[i].type) + ":";
        if ((tokens[i].type == SS_TOKEN_TEXT || tokens[i].type == SS_TOKEN_TEXT256) &&
            d.GetStringTextPtr(tokens[i].value))
            raw += Quote(d.GetStringTextPtr(tokens[i].value));
        else
            raw += std::to_string(tokens[i].value);
    }
    return raw + "}";
}

// Opcodes whose first argument Disassemble treats as a running message number, so that it can be
// written as "#".
bool IsMessageOpcode(int op) { return op == 424 || op == 425 || op == 426 || op == 440; }

// Disassembles one image into text; false with *error when it is refused.
bool Disassemble(const std::vector<uint8_t>& image, const std::string& source, std::string* out, std::string* error) {
    CSsScriptData d;
    SsScriptHeader h;
    BYTE* code = nullptr;
    if (!d.LoadImage(image.data(), image.size(), &h, &code)) {
        *error = d.GetLoadError();
        return false;
    }
    // LoadImage hands over the code buffer through a raw pointer; holding it here frees it on
    // return.
    std::unique_ptr<BYTE[]> owned(code);
    const size_t size = static_cast<size_t>(h.codeBytes);

    struct Ins {
        size_t offset;
        SsInstruction hdr;
    };
    std::vector<Ins> list;
    // Each step is the length in the instruction's own header. The index in list is the
    // instruction number that level, target, the position table and the notes refer to.
    for (size_t o = 0; o < size;) {
        SsInstruction ins = SsReadInstruction(code + o);
        list.push_back({o, ins});
        o += ins.length;
    }

    // What the assembler would write, to note where the image differs.
    std::vector<std::string> notes;
    // level[i] is the number of conditionals open before instruction i. target[i] is the
    // instruction a conditional branch should jump to, and stays -1 when nothing closes it.
    std::vector<int> level(list.size()), target(list.size(), -1);
    {
        // For each open conditional, the index of its latest branch, whose jump target is still to
        // be found.
        std::vector<size_t> open;
        for (size_t i = 0; i < list.size(); ++i) {
            int op = list[i].hdr.opcode;
            int depth = static_cast<int>(open.size());
            level[i] = depth;
            // 447 opens a conditional, 448 and 449 end one branch and start the next, 450 closes
            // it. With 447 at 0, 449 at 2 and 450 at 4, target[0] becomes 2 and target[2] becomes
            // 4, while levels 1 to 4 are all 1.
            if (op == 447) {
                open.push_back(i);
            } else if ((op == 448 || op == 449 || op == 450) && !open.empty()) {
                target[open.back()] = static_cast<int>(i);
                if (op == 450)
                    open.pop_back();
                else
                    open.back() = i;
            } else if (op == 448 || op == 449 || op == 450) {
                notes.push_back("instruction " + std::to_string(i) + " closes no 'if'");
            }
        }
        if (!open.empty()) notes.push_back("an 'if' is not closed");
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const SsInstruction& s = list[i].hdr;
        bool zero = s.reserved4 == 0;
        for (BYTE b : s.reserved10) zero = zero && b == 0;
        // Stays -1 if GetPosition does not set it. As no offset is negative, a missing record then
        // counts as a difference.
        int pos = -1;
        d.GetPosition(static_cast<int>(i), &pos);
        if (!zero || s.comDataIndex != i || s.ifLevel != level[i] || pos != static_cast<int>(list[i].offset))
            notes.push_back("instruction " + std::to_string(i) + " has header words the assembler computes otherwise");
    }
    // The loop above looks up one record per instruction, so surplus records would go unnoticed
    // without this count.
    if (d.GetPositionCount() != static_cast<int>(list.size()))
        notes.push_back("the position table is not one record per instruction");

    // Assigning here discards whatever *out held. The notes come first as comment lines, ahead of
    // the directives.
    std::string& o = *out;
    o = "; disassembled from " + source + "\n";
    for (const std::string& n : notes) o += "; note: " + n + "; reassembling gives other bytes\n";
    o += std::string(".packed ") + (h.packedFlag == SS_PACKED_FLAG ? "yes" : "no") + "\n";
    o += ".readflags " + std::to_string(h.readFlagCount) + "\n\n";

    // Labels by code offset, in table order among equals.
    std::vector<std::pair<int, int>> labels;  // offset, index
    for (int i = 0; i < d.GetLabelCount(); ++i) {
        int off = 0;
        d.GetLabelOffset(i, &off);
        labels.emplace_back(off, i);
    }
    std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    size_t nextLabel = 0;

    int message = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        const size_t off = list[i].offset;
        // Labels and instructions are both walked in rising offset, so one cursor serves the whole
        // pass. Several labels on one offset get a line each.
        while (nextLabel < labels.size() && labels[nextLabel].first == static_cast<int>(off)) {
            std::string name;
            d.GetLabelName(labels[nextLabel].second, &name);
            o += LabelName(name) + ":\n";
            ++nextLabel;
        }
        const SsInstruction& s = list[i].hdr;
        const SsOpcodeInfo* info = SsFindOpcode(s.opcode);
        // The branch opcodes were counted inside their conditional, so they move one step left to
        // line up with the opening one. The clamp covers a stray branch at level 0.
        int indent = level[i] - ((s.opcode == 448 || s.opcode == 449 || s.opcode == 450) ? 1 : 0);
        if (indent < 0) indent = 0;
        // The line is built apart from the output, so notes appended to o while decoding land
        // above the instruction. Level 2 indents by 4 + 8 = 12 spaces.
        std::string line(4 + 4 * indent, ' ');
        if (info)
            line += info->mnemonic;
        else
            line += "op " + std::to_string(s.opcode);

        const BYTE* a = code + off + SS_INSTRUCTION_BYTES;
        // These opcodes carry a fixed block between the header and the arguments; a must be moved
        // past it or the argument loop would start on the wrong bytes.
        if (SsOpcodeHasIfBlock(s.opcode)) {
            INT t = SsReadI32(a + SS_IF_BLOCK_TARGET);
            bool zero = true;
            // Tests the block's bytes outside the four that hold the target. A non-zero one would
            // be lost in the text, hence the note.
            for (int k = 0; k < SS_IF_BLOCK_BYTES; ++k)
                if (k < SS_IF_BLOCK_TARGET || k >= SS_IF_BLOCK_TARGET + 4) zero = zero && a[k] == 0;
            if (t != target[i] || !zero)
                o += "; note: the conditional block below jumps to position " + std::to_string(t) +
                     "; reassembling gives other bytes\n";
            a += SS_IF_BLOCK_BYTES;
        }
        std::vector<std::string> args;
        // Argument blocks follow one another until a word that is not the marker. A block is a
        // marker, a token count and 8 bytes per token, so 3 tokens take 4 + 24 = 28 bytes.
        while (SsReadU16(a) == SS_ARG_BLOCK_MARKER) {
            int n = SsReadU16(a + 2);
            std::vector<SsToken> tokens(n);
            for (int k = 0; k < n; ++k) tokens[k] = SsReadToken(a + 4 + 8 * k);
            // A lone integer that equals the expected number prints as "#"; a higher one prints as
            // a number and moves the count on. Values 0, 1, 5, 6 print as #, #, 5, #. A lower
            // value goes through Expression and leaves the count alone.
            if (IsMessageOpcode(s.opcode) && args.empty() && n == 1 && tokens[0].type == SS_TOKEN_INT &&
                tokens[0].value >= message) {
                if (tokens[0].value == message)
                    args.push_back("#");
                else
                    args.push_back(std::to_string(tokens[0].value));
                message = tokens[0].value + 1;
            } else {
                args.push_back(Expression(d, tokens));
            }
            a += 4 + 8 * n;
        }
        // a now stands on the two-byte word that ended the loop, so a + 2 should be exactly where
        // the next instruction starts.
        if (code + off + s.length != a + 2)
            o += "; note: the instruction below has bytes after its end marker; reassembling gives other bytes\n";
        for (size_t k = 0; k < args.size(); ++k) line += (k ? ", " : " ") + args[k];
        o += line + "\n";
    }
    return true;
}

bool ReadFile(const fs::path& p, std::vector<uint8_t>* out) {
    std::ifstream f(p, std::ios::binary);
    // A file that does not open leaves *out as it was; an empty file succeeds with an empty
    // vector.
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), {});
    return true;
}

bool WriteText(const std::string& path, const std::string& text) {
    // An empty path stands for no -o option and sends the text to standard output.
    if (path.empty()) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return true;
    }
    // Binary mode keeps the line ends exactly as they were built, as a bare \n.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

const char kUsage[] = "usage: ziza-dis FILE.bin [-o FILE.zs]\n       ziza-dis Scr.pak -o DIR\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string input, output;
    // One input is accepted; a second one is a usage error. So are an -o with nothing after it and
    // a lone "-", which both reach the test for a leading dash.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (!a.empty() && a[0] == '-')
            return Usage();
        else if (input.empty())
            input = a;
        else
            return Usage();
    }
    if (input.empty()) return Usage();
    std::vector<uint8_t> bytes;
    if (!ReadFile(input, &bytes)) {
        std::fprintf(stderr, "%s: cannot read\n", input.c_str());
        return 1;
    }

    // The size test must come first because the copy reads a whole header. The comma operator then
    // fills ph before HasSignature looks at it.
    GsPackHeader ph;
    bool isPack =
        bytes.size() >= sizeof ph && (std::memcpy(&ph, bytes.data(), sizeof ph), CGsPackFile::HasSignature(ph));
    if (!isPack) {
        std::string text, error;
        // Only the file name goes into the heading, so the text does not depend on the folder the
        // tool was given.
        if (!Disassemble(bytes, fs::path(input).filename().string(), &text, &error)) {
            std::fprintf(stderr, "%s: refused: %s\n", input.c_str(), error.c_str());
            return 1;
        }
        if (!WriteText(output, text)) {
            std::fprintf(stderr, "%s: cannot write\n", output.c_str());
            return 1;
        }
        return 0;
    }

    // A script pack: every entry into DIR/NAME.zs.
    if (output.empty()) return Usage();
    std::string folder, name = fs::path(input).filename().string();
    // The path is made absolute first, since a bare file name has no parent folder to pass to the
    // pack reader.
    fs::path parent = fs::absolute(input).parent_path();
    if (!GsLinuxPathToEngine(parent.string().c_str(), &folder)) {
        std::fprintf(stderr, "%s: cannot name the folder for the engine\n", input.c_str());
        return 1;
    }
    std::string packName;
    GsUtf8ToCp932(name, &packName);
    CGsPackFile pack;
    if (!pack.Open(packName.c_str(), folder.c_str())) {
        std::fprintf(stderr, "%s: not a readable pack\n", input.c_str());
        return 1;
    }
    std::error_code ec;
    // The error code is not tested here; a folder that could not be made shows up when the entries
    // are written.
    fs::create_directories(output, ec);
    // A bad entry is reported and counted, and the loop goes on, so one failure does not stop the
    // others.
    int failed = 0;
    for (int i = 0; i < pack.GetEntryCount(); ++i) {
        // The length is capped at 64, so a name field with no terminator in that span is not read
        // past.
        std::string entryName(pack.GetEntry(i).name, strnlen(pack.GetEntry(i).name, 64));
        std::string utf8;
        // A name that does not convert still needs an output file, so it is named by its index,
        // for example entry7.
        if (!GsCp932ToUtf8(entryName, &utf8)) utf8 = "entry" + std::to_string(i);
        std::vector<uint8_t> image(pack.GetEntry(i).size);
        std::string text, error;
        // The order matters: FindEntry picks the entry by name, ReadEntry then reads it without
        // being given a name, and Disassemble needs the bytes. An empty error text tells a failed
        // read from a refused image.
        if (!pack.FindEntry(entryName.c_str()) || !pack.ReadEntry(image.data(), static_cast<int>(image.size())) ||
            !Disassemble(image, utf8, &text, &error)) {
            std::fprintf(stderr, "%s: %s: refused: %s\n", input.c_str(), utf8.c_str(),
                         error.empty() ? "cannot read the entry" : error.c_str());
            ++failed;
            continue;
        }
        if (!WriteText((fs::path(output) / (utf8 + ".zs")).string(), text)) {
            std::fprintf(stderr, "%s: cannot write\n", utf8.c_str());
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
