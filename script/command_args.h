// The argument reader of the layer and character commands: each call
// decodes the next argument block in order; a block that fails to decode
// gives 0 or the empty text (and so do all after it), as the decoders do.
#pragma once

#include <cstdint>
#include <string>

#include "script/arguments.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"

class SsCommandArgs {
public:
    SsCommandArgs(CSsScript* host, CSsScriptBin* context) : m_host(host), m_context(context) {}

    int Int()
    {
        int v = 0;
        SsGetArgInt(m_host->GetData(), m_context->ArgPointer(), &v);
        return v;
    }
    std::string Text()
    {
        std::string s;
        SsGetArgString(m_host->GetData(), m_context->ArgPointer(), &s);
        return s;
    }
    // Whether another argument follows (the list has not ended).
    bool More() const { return !SsIsArgListEnd(*m_context->ArgPointer()); }
    // Up to `count` further integers until the list ends; the rest of `out`
    // stays 0.
    void IntList(int32_t* out, int count)
    {
        for (int i = 0; i < count; ++i)
            out[i] = 0;
        for (int i = 0; i < count && More(); ++i)
            out[i] = Int();
    }

private:
    CSsScript* m_host;
    CSsScriptBin* m_context;
};

// Command endings shared by the families.
inline SsEnding SsNext(CSsScriptBin* context)
{
    context->Advance();
    return SsEnding::Continue;
}

// Run flag 0 and the pointer moved on: the opcode waits on the stack.
inline SsEnding SsWaitOn(CSsScriptBin* context)
{
    context->SetRunFlag(0);
    context->Advance();
    return SsEnding::Wait;
}

// Run flag 0 with the pointer on the instruction: the poll moves it on.
inline SsEnding SsHoldHere(CSsScriptBin* context)
{
    context->SetRunFlag(0);
    return SsEnding::Hold;
}

inline void SsSetWaitParams(CSsScriptBin* context, int first, int second)
{
    context->CurrentLevel().waitParam1 = first;
    context->CurrentLevel().waitParam2 = second;
}
