// Stand-in for the script host CSsScript until the host itself is built:
// the fields and operations the execution contexts and their control-flow
// commands use, with the real names and signatures. Operations of later
// families either do the least that keeps a script running or report an
// unknown code. The real host replaces this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

class CSsScriptBin;
class CSsScriptData;
class CGsPackFile;

// The frame record every tick hands to the running context.
struct SsFrameTick {
    int32_t onTime = 1;
    int32_t oddFrame = 0;
    int32_t thirdFrame = 0;
    int32_t confirm = 0;
    int32_t finishing = 0;
    int32_t changed = 0;
    int32_t skip = 0;
};

struct SsWaitTimer {
    uint32_t start = 0;
    uint32_t duration = 0;
};

constexpr int kSsContexts = 5;
constexpr int kSsScriptPacks = 11;

class CSsScript {
public:
    CSsScript();
    virtual ~CSsScript();
    CSsScript(const CSsScript&) = delete;
    CSsScript& operator=(const CSsScript&) = delete;

    static CSsScript* GetInstance();
    // The host is a static object here: nothing is deleted (the call is
    // recorded so the main window's shutdown order stays visible).
    static void DeleteInstance();

    // The main window's start-up, frame and close (recorded; a test may
    // script a result). Tick: 1 to go on, -1 to quit.
    int Init();
    int Start();
    int Tick();
    // Without a script there is no exit query: the quit is posted at once.
    void RequestClose();
    int IsInPlay() const { return inPlay; }

    // Formats the message, shows it in the error dialog (on stderr where no
    // dialog can be made), records it and sets the run flag of the current
    // context (script/host_error.cpp).
    static void ReportError(CSsScript* host, const char* format, ...);

    // Host-wide locks (context lock counters call these).
    void LockByType(int type);
    void UnlockByType(int type);
    void Lock();
    void Unlock();

    // Play state.
    void SetSkipMode(int flags);
    void SetAutoMode(int on);
    void SetPlayState(int on);
    void ResetPlay(int withSound);
    int IsSkipping() const { return (skipBits & 0x0F) != 0; }

    // Saves, system values, system screens and script switch.
    int SaveSlot(int slot, int withSystem);
    void MarkSlotPresent(int slot);
    int LoadSlot(int slot);
    int GetSystemValue(int code, int n);
    int SetSystemValue(int code, int a, int b, int c, int d);
    void GetFontFace(int variable);
    int OpenSystemScreen(int type);
    int SwitchScript(const char* file);
    int PollSystemScreen(int code, CSsScriptBin* context, SsFrameTick* tick);

    // Window services the commands reach.
    void RequestQuit();
    void SetFullScreen(int on);
    int IsCursorGliding();
    uint32_t GetPointerPosition();  // x low 16 bits, y high 16 bits

    // Wiring the host to its objects (the real host creates them itself).
    void SetData(CSsScriptData* data) { m_data = data; }
    CSsScriptData* GetData() const { return m_data; }
    void SetScriptPack(int n, CGsPackFile* pack) { m_packs[n] = pack; }
    CGsPackFile* GetScriptPack(int n) const { return (n >= 0 && n < kSsScriptPacks) ? m_packs[n] : nullptr; }
    CSsScriptBin* GetContext(int n) const { return (n >= 0 && n < kSsContexts) ? m_contexts[n] : nullptr; }
    void SetContext(int n, CSsScriptBin* context) { m_contexts[n] = context; }
    int GetCurrentContext() const { return m_current; }
    void SetCurrentContext(int n) { m_current = n; }

    // Recorded reports (newest last), for tests and tools.
    const std::vector<std::string>& Reports() const { return m_reports; }
    void ClearReports() { m_reports.clear(); }

    // Fields of the host that commands and the wait poll read and write.
    int32_t stateWords[2] = {0, 0};
    SsWaitTimer stopwatch;   // commands 229, 230, 690
    SsWaitTimer timer;       // commands 223, 689
    int32_t slotToLoad = 0;
    int32_t newestSlot = -1;
    int32_t skipBits = 0;
    int32_t autoMode = 0;
    int32_t inPlay = 0;
    int32_t inputSuspended = 0;
    int32_t inputTaken = 0;
    int32_t interfaceWord = 0; // the interface word command 228 clears
    int32_t hostLocks[5] = {0, 0, 0, 0, 0};
    int32_t mainLock = 0;
    int32_t quitRequested = 0;
    int32_t fullScreen = 0;
    uint32_t pointer = 0; // the main window's last pointer position

private:
    CSsScriptData* m_data = nullptr;
    CGsPackFile* m_packs[kSsScriptPacks] = {};
    CSsScriptBin* m_contexts[kSsContexts] = {};
    int m_current = 0;
    std::vector<std::string> m_reports;
};
