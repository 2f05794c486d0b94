// CSsScriptBin: one execution context of the script machine -- a running
// script file with its file-level, call and conditional stacks, its wait
// stack, instruction pointer, run flag, event and lock counters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/instruction.h"
#include "script/script_data.h"
#include "win32/types.h"

class CSsScript;
class CSsChipManager;
struct SsFrameTick;
struct SsWaitPoll;

// One armed timed or input event of a context.
struct SsScriptEvent {
    int32_t active = 0;    // 1 while armed
    int32_t kinds = 0;     // bit 0 confirm, 1 right button, 2 skip key, 3 time limit, 4 pointer idle
    int32_t value = 0;     // stored, not read
    uint32_t limit = 0;    // milliseconds for bits 3 and 4
    uint32_t elapsed = 0;  // milliseconds measured so far
    uint32_t start = 0;    // timeGetTime at the start of the measurement, 0 = not started
    uint32_t cursor = 0;   // last pointer position: x low 16 bits, y high 16 bits
    std::string label;     // label to jump to
};

constexpr int kSsInstructionSize = SS_INSTRUCTION_BYTES;

constexpr int kSsEventConfirm = 0x01;
constexpr int kSsEventRight = 0x02;
constexpr int kSsEventSkipKey = 0x04;
constexpr int kSsEventTimeLimit = 0x08;
constexpr int kSsEventPointerIdle = 0x10;

constexpr int kSsFileLevels = 16;
constexpr int kSsCallDepth = 32;   // call stack entries per level
constexpr int kSsIfResults = 32;   // conditional results per level
constexpr int kSsIfDepthMax = 31;  // deepest conditional level
constexpr int kSsWaitStack = 16;
// The time one context's instructions may take of a frame (16.7 ms at 60
// frames a second): far above what any frame of a game needs (the demo's
// busiest runs a few hundred instructions), reached only by a long set-up
// loop or a script that never waits, which go on in the next frame.
constexpr int64_t kSsFrameRunMicroseconds = 8000;
// Instructions between two readings of the clock.
constexpr uint32_t kSsClockReadingUnits = 1000;
// Frames a context runs on without waiting (ten seconds) before it is told.
constexpr int kSsRunOnReportFrames = 600;
constexpr unsigned kSsOverflowFiles = 1;
constexpr unsigned kSsOverflowCalls = 2;
constexpr unsigned kSsOverflowIfs = 4;
constexpr int kSsNameField = 64;  // file and display name fields, NUL at 63

// One file level. Saved as a 1,088-byte record (see SsWriteFileLevels).
struct SsFileLevel {
    char fileName[kSsNameField];
    char displayName[kSsNameField];
    int32_t codeOffset;     // saved instruction pointer - code base
    int32_t positionIndex;  // ComDataIndex of the instruction at the saved pointer
    int32_t ifDepth;        // 0-31
    int32_t ifResults[kSsIfResults];
    int32_t callDepth;  // 0-32
    int32_t callStack[kSsCallDepth];
    int32_t runFlag;
    uint16_t waitCode;
    int32_t waitParam1;
    int32_t waitParam2;
};

constexpr size_t kSsFileLevelBytes = 1088;
constexpr size_t kSsFileLevelsBlockBytes = kSsFileLevels * kSsFileLevelBytes + 4;  // 17,412

// The 16 levels and the level index as the save block stores them
// (32-bit little-endian, field by field).
void SsWriteFileLevels(const SsFileLevel* levels, int32_t index, BYTE* out);
// Reads them back with every count and index clamped to its range and NUL
// forced at the end of both names; 0 when size is too small (nothing changed).
int SsReadFileLevels(const BYTE* in, size_t size, SsFileLevel* levels, int32_t* index);

class CSsScriptBin {
public:
    explicit CSsScriptBin(CSsScript* host);
    virtual ~CSsScriptBin();
    CSsScriptBin(const CSsScriptBin&) = delete;
    CSsScriptBin& operator=(const CSsScriptBin&) = delete;

    // Loading.
    int Load(const char* name);
    int LoadFile(const char* name, int fallback);
    int ReadScript(const char* name);
    // Whether ReadScript would take the script from the packs: the number of
    // its positions, or -1. Nothing changes and nothing is reported.
    int ProbeScript(const char* name) const;
    void Reset();

    // Names of the current level.
    const char* GetFileName();
    void SetDisplayName(const char* text);
    void GetDisplayName(std::string* out);
    int IsCurrentFile(const char* name);

    // Wait stack and instruction pointer.
    uint16_t GetWaitState() const;
    void PushWaitState(uint16_t code);
    void PopWaitState();
    void Advance();
    void JumpTo(int offset);
    void JumpToLabel(int offset);

    // Event.
    void SetEvent(int kinds, int value, const char* label, uint32_t limit);
    int CheckEvent();

    // Lock counters (context types 0-3).
    void LockType(int type, int hostType);
    void UnlockType(int type, int hostType);
    void LockAll();
    void UnlockAll();

