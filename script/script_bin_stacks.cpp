// The three stacks of an execution context: file levels, calls and
// conditional levels, with their clamping and reports.
#include <cstring>

#include "base/byte_order.h"
#include "script/script_bin.h"
#include "script/host.h"

namespace {

void ClearLevel(SsFileLevel& level) { std::memset(&level, 0, sizeof level); }

using ssbytes::Read32;
using ssbytes::Write32;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

// out must hold 16 * 1,088 + 4 = 17,412 bytes. The block is zeroed first, so the gaps in a record,
// such as bytes 64-127 between the two names, are saved as zeros and not as whatever the buffer
// held.
void SsWriteFileLevels(const SsFileLevel* levels, int32_t index, BYTE* out) {
    std::memset(out, 0, kSsFileLevelsBlockBytes);
    for (int i = 0; i < kSsFileLevels; ++i) {
        const SsFileLevel& l = levels[i];
        BYTE* rec = out + i * kSsFileLevelBytes;
        std::memcpy(rec + 0, l.fileName, kSsNameField);
        std::memcpy(rec + 128, l.displayName, kSsNameField);
        // Write32 moves p on, so these fields lie without gaps: 3 values, 32 results, the call
        // depth and 32 calls end at 192 + 68 * 4 = 464. SsReadFileLevels must read them in the
        // same order.
        BYTE* p = rec + 192;
        Write32(p, uint32_t(l.codeOffset));
        Write32(p, uint32_t(l.positionIndex));
        Write32(p, uint32_t(l.ifDepth));
        for (int k = 0; k < kSsIfResults; ++k) Write32(p, uint32_t(l.ifResults[k]));
        Write32(p, uint32_t(l.callDepth));
        for (int k = 0; k < kSsCallDepth; ++k) Write32(p, uint32_t(l.callStack[k]));
        p = rec + 984;
        Write32(p, uint32_t(l.runFlag));
        ssbytes::Put16(p, l.waitCode);
        // The wait code takes just the two bytes at 988, so p is set anew to reach the parameters
        // at 992.
        p = rec + 992;
        Write32(p, uint32_t(l.waitParam1));
        Write32(p, uint32_t(l.waitParam2));
    }
    BYTE* p = out + kSsFileLevels * kSsFileLevelBytes;
    Write32(p, uint32_t(index));
}

int SsReadFileLevels(const BYTE* in, size_t size, SsFileLevel* levels, int32_t* index) {
    // The size is tested before the first level is cleared, which is what leaves levels and index
    // untouched on failure.
    if (size < kSsFileLevelsBlockBytes) return 0;
    for (int i = 0; i < kSsFileLevels; ++i) {
        SsFileLevel& l = levels[i];
        ClearLevel(l);
        const BYTE* rec = in + i * kSsFileLevelBytes;
        std::memcpy(l.fileName, rec + 0, kSsNameField);
        l.fileName[kSsNameField - 1] = 0;
        std::memcpy(l.displayName, rec + 128, kSsNameField);
        l.displayName[kSsNameField - 1] = 0;
        const BYTE* p = rec + 192;
        l.codeOffset = int32_t(Read32(p));
        l.positionIndex = int32_t(Read32(p));
        // The depths index fixed arrays later, so a stored value out of range is pulled in: a
        // callDepth of 40 becomes 32, and -1 becomes 0.
        l.ifDepth = Clamp(int32_t(Read32(p)), 0, kSsIfDepthMax);
        for (int k = 0; k < kSsIfResults; ++k) l.ifResults[k] = int32_t(Read32(p));
        l.callDepth = Clamp(int32_t(Read32(p)), 0, kSsCallDepth);
        for (int k = 0; k < kSsCallDepth; ++k) l.callStack[k] = int32_t(Read32(p));
        p = rec + 984;
        l.runFlag = int32_t(Read32(p));
        l.waitCode = ssbytes::Get16(p);
        p = rec + 992;
        l.waitParam1 = int32_t(Read32(p));
        l.waitParam2 = int32_t(Read32(p));
    }
    const BYTE* p = in + kSsFileLevels * kSsFileLevelBytes;
    *index = Clamp(int32_t(Read32(p)), 0, kSsFileLevels - 1);
    return 1;
}

// --- file levels ------------------------------------------------------------

void CSsScriptBin::RecordPosition(SsFileLevel& level, bool withRun) {
    // PopZufInside and ResumeZuf find their way back by positionIndex, not by codeOffset.
    level.codeOffset = m_codeBase ? GetCodeOffset() : 0;
    level.positionIndex = ComDataIndexAtPointer();
    if (withRun) {
        level.runFlag = m_runFlag;
        level.waitCode = GetWaitState();
    }
}

// The bit stays set until PopZufInside, PopCall or PopIf brings its stack down to 0, so an
// overflow in between is clamped without another report.
bool CSsScriptBin::FirstOverflow(unsigned stack) {
    const bool first = (m_overflowsTold & stack) == 0;
    m_overflowsTold |= stack;
    return first;
}

// Records where the current file stands, then opens a cleared level that inherits only the display
// name. It loads nothing itself; the caller still has to bring in the new file.
int CSsScriptBin::PushZuf() {
    RecordPosition(CurrentLevel(), true);
    if (m_levelIndex >= kSsFileLevels - 1) {
        if (FirstOverflow(kSsOverflowFiles))
            CSsScript::ReportError(m_host, "PushZuf スタックオーバーフロー : %d 強制的に最大値に設定します",
                                   m_levelIndex);
        // At the top level, 15, the index drops to 14 and that level takes over the current
        // position, so the increment below lands on 15 again. What level 14 held as its return
        // position is lost.
        m_levelIndex = kSsFileLevels - 2;
        RecordPosition(m_levels[m_levelIndex], true);
    }
    char display[kSsNameField];
    std::memcpy(display, m_levels[m_levelIndex].displayName, kSsNameField);
    ++m_levelIndex;
    ClearLevel(m_levels[m_levelIndex]);
    std::memcpy(m_levels[m_levelIndex].displayName, display, kSsNameField);
    return 1;
}

// Loads the file of the level below while the index still points at the present level, and lowers
// the index only once that has worked. With a failed load PopZufInside is not reached, so no jump
// is made.
int CSsScriptBin::PopZuf() {
    if (m_levelIndex < 0 || m_levelIndex >= kSsFileLevels) m_levelIndex = 0;
    if (m_levelIndex == 0) {
        CSsScript::ReportError(m_host, "_MoveRet Zufスタックが0です");
        return 0;
    }
    char name[kSsNameField];
    std::memcpy(name, m_levels[m_levelIndex - 1].fileName, kSsNameField);
    name[kSsNameField - 1] = 0;
    if (!LoadFile(name, 1)) {
        CSsScript::ReportError(m_host, "PopZuf ファイル移動失敗 : %s", name);
        return 0;
    }
    PopZufInside();
    return 1;
}

// Steps down one level and jumps to its recorded position. The code of that lower level must
// already be loaded, as PopZuf sees to, because the position index is looked up in the loaded
// script. A position that cannot be resolved is reported and the script goes on from offset 0.
int CSsScriptBin::PopZufInside() {
    if (m_levelIndex <= 0 || m_levelIndex >= kSsFileLevels) {
        CSsScript::ReportError(m_host, "PopZufInside スタックが異常 : %d", m_levelIndex);
        m_levelIndex = 0;
        return 0;
    }
    --m_levelIndex;
    if (m_levelIndex == 0) m_overflowsTold &= ~kSsOverflowFiles;
    int offset = 0;
    if (!PositionOffset(m_levels[m_levelIndex].positionIndex, &offset)) {
        CSsScript::ReportError(m_host, "PopZufInside ComDataIndexが取得できない");
        offset = 0;
    }
    JumpTo(offset);
    return 1;
}

// The position and run flag are recorded before the flag is cleared; the other way round,
// ResumeZuf would restore a stopped context.
int CSsScriptBin::PauseZuf() {
    RecordPosition(CurrentLevel(), true);
    m_pausedEvent = m_event;
    // A start of 0 makes the time measurement begin anew after the pause, while elapsed is kept,
    // so the paused time is not counted.
    m_pausedEvent.start = 0;
    m_event.start = 0;
    m_runFlag = 0;
    return 1;
}

// Counterpart of PauseZuf, working on the current level without changing the index. It reloads the
// file, jumps to the recorded position and only then restores the run flag and the event; if the
// load fails, neither is restored here.
int CSsScriptBin::ResumeZuf() {
    SsFileLevel& level = CurrentLevel();
    char name[kSsNameField];
    std::memcpy(name, level.fileName, kSsNameField);
    name[kSsNameField - 1] = 0;
    if (!LoadFile(name, 1)) {
        CSsScript::ReportError(m_host, "ResumeZuf ファイル移動失敗 : %s", name);
        return 0;
    }
    int offset = 0;
    if (!PositionOffset(level.positionIndex, &offset)) {
        CSsScript::ReportError(m_host, "ResumeZuf ComDataIndexが取得できない : %d (%s)", level.positionIndex, name);
        offset = 0;
    }
    JumpTo(offset);
    m_runFlag = level.runFlag;
    m_event = m_pausedEvent;
    m_event.start = 0;
    return 1;
}

// Refreshes only the position of the current level. Its run flag and wait code are saved as last
// recorded, so a save during a pause keeps the run flag from before the pause.
void CSsScriptBin::SaveLevels(BYTE* destination) {
    SsFileLevel& level = CurrentLevel();
    level.codeOffset = m_codeBase ? GetCodeOffset() : 0;
    level.positionIndex = ComDataIndexAtPointer();
    SsWriteFileLevels(m_levels, m_levelIndex, destination);
}

// Fills only the level table and the index. Neither the code nor the instruction pointer changes
// here; ResumeZuf can bring them in line from the current level.
int CSsScriptBin::LoadLevels(const BYTE* in, size_t size) {
    int32_t index = 0;
    if (!SsReadFileLevels(in, size, m_levels, &index)) return 0;
    m_levelIndex = index;
    return 1;
}

// --- calls --------------------------------------------------------------------

int CSsScriptBin::PushCall() {
    SsFileLevel& level = CurrentLevel();
    if (level.callDepth < 0) {
        CSsScript::ReportError(m_host, "PushCall スタックが異常 : %d 強制的に0に設定します", level.callDepth);
        level.callDepth = 0;
    }
    if (level.callDepth > kSsCallDepth - 1) {
        if (FirstOverflow(kSsOverflowCalls))
            CSsScript::ReportError(m_host, "PushCall スタックオーバーフロー : %d 強制的に最大値に設定します",
                                   level.callDepth);
        // The 32 entries are full at depth 32. The depth then falls to 30, the new call overwrites
        // entry 30 and the depth becomes 31, so the two newest return positions are given up and
        // the older ones stay.
        level.callDepth = kSsCallDepth - 2;
    }
    // A position index is stored instead of a pointer, so the entry still has a meaning after the
    // code has been loaded at another address.
    level.callStack[level.callDepth] = ComDataIndexAtPointer();
    ++level.callDepth;
    return 1;
}

// An empty call stack is reported and returns 0 with the pointer unmoved. An unresolvable position
// still returns 1, after a jump to offset 0.
int CSsScriptBin::PopCall() {
    SsFileLevel& level = CurrentLevel();
    if (level.callDepth < 1) {
        CSsScript::ReportError(m_host, "_Ret Callスタックが異常 : %d", level.callDepth);
        return 0;
    }
    if (level.callDepth > kSsCallDepth) level.callDepth = kSsCallDepth;
    --level.callDepth;
    if (level.callDepth == 0) m_overflowsTold &= ~kSsOverflowCalls;
    int offset = 0;
    if (!PositionOffset(level.callStack[level.callDepth], &offset)) {
        CSsScript::ReportError(m_host, "PopCall ComDataIndexが取得できない");
        offset = 0;
    }
    JumpTo(offset);
    return 1;
}

// --- conditionals -------------------------------------------------------------

void CSsScriptBin::PushIf() {
    SsFileLevel& level = CurrentLevel();
    ++level.ifDepth;
    if (level.ifDepth > kSsIfDepthMax) {
        if (FirstOverflow(kSsOverflowIfs))
            CSsScript::ReportError(m_host, "If階層スタックオーバーフロー : %d", level.ifDepth);
        level.ifDepth = kSsIfDepthMax;
    }
    if (level.ifDepth < 1)  // a depth that was below 0 before the push
        level.ifDepth = 1;
    // Depth d keeps its result in ifResults[d - 1], and a new level starts as not met. At the
    // limit of 31 a further push resets entry 30 again.
    level.ifResults[level.ifDepth - 1] = 0;
}

void CSsScriptBin::PopIf() {
    SsFileLevel& level = CurrentLevel();
    --level.ifDepth;
    if (level.ifDepth < 0) {
        CSsScript::ReportError(m_host, "%s : If階層スタックアンダーフロー : %d", level.fileName, level.ifDepth);
        level.ifDepth = 0;
    }
    if (level.ifDepth > kSsIfDepthMax) level.ifDepth = kSsIfDepthMax;
    if (level.ifDepth == 0) m_overflowsTold &= ~kSsOverflowIfs;
}

// Puts the context at depth n at once, with the n levels marked as met, as if each had been
// entered through a true condition. An n outside 0-31 is reported and clamped.
void CSsScriptBin::SetIfLevel(int n) {
    SsFileLevel& level = CurrentLevel();
    if (n < 0) {
        CSsScript::ReportError(m_host, "If階層指定エラー : %d", n);
        n = 0;
    } else if (n > kSsIfDepthMax) {
        CSsScript::ReportError(m_host, "If階層指定エラー : %d", n);
        n = kSsIfDepthMax;
    }
    level.ifDepth = n;
    for (int i = 0; i < n; ++i) level.ifResults[i] = 1;
}

void CSsScriptBin::SetIfResult(int value) {
    SsFileLevel& level = CurrentLevel();
    int i = level.ifDepth - 1;
    // Outside any conditional the depth is 0 and i is -1; the value then goes to entry 0 after a
    // report, which keeps the write inside the array.
    if (i < 0) {
        CSsScript::ReportError(m_host, "If結果設定アンダーフロー : %d", i);
        i = 0;
    } else if (i > kSsIfResults - 1) {
        CSsScript::ReportError(m_host, "If結果設定オーバーフロー : %d", i);
        i = kSsIfResults - 1;
    }
    level.ifResults[i] = value;
}

int CSsScriptBin::GetIfResult() {
    SsFileLevel& level = CurrentLevel();
    int i = level.ifDepth - 1;
    // Clamped the same way as in SetIfResult, so a read at depth 0 gives whatever entry 0 holds.
    if (i < 0) {
        CSsScript::ReportError(m_host, "If結果参照アンダーフロー : %d", i);
        i = 0;
    } else if (i > kSsIfResults - 1) {
        CSsScript::ReportError(m_host, "If結果参照オーバーフロー : %d", i);
        i = kSsIfResults - 1;
    }
    return level.ifResults[i];
}
