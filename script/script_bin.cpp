// Execution context: loading a script file by name from the script packs,
// the instruction pointer and wait stack, the event and the lock counters.
#include "script/script_bin.h"

#include <cstring>
#include <vector>

#include "base/string_util.h"
#include "window/input.h"
#include "message/chips.h"
#include "message/read_flags.h"
#include "data/pack_entry_stream.h"
#include "script/host.h"
#include "data/pack_file.h"
#include "script/script_data.h"
#include "win32/crt.h"
#include "win32/kernel.h"

namespace {

// Host lock types of the four context counters, in counter order.
constexpr int kHostTypeOfCounter[4] = {0, 1, 2, 3};

// Looks the name up in one pack and opens its entry: -1 when the pack has no
// such entry or it does not open; else the whole entry is read: 1, or 0 when
// it cannot be read whole.
int ReadPackEntry(CGsPackFile* pack, const char* name, std::vector<BYTE>* out) {
    CGsPackEntryStream stream;
    // Only a failed open gives -1, which lets the search go on to another pack; a short read gives
    // 0 and ends it. An empty entry skips the read and counts as whole.
    if (!pack->OpenEntryStream(&stream, name)) return -1;
    const int size = stream.GetSize();
    out->assign(size_t(size), 0);
    int got = 0;
    if (size > 0 && !stream.Read(out->data(), size, &got)) return 0;
    return got == size ? 1 : 0;
}

void CopyName(char* field, const char* name) {
    // Clearing the whole field and copying at most one byte less than its size keeps the name
    // terminated; longer names are cut, and null becomes an empty name.
    std::memset(field, 0, kSsNameField);
    if (name) std::strncpy(field, name, kSsNameField - 1);
}

}  // namespace

CSsScriptBin::CSsScriptBin(CSsScript* host) : m_host(host) {
    std::memset(m_levels, 0, sizeof m_levels);
    std::memset(&m_header, 0, sizeof m_header);
    std::memset(m_waitStack, 0, sizeof m_waitStack);
}

CSsScriptBin::~CSsScriptBin() {
    delete m_chips;
    FreeCode();
}

void CSsScriptBin::FreeCode() {
    CSsScriptData::FreeCode(m_codeBase);
    m_codeBase = nullptr;
    m_codeSize = 0;
    // The pointer refers into the block just released, so it must be cleared along with it.
    m_ip = nullptr;
}

SsFileLevel& CSsScriptBin::CurrentLevel() {
    // Repairs a bad index in the member itself, so later calls use level 0 too.
    if (m_levelIndex < 0 || m_levelIndex >= kSsFileLevels) m_levelIndex = 0;
    return m_levels[m_levelIndex];
}

// --- loading ----------------------------------------------------------------

int CSsScriptBin::Load(const char* name) {
    // Drops the old chips and code before reading, so unlike LoadFile a failed load leaves the
    // context without code. The run flag is set either way.
    delete m_chips;
    m_chips = nullptr;
    FreeCode();
    m_chips = new CSsChipManager(m_host);
    int ok = LoadFile(name, 0);
    m_runFlag = 1;
    m_framesRunOn = 0;
    m_ranPastFrame = false;
    return ok;
}

int CSsScriptBin::LoadFile(const char* name, int fallback) {
    char previous[kSsNameField];
    // Saved first because a successful read overwrites the name of the level.
    std::memcpy(previous, CurrentLevel().fileName, kSsNameField);
    previous[kSsNameField - 1] = 0;
    m_event.active = 0;
    if (ReadScript(name)) return 1;
    // Success here still returns 0, since the requested script did not load; the previous one then
    // starts again at its first instruction.
    if (fallback == 1 && previous[0] != 0) ReadScript(previous);
    return 0;
}

// The entry of a script: -1 when no pack holds it, 0 when it cannot be
// read whole. The first pack whose entry opens wins, read or not.
int CSsScriptBin::FindScript(const char* name, std::vector<BYTE>* entry) const {
    int read = -1;
    // Goes from the highest pack number down, so an entry in a higher pack hides one of the same
    // name in a lower pack.
    for (int n = kSsScriptPacks - 1; n >= 0 && read < 0; --n) {
        CGsPackFile* pack = m_host->GetScriptPack(n);
        if (pack) read = ReadPackEntry(pack, name, entry);
    }
    return read;
}

// Returns the position count of a script that could be loaded, or -1, and leaves this context's
// code, header and pointer alone.
int CSsScriptBin::ProbeScript(const char* name) const {
    std::vector<BYTE> entry;
    int positions = 0;
    CSsScriptData* data = m_host->GetData();
    if (!data || FindScript(name ? name : "", &entry) != 1 || !data->CheckImage(entry.data(), entry.size(), &positions))
        return -1;
    return positions;
}

