// The executor: runs the instructions of one context while its run flag is
// set, dispatching each by opcode through the opcode table, up to a bound of
// time per frame; a context still running then goes on in the next frame.
#include <array>
#include <cstdint>
#include <cstring>

#include "script/commands.h"
#include "script/opcode_table.h"
#include "script/script_bin.h"
#include "script/host.h"
#include "win32/kernel.h"

namespace {

SsEnding OutsideMap(CSsScript* host, CSsScriptBin* context, SsFrameTick*) {
    int opcode = context->CurrentInstruction().opcode;
    CSsScript::ReportError(host, "解析不明な命令です : %d [%08x]", opcode, unsigned(opcode));
    context->SetRunFlag(0);
    return SsEnding::Stop;
}

std::array<SsCommand, kSsOpcodeLimit> BuildCommands() {
    std::array<SsCommand, kSsOpcodeLimit> table{};
    for (int op = 0; op < kSsOpcodeLimit; ++op) {
        if (!SsFindOpcode(op)) {
            table[op] = OutsideMap;
        } else if (SsCommand own = SsControlCommand(op)) {
            table[op] = own;
        } else if (SsCommand layer = SsLayerCommand(op)) {
            table[op] = layer;
        } else if (SsCommand sound = SsSoundCommand(op)) {
            table[op] = sound;
        } else if (SsCommand message = SsMessageCommand(op)) {
            table[op] = message;
        } else if (SsCommand chip = SsChipCommand(op)) {
            table[op] = chip;
        } else if (SsCommand hook = SsHookCommand(op)) {
            table[op] = hook;
        } else if (SsCommand screen = SsScreenCommand(op)) {
            table[op] = screen;
        } else {
            table[op] = OutsideMap;  // every opcode of the map has its family's command
        }
    }
    return table;
}

// What an instruction counts towards the next reading of the clock: a
// change of file (move, move2, moveret) reads and checks a whole script, so
// it counts as a thousand, and the clock is read after each.
uint32_t ClockCost(int opcode) { return opcode == 451 || opcode == 452 || opcode == 454 ? 1000 : 1; }

// Microseconds of the performance counter.
int64_t Microseconds() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f{};
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? int64_t(f.QuadPart) : int64_t(1000000);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return int64_t(now.QuadPart) / frequency * 1000000 + int64_t(now.QuadPart) % frequency * 1000000 / frequency;
}

}  // namespace

SsCommand SsCommandFor(int opcode) {
    static const std::array<SsCommand, kSsOpcodeLimit> commands = BuildCommands();
    if (opcode < 0 || opcode >= kSsOpcodeLimit) return OutsideMap;
    return commands[opcode];
}

int CSsScriptBin::Execute(CSsScript* host, SsFrameTick* tick) {
    m_ranPastFrame = false;
    const int64_t start = Microseconds();
    uint32_t sinceReading = 0;
    while (m_runFlag) {
        if (sinceReading >= kSsClockReadingUnits) {
            sinceReading = 0;
            if (Microseconds() - start >= kSsFrameRunMicroseconds) {
                RunOnNextFrame(host);
                return 1;
            }
        }
        if (m_waitIndex < 0 || m_waitIndex >= kSsWaitStack) m_waitIndex = 0;
        // The code was walked at load, so the pointer stands on a whole
        // instruction; at the end of the code (a script that ran off its last
        // instruction) there is none and the context stops.
        if (!m_codeBase || m_ip < m_codeBase || uint64_t(m_ip - m_codeBase) + kSsInstructionSize > m_codeSize) {
            m_runFlag = 0;
            m_framesRunOn = 0;
            return 1;
        }
        std::memcpy(&m_waitStack[m_waitIndex], m_ip, kSsInstructionSize);
        m_argPointer = m_ip + kSsInstructionSize;
        const int opcode = m_waitStack[m_waitIndex].opcode;
        sinceReading += ClockCost(opcode);
        SsEnding ending = SsCommandFor(opcode)(host, this, tick);
        if (ending == SsEnding::Continue) continue;
        if (ending == SsEnding::Error) {
            m_framesRunOn = 0;
            return 0;
        }
        break;
    }
    m_framesRunOn = 0;
    return 1;
}

// A script that runs on past its share of the frame (a long set-up loop, or
// one that never waits) keeps its run flag and goes on where it stands in
// the next frame, so that the frame ends and the window's close, the exit
// query and a quit signal are handled. One that has run for ten seconds
// without waiting is told once, with where it stands, and runs on.
void CSsScriptBin::RunOnNextFrame(CSsScript* host) {
    m_ranPastFrame = true;
    if (++m_framesRunOn == kSsRunOnReportFrames)
        CSsScript::ReportError(host, "Execute 待ちのないまま600フレーム(10秒)実行が続いています : %s [%08x]",
                               GetFileName(), unsigned(GetCodeOffset()));
}
