// Commands that steer the script itself: jumps, calls, conditional blocks,
// file changes, stops and waits on time or clicks, the context's event,
// variables and string formatting, play-state switches, saving and loading.
#include <string>

#include "base/string_util.h"
#include "message/history.h"
#include "message/message.h"
#include "script/arguments.h"
#include "script/command_args.h"
#include "script/commands.h"
#include "script/instruction.h"
#include "script/script_bin.h"
#include "script/script_data.h"
#include "script/host.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

using Host = CSsScript;
using Ctx = CSsScriptBin;
using Tick = SsFrameTick;

CSsScriptData* Data(Host* host) { return host->GetData(); }

// Error ending: past the instruction, then the report.
template <typename... A>
SsEnding Fail(Host* host, Ctx* ctx, bool advance, const char* format, A... args) {
    // Callers that have not moved on yet pass true. Those that ran Advance at their top pass
    // false, because a second Advance here would skip the instruction after the failed command.
    if (advance) ctx->Advance();
    CSsScript::ReportError(host, format, args...);
    return SsEnding::Error;
}

// Looks at the low four bits alone, and one set bit among them is enough: 0x12 gives 1, 0x10 gives
// 0.
int IsSkipping(Host* host) { return (host->skipBits & 0x0F) != 0; }

// --- control flow -----------------------------------------------------------

SsEnding Stop9(Host*, Ctx* ctx, Tick*) {
    // There is no Advance on this path, so the context stays on this very instruction when it
    // stops.
    ctx->SetRunFlag(0);
    return SsEnding::Stop;
}

SsEnding Nothing(Host*, Ctx* ctx, Tick*) { return SsNext(ctx); }

// Advance runs before the label is read, so either failure leaves the script on the instruction
// after the jump. A successful jump then overwrites that position.
SsEnding Jump(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    std::string label;
    if (!SsCommandArgs(host, ctx).Text(&label)) return Fail(host, ctx, false, "_Jump ジャンプ先ラベル取得エラー");
    int offset = 0;
    if (!Data(host)->FindLabel(label.c_str(), &offset))
        return Fail(host, ctx, false, "_Jump ジャンプ先が見つかりません : %s", label.c_str());
    ctx->JumpToLabel(offset);
    return SsEnding::Continue;
}

SsEnding FJump(Host* host, Ctx* ctx, Tick*) {
    int condition = 0;
    // Nothing has advanced yet at this point, hence the true. The failures further down come after
    // Advance and pass false.
    if (!SsCommandArgs(host, ctx).Bool(&condition)) return Fail(host, ctx, true, "_FJump 式判定エラー");
    if (condition == 0) return SsNext(ctx);
    ctx->Advance();
    std::string label;
    // The read position is kept in the context, not in SsCommandArgs, so this new reader goes on
    // with the argument after the condition.
    if (!SsCommandArgs(host, ctx).Text(&label)) return Fail(host, ctx, false, "_FJump ジャンプ先ラベル取得エラー");
    int offset = 0;
    if (!Data(host)->FindLabel(label.c_str(), &offset))
        return Fail(host, ctx, false, "_FJump ジャンプ先が見つかりません : %s", label.c_str());
    ctx->JumpToLabel(offset);
    return SsEnding::Continue;
}

// The jump target of a conditional block record: the position index in the
// 32-bit word at byte 8 of the 16 bytes before the argument blocks. Moves the
// argument pointer past the record.
int IfTarget(Ctx* ctx) {
    const BYTE** arg = ctx->ArgPointer();
    SsInstruction ins = ctx->CurrentInstruction();
    int index = -1;
    // The instruction must be long enough for its header and the whole record before the record is
    // read. A shorter one gives -1 and leaves the argument pointer where it was.
    if (ins.length >= SS_INSTRUCTION_BYTES + SS_IF_BLOCK_BYTES) {
        const BYTE* p = *arg + SS_IF_BLOCK_TARGET;
        index = SsReadI32(p);
        *arg += SS_IF_BLOCK_BYTES;
    }
    return index;
}

