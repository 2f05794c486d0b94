// Small fixture for the execution-context tests: lays out compiled script
// images by hand (instructions with integer and text argument blocks, the
// position, string and label tables), puts them in a script pack in a temp
// folder, and wires a host with a variable store, the pack and contexts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/pack_builder.h"
#include "data/pack_file.h"
#include "script/instruction.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "script/host.h"
#include "script/token.h"

namespace fx {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, low byte first; higher bits are dropped silently, so a value over
// 65535 wraps. All multi-byte fields of the code and tables go through this or Put32, which fixes
// the byte order whatever the machine.
inline void Put16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// One argument: a block of tokens.
struct Arg {
    // The default constructor leaves an empty token list, which Build still writes as a block with
    // a count of 0.
    Arg() = default;
    Arg(std::vector<SsToken> expression) : tokens(std::move(expression)) {}  // an integer expression

    std::vector<SsToken> tokens;
    // Chooses the path in Build: when set, text goes into the string table and the block holds a
    // single token with its index there.
    bool isText = false;  // a string-table text (tokens unused)
    std::string text;
};

inline Arg Text(std::string text) {
    Arg a;
    a.isText = true;
    a.text = std::move(text);
    return a;
}

inline Arg Int(int v) { return Arg({SsToken{SS_TOKEN_INT, v}}); }

// One instruction before layout. Indices and texts stay symbolic here; Build turns them into
// offsets and table entries, so fields may be changed until then.
struct Ins {
    int opcode = 0;
    int ifLevel = 0;
    std::vector<Arg> args;
    // Left at -1 it is written as four 0xFF bytes, and it is ignored unless hasIfBlock is set.
    int ifTarget = -1;               // instruction index the conditional record points at
    std::vector<std::string> texts;  // text arguments (after the integer ones)
    // Puts a 16-byte record ahead of the argument blocks, which makes the instruction 16 bytes
    // longer.
    bool hasIfBlock = false;
    // When not negative it replaces only the length word in the header. The bytes written and the
    // offsets of later instructions keep the real size, so the image disagrees with itself in that
    // one word.
    int lengthOverride = -1;
};

class Image {
public:
    // Adds an instruction; returns its index (= its position index).
    int Add(Ins ins) {
        // Nothing is ever removed or reordered, so the returned index stays valid for At and for
        // ifTarget.
        code_.push_back(std::move(ins));
        return int(code_.size()) - 1;
    }
    int Op(int opcode, std::vector<int> ints = {}, std::vector<std::string> texts = {}, int ifLevel = 0) {
        Ins ins;
        ins.opcode = opcode;
        ins.ifLevel = ifLevel;
        for (int v : ints) ins.args.push_back(Int(v));
        ins.texts = std::move(texts);
        return Add(std::move(ins));
    }
    // An instruction with arguments in any order.
    int Args(int opcode, std::vector<Arg> args, int ifLevel = 0) {
        Ins ins;
        ins.opcode = opcode;
        ins.ifLevel = ifLevel;
        ins.args = std::move(args);
        return Add(std::move(ins));
    }
    // Binds the name to the next instruction added, so call it before that one. With nothing added
    // afterwards the label resolves to the end of the code.
    void Label(const std::string& name) { labels_.push_back({name, int(code_.size())}); }
    // Used to set ifTarget once the later branch exists. The reference points into a vector, so a
    // further Add may invalidate it; the index does not go stale.
    Ins& At(int i) { return code_[size_t(i)]; }
    int Count() const { return int(code_.size()); }