int CSsScriptBin::ReadScript(const char* name) {
    if (!name) name = "";
    std::vector<BYTE> entry;
    const int read = FindScript(name, &entry);
    if (read < 0) {
        CSsScript::ReportError(m_host, "ファイルが見つからない(Pack) : %s", GsShownName(name).c_str());
        return 0;
    }

    // A refused image keeps the context's previous code and header.
    SsScriptHeader header;
    BYTE* code = nullptr;
    // An entry that was not read whole is never passed to LoadImage. Code too short for a single
    // instruction header is refused as well.
    if (!read || !m_host->GetData()->LoadImage(entry.data(), entry.size(), &header, &code) || !code ||
        header.codeBytes < kSsInstructionSize) {
        CSsScriptData::FreeCode(code);
        CSsScript::ReportError(m_host, "ScVA ファイルオープンに失敗 : %s", GsShownName(name).c_str());
        return 0;
    }
    // The old code goes only now, when the new image has passed every check.
    FreeCode();
    m_header = header;
    m_codeBase = code;
    m_codeSize = uint32_t(header.codeBytes);
    m_ip = m_codeBase;
    CopyName(CurrentLevel().fileName, name);
    if (CSsMessageFlag* flags = m_host->GetReadFlags()) flags->RegisterFile(name, m_header.readFlagCount);
    return 1;
}

void CSsScriptBin::Reset() {
    for (int i = 0; i < 4; ++i) {
        // Releases the host once however deep the counter is, because LockType locks the host only
        // on the step from 0 to 1.
        if (m_locks[i] != 0) m_host->UnlockByType(kHostTypeOfCounter[i]);
        m_locks[i] = 0;
    }
    if (m_chips) m_chips->DeleteAllChips();
    m_event.active = 0;
    m_event.kinds = 0;
    m_pausedEvent.active = 0;
    m_pausedEvent.kinds = 0;
    m_waitIndex = 0;
    m_lockAll = 0;
    m_overflowsTold = 0;
    m_framesRunOn = 0;
    m_ranPastFrame = false;
    m_runFlag = 1;
    ++m_resets;
}

// --- names --------------------------------------------------------------------

const char* CSsScriptBin::GetFileName() { return CurrentLevel().fileName; }

void CSsScriptBin::SetDisplayName(const char* text) { CopyName(CurrentLevel().displayName, text); }

void CSsScriptBin::GetDisplayName(std::string* out) { *out = CurrentLevel().displayName; }

int CSsScriptBin::IsCurrentFile(const char* name) {
    return name && _strnicmp(CurrentLevel().fileName, name, kSsNameField) == 0 ? 1 : 0;
}

// --- wait stack and instruction pointer --------------------------------------

uint16_t CSsScriptBin::GetWaitState() const {
    int i = (m_waitIndex < 0 || m_waitIndex >= kSsWaitStack) ? 0 : m_waitIndex;
    return m_waitStack[i].opcode;
}

void CSsScriptBin::PushWaitState(uint16_t code) {
    // The index moves before the write, so the first push lands in entry 1. On a full stack the
    // index stays at the last entry and the push replaces it.
    ++m_waitIndex;
    if (m_waitIndex < 0 || m_waitIndex >= kSsWaitStack) m_waitIndex = kSsWaitStack - 1;
    m_waitStack[m_waitIndex].opcode = code;
}

void CSsScriptBin::PopWaitState() {
    --m_waitIndex;
    if (m_waitIndex < 0 || m_waitIndex >= kSsWaitStack) m_waitIndex = 0;
}

SsInstruction CSsScriptBin::CurrentInstruction() const {
    SsInstruction ins{};
    // The whole header must lie inside the code; otherwise the result is all zeros, with opcode 0
    // and depth 0.
    if (m_codeBase && m_ip >= m_codeBase && uint64_t(m_ip - m_codeBase) + kSsInstructionSize <= m_codeSize)
        ins = SsReadInstruction(m_ip);
    return ins;
}

int CSsScriptBin::ComDataIndexAtPointer() const {
    // Answers -1 rather than 0, because 0 is an index that PositionOffset accepts.
    if (!m_codeBase || m_ip < m_codeBase || uint64_t(m_ip - m_codeBase) + kSsInstructionSize > m_codeSize)
        return -1;  // no instruction there (past the end of the code)
    return SsReadInstruction(m_ip).comDataIndex;
}

int CSsScriptBin::PositionOffset(int index, int* offset) {
    *offset = 0;
    if (index < 0) return 0;
    return m_host->GetData()->GetPosition(index, offset);
}

void CSsScriptBin::Advance() {
    SsInstruction ins = CurrentInstruction();
    if (!m_codeBase) return;
    // Validation at load guarantees lengths of at least a header inside the
    // code; never step outside it whatever the word says.
    uint64_t off = uint64_t(m_ip - m_codeBase) + (ins.length ? ins.length : kSsInstructionSize);
    if (off > m_codeSize) off = m_codeSize;
    m_ip = m_codeBase + off;
}