// An index without a position is reported, and the context then goes to offset 0. The callers
// still return Continue, so a bad target does not end the command as an error.
void JumpToTarget(Host* host, Ctx* ctx, int index, const char* missing) {
    int offset = 0;
    if (!Data(host)->GetPosition(index, &offset)) {
        CSsScript::ReportError(host, missing);
        offset = 0;
    }
    ctx->JumpTo(offset);
}

SsEnding If(Host* host, Ctx* ctx, Tick*) {
    // The record lies ahead of the argument blocks, so IfTarget has to step over it before the
    // condition can be read. ElseIf depends on the same order.
    int target = IfTarget(ctx);
    int condition = 0;
    SsCommandArgs(host, ctx).Bool(&condition);
    // Pushed whether or not the condition holds, so that the PopIf in EndIf has a level to take
    // off on both paths. The result set below belongs to this new level and leaves that of an
    // enclosing block alone.
    ctx->PushIf();
    if (condition == 1) {
        ctx->SetIfResult(1);
        return SsNext(ctx);
    }
    JumpToTarget(host, ctx, target, "_If ジャンプ先アドレスが不明");
    ctx->SetIfResult(0);
    return SsEnding::Continue;
}

// The result of the current level tells whether an earlier branch has been taken. With a false
// _If, a true _ElseIf and an _Else, it goes 0, then 1, and the _Else then sees 1 and jumps to its
// target.
SsEnding ElseIf(Host* host, Ctx* ctx, Tick*) {
    int target = IfTarget(ctx);
    int condition = 0;
    SsCommandArgs(host, ctx).Bool(&condition);  // evaluated in every case, for its assignments
    if (ctx->GetIfResult() == 1) {
        JumpToTarget(host, ctx, target, "_ElseIf ジャンプ先アドレスが不明");
        return SsEnding::Continue;
    }
    if (condition != 0) {
        ctx->SetIfResult(1);
        return SsNext(ctx);
    }
    JumpToTarget(host, ctx, target, "_ElseIf ジャンプ先アドレスが不明");
    return SsEnding::Continue;
}

SsEnding Else(Host* host, Ctx* ctx, Tick*) {
    int target = IfTarget(ctx);
    if (ctx->GetIfResult() == 1) {
        JumpToTarget(host, ctx, target, "_Else ジャンプ先アドレスが不明");
        return SsEnding::Continue;
    }
    // No branch before this one was taken, so this one runs, and the level is marked as used up.
    ctx->SetIfResult(1);
    return SsNext(ctx);
}

SsEnding EndIf(Host*, Ctx* ctx, Tick*) {
    ctx->PopIf();
    return SsNext(ctx);
}

SsEnding Move(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    std::string file;
    if (!SsCommandArgs(host, ctx).Text(&file)) return Fail(host, ctx, false, "_Move ファイル名取得エラー");
    // The context was moved on before the load. After a failure the old script continues behind
    // this command, and after a success no further Advance may follow, as it would skip an
    // instruction of the loaded file.
    if (!ctx->LoadFile(file.c_str(), 1)) return Fail(host, ctx, false, "_Move ファイル移動失敗 : %s", file.c_str());
    return SsEnding::Continue;
}

SsEnding Move2(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    std::string file;
    if (!SsCommandArgs(host, ctx).Text(&file)) return Fail(host, ctx, false, "_Move2 ファイル名取得エラー");
    // The push comes after Advance, so the place kept for MoveRet is the instruction after this
    // command. It also comes after the name is read, so a bad name leaves no entry behind.
    ctx->PushZuf();
    if (!ctx->LoadFile(file.c_str(), 1)) return Fail(host, ctx, false, "_Move2 ファイル移動失敗 : %s", file.c_str());
    return SsEnding::Continue;
}

SsEnding MoveRet(Host*, Ctx* ctx, Tick*) {
    ctx->Advance();
    // PopZuf comes last so that the position it restores stands. An Advance after it would skip
    // the first instruction to be run in the calling file.
    ctx->PopZuf();
    return SsEnding::Continue;
}

SsEnding ForgetLevels(Host*, Ctx* ctx, Tick*) {
    ctx->ForgetLevels();
    ctx->SetIfLevel(0);
    return SsNext(ctx);
}

