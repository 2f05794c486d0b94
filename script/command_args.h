// The argument reader of every script command: each call decodes the next
// argument block in order with the host's decoders. A decode that fails
// gives 0 or the empty text (never a caller's default); a block whose
// evaluation fails keeps the pointer on it, so every later decode fails too
// and gives 0 or the empty text, while a block that evaluates but gives the
// wrong kind of value is passed and the next one is decoded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "script/arguments.h"
#include "script/commands.h"
#include "script/host.h"
#include "script/script_bin.h"

class SsCommandArgs {
public:
    SsCommandArgs(CSsScript* host, CSsScriptBin* context) : m_host(host), m_context(context) {}

    int Int() {
        int v = 0;
        Int(&v);
        return v;
    }
    std::string Text() {
        std::string s;
        Text(&s);
        return s;
    }
    // The same into `out`: whether the decode succeeded.
    bool Int(int* out) { return SsGetArgInt(m_host->GetData(), m_context->ArgPointer(), out) != 0; }
    bool Bool(int* out) { return SsGetArgBool(m_host->GetData(), m_context->ArgPointer(), out) != 0; }
    bool Text(std::string* out) { return SsGetArgString(m_host->GetData(), m_context->ArgPointer(), out) != 0; }
    // Evaluates the next block for its assignments only.
    bool Eval() { return SsEvalArg(m_host->GetData(), m_context->ArgPointer()) != 0; }
    // Each of `out` (int or std::string) in order.
    template <typename... T>
    void Read(T*... out) {
        (Read1(out), ...);
    }
    // The next N integers.
    template <int N>
    std::array<int, N> Ints() {
        std::array<int, N> v{};
        for (int& x : v) x = Int();
        return v;
    }
    // Whether another argument follows (there is a list and it has not
    // ended): the test before an optional argument.
    bool More() const {
        const BYTE* arg = *m_context->ArgPointer();
        return arg != nullptr && !SsIsArgListEnd(arg);
    }
    // Up to `count` further integers until the list ends; the rest of `out`
    // stays 0.
    void IntList(int32_t* out, int count) {
        for (int i = 0; i < count; ++i) out[i] = 0;
        for (int i = 0; i < count && More(); ++i) out[i] = Int();
    }

private:
    void Read1(int* out) { Int(out); }
    void Read1(std::string* out) { Text(out); }

    CSsScript* m_host;
    CSsScriptBin* m_context;
};

// Command endings shared by the families.
inline SsEnding SsNext(CSsScriptBin* context) {
    context->Advance();
    return SsEnding::Continue;
}

// Run flag 0 and the pointer moved on: the opcode waits on the stack.
inline SsEnding SsWaitOn(CSsScriptBin* context) {
    context->SetRunFlag(0);
    context->Advance();
    return SsEnding::Wait;
}

// Run flag 0 with the pointer on the instruction: the poll moves it on.
inline SsEnding SsHoldHere(CSsScriptBin* context) {
    context->SetRunFlag(0);
    return SsEnding::Hold;
}

inline void SsSetWaitParams(CSsScriptBin* context, int first, int second) {
    context->CurrentLevel().waitParam1 = first;
    context->CurrentLevel().waitParam2 = second;
}

// --- commands that decode integers and make one call ---------------------------

namespace ss_bind {

template <typename F>
struct Signature;
template <typename C, typename R, typename... P>
struct Signature<R (C::*)(P...) const> {
    using Params = std::tuple<P...>;
};

// A parameter that takes the next integer argument (not the host or the
// context).
template <typename P>
constexpr bool kTakesArgument = !std::is_same_v<P, CSsScript*> && !std::is_same_v<P, CSsScriptBin*>;

// The arguments taken by the parameters before the I-th.
template <typename Params, std::size_t I>
constexpr int ArgumentsBefore() {
    return []<std::size_t... J>(std::index_sequence<J...>) {
        return (0 + ... + int(kTakesArgument<std::tuple_element_t<J, Params>>));
    }
    (std::make_index_sequence<I>{});
}

template <typename P>
P Pass(CSsScript* host, CSsScriptBin* context, const int* values, int i) {
    if constexpr (std::is_same_v<P, CSsScript*>)
        return host;
    else if constexpr (std::is_same_v<P, CSsScriptBin*>)
        return context;
    else
        return values[i];
}

}  // namespace ss_bind

// A command that decodes its integer arguments in the script's order and
// hands them to one call: Body is a lambda whose parameters are, in any
// place, the host (CSsScript*) and the context (CSsScriptBin*) when it needs
// them, and one int for each argument, named for it. End ends the command
// (the pointer moved on, by default); Reader decodes them (its Int() gives
// the next one).
template <auto Body, SsEnding (*End)(CSsScriptBin*) = SsNext, typename Reader = SsCommandArgs>
SsEnding SsInts(CSsScript* host, CSsScriptBin* context, SsFrameTick*) {
    using Params = typename ss_bind::Signature<decltype(&decltype(Body)::operator())>::Params;
    constexpr std::size_t kParams = std::tuple_size_v<Params>;
    constexpr int kCount = ss_bind::ArgumentsBefore<Params, kParams>();
    int values[kCount > 0 ? kCount : 1] = {};
    Reader args(host, context);
    for (int i = 0; i < kCount; ++i) values[i] = args.Int();
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        Body(ss_bind::Pass<std::tuple_element_t<I, Params>>(host, context, values,
                                                            ss_bind::ArgumentsBefore<Params, I>())...);
    }
    (std::make_index_sequence<kParams>{});
    return End(context);
}
