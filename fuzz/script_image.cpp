// Fuzz target: the script-image loader and the expression evaluator.
// Input starting with 'T' is a run of tokens for the evaluator; anything
// else is a compiled image, whose argument blocks are evaluated when the
// loader accepts it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/arguments.h"
#include "script/instruction.h"
#include "script/opcode_table.h"
#include "script/script_data.h"

namespace {

void AskAll(CSsScriptData& d) {
    int v = 0;
    std::string s;
    d.GetIntResult(&v);
    d.GetStringResult(&s);
    d.GetBoolResult(&v);
}

void Tokens(const uint8_t* data, size_t size) {
    static const INT kTypes[] = {1, 2, 4, 16, 32, 64, 256, 4096, 4096, 4096, 7};
    // One store for every input (building the banks is the costly part).
    static CSsScriptData& d = *[] {
        auto* p = new CSsScriptData;
        p->AppendString("abc");
        p->AppendString("");
        p->SetStringVar(64, 1, "per-save");
        return p;
    }();
    std::vector<SsToken> tokens;
    for (size_t i = 0; i + 5 <= size && tokens.size() < 4096; i += 5) {
        INT type = kTypes[data[i] % (sizeof kTypes / sizeof kTypes[0])];
        INT value = SsReadI32(data + i + 1);
        if (type == 4096 && (data[i] & 0x80)) value = 20 + static_cast<INT>(static_cast<uint32_t>(value) % 44);
        if (type == 1 && (data[i] & 0x80)) value = static_cast<INT>(static_cast<uint32_t>(value) % 12000) - 1000;
        tokens.push_back({type, value});
    }
    if (tokens.empty()) return;
    d.Evaluate(tokens.data(), static_cast<int>(tokens.size()));
    AskAll(d);
}

void Image(const uint8_t* data, size_t size) {
    static CSsScriptData& d = *new CSsScriptData;
    SsScriptHeader h;
    BYTE* code = nullptr;
    if (!d.LoadImage(data, size, &h, &code)) return;
    for (size_t o = 0; o < static_cast<size_t>(h.codeBytes);) {
        SsInstruction ins = SsReadInstruction(code + o);
        const BYTE* arg = code + o + SS_INSTRUCTION_BYTES;
        if (SsOpcodeHasIfBlock(ins.opcode)) arg += SS_IF_BLOCK_BYTES;
        int v;
        std::string s;
        // Every decoder stops at the end marker the loader guarantees.
        for (int k = 0; k < 70000 && !SsIsArgListEnd(arg); ++k) {
            if (k % 2 ? !SsGetArgInt(&d, &arg, &v) : !SsGetArgString(&d, &arg, &s)) {
                if (!SsEvalArg(&d, &arg)) break;
            }
        }
        o += ins.length;
    }
    int off;
    for (int i = 0; i < d.GetLabelCount(); ++i) d.FindLabel(d.GetLabelNamePtr(i), &off);
    for (int i = 0; i <= d.GetPositionCount(); ++i) d.GetPosition(i, &off);
    CSsScriptData::FreeCode(code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 1 && data[0] == 'T')
        Tokens(data + 1, size - 1);
    else
        Image(data, size);
    return 0;
}