SsEnding NewGame(Host* host, Ctx* ctx, Tick*) {
    host->ResetPlay(1);
    // There may be no message object, or one without a history, so both are tested before the
    // clear.
    if (CSsMessage* message = host->GetMessage(); message && message->history) message->history->Clear();
    // Set after the reset, so that the script keeps running from the next instruction whatever
    // ResetPlay did to the flag.
    ctx->SetRunFlag(1);
    return SsNext(ctx);
}

SsEnding DisplayName(Host* host, Ctx* ctx, Tick*) {
    std::string text;
    SsCommandArgs(host, ctx).Read(&text);
    ctx->SetDisplayName(text.c_str());
    return SsNext(ctx);
}

SsEnding GoSub(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    // Advance has to come before this push. Otherwise the kept position would be the _GoSub
    // itself, and Ret would run the call again.
    ctx->PushCall();
    std::string label;
    SsCommandArgs(host, ctx).Read(&label);
    int offset = 0;
    if (!Data(host)->FindLabel(label.c_str(), &offset))
        return Fail(host, ctx, false, "_GoSub ジャンプ先が見つかりません : %s", label.c_str());
    ctx->JumpToLabel(offset);
    return SsEnding::Continue;
}

SsEnding Ret(Host*, Ctx* ctx, Tick*) {
    ctx->Advance();
    ctx->PopCall();
    // Takes the level recorded in the instruction returned to, so it has to follow PopCall. A
    // subroutine that returns from inside two nested blocks to a caller outside any block thus
    // goes back to the caller's level and leaves none of its own open.
    ctx->SetIfLevel(ctx->CurrentInstruction().ifLevel);
    return SsEnding::Continue;
}

SsEnding ZufOpen(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    std::string file;
    SsCommandArgs(host, ctx).Read(&file);
    host->ZufOpen(file.c_str());
    return SsEnding::Continue;
}

SsEnding Quit(Host* host, Ctx* ctx, Tick*) {
    host->RequestQuit();
    // Moved past the command although a quit is under way, so a context that does run on will not
    // request it a second time.
    ctx->Advance();
    ctx->SetRunFlag(0);
    return SsEnding::Wait;
}

SsEnding SetStateWord(Host* host, Ctx* ctx, Tick*) {
    int which = 0, value = 0;
    SsCommandArgs(host, ctx).Read(&which, &value);
    // Keeps the index inside the two words: an argument of 5 or -1 ends up at word 0. GetStateWord
    // folds its index the same way, so a script reads back what it wrote even with such a number.
    if (which != 0 && which != 1) which = 0;
    host->stateWords[which] = value;
    return SsNext(ctx);
}

SsEnding GetStateWord(Host* host, Ctx* ctx, Tick*) {
    int which = 0, variable = 0;
    SsCommandArgs(host, ctx).Read(&which, &variable);
    if (which != 0 && which != 1) which = 0;
    Data(host)->SetIntVar(SS_BANK_INT, variable, host->stateWords[which]);
    return SsNext(ctx);
}

SsEnding WaitGlide(Host* host, Ctx* ctx, Tick*) {
    ctx->Advance();
    if (host->IsCursorGliding()) {
        ctx->SetRunFlag(0);
        // 555 is the opcode of this command in the table below. The instruction pointer is already
        // past it, so the script goes on with the next instruction when the wait is over.
        ctx->PushWaitState(555);
        return SsEnding::Wait;
    }
    return SsEnding::Continue;
}

SsEnding OpenScreen(Host* host, Ctx* ctx, Tick*) {
    int screen = 0;
    SsCommandArgs(host, ctx).Read(&screen);
    // The context is moved on and its run flag cleared before the host opens the screen, so the
    // host finds it already stopped behind this command.
    ctx->Advance();
    ctx->SetRunFlag(0);
    host->OpenSystemScreen(screen);
    return SsEnding::Wait;
}

// --- timers, clicks and events --------------------------------------------------