    // File levels.
    int PushZuf();
    int PopZuf();
    int PopZufInside();
    int PauseZuf();
    int ResumeZuf();
    void SaveLevels(BYTE* destination);
    // The levels and level index of a save block (SsReadFileLevels); 0 when
    // it is too small, nothing changed.
    int LoadLevels(const BYTE* in, size_t size);

    // Calls.
    int PushCall();
    int PopCall();

    // Conditionals.
    void PushIf();
    void PopIf();
    void SetIfLevel(int n);
    void SetIfResult(int value);
    int GetIfResult();

    // Executor and per-frame poll.
    int Execute(CSsScript* host, SsFrameTick* tick);
    // Whether the last Execute ended at the frame's bound with the context
    // still running: it goes on in the next frame, and until it waits the
    // screen keeps its last picture and the context takes no input.
    bool RanPastFrame() const { return m_ranPastFrame; }
    int RunFrame(CSsScript* host, SsFrameTick* tick);
    // The hovered chip of this context, -1 when none.
    int UpdateChipHover();

    // State the commands and the host reach.
    CSsScript* Host() const { return m_host; }
    int GetRunFlag() const { return m_runFlag; }
    void SetRunFlag(int on) { m_runFlag = on; }
    const BYTE** ArgPointer() { return &m_argPointer; }
    const BYTE* CodeBase() const { return m_codeBase; }
    int GetCodeOffset() const { return int(m_ip - m_codeBase); }
    // The header of the instruction at the pointer (zero when none is there).
    SsInstruction CurrentInstruction() const;
    int GetLevelIndex() const { return m_levelIndex; }
    void ForgetLevels() { m_levelIndex = 0; }
    SsFileLevel& CurrentLevel();
    const SsFileLevel& Level(int i) const { return m_levels[i]; }
    const SsScriptEvent& Event() const { return m_event; }
    SsScriptEvent& MutableEvent() { return m_event; }
    const SsScriptEvent& PausedEvent() const { return m_pausedEvent; }
    int GetWaitIndex() const { return m_waitIndex; }
    // How many times Reset has run (a command sees whether a reset of the
    // play took the context over while it ran).
    unsigned ResetCount() const { return m_resets; }
    int GetLockCount(int type) const { return m_locks[type]; }
    int GetLockAllFlag() const { return m_lockAll; }
    CSsChipManager* ChipManager() const { return m_chips; }
    const SsScriptHeader& Header() const { return m_header; }

private:
    // The steps of RunFrame after the executor (wait_poll.cpp): the
    // interface's turn (true when it took the frame), then the poll of the
    // wait code, by family (each true when the code was its own).
    bool TakeInterfaceTurn(CSsScript* host);
    void PollWait(CSsScript* host, SsFrameTick* tick);
    bool PollControlWait(const SsWaitPoll& p);
    bool PollEffectWait(const SsWaitPoll& p);
    bool PollSoundWait(const SsWaitPoll& p);
    bool PollMessageWait(const SsWaitPoll& p);
    // Polls of the wait codes that take more than a line (wait_poll.cpp).
    void PollMessagePage(CSsScript* host, uint16_t code);
    void PollChoice(CSsScript* host);
    void PollChipSelection(CSsScript* host, uint16_t code);
    void PollBacklog(CSsScript* host);

    int FindScript(const char* name, std::vector<BYTE>* entry) const;
    int PositionOffset(int index, int* offset);
    int ComDataIndexAtPointer() const;
    void RecordPosition(SsFileLevel& level, bool withRun);
    // Whether an overflow of the stack (a kSsOverflow* bit) is still to be
    // told; marks it told.
    bool FirstOverflow(unsigned stack);
    void FreeCode();
    void RunOnNextFrame(CSsScript* host);

    CSsScript* m_host;
    int32_t m_locks[4] = {0, 0, 0, 0};  // context lock types 0, 1, 2, 3
    SsScriptEvent m_event;
    SsScriptEvent m_pausedEvent;
    SsFileLevel m_levels[kSsFileLevels];
    int32_t m_levelIndex = 0;
    SsScriptHeader m_header;
    SsInstruction m_waitStack[kSsWaitStack];
    int32_t m_waitIndex = 0;
    unsigned m_resets = 0;
    const BYTE* m_ip = nullptr;
    BYTE* m_codeBase = nullptr;
    uint32_t m_codeSize = 0;
    const BYTE* m_argPointer = nullptr;
    int32_t m_runFlag = 0;
    int32_t m_lockAll = 0;
    // The stack overflows already told (kSsOverflow* bits): an endless
    // recursion is told once, not at every call; a stack that empties again
    // is told anew.
    unsigned m_overflowsTold = 0;
    // Frames in a row whose Execute ended at the bound (told at the 600th),
    // and whether the last one did.
    int m_framesRunOn = 0;
    bool m_ranPastFrame = false;
    CSsChipManager* m_chips = nullptr;
};