void CSsScriptBin::JumpTo(int offset) {
    if (!m_codeBase) return;
    // Offsets outside the code are clamped: negative ones to the first instruction, large ones to
    // the end, where CurrentInstruction reads as zeros.
    uint32_t off = offset < 0 ? 0 : uint32_t(offset);
    if (off > m_codeSize) off = m_codeSize;
    m_ip = m_codeBase + off;
}

void CSsScriptBin::JumpToLabel(int offset) {
    JumpTo(offset);
    // Takes the conditional depth from the target, since a jump may enter or leave nested
    // conditionals.
    SetIfLevel(CurrentInstruction().ifLevel);
}

// --- event --------------------------------------------------------------------

void CSsScriptBin::SetEvent(int kinds, int value, const char* label, uint32_t limit) {
    m_event.active = 1;
    m_event.kinds = kinds;
    m_event.value = value;
    m_event.label = label ? label : "";
    m_event.limit = limit;
    m_event.elapsed = 0;
    // Zero means the clock has not started; the first check that measures time starts it, not this
    // call.
    m_event.start = 0;
    m_event.cursor = 0;
}

int CSsScriptBin::CheckEvent() {
    if (!m_event.active) return 0;
    CSsInput* input = CSsInput::GetInstance();
    auto measure = [this]() {
        DWORD now = timeGetTime();
        if (m_event.start == 0) {
            m_event.start = now;
            m_event.elapsed = 0;
        } else {
            // Unsigned subtraction stays right when the timer wraps: from 0xFFFFFF00 to 0x100
            // gives 0x200, or 512 ms.
            m_event.elapsed = now - m_event.start;
        }
        return m_event.elapsed >= m_event.limit;
    };

    bool fired = false;
    if (m_event.kinds & kSsEventTimeLimit) fired = measure();
    if (!fired && (m_event.kinds & kSsEventPointerIdle)) {
        uint32_t pos = m_host->GetPointerPosition();
        // Movement or a button press restarts the idle time, so the limit must pass in one
        // undisturbed stretch.
        if (pos != m_event.cursor) {
            m_event.cursor = pos;
            m_event.start = 0;
        } else if (input->IsConfirmPressed() || input->IsCancelPressed()) {
            m_event.start = 0;
        }
        fired = measure();
    }
    if (!fired && (m_event.kinds & kSsEventConfirm)) fired = input->IsConfirmPressed() != 0;
    if (!fired && (m_event.kinds & kSsEventRight)) fired = (input->snapshot[0x02] & 1) != 0;
    if (!fired && (m_event.kinds & kSsEventSkipKey) && !(m_host->skipBits & 0x10)) {
        const BYTE* s = input->snapshot;
        fired = ((s[0x11] | s[0x04] | s[0x60] | s[0x4B]) & 3) != 0;
    }
    if (!fired) return 0;

    // Disarmed before the jump, so an event fires once until SetEvent arms it again.
    m_event.active = 0;
    int offset = 0;
    if (!m_host->GetData()->FindLabel(m_event.label.c_str(), &offset)) {
        CSsScript::ReportError(m_host, "CheckEvent ジャンプ先が見つからない : %s", m_event.label.c_str());
        // With no such label, the script continues from its first instruction.
        offset = 0;
    }
    JumpToLabel(offset);
    m_runFlag = 1;
    return 1;
}

// --- lock counters ----------------------------------------------------------

void CSsScriptBin::LockType(int type, int hostType) {
    if (type < 0 || type > 3) return;
    if (m_locks[type] == 0) m_host->LockByType(hostType);
    ++m_locks[type];
}

void CSsScriptBin::UnlockType(int type, int hostType) {
    if (type < 0 || type > 3) return;
    if (m_locks[type] <= 0) {
        m_locks[type] = 0;
        return;
    }
    --m_locks[type];
    // The host is released when the last nested lock goes; a host type outside 0 to 4 only lowers
    // the count.
    if (m_locks[type] == 0 && hostType >= 0 && hostType <= 4) m_host->UnlockByType(hostType);
}

void CSsScriptBin::LockAll() {
    // The flag makes repeated calls count once. Type 2 is not part of the set.
    if (m_lockAll) return;
    LockType(0, 0);
    LockType(1, 1);
    LockType(3, 3);
    m_lockAll = 1;
}

void CSsScriptBin::UnlockAll() {
    // Gives back only what LockAll took: a type also locked on its own drops from 2 to 1 and stays
    // locked.
    if (m_lockAll != 1) return;
    m_lockAll = 0;
    UnlockType(0, 0);
    UnlockType(1, 1);
    UnlockType(3, 3);
}