SsEnding TimedWait(Host* host, Ctx* ctx, bool skippable) {
    int ms = 0;
    SsCommandArgs(host, ctx).Read(&ms);
    ctx->Advance();
    // The time has been read and the instruction passed by now, so skipping leaves the timer
    // untouched and loses nothing of the script.
    if (skippable && IsSkipping(host)) return SsEnding::Continue;
    ctx->SetRunFlag(0);
    host->timer.start = timeGetTime();
    host->timer.duration = uint32_t(ms);
    return SsEnding::Wait;
}

SsEnding Wait223(Host* host, Ctx* ctx, Tick*) { return TimedWait(host, ctx, true); }

SsEnding Wait689(Host* host, Ctx* ctx, Tick*) { return TimedWait(host, ctx, false); }

SsEnding WaitClick(Host* host, Ctx* ctx, Tick*) {
    if (IsSkipping(host)) return SsNext(ctx);
    return SsWaitOn(ctx);
}

// Notes the start alone. StopwatchWait supplies the duration later, so the commands run in between
// count towards the time.
SsEnding StopwatchStart(Host* host, Ctx* ctx, Tick*) {
    host->stopwatch.start = timeGetTime();
    return SsNext(ctx);
}

SsEnding StopwatchWait(Host* host, Ctx* ctx, Tick*) {
    int ms = 0;
    SsCommandArgs(host, ctx).Read(&ms);
    host->stopwatch.duration = uint32_t(ms);
    // The time runs from StopwatchStart, not from this command. Started at 1000 and reached at
    // 1300, a wait of 500 has 200 left; reached at 1600, it does not wait at all. The unsigned
    // difference stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100 is 512 ms.
    if (uint32_t(timeGetTime() - host->stopwatch.start) >= uint32_t(ms)) return SsNext(ctx);
    return SsWaitOn(ctx);
}

SsEnding ArmEvent(Host* host, Ctx* ctx, Tick*) {
    int kinds = 0, value = 0, limit = 0;
    std::string label;
    SsCommandArgs(host, ctx).Read(&kinds, &value, &limit, &label);
    // The script gives the limit before the label, while SetEvent takes it after, so the two trade
    // places here.
    ctx->SetEvent(kinds, value, label.c_str(), uint32_t(limit));
    return SsNext(ctx);
}

SsEnding DisarmEvent(Host* host, Ctx* ctx, Tick*) {
    host->interfaceWord = 0;
    // The event's other fields keep their values; clearing this one is what disarms it.
    ctx->MutableEvent().active = 0;
    return SsNext(ctx);
}

// --- variables ----------------------------------------------------------------

SsEnding Evaluate(Host* host, Ctx* ctx, Tick*) {
    // The result is dropped, so the command matters for what the expression assigns.
    SsCommandArgs(host, ctx).Eval();
    return SsNext(ctx);
}

SsEnding FillInts(Host* host, Ctx* ctx, Tick*) {
    int flag = 0, first = 0, count = 0, value = 0;
    SsCommandArgs(host, ctx).Read(&flag, &first, &count, &value);
    int bank = flag == 0 ? SS_BANK_SYSINT : SS_BANK_INT;
    // Indexes outside the bank are skipped by the store; walk only the part
    // of the run that lies inside it.
    int64_t from = first < 0 ? 0 : first;
    // Summed in 64 bits, so a first near the top of int cannot overflow. A first of -3 with a
    // count of 5 covers -3 to 1 and sets indexes 0 and 1. A negative count counts as 0 and gives
    // an empty run.
    int64_t to = int64_t(first) + (count < 0 ? 0 : count);
    if (to > SS_INT_VARS) to = SS_INT_VARS;
    for (int64_t i = from; i < to; ++i) Data(host)->SetIntVar(bank, int(i), value);
    return SsNext(ctx);
}

