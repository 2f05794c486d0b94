// The executor: runs the instructions of one context while its run flag is
// set, dispatching each by opcode through the opcode table, up to a bound of
// instructions per frame.
#include <array>
#include <cstring>

#include "script/commands.h"
#include "script/opcode_table.h"
#include "script/script_bin.h"
#include "script/host.h"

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

// What an instruction counts towards the bound of one frame: a change of
// file (move, move2, moveret) reads and checks a whole script, so it counts
// as a thousand.
uint32_t FrameCost(int opcode) { return opcode == 451 || opcode == 452 || opcode == 454 ? 1000 : 1; }

}  // namespace

SsCommand SsCommandFor(int opcode) {
    static const std::array<SsCommand, kSsOpcodeLimit> commands = BuildCommands();
    if (opcode < 0 || opcode >= kSsOpcodeLimit) return OutsideMap;
    return commands[opcode];
}

int CSsScriptBin::Execute(CSsScript* host, SsFrameTick* tick) {
    uint32_t executed = 0;
    while (m_runFlag) {
        if (executed >= kSsFrameInstructionLimit) {
            // A script that never waits (an endless loop or recursion) would
            // hold the frame for ever, and with it the window: it is told
            // once, with where it stands, and its context stays stopped there
            // so that the frame ends and the window's close, the exit query
            // and a quit signal are handled.
            CSsScript::ReportError(host, "Execute 1フレームの命令数が上限を超えたため停止します : %s [%08x]",
                                   GetFileName(), unsigned(GetCodeOffset()));
            if (m_waitIndex >= 0 && m_waitIndex < kSsWaitStack)
                m_waitStack[m_waitIndex].opcode = 0;  // no wait code: the poll leaves it stopped
            m_runFlag = 0;
            return 0;
        }
        if (m_waitIndex < 0 || m_waitIndex >= kSsWaitStack) m_waitIndex = 0;
        // The code was walked at load, so the pointer stands on a whole
        // instruction; at the end of the code (a script that ran off its last
        // instruction) there is none and the context stops.
        if (!m_codeBase || m_ip < m_codeBase || uint64_t(m_ip - m_codeBase) + kSsInstructionSize > m_codeSize) {
            m_runFlag = 0;
            return 1;
        }
        std::memcpy(&m_waitStack[m_waitIndex], m_ip, kSsInstructionSize);
        m_argPointer = m_ip + kSsInstructionSize;
        const int opcode = m_waitStack[m_waitIndex].opcode;
        executed += FrameCost(opcode);
        SsEnding ending = SsCommandFor(opcode)(host, this, tick);
        if (ending == SsEnding::Continue) continue;
        if (ending == SsEnding::Error) return 0;
        break;
    }
    return 1;
}