    // Works in two passes: the first encodes the bodies and sums up the offsets, the second writes
    // headers and bodies. The tables need every offset, so they follow. The object is not changed,
    // and calling it twice gives the same bytes.
    Bytes Build() const {
        // Filled in the order texts are met, without merging duplicates: the same text used twice
        // gets two entries.
        std::vector<std::string> strings;
        std::vector<Bytes> bodies;
        std::vector<uint32_t> offsets;
        uint32_t off = 0;
        for (const Ins& ins : code_) {
            Bytes b;
            if (ins.hasIfBlock) {
                Bytes rec(16, 0);
                uint32_t t = uint32_t(ins.ifTarget);
                // The target is an instruction index, not a byte offset, stored low byte first in
                // bytes 8 to 11 of the record; the rest stays zero.
                rec[8] = uint8_t(t);
                rec[9] = uint8_t(t >> 8);
                rec[10] = uint8_t(t >> 16);
                rec[11] = uint8_t(t >> 24);
                b.insert(b.end(), rec.begin(), rec.end());
            }
            // A block is a marker word, a token count and eight bytes per token, so one integer
            // argument takes 4 + 8 = 12 bytes.
            auto block = [&b](const std::vector<SsToken>& tokens) {
                Put16(b, 0xFF00);
                Put16(b, uint32_t(tokens.size()));
                for (const SsToken& t : tokens) {
                    Put32(b, uint32_t(t.type));
                    Put32(b, uint32_t(t.value));
                }
            };
            for (const Arg& a : ins.args) {
                if (a.isText) {
                    strings.push_back(a.text);
                    block({SsToken{SS_TOKEN_TEXT, int(strings.size()) - 1}});
                } else {
                    block(a.tokens);
                }
            }
            for (const std::string& t : ins.texts) {
                strings.push_back(t);
                block({SsToken{SS_TOKEN_TEXT, int(strings.size()) - 1}});
            }
            // Written even without arguments, so the shortest instruction has 24 + 4 = 28 bytes.
            // One with four integers has 24 + 4 * 12 + 4 = 76, which is where the next one starts.
            Put16(b, 0xFFF0);
            Put16(b, 0);
            bodies.push_back(b);
            offsets.push_back(off);
            off += uint32_t(24 + b.size());
        }
        Bytes codeBytes;
        for (size_t i = 0; i < code_.size(); ++i) {
            const Ins& ins = code_[i];
            uint32_t len = ins.lengthOverride >= 0 ? uint32_t(ins.lengthOverride) : uint32_t(24 + bodies[i].size());
            Put16(codeBytes, uint32_t(ins.opcode));
            Put16(codeBytes, len);
            Put16(codeBytes, 0);
            Put16(codeBytes, uint32_t(i));
            Put16(codeBytes, uint32_t(ins.ifLevel));
            // Five words make 10 bytes; 14 zeros fill the header up to the 24 counted in the
            // offsets. Both must change together.
            codeBytes.insert(codeBytes.end(), 14, 0);
            codeBytes.insert(codeBytes.end(), bodies[i].begin(), bodies[i].end());
        }
        Bytes positions, stringTable, labelTable, stringText, labelText;
        for (uint32_t o : offsets) {
            Put32(positions, o);
            Put32(positions, 0);
        }
        for (const std::string& s : strings) {
            Put32(stringTable, uint32_t(stringText.size()));
            // The size includes the closing zero: "ab" and "c" give the pairs (0, 3) and (3, 2).
            Put32(stringTable, uint32_t(s.size() + 1));
            stringText.insert(stringText.end(), s.begin(), s.end());
            stringText.push_back(0);
        }
        for (const auto& [name, index] : labels_) {
            Put32(labelTable, uint32_t(labelText.size()));
            // A label behind the last instruction has no offset entry and takes the total code
            // length instead.
            Put32(labelTable, index < int(offsets.size()) ? offsets[size_t(index)] : off);
            labelText.insert(labelText.end(), name.begin(), name.end());
            labelText.push_back(0);
        }
        Bytes payload;
        // The parts lie back to back with no offsets stored for them, in the same order as their
        // counts and sizes from 0x24 to 0x38 in the header.
        for (const Bytes* part : {&positions, &stringTable, &labelTable, &codeBytes, &stringText, &labelText})
            payload.insert(payload.end(), part->begin(), part->end());
        // The key is the position within the payload, modulo 256, so this must run once, after all
        // parts are joined and before the header goes in front. The header itself stays plain.
        for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= uint8_t(i & 0xFF);

        Bytes image(456, 0);
        auto set = [&image](size_t at, uint32_t v) {
            image[at] = uint8_t(v);
            image[at + 1] = uint8_t(v >> 8);
            image[at + 2] = uint8_t(v >> 16);
            image[at + 3] = uint8_t(v >> 24);
        };
        set(0x14, 0);
        set(0x18, uint32_t(payload.size()));
        set(0x1C, 0);
        set(0x24, uint32_t(offsets.size()));
        set(0x28, uint32_t(strings.size()));
        set(0x2C, uint32_t(labels_.size()));
        set(0x30, uint32_t(codeBytes.size()));
        set(0x34, uint32_t(stringText.size()));
        set(0x38, uint32_t(labelText.size()));
        image.insert(image.end(), payload.begin(), payload.end());
        return image;
    }

private:
    std::vector<Ins> code_;
    std::vector<std::pair<std::string, int>> labels_;
};

// Writes a script pack of named images to `path`; false when it cannot.
inline bool WriteScriptPack(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& files) {
    std::vector<GsPackBuildEntry> entries;
    for (const auto& [name, bytes] : files) entries.push_back({name, bytes});
    std::vector<uint8_t> file;
    std::string error;
    if (!GsBuildPack(entries, GsPackBuildOptions{}, &file, &error)) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose comes first in the expression so that the file is closed even after a short write,
    // and a failed flush also counts as failure.
    return std::fclose(f) == 0 && ok;
}

// A host with a store, contexts and the script packs of a temp folder.
class Machine {
public:
    Machine() {
        // The random number separates test processes and the counter separates machines within
        // one, so each gets its own folder.
        dir_ = std::filesystem::temp_directory_path() /
               ("ziza_exec_" + std::to_string(std::random_device{}()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir_);
        host.SetData(&data);
        for (int i = 0; i < kSsContexts; ++i) {
            contexts[i] = std::make_unique<CSsScriptBin>(&host);
            host.SetContext(i, contexts[i].get());
        }
    }
    ~Machine() {
        // The host holds plain pointers to the packs, and members declared after it are destroyed
        // before it, so they are detached first. The error code keeps a failed removal from
        // throwing out of the destructor.
        for (int i = 0; i < kSsScriptPacks; ++i) host.SetScriptPack(i, nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The file of pack n: "Scr.pak" for 0, "Scr%02d.pak" otherwise.
    std::filesystem::path PackPath(int n) const {
        char name[32];
        if (n == 0)
            std::snprintf(name, sizeof name, "Scr.pak");
        else
            std::snprintf(name, sizeof name, "Scr%02d.pak", n);
        return dir_ / name;
    }

    // Writes pack n ("Scr.pak" for 0, "Scr%02d.pak" otherwise) from named
    // images and opens it into the host.
    bool AddPack(int n, const std::vector<std::pair<std::string, Bytes>>& files) {
        // n must be below kSsScriptPacks. The host gets the pack only after it was written and
        // opened; on failure its slot is left as it was.
        if (!WriteScriptPack(PackPath(n).string(), files)) return false;
        packs[n] = std::make_unique<CGsPackFile>();
        if (!packs[n]->Open(PackPath(n).filename().c_str(), dir_.c_str())) return false;
        host.SetScriptPack(n, packs[n].get());
        return true;
    }

    CSsScriptBin& Ctx(int i = 0) { return *contexts[i]; }

    int Int(int index, int bank = SS_BANK_INT) {
        // Stays 0 when the read stores nothing, so a 0 alone does not prove that the variable was
        // written.
        int v = 0;
        data.GetIntVar(bank, index, &v);
        return v;
    }
    std::string Str(int index, int bank = SS_BANK_STR) {
        std::string s;
        data.GetStringVar(bank, index, &s);
        return s;
    }

    // Runs n frames of context 0.
    void Frames(int n) {
        SsFrameTick tick;
        // The current context is asked for again in each pass, so a switch made by one frame takes
        // effect in the next. All n passes share one tick object.
        for (int i = 0; i < n; ++i) contexts[host.GetCurrentContext()]->RunFrame(&host, &tick);
    }

    bool Reported(const std::string& text) const {
        // Compares the whole text, so numbers and names inside a report must match exactly; a part
        // of it is not enough.
        for (const std::string& r : host.Reports())
            if (r == text) return true;
        return false;
    }

    CSsScript host;
    CSsScriptData data;
    std::unique_ptr<CSsScriptBin> contexts[kSsContexts];
    std::unique_ptr<CGsPackFile> packs[kSsScriptPacks];

private:
    static int& counter() {
        static int c = 0;
        return c;
    }
    std::filesystem::path dir_;
};

}  // namespace fx