SsEnding RandomInt(Host* host, Ctx* ctx, Tick*) {
    int flag = 0, index = 0, base = 0, range = 0;
    SsCommandArgs(host, ctx).Read(&flag, &index, &base, &range);
    int bank = flag == 0 ? SS_BANK_SYSINT : SS_BANK_INT;
    // A range of 0 would divide by zero. With 1 the remainder is 0 and the variable receives the
    // base itself.
    if (range == 0) range = 1;
    int64_t r = int64_t(GsRand()) % int64_t(range);
    // A draw of 123 with range 10 and base 5 gives 3 + 5 = 8. The sum is made unsigned so that a
    // base near the limit of int wraps instead of overflowing.
    Data(host)->SetIntVar(bank, index, int(uint32_t(r) + uint32_t(base)));
    return SsNext(ctx);
}

SsEnding ClearStrings(Host* host, Ctx* ctx, Tick*) {
    int flag = 0, first = 0, count = 0;
    SsCommandArgs(host, ctx).Read(&flag, &first, &count);
    int bank = flag == 0 ? SS_BANK_SYSSTR : SS_BANK_STR;
    int64_t from = first < 0 ? 0 : first;
    int64_t to = int64_t(first) + (count < 0 ? 0 : count);
    if (to > SS_STR_VARS) to = SS_STR_VARS;
    // The same clipped run as in FillInts, here against the size of the string banks.
    for (int64_t i = from; i < to; ++i) Data(host)->SetStringVar(bank, int(i), "");
    return SsNext(ctx);
}

// Replaces %d and %s from left to right, each taking the next argument of the command. "HP %d/%s"
// with 5 and "max" becomes "HP 5/%s" and then "HP 5/max". A '%' before another character stays as
// it is and uses up no argument.
SsEnding StrFmt(Host* host, Ctx* ctx, Tick*) {
    int target = 0, fullWidth = 0;
    std::string text;
    SsCommandArgs(host, ctx).Read(&target, &fullWidth, &text);
    size_t pos = text.find('%');
    while (pos != std::string::npos) {
        if (pos + 1 >= text.size()) break;  // a '%' that ends the text stays
        char kind = text[pos + 1];
        std::string insert;
        bool handled = false;
        if (kind == 'd') {
            int v = 0;
            if (!SsCommandArgs(host, ctx).Int(&v)) {
                // The placeholder without a value is removed and the loop ends. What has been
                // formatted so far is still stored, later placeholders included, and the script
                // goes on.
                text.erase(pos, 2);
                CSsScript::ReportError(host, "_StrFmt 書式変換中にエラーが発生しました。数値取得でエラー");
                break;
            }
            // Full-width digits need exactly 1 here; another value gives plain ones.
            insert = fullWidth == 1 ? GsInt64ToFullWidth(v) : GsInt64ToString(v);
            handled = true;
        } else if (kind == 's') {
            if (!SsCommandArgs(host, ctx).Text(&insert)) {
                text.erase(pos, 2);
                CSsScript::ReportError(host, "_StrFmt 書式変換中にエラーが発生しました。文字取得でエラー");
                break;
            }
            handled = true;
        }
        if (handled) {
            text.erase(pos, 2);
            text.insert(pos, insert);
        }
        pos = text.find('%', pos + 1);
    }
    Data(host)->SetStringVarStr(SS_BANK_STR, target, text);
    return SsNext(ctx);
}

// Has three ways out: -1 holds the script on this command, a reset during the call leaves the
// position the restore chose, and otherwise the context moves on by one instruction.
SsEnding SetSystemValue(Host* host, Ctx* ctx, Tick*) {
    int v[5] = {0, 0, 0, 0, 0};
    for (int& x : v) SsCommandArgs(host, ctx).Int(&x);
    // Past the command after the setter, so that a snapshot taken here
    // returns to this command when it is restored (and is taken again). A
    // restore that reset the play has put the context where it goes on (the
    // first instruction of the script it continues in): it stays there.
    const unsigned resets = ctx->ResetCount();
    if (host->SetSystemValue(v[0], v[1], v[2], v[3], v[4]) == -1) {
        // A quit ended the name dialog: the story stays on this command,
        // where the quit's exit save keeps it.
        ctx->SetRunFlag(0);
        return SsEnding::Hold;
    }
    if (ctx->ResetCount() == resets) ctx->Advance();
    return SsEnding::Continue;
}

SsEnding FontQuery(Host* host, Ctx* ctx, Tick*) {
    int query = 0, variable = 0;
    SsCommandArgs(host, ctx).Read(&query, &variable);
    // Queries other than 28 have their arguments read and do nothing.
    if (query == 28) host->GetFontFace(variable);
    return SsNext(ctx);
}

// --- play state and saves ---------------------------------------------------------

SsEnding Save(Host* host, Ctx* ctx, Tick*) {
    int slot = 0;
    SsCommandArgs(host, ctx).Read(&slot);
    host->slotToLoad = slot;
    // The slot is present and the newest once its write has ended well.
    host->StartSave(slot, 0, kSsFollowPresent | kSsFollowNewest);
    return SsNext(ctx);
}

SsEnding MainLock(Host* host, Ctx* ctx, Tick*) {
    // The lock stays held after the command ends, so a script has to pair this with MainUnlock.
    host->Lock();
    return SsNext(ctx);
}

SsEnding MainUnlock(Host* host, Ctx* ctx, Tick*) {
    host->Unlock();
    return SsNext(ctx);
}

// Loads nothing itself. It notes the slot, stops the context on this command and returns Hold,
// which leaves the loading to the host.
SsEnding LoadGame(Host* host, Ctx* ctx, Tick*) {
    int slot = 0;
    SsCommandArgs(host, ctx).Read(&slot);
    host->slotToLoad = slot;
    ctx->SetRunFlag(0);
    return SsEnding::Hold;
}

}  // namespace

// Returns null for an opcode that is not in this table, so the result has to be tested before it
// is called.
SsCommand SsControlCommand(int opcode) {
    switch (opcode) {
        case 9:
            return Stop9;
        case 218:
        case 394:
        case 395:
        case 396:
        case 472:
            return Nothing;
        case 445:
            return Jump;
        case 446:
            return FJump;
        case 447:
            return If;
        case 448:
            return ElseIf;
        case 449:
            return Else;
        case 450:
            return EndIf;
        case 451:
            return Move;
        case 452:
            return Move2;
        case 454:
            return MoveRet;
        case 455:
            return ForgetLevels;
        case 456:
            return NewGame;
        case 457:
            return DisplayName;
        case 463:
            return GoSub;
        case 464:
            return Ret;
        case 547:
            return ZufOpen;
        case 221:
            return Quit;
        case 222:
            // SsInts reads one integer argument for each int parameter of the lambda, so the
            // parameter list has to follow the script's argument order.
            return SsInts<[](Host* host, int on) { host->SetFullScreen(on); }>;
        case 235:
            // The code is cut to its low 16 bits, so 0x12345 is pushed as 0x2345. The second
            // template argument replaces the usual ending with a wait.
            return SsInts<[](Ctx* ctx, int code) { ctx->PushWaitState(uint16_t(code & 0xFFFF)); }, SsWaitOn>;
        case 548:
            return SetStateWord;
        case 549:
            return GetStateWord;
        case 555:
            return WaitGlide;
        case 554:
            return OpenScreen;
        case 223:
            return Wait223;
        case 689:
            return Wait689;
        case 225:
            return WaitClick;
        case 229:
            return StopwatchStart;
        case 230:
        case 690:
            return StopwatchWait;
        case 227:
            return ArmEvent;
        case 228:
            return DisarmEvent;
        case 200:
        case 203:
            return Evaluate;
        case 201:
            return FillInts;
        case 202:
            return RandomInt;
        case 204:
            return ClearStrings;
        case 205:
            return StrFmt;
        case 206:
            return SetSystemValue;
        case 208:
            return SsInts<[](Host* host, int code, int n) { host->GetSystemValue(code, n); }>;
        case 209:
            return FontQuery;
        case 210:
            return SsInts<[](Host* host, int mode) { host->SetSkipMode(mode); }>;
        case 211:
            return SsInts<[](Host* host, int mode) { host->SetAutoMode(mode); }>;
        case 212:
            return SsInts<[](Host* host, int state) { host->SetPlayState(state); }>;
        case 213:
            return Save;
        case 214:
            return MainLock;
        case 215:
            return MainUnlock;
        case 216:
            return LoadGame;
        default:
            return nullptr;
    }
}
